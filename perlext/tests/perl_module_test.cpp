// TVMXext as Perl scripts see it: real perl, the module from the build tree.
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morvex/strutl.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace {

using tvmx_test::RunOptions;
using tvmx_test::RunResult;

// The preload brings the sanitizer's runtime into an interpreter that was not built with it. It is
// set after the caller's variables are taken over, so it replaces an LD_PRELOAD given there.
RunOptions perl_options(std::map<std::string, std::string> env = {}) {
    RunOptions o;
    o.env = std::move(env);
    if (std::string preload = TVMX_SANITIZER_PRELOAD; !preload.empty()) {
        o.env["LD_PRELOAD"] = preload;
        // The interpreter keeps its own memory until exit; only the module's
        // faults matter here.
        o.env["ASAN_OPTIONS"] = "detect_leaks=0";
    }
    return o;
}

// perl -I <module dir> [-MTVMXext] -e <script> <args...>
RunResult perl(const std::string& script, const std::vector<std::string>& args = {},
               std::map<std::string, std::string> env = {}, bool load_module = true) {
    std::vector<std::string> argv = {"-I", TVMX_PERL_MODULE_DIR};
    // With -M the module is loaded before the script runs, which is too early for a script that
    // wants to choose the version to load with.
    if (load_module) argv.push_back("-MTVMXext");
    // The "--" ends perl's own switches, so a test argument that starts with a dash still reaches
    // @ARGV.
    argv.insert(argv.end(), {"-e", script, "--"});
    argv.insert(argv.end(), args.begin(), args.end());
    return tvmx_test::run(TVMX_PERL, argv, perl_options(std::move(env)));
}

// The wrapped form of any text, as the platform makes it.
std::string platform_wrap(const std::string& plain) {
    // Unlike wrap_password this puts no login name or separator in front. The buffer is sized by a
    // generous estimate: 6 characters get 6 * 4 + 64 = 88 bytes.
    std::vector<char> out(plain.size() * 4 + 64);
    // A function that returns a value cannot use ASSERT, so a failure is recorded and the test
    // goes on.
    EXPECT_EQ(strutl_extract_head(plain.c_str(), out.data(), out.size()), 0);
    return out.data();
}

class PerlModule : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no two tests share a host.
    tvmx_test::TempHost host;
};

TEST_F(PerlModule, PasswordsRoundTripForTheSameUser) {
    // "a:#:b" holds the separator itself. Unwrapping splits at the first one, which follows the
    // login name, so the rest comes back whole. The last password is raw UTF-8 bytes.
    for (std::string password : {"s3cret", "", "with blanks and 100%s", "a:#:b", "\xc3\xa9t\xc3\xa9"}) {
        SCOPED_TRACE(password);
        // Wrapping and unwrapping run in one process and so under one login name. The length test
        // leaves the empty password out of the CLEAR check.
        RunResult r = perl("my $w = TVMXext::encrypt_password($ARGV[0]);"
                           "print $w eq $ARGV[0] && length($ARGV[0]) ? 'CLEAR' : 'ok', '|',"
                           "TVMXext::decrypt_password($w)",
                           {password});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "ok|" + password);
    }
}

TEST_F(PerlModule, WrappedPasswordDoesNotHoldThePasswordInTheClear) {
    RunResult r = perl("print TVMXext::encrypt_password('Hunter2secret')", {}, {{"MORVEX_USER", "alice"}});
    // An empty output would pass both searches below, so a failed run has to stop here.
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.find("Hunter2secret"), std::string::npos) << r.out;
    // The login name is encoded along with the password, as alice:#:Hunter2secret, so neither part
    // may show.
    EXPECT_EQ(r.out.find("alice"), std::string::npos) << r.out;
}

TEST_F(PerlModule, PasswordWrappedByAnotherUserOrDamagedDoesNotUnwrap) {
    RunResult wrapped = perl("print TVMXext::encrypt_password('s3cret')", {}, {{"MORVEX_USER", "alice"}});
    ASSERT_EQ(wrapped.exit_code, 0) << wrapped.err;
    std::string by_alice = wrapped.out;

    // Shows that the text does unwrap for its owner in a second process, so the refusals below
    // come from the changed user or text.
    RunResult same = perl("print TVMXext::decrypt_password($ARGV[0])", {by_alice}, {{"MORVEX_USER", "alice"}});
    EXPECT_EQ(same.exit_code, 0) << same.err;
    EXPECT_EQ(same.out, "s3cret");

    struct Case {
        const char* what;
        std::string wrapped;
        std::string user;
    };
    // The names alicex and alic prove that the whole login name is compared, not a prefix. The
    // last row decodes well but has no separator, which is refused rather than read as an empty
    // password.
    const std::vector<Case> cases = {
        {"another login name", by_alice, "bob"},
        {"a login name that starts with the owner's", by_alice, "alicex"},
        {"a prefix of the owner's login name", by_alice, "alic"},
        {"not a wrapped text", "s3cret", "alice"},
        {"empty", "", "alice"},
        {"cut short", by_alice.substr(0, by_alice.size() - 1), "alice"},
        {"wrapped without a login name", platform_wrap("s3cret"), "alice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = perl("print TVMXext::decrypt_password($ARGV[0])", {c.wrapped}, {{"MORVEX_USER", c.user}});
        EXPECT_NE(r.exit_code, 0);
        EXPECT_EQ(r.out, "");
        // Each cause gives the same message, so a script cannot tell a wrong user from a damaged
        // text. Perl adds the position because the message has no newline at its end.
        EXPECT_EQ(r.err, "Error decrypting password at -e line 1.\n");
    }
}

TEST_F(PerlModule, EveryFunctionTakesExactlyOneArgument) {
    // The second value is the parameter text that the glue passes to its usage message; both
    // places must change together.
    const std::vector<std::pair<std::string, std::string>> functions = {
        {"convert_utf8_to_local", "s"}, {"convert_local_to_utf8", "s"}, {"encrypt_password", "s"},
        {"decrypt_password", "s"},      {"make_mx_dir", "dir"},
    };
    for (const auto& [name, parameter] : functions) {
        // Tries none and two. The count is checked before any work, so make_mx_dir('a', 'b') makes
        // no directory.
        for (const char* arguments : {"", "'a', 'b'"}) {
            SCOPED_TRACE(name + "(" + arguments + ")");
            RunResult r = perl("TVMXext::" + name + "(" + arguments + ")");
            EXPECT_NE(r.exit_code, 0);
            EXPECT_EQ(r.err, "Usage: TVMXext::" + name + "(" + parameter + ") at -e line 1.\n");
        }
    }
}

TEST_F(PerlModule, TextsConvertWithoutATrailingNulAndFailuresNameTheStatus) {
    // In a UTF-8 locale both directions keep the bytes.
    RunResult same = perl("my $u = TVMXext::convert_local_to_utf8($ARGV[0]);"
                          "my $l = TVMXext::convert_utf8_to_local($u);"
                          "print length($u), '|', $u eq $ARGV[0] && $l eq $ARGV[0] ? 'same' : 'changed'",
                          {"caf\xc3\xa9"}, {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(same.exit_code, 0) << same.err;
    // The accented letter takes two bytes, hence 5. The NUL that is converted along with the text
    // must not be counted, or this would be 6.
    EXPECT_EQ(same.out, "5|same");

    RunResult empty = perl("print length(TVMXext::convert_utf8_to_local(''))", {}, {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(empty.out, "0") << empty.err;

    struct Case {
        const char* text;
        std::string expected_err;
    };
    // The location is the byte offset where the bad character starts: 2 after "ab". A lone \xc3 is
    // a conversion error rather than incomplete input because the converted NUL follows it and
    // cannot continue the character.
    const std::vector<Case> failures = {
        {"\xc3", "Error: I18N_ICONVEX_INPUT_CONV_ERROR Location: 0 at -e line 1.\n"},
        {"ab\xc3", "Error: I18N_ICONVEX_INPUT_CONV_ERROR Location: 2 at -e line 1.\n"},
        {"ok\xff\xfe", "Error: I18N_ICONVEX_INPUT_CONV_ERROR Location: 2 at -e line 1.\n"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.text);
        RunResult r = perl("print TVMXext::convert_utf8_to_local($ARGV[0])", {c.text}, {{"LC_ALL", "C.UTF-8"}});
        EXPECT_NE(r.exit_code, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.expected_err);
    }
}

TEST_F(PerlModule, TextsConvertToAndFromASingleByteCodePage) {
    tvmx_test::TempDir locales("tvmx-locales");
    std::string latin1 = (locales.path() / "fr_FR.ISO-8859-1").string();
    RunResult made = tvmx_test::run("/usr/bin/localedef", {"-i", "fr_FR", "-f", "ISO-8859-1", latin1});
    // Goes by the directory and not the exit code, since localedef can report warnings through its
    // exit code and still write a usable locale.
    if (!std::filesystem::exists(latin1)) GTEST_SKIP() << "no Latin-1 locale can be made here: " << made.err;
    // LOCPATH makes the C library look in the temporary directory, where the locale's directory
    // bears the name given in LC_ALL.
    std::map<std::string, std::string> env = {{"LOCPATH", locales.path().string()}, {"LC_ALL", "fr_FR.ISO-8859-1"}};

    // The doubled backslash leaves the escape to Perl, which turns it into the single byte 0xe9,
    // so the command line stays plain ASCII.
    RunResult to_utf8 = perl("print TVMXext::convert_local_to_utf8(qq{caf\\xe9})", {}, env);
    EXPECT_EQ(to_utf8.exit_code, 0) << to_utf8.err;
    EXPECT_EQ(to_utf8.out, "caf\xc3\xa9");

    RunResult to_local = perl("print TVMXext::convert_utf8_to_local($ARGV[0])", {"caf\xc3\xa9"}, env);
    EXPECT_EQ(to_local.exit_code, 0) << to_local.err;
    EXPECT_EQ(to_local.out, "caf\xe9");

    // A character the code page lacks.
    RunResult missing = perl("print TVMXext::convert_utf8_to_local($ARGV[0])", {"x\xe2\x82\xac"}, env);
    EXPECT_NE(missing.exit_code, 0);
    // Only the start of the status name is fixed, so the test does not depend on which conversion
    // status is reported. The offset is 1 because "x" takes one byte.
    EXPECT_EQ(missing.err.rfind("Error: I18N_ICONVEX_", 0), 0u) << missing.err;
    EXPECT_NE(missing.err.find(" Location: 1 at -e line 1.\n"), std::string::npos) << missing.err;
}

class UmaskScope {
public:
    // umask sets the new mask and returns the old one in the same call, which is the value to
    // restore.
    explicit UmaskScope(mode_t mask) : previous_(umask(mask)) {}
    ~UmaskScope() { umask(previous_); }

private:
    mode_t previous_;
};

TEST_F(PerlModule, DirectoriesAreMadeWithTheUmaskAndNoRightsForOthers) {
    tvmx_test::TempDir scratch("tvmx-perl-dirs");
    // The mode is 0777 without the umask's bits and then without those for others: 022 gives 0755
    // and then 0750, while 002 gives 0775 and then 0770.
    const std::vector<std::pair<mode_t, mode_t>> cases = {{022, 0750}, {077, 0700}, {002, 0770}, {0, 0770}};
    int n = 0;
    for (const auto& [mask, expected] : cases) {
        SCOPED_TRACE(mask);
        // Each turn needs a new name, since an existing path is refused.
        std::string dir = (scratch.path() / ("d" + std::to_string(n++))).string();
        // Has to be in force before perl starts, because the child process inherits the mask.
        UmaskScope scope(mask);
        RunResult r = perl("print TVMXext::make_mx_dir($ARGV[0])", {dir});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "0");
        struct stat st {};
        ASSERT_EQ(stat(dir.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, expected);
    }
}

TEST_F(PerlModule, DirectoryCreationFailuresDie) {
    tvmx_test::TempDir scratch("tvmx-perl-dirs");
    std::filesystem::create_directory(scratch.path() / "exists");
    tvmx_test::write_file((scratch.path() / "file").string(), "x");
    // The first two paths are refused because they exist. The missing parent and the empty path
    // pass that check and fail at the creation itself, yet the script sees the same message.
    for (std::string dir : {(scratch.path() / "exists").string(), (scratch.path() / "file").string(),
                            (scratch.path() / "no" / "parent").string(), std::string()}) {
        SCOPED_TRACE(dir);
        RunResult r = perl("print TVMXext::make_mx_dir($ARGV[0])", {dir});
        EXPECT_NE(r.exit_code, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Error creating directory at -e line 1.\n");
    }
    // The missing parent must not have been created along the way.
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "no"));
}

TEST_F(PerlModule, LoadingChecksTheModuleVersion) {
    // The module is not preloaded here, so the script's own load call decides which version is
    // compared.
    RunResult ok = perl("require XSLoader; XSLoader::load('TVMXext', '0.01'); print 'loaded'", {}, {}, false);
    EXPECT_EQ(ok.exit_code, 0) << ok.err;
    EXPECT_EQ(ok.out, "loaded");

    RunResult argument = perl("require XSLoader; XSLoader::load('TVMXext', '0.02')", {}, {}, false);
    EXPECT_NE(argument.exit_code, 0);
    EXPECT_NE(argument.err.find("TVMXext object version 0.01 does not match bootstrap parameter 0.02"),
              std::string::npos)
        << argument.err;

    // Without a version argument the package variable is compared, so it must be set before the
    // load, and the message names the variable instead of the bootstrap parameter.
    RunResult variable = perl("$TVMXext::VERSION = '0.02'; require XSLoader; XSLoader::load('TVMXext')", {}, {}, false);
    EXPECT_NE(variable.exit_code, 0);
    EXPECT_NE(variable.err.find("TVMXext object version 0.01 does not match $TVMXext::VERSION 0.02"),
              std::string::npos)
        << variable.err;
}

}  // namespace
