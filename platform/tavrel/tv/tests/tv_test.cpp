#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tavrel/store/logon.h"
#include "tavrel/store/session.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"
#include "win/registry.h"
#include "win/text.h"

using tvmx_test::run;

namespace {

tvmx_test::RunResult tv(const std::vector<std::string>& args, const std::string& input = "") {
    tvmx_test::RunOptions options;
    // Empty input leaves stdin_text unset, so this helper cannot be used to supply an explicitly
    // empty standard input.
    if (!input.empty()) options.stdin_text = input;
    return run("tv", args, options);
}

struct TvFixture : ::testing::Test {
    // GoogleTest builds a new fixture for each test, so every test starts with its own host and
    // record numbers begin again.
    tvmx_test::TempHost host;
    void SetUp() override {
        // The order matters: the user is added while the database has no administrator and so
        // needs no ticket, and the login needs that user. A failed ASSERT here keeps the test body
        // from running.
        ASSERT_EQ(tv({"mkdb", "SAMPL"}).exit_code, 0);
        ASSERT_EQ(tv({"useradd", "SAMPL", "admin", "--admin"}, "adminpw\n").exit_code, 0);
        ASSERT_EQ(tv({"login", "SAMPL", "admin"}, "adminpw\n").exit_code, 0);
    }
};

}  // namespace

TEST_F(TvFixture, RecordsAreCreatedShownModifiedAndQueried) {
    auto created = tv({"create", "defect", "headline=Crash on save", "severity=2"});
    ASSERT_EQ(created.exit_code, 0) << created.err;
    EXPECT_EQ(created.out, "SAMPL00000001\n");
    // The first "modify" is the tv command, the second the name of the record's action.
    auto mod = tv({"modify", "defect", "SAMPL00000001", "modify", "headline=Crash on save as", "owner=admin"});
    ASSERT_EQ(mod.exit_code, 0) << mod.err;
    auto show = tv({"show", "defect", "SAMPL00000001", "--history"});
    ASSERT_EQ(show.exit_code, 0) << show.err;
    EXPECT_NE(show.out.find("headline: Crash on save as\n"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("owner: admin\n"), std::string::npos);
    EXPECT_NE(show.out.find("admin modify"), std::string::npos);
    // The column owner.login_name follows the owner reference to the user, so the row shows
    // "admin" from that record.
    auto q = tv({"query", "defect", "--columns", "id,headline,owner.login_name", "--where", "severity=2"});
    ASSERT_EQ(q.exit_code, 0) << q.err;
    EXPECT_EQ(q.out, "SAMPL00000001\tCrash on save as\tadmin\n");
    EXPECT_EQ(tv({"query", "defect", "--where", "severity=3"}).out, "");
    ASSERT_EQ(tv({"savequery", "Public Queries/MX Integration", "defect", "--columns", "id,headline"}).exit_code, 0);
    EXPECT_EQ(tv({"query", "--public", "Public Queries/MX Integration"}).out, "SAMPL00000001\tCrash on save as\n");
    EXPECT_EQ(tv({"whoami"}).out, "admin@SAMPL\n");
}

// The table's rows are well-formed command lines that the store refuses, hence exit code 1 with a
// message naming the cause.
TEST_F(TvFixture, BadInputGetsAMessageAndWritesNothing) {
    struct Case { std::vector<std::string> args; const char* fragment; };
    for (const Case& c : {Case{{"create", "nosuch", "headline=x"}, "unknown record type"},
                          Case{{"create", "defect", "headline=x", "colour=red"}, "no field 'colour'"},
                          Case{{"create", "defect", "headline=x", "submit_date=soon"}, "not a date"},
                          Case{{"create", "defect", "severity=1"}, "'headline' must have a value"},
                          Case{{"create", "defect", "headline=x", "owner=nobody"}, "no user 'nobody'"}}) {
        auto r = tv(c.args);
        EXPECT_EQ(r.exit_code, 1) << c.args[1];
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
    }
    // Empty output shows that none of the refused creations left a record behind.
    EXPECT_EQ(tv({"query", "defect"}).out, "");
    auto created = tv({"create", "defect", "headline=x"});
    ASSERT_EQ(created.exit_code, 0);
    // The id is taken from the output, less its newline, so the test does not depend on whether
    // refused creations used up numbers. "Modify" with a capital must fail, since action names are
    // case-sensitive.
    auto r = tv({"modify", "defect", created.out.substr(0, created.out.size() - 1), "Modify", "headline=y"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("action 'Modify' is not defined"), std::string::npos) << r.err;
    EXPECT_EQ(tv({"frobnicate"}).exit_code, 2);
}

TEST_F(TvFixture, LogOnNeedsTheRightPasswordAndUsersNeedAnAdministrator) {
    // The failed login must leave the fixture's ticket in place, because adding bob below relies
    // on it.
    auto wrong = tv({"login", "SAMPL", "admin"}, "guess\n");
    EXPECT_EQ(wrong.exit_code, 1);
    EXPECT_NE(wrong.err.find("wrong user name or password"), std::string::npos) << wrong.err;
    ASSERT_EQ(tv({"useradd", "SAMPL", "bob"}, "bobpw\n").exit_code, 0);  // with the admin's ticket
    // Bob's login replaces the administrator's ticket, so the next useradd runs with his rights
    // and is refused.
    ASSERT_EQ(tv({"login", "SAMPL", "bob"}, "bobpw\n").exit_code, 0);
    auto refused = tv({"useradd", "SAMPL", "eve", "--admin"}, "x\n");
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("administrators"), std::string::npos) << refused.err;
    ASSERT_EQ(tv({"logout"}).exit_code, 0);
    auto none = tv({"whoami"});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_NE(none.err.find("tv login"), std::string::npos) << none.err;
}

// Another process holds the record under edit: `tv modify` is refused until
// that process commits, and then sees its value.
TEST_F(TvFixture, ASecondProcessIsRefusedUntilTheFirstCommits) {
    ASSERT_EQ(tv({"create", "defect", "headline=shared"}).exit_code, 0);
    int to_child[2], from_child[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(from_child), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 1;
        try {
            auto s = tavrel::logon_with_ticket();
            auto r = s->get_record("defect", "SAMPL00000001");
            s->edit(*r, "modify");
            if (r->set_field("headline", {false, "from the first process", {}}).empty()) {
                (void)!write(from_child[1], "e", 1);
                char c;
                (void)!read(to_child[0], &c, 1);
                code = r->commit().empty() ? 0 : 1;
            }
        } catch (...) {
        }
        _exit(code);
    }
    char c = 0;
    ASSERT_EQ(read(from_child[0], &c, 1), 1);
    tvmx_test::RunResult refused;
    {
        tvmx_test::ScopedEnv no_wait("TAVREL_EDIT_WAIT_MS", "0");  // refused at once, not after the wait
    refused = tv({"modify", "defect", "SAMPL00000001", "modify", "headline=second"});
    }
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("being edited by admin"), std::string::npos) << refused.err;
    ASSERT_EQ(write(to_child[1], "c", 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(tv({"show", "defect", "SAMPL00000001"}).out.find("headline: from the first process"), std::string::npos);
    EXPECT_EQ(tv({"modify", "defect", "SAMPL00000001", "modify", "headline=second"}).exit_code, 0);
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) close(fd);
}

// The configuration program finds the load tool and the tracker's version
// through the installation's registry entries.
TEST_F(TvFixture, InstallRegistersTheLoadToolAndTheVersion) {
    // On failure the lambda returns the status text in angle brackets, so a failed comparison
    // shows why the value could not be read.
    auto value = [](const std::u16string& key, const std::u16string& name) {
        std::u16string out;
        LSTATUS status = win::reg_get_string(HKEY_LOCAL_MACHINE, key, name, out);
        return status == ERROR_SUCCESS ? win::utf16_to_utf8(out) : "<" + win::reg_status_text(status) + ">";
    };
    const std::u16string app_paths = u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
    ASSERT_EQ(tv({"install", "--version", "1.1"}).exit_code, 0);
    // The empty value name selects the key's default value, which holds the program's path.
    EXPECT_EQ(value(app_paths + u"tvload.exe", u""), tvmx_test::bin_path("tvload"));
    EXPECT_EQ(value(app_paths + u"Tavrel.exe", u""), tvmx_test::bin_path("tv"));
    EXPECT_EQ(value(u"Software\\Quorin Software\\Tavrel", u"CurrentVersion"), "1.1");
    // Installing again without --version must overwrite the earlier "1.1" with the default "2.0".
    ASSERT_EQ(tv({"install"}).exit_code, 0);
    EXPECT_EQ(value(u"Software\\Quorin Software\\Tavrel", u"CurrentVersion"), "2.0");
    EXPECT_EQ(tv({"install", "--version", ""}).exit_code, 2);
}
