// `mx cmd`, `mx checkout`, `mx checkin` and `mx uncheckout` as an
// administrator and a user run them: separate processes on one host, the
// trigger types written as whole command lines, several pathnames in one
// command forming one series.
#include "ops_fixture.h"

using namespace morvex;

namespace {

// Commands run as mx processes, while the checks read the store from the test process. The two
// share only what is on the host, so the test's own store is reset before it reads what a command
// has changed.
class MxElementOps : public ::testing::Test {
protected:
    void SetUp() override {
        // The order is needed: the host comes before everything else, and the VOB and the view
        // before the elements.
        for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
                 {"host", "init"},
                 {"mkvob", "\\proj"},
                 {"mkview", "dev"},
                 {"mkelem", "\\proj\\a.c"},
                 {"mkelem", "\\proj\\b.c"},
                 {"mkelem", "\\proj\\c.c"}}) {
            auto r = mx(args);
            ASSERT_EQ(r.exit_code, 0) << args[0] << ": " << r.err;
        }
        // The commands above changed the host from other processes, so the view is looked up in a
        // freshly opened store.
        api::reset_store();
        root_ = api::store().views().require("dev").root / "proj";
        log_ = (host_.root() / "probe.log").string();
    }
    // Runs before the members are destroyed, so the store is let go while the temporary host still
    // exists.
    void TearDown() override { api::reset_store(); }

    tvmx_test::RunResult mx(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
        tvmx_test::RunOptions options;
        options.env = std::move(env);
        // Set after the caller's variables are taken over, so each run writes to this test's log
        // whatever the caller passed.
        options.env["TVMX_PROBE_LOG"] = log_;
        return tvmx_test::run("mx", args, options);
    }
    std::string path(const char* leaf) const { return (root_ / leaf).string(); }
    // Resets the store first, which makes references obtained from it earlier unfit for further
    // use.
    bool checked_out(const char* leaf) {
        api::reset_store();
        Vob& vob = api::store().vob("\\proj");
        for (const VersionRecord& v : vob.versions(vob.find_element(leaf)->dbid))
            if (v.checked_out()) return true;
        return false;
    }

    // Declared first, so it is set up before the other members and destroyed after them.
    tvmx_test::TempHost host_;
    std::filesystem::path root_;
    std::string log_;
};

}  // namespace

TEST_F(MxElementOps, CmdRunsWholeCommandLinesAndReportsBadOnes) {
    // The line as one argument keeps its quotes; several words are one line.
    auto made = mx({"cmd", "mkhltype -shared -c \"Tavrel Integration\" CrmRequest@\\proj"});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    // Here the command line arrives as separate words and has to work like the single string
    // above.
    auto listed = mx({"cmd", "lstype", "hltype:CrmRequest@\\proj"});
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_NE(listed.out.find("hltype:CrmRequest@\\proj"), std::string::npos) << listed.out;
    // Words as a shell hands them over: options pass through, and a word with
    // blanks stays one word.
    auto words = mx({"cmd", "mktrtype", "-c", "Tavrel Integration", "-element", "-all", "-postop", "checkout",
                     "-execwin", "tvtrigger_coci.exe -entitydef Change Request", "tv_co_trigger@\\proj"});
    ASSERT_EQ(words.exit_code, 0) << words.err;
    api::reset_store();
    auto type = api::store().vob("\\proj").find_type(kMtTriggerType, "tv_co_trigger");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->comment, "Tavrel Integration");
    // Reading the type back from the store shows what was really recorded. The action must be one
    // text with its inner blanks, not cut at "Change".
    ASSERT_EQ(type->trigger.actions.size(), 1u);
    EXPECT_EQ(type->trigger.actions[0].text, "tvtrigger_coci.exe -entitydef Change Request");

    // Each line is passed as one argument, so mx does the splitting and has to notice an
    // unterminated quote itself. The first case repeats the type made at the top of the test.
    struct Case {
        std::string line;
        const char* message;   // part of the message on standard error
    } cases[] = {
        {"mkhltype -shared -c \"Tavrel Integration\" CrmRequest@\\proj", "already exists"},
        {"lstype trtype:tv_ci_trigger@\\proj", "not found"},
        {"mktrtype -c \"Tavrel Integration\" -element -all -postop checkout -execwin \"tvtrigger_coci.exe "
         "-entitydef defect tv_co_trigger@\\proj",
         "unterminated quote"},
        {"mktrtype -nc -element -all -preop checkin -execwin x -brtype nosuch t@\\proj", "nosuch"},
        {"mkhltype CrmRequest@\\nowhere", "nowhere"},
    };
    for (const Case& c : cases) {
        auto r = mx({"cmd", c.line});
        // A command that was understood but failed exits with 1, unlike the usage error below,
        // which exits with 2.
        EXPECT_EQ(r.exit_code, 1) << c.line;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.line << "\n" << r.err;
    }
    EXPECT_EQ(mx({"cmd"}).exit_code, 2);   // usage
    EXPECT_NE(mx({"cmd", "lstype trtype:t@\\proj"}).exit_code, 0);   // the refused mktrtype made nothing
}

TEST_F(MxElementOps, SeveralPathnamesAreOneSeriesAndARefusalKeepsTheCheckout) {
    for (const char* line :
         {"mktrtype -nc -element -all -postop checkout -execwin \"tvmx_trigger_probe.exe -entitydef defect\" "
          "-execunix \"tvmx_trigger -entitydef defect\" co@\\proj",
          "mktrtype -nc -element -all -preop checkin -execwin \"tvmx_trigger_probe.exe -required -entitydef defect\" "
          "ci@\\proj",
          "mktrtype -nc -element -all -preop uncheckout -execwin tvmx_trigger_probe.exe unco@\\proj"}) {
        auto r = mx({"cmd", line});
        // Stops at the first trigger type that cannot be made, since the run counts further down
        // depend on all three.
        ASSERT_EQ(r.exit_code, 0) << line << ": " << r.err;
    }
    std::vector<std::string> three{path("a.c"), path("b.c"), path("c.c")};
    // The same argument list serves the checkout and the refused checkin. Only its first word is
    // exchanged in between.
    std::vector<std::string> args{"checkout", "-nc"};
    args.insert(args.end(), three.begin(), three.end());
    auto co = mx(args);
    ASSERT_EQ(co.exit_code, 0) << co.err;
    auto runs = ops_test::read_probe_log(log_);
    // One process handled three pathnames, so there are three trigger runs, and the checks below
    // tie them together by one series id.
    ASSERT_EQ(runs.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(runs[i].args, (std::vector<std::string>{"-entitydef", "defect"}));
        EXPECT_EQ(runs[i].env["MORVEX_PN"], three[i]);
        EXPECT_EQ(runs[i].env["MORVEX_XPN"], three[i] + "@@\\main\\CHECKEDOUT");
        EXPECT_EQ(runs[i].env["MORVEX_OP_KIND"], "checkout");
        EXPECT_EQ(runs[i].env["MORVEX_BEGIN_SERIES"], i == 0 ? "1" : "0");
        EXPECT_EQ(runs[i].env["MORVEX_END_SERIES"], i == 2 ? "1" : "0");
        EXPECT_EQ(runs[i].env["MORVEX_SERIES_ID"], runs[0].env["MORVEX_SERIES_ID"]);
    }

    // The pre-checkin trigger refuses: every element stays checked out, and
    // mx says so for each and exits 1.
    args[0] = "checkin";
    // The variable is given to this one process only, so the checkin further down runs with an
    // agreeing trigger without any cleanup.
    auto refused = mx(args, {{"TVMX_PROBE_EXIT", "1"}});
    EXPECT_EQ(refused.exit_code, 1);
    // One message per pathname: the refusal of the first element must not silence the others.
    for (const std::string& p : three) EXPECT_NE(refused.err.find("Unable to checkin \"" + p + "\""), std::string::npos);
    EXPECT_NE(refused.err.find("Pre-operation trigger \"ci\" refused"), std::string::npos) << refused.err;
    // Read from the store and not from the output, so it shows that the refusal really changed
    // nothing.
    EXPECT_TRUE(checked_out("a.c") && checked_out("b.c") && checked_out("c.c"));

    // Only the first file is checked in, which leaves the other two for the uncheckout.
    auto ci = mx({"checkin", "-nc", three[0]});
    ASSERT_EQ(ci.exit_code, 0) << ci.err;
    EXPECT_NE(ci.out.find("version \"\\main\\1\""), std::string::npos) << ci.out;
    auto unco = mx({"uncheckout", three[1], three[2]});
    ASSERT_EQ(unco.exit_code, 0) << unco.err;
    // All three are free again, a.c through its checkin and the others through the uncheckout.
    EXPECT_FALSE(checked_out("a.c") || checked_out("b.c") || checked_out("c.c"));

    runs = ops_test::read_probe_log(log_);
    // The log has grown over the whole test: runs 0 to 2 are the checkouts, 3 to 5 the refused
    // checkins, 6 the accepted one, 7 and 8 the uncheckouts. A refusing trigger still counts as a
    // run.
    ASSERT_EQ(runs.size(), 3u + 3u + 1u + 2u);
    EXPECT_EQ(runs[3].args, (std::vector<std::string>{"-required", "-entitydef", "defect"}));
    // The uncheckout action consists of the program alone, so the probe gets no arguments.
    EXPECT_EQ(runs[7].args, std::vector<std::string>{});
    EXPECT_EQ(runs[7].env["MORVEX_OP_KIND"], "uncheckout");
    // Run 8 is the second of the two uncheckouts and so ends that series.
    EXPECT_EQ(runs[8].env["MORVEX_END_SERIES"], "1");
}
