// TVMXext as Perl scripts see it: real perl, the module from the build tree.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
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

// The platform's decoding of a wrapped text, up to its first zero byte.
std::string platform_unwrap(const std::string& wrapped) {
    std::vector<char> out(wrapped.size() * 4 + 64);
    if (strutl_extract_tail(wrapped.c_str(), out.data(), out.size()) != 0) return "<not wrapped>";
    return out.data();
}

// A wrapped password holds the login name, this separator and the password.
const std::string kSeparator = ":#:";

// The account name of the user running the tests.
std::string account_name() {
    passwd* pw = getpwuid(geteuid());
    return pw ? pw->pw_name : "";
}

// Hex digits, so that texts with zero bytes pass through a command line.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out;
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
    RunResult r = perl("print TVMXext::encrypt_password('Hunter2secret')");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.find("Hunter2secret"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(account_name()), std::string::npos) << r.out;
}

// The login name a password is bound to is the account of the process, so a
// name in the environment neither changes what is wrapped nor opens another
// user's password.
TEST_F(PerlModule, WrappingIsBoundToTheAccountWhateverTheEnvironmentSays) {
    const std::string me = account_name();
    ASSERT_FALSE(me.empty());
    const std::vector<std::map<std::string, std::string>> environments = {
        {}, {{"MORVEX_USER", "alice"}}, {{"USERNAME", "alice"}}, {{"MORVEX_USER", "bob"}, {"USERNAME", "bob"}}};
    for (const auto& env : environments) {
        SCOPED_TRACE(env.empty() ? "no names set" : env.begin()->first + "=" + env.begin()->second);
        RunResult wrapped = perl("print TVMXext::encrypt_password('s3cret')", {}, env);
        ASSERT_EQ(wrapped.exit_code, 0) << wrapped.err;
        EXPECT_EQ(platform_unwrap(wrapped.out), me + kSeparator + "s3cret");
        for (const auto& other : environments) {
            RunResult back = perl("print TVMXext::decrypt_password($ARGV[0])", {wrapped.out}, other);
            EXPECT_EQ(back.exit_code, 0) << back.err;
            EXPECT_EQ(back.out, "s3cret");
        }
    }
}

TEST_F(PerlModule, PasswordWrappedForAnotherUserOrDamagedDoesNotUnwrap) {
    const std::string me = account_name();
    ASSERT_GT(me.size(), 1u);
    const std::string mine = platform_wrap(me + kSeparator + "s3cret");
    RunResult same = perl("print TVMXext::decrypt_password($ARGV[0])", {mine});
    EXPECT_EQ(same.exit_code, 0) << same.err;
    EXPECT_EQ(same.out, "s3cret");

    struct Case {
        const char* what;
        std::string wrapped;
    };
    const std::vector<Case> cases = {
        {"another login name", platform_wrap("alice" + kSeparator + "s3cret")},
        {"a login name that starts with the caller's", platform_wrap(me + "x" + kSeparator + "s3cret")},
        {"a prefix of the caller's login name", platform_wrap(me.substr(0, me.size() - 1) + kSeparator + "s3cret")},
        {"not a wrapped text", "s3cret"},
        {"empty", ""},
        {"cut short", mine.substr(0, mine.size() - 1)},
        {"wrapped without a login name", platform_wrap("s3cret")},
    };
    // Naming the owner in the environment opens nothing.
    const std::map<std::string, std::string> posing_as_alice = {{"MORVEX_USER", "alice"}, {"USERNAME", "alice"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = perl("print TVMXext::decrypt_password($ARGV[0])", {c.wrapped}, posing_as_alice);
        EXPECT_NE(r.exit_code, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Error decrypting password at -e line 1.\n");
    }
}

// Run as another account (root can switch to nobody): it cannot open the
// caller's password, even naming the caller in the environment, but wraps
// and unwraps its own.
TEST_F(PerlModule, AnotherAccountCannotUnwrapAPassword) {
    const std::string setpriv = "/usr/bin/setpriv";
    if (geteuid() != 0 || !std::filesystem::exists(setpriv)) GTEST_SKIP() << "needs root and setpriv";
    passwd* nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no account nobody";
    auto as_nobody = [&](const std::string& script, const std::string& argument,
                         std::map<std::string, std::string> env) {
        std::vector<std::string> argv = {"--reuid=" + std::to_string(nobody->pw_uid),
                                         "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", TVMX_PERL,
                                         "-I", TVMX_PERL_MODULE_DIR, "-MTVMXext", "-e", script, "--", argument};
        return tvmx_test::run(setpriv, argv, perl_options(std::move(env)));
    };
    RunResult mine = perl("print TVMXext::encrypt_password('s3cret')");
    ASSERT_EQ(mine.exit_code, 0) << mine.err;
    const std::string me = account_name();
    for (const auto& env : std::vector<std::map<std::string, std::string>>{
             {}, {{"MORVEX_USER", me}, {"USERNAME", me}}}) {
        RunResult r = as_nobody("print TVMXext::decrypt_password($ARGV[0])", mine.out, env);
        EXPECT_NE(r.exit_code, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Error decrypting password at -e line 1.\n");
    }
    RunResult own = as_nobody("print TVMXext::decrypt_password(TVMXext::encrypt_password($ARGV[0]))", "n0body", {});
    EXPECT_EQ(own.exit_code, 0) << own.err;
    EXPECT_EQ(own.out, "n0body");
}

// A wrapped text that the platform decodes to `kept`, a zero byte and
// `tail`: the wrapping of kept + "?" + tail with two neighbouring characters
// changed, found by trying the characters wrapped texts are made of.
std::string wrapped_with_zero_byte(const std::string& kept, const std::string& tail) {
    const std::string good = platform_wrap(kept + "?" + tail);
    const std::set<char> alphabet(good.begin(), good.end());
    for (std::size_t at = 0; at + 1 < good.size(); ++at) {
        for (char first : alphabet) {
            for (char second : alphabet) {
                std::string changed = good;
                changed[at] = first;
                changed[at + 1] = second;
                std::vector<char> out(changed.size() * 4 + 64, 'x');
                if (strutl_extract_tail(changed.c_str(), out.data(), out.size()) != 0) continue;
                if (std::string(out.data()) == kept && std::string(out.data() + kept.size() + 1) == tail)
                    return changed;
            }
        }
    }
    return "";
}

// Perl texts may hold zero bytes; the platform's texts end at one. Every
// function either works on the whole text or refuses it: none may answer for
// the part before the zero.
TEST_F(PerlModule, TextsWithZeroBytesAreKeptWholeOrRefused) {
    tvmx_test::TempDir scratch("tvmx-perl-zero");
    const std::string dir = scratch.path().string();
    const std::string me = account_name();
    const std::string mine = platform_wrap(me + kSeparator + "ab");
    const std::string cut = wrapped_with_zero_byte(me + kSeparator + "ab", "cd");
    ASSERT_FALSE(cut.empty()) << "no wrapped text decodes with a zero byte";

    struct Case {
        const char* function;
        std::string text;
        std::string result;   // the bytes returned, or
        std::string error;    // the message it dies with
    };
    using namespace std::string_literals;
    const std::vector<Case> cases = {
        {"convert_local_to_utf8", "a\0b"s, "a\0b"s, ""},
        {"convert_utf8_to_local", "a\0b"s, "a\0b"s, ""},
        {"convert_utf8_to_local", "\0"s, "\0"s, ""},
        {"convert_local_to_utf8", "caf\xc3\xa9\0\0"s, "caf\xc3\xa9\0\0"s, ""},
        {"convert_utf8_to_local", "ab\xc3\0cd"s, "", "Error: I18N_ICONVEX_INPUT_CONV_ERROR Location: 2"},
        {"convert_utf8_to_local", "a\0b\xff"s, "", "Error: I18N_ICONVEX_INPUT_CONV_ERROR Location: 3"},
        {"encrypt_password", "ab\0cd"s, "", "Error encrypting password"},
        {"encrypt_password", "ab\0"s, "", "Error encrypting password"},
        {"encrypt_password", "\0"s, "", "Error encrypting password"},
        {"decrypt_password", mine + "\0cd"s, "", "Error decrypting password"},
        {"decrypt_password", "\0"s + mine, "", "Error decrypting password"},
        {"decrypt_password", cut, "", "Error decrypting password"},
        {"make_mx_dir", dir + "/x\0/y"s, "", "Error creating directory"},
        {"make_mx_dir", dir + "/z\0"s, "", "Error creating directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.function) + "(" + hex(c.text) + ")");
        RunResult r = perl("my $r = eval { &{\"TVMXext::$ARGV[0]\"}(pack 'H*', $ARGV[1]) };"
                           "print defined $r ? unpack('H*', $r) : \"died: $@\"",
                           {c.function, hex(c.text)}, {{"LC_ALL", "C.UTF-8"}});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        if (c.error.empty())
            EXPECT_EQ(r.out, hex(c.result));
        else
            EXPECT_EQ(r.out, "died: " + c.error + " at -e line 1.\n");
    }
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path())) << "a directory was made for a path with a zero byte";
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
    EXPECT_EQ(same.out, "5|same");

    RunResult empty = perl("print length(TVMXext::convert_utf8_to_local(''))", {}, {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(empty.out, "0") << empty.err;

    struct Case {
        const char* text;
        std::string expected_err;
    };
    const std::vector<Case> failures = {
        {"\xc3", "Error: I18N_ICONVEX_INPUT_INCOMPLETE Location: 0 at -e line 1.\n"},
        {"ab\xc3", "Error: I18N_ICONVEX_INPUT_INCOMPLETE Location: 2 at -e line 1.\n"},
        {"ab\xe2\x82", "Error: I18N_ICONVEX_INPUT_INCOMPLETE Location: 2 at -e line 1.\n"},
        {"\xc3x", "Error: I18N_ICONVEX_INPUT_CONV_ERROR Location: 0 at -e line 1.\n"},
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
    // localedef leaves a folder behind even when the system has no French
    // definitions to build from; only a character-type table makes a locale.
    if (!std::filesystem::exists(latin1 + "/LC_CTYPE")) GTEST_SKIP() << "no Latin-1 locale can be made here: " << made.err;
    std::map<std::string, std::string> env = {{"LOCPATH", locales.path().string()}, {"LC_ALL", "fr_FR.ISO-8859-1"}};

    RunResult to_utf8 = perl("print TVMXext::convert_local_to_utf8(qq{caf\\xe9})", {}, env);
    EXPECT_EQ(to_utf8.exit_code, 0) << to_utf8.err;
    EXPECT_EQ(to_utf8.out, "caf\xc3\xa9");

    RunResult to_local = perl("print TVMXext::convert_utf8_to_local($ARGV[0])", {"caf\xc3\xa9"}, env);
    EXPECT_EQ(to_local.exit_code, 0) << to_local.err;
    EXPECT_EQ(to_local.out, "caf\xe9");

    RunResult zero = perl("print TVMXext::convert_local_to_utf8(qq{caf\\xe9\\0\\xe9})", {}, env);
    EXPECT_EQ(zero.exit_code, 0) << zero.err;
    EXPECT_EQ(zero.out, std::string("caf\xc3\xa9\0\xc3\xa9", 8));

    // A character the code page lacks is an output error at that character;
    // a text cut inside a character is incomplete.
    struct Case {
        std::string text;
        std::string expected_err;
    };
    const std::vector<Case> failures = {
        {"x\xe2\x82\xac", "Error: I18N_ICONVEX_OUTPUT_CONV_ERROR Location: 1"},
        {"\xe2\x82\xac", "Error: I18N_ICONVEX_OUTPUT_CONV_ERROR Location: 0"},
        {"caf\xc3\xa9 \xe2\x80\x94", "Error: I18N_ICONVEX_OUTPUT_CONV_ERROR Location: 6"},
        {std::string(6000, 'a') + "\xf0\x9f\x98\x80", "Error: I18N_ICONVEX_OUTPUT_CONV_ERROR Location: 6000"},
        {"caf\xc3", "Error: I18N_ICONVEX_INPUT_INCOMPLETE Location: 3"},
        {"caf\xff", "Error: I18N_ICONVEX_INPUT_CONV_ERROR Location: 3"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.text.substr(0, 16));
        RunResult r = perl("print TVMXext::convert_utf8_to_local($ARGV[0])", {c.text}, env);
        EXPECT_NE(r.exit_code, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.expected_err + " at -e line 1.\n");
    }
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
