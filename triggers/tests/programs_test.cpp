// The trigger programs run by hand, outside any trigger: every failure ends
// with its box and its exit code, and nothing else happens.
#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "coci/series_file.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// Filled by TriggerPrograms::run from the exit code and the UI log of a single program run.
struct Shown {
    int exit_code;
    std::vector<std::string> boxes;   // "<title>|<text>", \r and \n as \\r and \\n
    int dialogs;                      // association dialogs shown
    std::string log;                  // the whole UI log, for failure messages
};

class TriggerPrograms : public ::testing::Test {
protected:
    // The host has to exist before the three modules are registered in it. A failed ASSERT here
    // keeps the test body from running.
    void SetUp() override {
        ASSERT_EQ(tvmx_test::run("mx", {"host", "init"}).exit_code, 0);
        for (const char* module : {"tvmx_morvex_automation.so", "libtvmx_tavrel_automation.so", "TVMXInt.so"})
            ASSERT_EQ(tvmx_test::run("regsvr", {tvmx_test::lib_path(module)}).exit_code, 0) << module;
    }
    // Database, user and ticket build on each other, so the order matters. The same password line
    // on standard input serves both useradd and login.
    void log_on() {
        tvmx_test::RunOptions in;
        in.stdin_text = "pw\n";
        ASSERT_EQ(tvmx_test::run("tv", {"mkdb", "SAMPL"}).exit_code, 0);
        ASSERT_EQ(tvmx_test::run("tv", {"useradd", "SAMPL", "admin", "--admin"}, in).exit_code, 0);
        ASSERT_EQ(tvmx_test::run("tv", {"login", "SAMPL", "admin"}, in).exit_code, 0);
    }
    // Runs one program with scripted answers to its boxes and dialogs, then reads back what it
    // showed. The env map describes the trigger context; left empty, the program runs as if
    // started by hand. With the default script a box is answered with OK.
    Shown run(const std::string& program, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env = {}, const std::string& answers = "answer OK\n") {
        std::string script = (host_.root() / "answers.txt").string();
        // A fresh log for each run (ui1.log, ui2.log and so on), so boxes of an earlier run in the
        // same test are not counted again.
        std::string log = (host_.root() / ("ui" + std::to_string(++runs_) + ".log")).string();
        tvmx_test::write_file(script, answers);
        tvmx_test::RunOptions options;
        options.env = env;
        // Set after the caller's map has been copied, so script and log always point to this run's
        // files.
        options.env["TVMX_UI_SCRIPT"] = script;
        options.env["TVMX_UI_LOG"] = log;
        // Trigger variables the caller did not give are removed from the child's environment.
        // Otherwise a value inherited from the shell that runs the tests could make a run outside
        // a trigger look like one inside.
        for (const char* v : {"MORVEX_PN", "MORVEX_XPN", "MORVEX_VIEW_TAG", "MORVEX_OP_KIND", "MORVEX_BEGIN_SERIES",
                              "MORVEX_SERIES_ID", "MORVEX_END_SERIES"})
            if (!env.count(v)) options.unset_env.push_back(v);
        tvmx_test::RunResult result = tvmx_test::run(program, args, options);
        // Standard error is appended to the log, so it shows up in failure messages; the loop
        // below reads its lines too.
        Shown shown{result.exit_code, {}, 0, tvmx_test::read_file(log) + result.err};
        std::istringstream lines(shown.log);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("window ", 0) == 0 && line.find(" dialog 7001") != std::string::npos) ++shown.dialogs;
            if (line.rfind("box \"", 0) != 0) continue;
            // The title ends at the first quote followed by a blank, and the text starts at the
            // first quote after the icon field. For the line box "T" icon=1 "Hi" the title ends at
            // 6 and the text quote is at 15 of 19 characters, so substr(16, 2) gives Hi and the
            // entry becomes T|Hi. The length drops the closing quote, which must be the last
            // character of the line.
            std::size_t title_end = line.find("\" ", 5);
            std::size_t text = line.find('"', line.find(" icon=", title_end));
            shown.boxes.push_back(line.substr(5, title_end - 5) + "|" + line.substr(text + 1, line.size() - text - 2));
        }
        return shown;
    }
    tvmx_test::TempHost host_;
    int runs_ = 0;
};

TEST_F(TriggerPrograms, CheckinTriggerRefusesABadCommandLineAndARunOutsideATrigger) {
    const std::string usage =
        "Morvex-Tavrel Integration|Incorrect parameters.\\r\\n\\r\\nUsage: [-required] -entitydef <Entity Definition "
        "Name> ";
    // None of these runs has a trigger context either, yet the usage box appears: the arguments
    // are checked before the context. ElementsAre also proves that no second box follows.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"-entitydef"}, {"-Required", "-entitydef", "x"}, {"-entitydef", "a", "b"}}) {
        Shown s = run("tvtrigger_coci", args);
        EXPECT_EQ(s.exit_code, 2);
        EXPECT_THAT(s.boxes, ElementsAre(usage)) << ::testing::PrintToString(args);
    }
    // A valid command line gets past the argument check, so the lack of a context is what fails
    // now. The exit code is 2 in both cases; only the box tells them apart.
    Shown outside = run("tvtrigger_coci", {"-required", "-entitydef", "defect"});
    EXPECT_EQ(outside.exit_code, 2);
    ASSERT_EQ(outside.boxes.size(), 1u);
    const std::string not_in_trigger =
        "Morvex-Tavrel Integration|This program can only be run from within a Morvex trigger.\\r\\n\\r\\n";
    // The description after the two line ends comes from the automation error, so only its
    // presence is checked, not its wording.
    EXPECT_THAT(outside.boxes[0], StartsWith(not_in_trigger));
    EXPECT_GT(outside.boxes[0].size(), not_in_trigger.size()) << "the error's description follows";
}

TEST_F(TriggerPrograms, UncheckoutTriggerLogsOnFirstThenNeedsATrigger) {
    // No login ticket: the log-on fails first (0x80040001).
    Shown no_ticket = run("tvtrigger_unco", {});
    // The step code 0x80040001 reaches the caller as exit code 1, and 0x80040002 below as 2.
    EXPECT_EQ(no_ticket.exit_code, 1);
    ASSERT_EQ(no_ticket.boxes.size(), 1u);
    EXPECT_THAT(no_ticket.boxes[0], StartsWith("Morvex-Tavrel Integration|Morvex, Tavrel or the integration is not "
                                               "fully installed.\\r\\n\\r\\n"));

    // With a ticket in place the same call gets one step further, which shows that the log-on
    // comes before the context is read.
    log_on();
    // Logged on, but no trigger context (0x80040002): two line ends, no description.
    Shown outside = run("tvtrigger_unco", {});
    EXPECT_EQ(outside.exit_code, 2);
    EXPECT_THAT(outside.boxes, ElementsAre("Morvex-Tavrel Integration|This program can only be run from within a "
                                           "Morvex trigger.\\r\\n\\r\\n"));
}

// The series road without the trigger runner: the context and series
// variables as Morvex sets them, and answer files as a first run leaves them.
TEST_F(TriggerPrograms, SavedSeriesAnswerIsAppliedOnlyToItsOwnSeries) {
    log_on();
    // The order counts: the element needs the mounted vob and the view. The last entry only marks
    // the place of the link type, whose command has to be passed to mx cmd as one string because
    // of its quoted comment.
    for (const std::vector<std::string>& a :
         std::vector<std::vector<std::string>>{{"mkvob", "\\proj"}, {"mount", "\\proj"}, {"mkview", "v1"},
                                               {"mkelem", "\\proj\\a.c"}, {"mkhltype_placeholder"}}) {
        if (a[0] == "mkhltype_placeholder") {
            ASSERT_EQ(tvmx_test::run("mx", {"cmd", "mkhltype -shared -c \"Tavrel Integration\" CrmRequest@\\proj"})
                          .exit_code,
                      0);
            continue;
        }
        ASSERT_EQ(tvmx_test::run("mx", a).exit_code, 0) << a[0];
    }
    std::string path = (host_.root() / "views" / "v1" / "proj" / "a.c").string();
    // The checkout creates the CHECKEDOUT version that the hyperlinks are attached to and that
    // links() lists.
    ASSERT_EQ(tvmx_test::run("mx", {"checkout", "-nc", path}).exit_code, 0);
    std::vector<std::string> r;
    for (int i = 0; i < 3; ++i) {
        std::string id = tvmx_test::run("tv", {"create", "defect", "headline=r" + std::to_string(i)}).out;
        // Only the first output line is the record's id; the rest is cut off.
        r.push_back(id.substr(0, id.find('\n')));
    }
    // Reads the ids linked to the checked-out version. The prefix up to and including the quote is
    // 10 characters, and 11 also takes off the closing quote: to text: "R1" has 13 characters, so
    // substr(10, 2) gives R1. The result is sorted, so the expectations below do not depend on the
    // order of the links; they list the ids in creation order, which must also be their text
    // order.
    auto links = [&] {
        std::vector<std::string> ids;
        std::istringstream out(tvmx_test::run("mx", {"lshlink", "--type", "CrmRequest", "\\proj\\a.c@@\\main\\CHECKEDOUT"}).out);
        for (std::string line; std::getline(out, line);)
            if (auto at = line.find("to text: \""); at != std::string::npos)
                ids.push_back(line.substr(at + 10, line.size() - at - 11));
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // Worked out in the test process, and it must be the same path the trigger program arrives at,
    // since the test plants its answers there.
    std::filesystem::path file = coci::SeriesFileName();
    ASSERT_FALSE(file.empty());
    // The context of one checkin within a series: begin and end are "1" for its first and last
    // run, and id names the series.
    auto env = [&](const char* begin, const char* id, const char* end) {
        return std::map<std::string, std::string>{
            {"MORVEX_PN", path}, {"MORVEX_XPN", path + "@@\\main\\CHECKEDOUT"}, {"MORVEX_VIEW_TAG", "v1"},
            {"MORVEX_OP_KIND", "checkin"}, {"MORVEX_BEGIN_SERIES", begin}, {"MORVEX_SERIES_ID", id},
            {"MORVEX_END_SERIES", end}};
    };
    const std::vector<std::string> args{"-entitydef", "defect"};
    const std::vector<std::string> required{"-required", "-entitydef", "defect"};

    // The last run of the series: applied without a dialog, the file deleted first.
    ASSERT_TRUE(coci::write_series_file(file, {"S1", {r[0], r[1]}}));
    // The answer script is empty, so the links can only come from the saved file.
    Shown last = run("tvtrigger_coci", args, env("0", "S1", "1"), "");
    EXPECT_EQ(last.exit_code, 0);
    EXPECT_EQ(last.dialogs, 0);
    EXPECT_THAT(links(), ElementsAre(r[0], r[1]));
    EXPECT_FALSE(std::filesystem::exists(file));

    // A middle run keeps the file; saved names are added, the others removed.
    ASSERT_TRUE(coci::write_series_file(file, {"S1", {r[2], r[1]}}));
    // The links were r0 and r1 and the file names r2 and r1: r0 goes, r1 stays and r2 is added.
    EXPECT_EQ(run("tvtrigger_coci", args, env("0", "S1", "0"), "").exit_code, 0);
    EXPECT_THAT(links(), ElementsAre(r[1], r[2]));
    EXPECT_TRUE(std::filesystem::exists(file));

    // Another series (the id differs only in case): deleted, and the dialog decides.
    Shown other = run("tvtrigger_coci", args, env("0", "s1", "0"), "window 7001\npress OK\nend\n");
    EXPECT_EQ(other.exit_code, 0) << other.log;
    EXPECT_EQ(other.dialogs, 1);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_THAT(links(), ElementsAre(r[1], r[2]));

    // The first run of a series always asks, whatever file is there.
    ASSERT_TRUE(coci::write_series_file(file, {"S1", {r[0]}}));
    // Cancel gives exit code 4 and one box, which the last script line answers. The old file is
    // gone even though the user gave no new answer.
    Shown first = run("tvtrigger_coci", args, env("1", "S1", "0"), "window 7001\npress Cancel\nend\nanswer OK\n");
    EXPECT_EQ(first.exit_code, 4);
    EXPECT_EQ(first.dialogs, 1);
    EXPECT_EQ(first.boxes.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(file));

    // An empty answer removes every association; with -required that refuses the checkin.
    ASSERT_TRUE(coci::write_series_file(file, {"S1", {}}));
    // The two links left from before are removed although the checkin is then refused: the refusal
    // does not bring them back.
    Shown empty = run("tvtrigger_coci", required, env("0", "S1", "0"));
    EXPECT_EQ(empty.exit_code, 1);
    EXPECT_THAT(links(), ElementsAre());
    ASSERT_EQ(empty.boxes.size(), 1u);
    EXPECT_THAT(empty.boxes[0], StartsWith("tvtrigger_coci|You have not entered any associations."));

    // A saved name the tracker does not know: reported, exit 2, the rest applied.
    ASSERT_TRUE(coci::write_series_file(file, {"S1", {"NOPE00000009", r[0]}}));
    // The unknown name stands first on purpose: r0 behind it is still linked, so one failure does
    // not end the loop.
    Shown unknown = run("tvtrigger_coci", args, env("0", "S1", "0"));
    EXPECT_EQ(unknown.exit_code, 2);
    ASSERT_EQ(unknown.boxes.size(), 1u);
    EXPECT_THAT(unknown.boxes[0],
                StartsWith("Morvex-Tavrel Integration|An error occurred associating the request NOPE00000009."));
    EXPECT_THAT(links(), ElementsAre(r[0]));
}

}  // namespace
