// tvquery run as a program on a fresh host, answered by a script: a VOB with
// an element whose versions carry CrmRequest hyperlinks, tracker requests
// with change sets, and the wizard's results and export checked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>


#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"
#include "tvmx_test/ui_log.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// What one run of tvquery left behind. The rows and boxes are parsed from the log at each call,
// and `exported` stays empty when no export file exists.
struct WizardRun {
    tvmx_test::RunResult result;
    std::string log;
    std::string exported;   // the export file, when one was written
    // The rows of the results list as it was last shown: "id|occurrences|size|headline".
    std::vector<std::string> rows() const;
    // The texts of the message boxes shown.
    std::vector<std::string> boxes() const;
};

using tvmx_test::lines_of;
using tvmx_test::quoted_texts;

std::vector<std::string> WizardRun::rows() const { return tvmx_test::shown_list_rows(log, 143); }

// Takes the last quoted text of each line that begins with "box ", in the order the boxes were
// shown.
std::vector<std::string> WizardRun::boxes() const {
    std::vector<std::string> boxes;
    for (const std::string& line : lines_of(log))
        if (line.rfind("box ", 0) == 0) boxes.push_back(quoted_texts(line).back());
    return boxes;
}

// Each test gets its own host, filled by SetUp with one element, a.c, whose versions 1 to 3 follow
// the initial version 0. One request is linked to versions 2 and 3, the other to version 3 only,
// so a search of all versions counts them 2 and 1. The expected rows in the tests are derived from
// these numbers.
class TvqueryProcess : public ::testing::Test {
protected:
    // The order matters: the host comes before everything else, the VOB is mounted before elements
    // are made through the view, and the versions exist before labels and hyperlinks name them.
    void SetUp() override {
        must("mx", {"host", "init"});
        must("regsvr", {tvmx_test::lib_path("libtvmx_tavrel_automation.so")});
        must("mx", {"mkvob", "-c", "project sources", "\\proj"});
        must("mx", {"mount", "\\proj"});
        must("mx", {"mkview", "v1"});
        // The first name, v1, is the one page 1 preselects. No view called "other" is made, so a
        // test can use it as a name missing from the view list.
        must("mx", {"setparam", "20", "v1,other"});
        must("mx", {"mkelem", "--dir", view("proj/src")});
        must("mx", {"mkelem", "--content", "0", view("proj/src/a.c")});
        // The element is made with content 0 as its version 0, so these three calls add \main\1,
        // \main\2 and \main\3.
        for (const char* content : {"1", "2", "3"}) must("mx", {"mkver", "--content", content, "\\proj\\src\\a.c"});
        must("mx", {"mktype", "hltype", "CrmRequest", "\\proj"});
        for (const char* label : {"REL1", "REL2"}) must("mx", {"mktype", "lbtype", label, "\\proj"});
        // REL1 marks version 1 and REL2 version 2. With REL2 as the base only version 3 is left to
        // search; with REL2 as the final label versions 1 and 2 are.
        must("mx", {"mklabel", "REL1", "\\proj\\src\\a.c@@\\main\\1"});
        must("mx", {"mklabel", "REL2", "\\proj\\src\\a.c@@\\main\\2"});
        // The wizard reads the record type from the -entitydef word of this trigger type's action,
        // so the requests of \proj are of type defect.
        must("mx", {"cmd", "mktrtype -c x -element -all -preop checkin -execwin \"tvtrigger_coci.exe -entitydef "
                           "defect\" -execunix \"tvmx_trigger -entitydef defect\" tv_ci_trigger@\\proj"});

        must("tv", {"mkdb", "SAMPL"});
        must("tv", {"useradd", "SAMPL", "admin", "--admin"}, "adminpw\n");
        must("tv", {"login", "SAMPL", "admin"}, "adminpw\n");
        crash_ = line(must("tv", {"create", "defect", "headline=Crash on save"}));
        slow_ = line(must("tv", {"create", "defect", "headline=Slow start"}));
        // Three objects in one change set give the first request its size of 3. The second request
        // gets no change set, which the results list shows as size 0.
        std::vector<std::string> change_set{"create", "mx_change_set"};
        for (const char* name : {"a.c@@1", "a.c@@2", "a.c@@3"})
            change_set.push_back("objects+=" + line(must("tv", {"create", "mx_vob_object", std::string("name=") + name})));
        std::string set = line(must("tv", change_set));
        must("tv", {"modify", "defect", crash_, "modify", "mx_change_set=" + set});

        link("\\main\\2", crash_);
        link("\\main\\3", crash_);
        link("\\main\\3", slow_);
    }

    std::string view(const std::string& rel) const { return (host_.root() / "views" / "v1" / rel).string(); }

    // The tools end their output with a line break, which has to go before a printed id can serve
    // as an argument or in an expected row.
    static std::string line(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }

    // Uses EXPECT rather than ASSERT because a fatal assertion needs a function that returns void.
    // A failed command is therefore recorded, but the test goes on with whatever output came back.
    static std::string must(const std::string& program, const std::vector<std::string>& args,
                            const std::string& input = "") {
        tvmx_test::RunOptions options;
        if (!input.empty()) options.stdin_text = input;
        tvmx_test::RunResult r = tvmx_test::run(program, args, options);
        EXPECT_EQ(r.exit_code, 0) << program << " " << (args.empty() ? "" : args[0]) << ": " << r.out << r.err;
        return r.out;
    }

    // The hyperlink carries the record type as its from-text and the request id as its to-text;
    // the id is what the results list shows.
    static void link(const std::string& version, const std::string& request) {
        must("mx", {"mkhlink", "--from-text", "defect", "--to-text", request, "CrmRequest",
                    "\\proj\\src\\a.c@@" + version});
    }

    // Runs tvquery with the sheet's actions `actions` (the lines inside its
    // window block); the export, when the script asks for one, goes to `out.sql`.
    WizardRun tvquery(const std::string& actions) {
        // Numbers the script and log files, so a second run within one test does not mix its log
        // with the first.
        static int n = 0;
        ++n;
        std::string script = (host_.root() / ("script" + std::to_string(n))).string();
        std::string log = (host_.root() / ("log" + std::to_string(n))).string();
        // `actions` must end with a line break, since the closing "end" is appended directly after
        // it.
        tvmx_test::write_file(script, "window \"Tavrel-Morvex Integration - Query\"\n" + actions + "end\n");
        tvmx_test::RunOptions options;
        options.env = {{"TVMX_UI_SCRIPT", script}, {"TVMX_UI_LOG", log}};
        WizardRun run;
        run.result = tvmx_test::run("tvquery", {}, options);
        run.log = tvmx_test::read_file(log);
        // The export path is the same for all runs on one host, so a file written by an earlier
        // run of the same test would be read again here.
        if (std::filesystem::exists(export_path())) run.exported = tvmx_test::read_file(export_path());
        return run;
    }

    std::string export_path() const { return (host_.root() / "out.sql").string(); }

    tvmx_test::TempHost host_;
    std::string crash_, slow_;
};

// Finish is pressed on page 132, so pages 3 and 4 keep their defaults and versions 1 to 3 are
// searched. The first request is met at versions 2 and 3, the second at version 3, which gives the
// counts 2 and 1.
TEST_F(TvqueryProcess, WholeVobFromBaseToLatestListsEveryRequestAndExportsTheQuery) {
    WizardRun run = tvquery(
        "press Next\n"
        "page 132\n"
        "click 108\n"
        "press Finish\n"
        "page 143\n"
        "click 1038\n"
        "file " + export_path() + "\n"
        "press Finish\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
    EXPECT_THAT(run.rows(), ElementsAre(crash_ + "|2|3|Crash on save", slow_ + "|1|0|Slow start"));
    EXPECT_THAT(run.boxes(), IsEmpty());
    EXPECT_EQ(run.exported, "select T1.dbid,T1.id from defect T1 where (T1.id = '" + crash_ + "' or T1.id = '" +
                                slow_ + "')");
    EXPECT_THAT(run.log, HasSubstr("combo 114 \"v1\""));   // the site's first default view
}

TEST_F(TvqueryProcess, ConfigurationsChooseTheVersionsSearched) {
    // late.c was made after REL1 and REL2 were applied: it has neither label.
    must("mx", {"mkelem", "--content", "0", view("proj/src/late.c")});
    must("mx", {"mkver", "--content", "1", "\\proj\\src\\late.c"});
    must("mx", {"mkhlink", "--from-text", "defect", "--to-text", slow_, "CrmRequest", "\\proj\\src\\late.c@@\\main\\1"});
    must("mx", {"mktype", "brtype", "dev", "\\proj"});
    // Each row: what pages 2 to 4 do, the rows expected, and the boxes shown
    // (each answered by the script).
    struct Case {
        const char* name;
        std::string actions;
        std::vector<std::string> rows;
        std::vector<std::string> boxes;
    };
    const std::string one_element = "expand 1041 proj/src\nselect 1041 proj/src/a.c\nclick 107\n";
    const std::string source_dir = "expand 1041 proj\nselect 1041 proj/src\nclick 107\n";
    const std::string label_not_found = "Label type not found: \"NOPE\".";
    const std::vector<Case> cases = {
        {"base label REL2: only version 3",
         one_element + "press Next\npage 133\nclick 1030\nselect 1031 REL2\npress Finish\n",
         {crash_ + "|1|3|Crash on save", slow_ + "|1|0|Slow start"}, {}},
        {"final label REL2: versions 1 and 2",
         "click 108\npress Next\npage 133\npress Next\npage 134\nclick 1024\nselect 1025 REL2\npress Next\n",
         {crash_ + "|1|3|Crash on save"}, {}},
        {"final by view, base advanced \\main\\2",
         one_element + "press Next\nclick 1034\nset 1035 \\main\\2\npress Next\nclick 1013\nselect 1012 v1\npress Next\n",
         {crash_ + "|1|3|Crash on save", slow_ + "|1|0|Slow start"}, {}},
        {"an element made after the base label: all its versions",
         source_dir + "press Next\nclick 1030\nset 1031 REL2\npress Finish\n",
         {crash_ + "|1|3|Crash on save", slow_ + "|2|0|Slow start"}, {}},
        {"a branch type the element has no branch of", one_element + "press Next\npress Next\nset 1027 dev\npress Finish\n",
         {}, {}},
        {"the VOB and a directory in it: each version counted once",
         "click 108\n" + source_dir + "press Finish\n",
         {crash_ + "|2|3|Crash on save", slow_ + "|2|0|Slow start"}, {}},
        {"a typed base label that no VOB knows", one_element + "press Next\nclick 1030\nset 1031 NOPE\npress Finish\n"
         "answer OK " + label_not_found + "\n", {}, {label_not_found}},
        {"an unknown label shown once for all elements of its VOB",
         source_dir + "click 108\npress Next\nclick 1030\nset 1031 NOPE\npress Finish\nanswer OK\n", {},
         {label_not_found}},
        {"a base selector that cannot be read",
         one_element + "press Next\nclick 1034\nset 1035 \\main\\x\npress Finish\nanswer OK\n", {},
         {"\"\\main\\x\" is not a version selector."}},
        {"a final branch type the VOB does not have",
         one_element + "press Next\npress Next\nset 1027 nothere\npress Finish\nanswer OK\n", {},
         {"Branch type not found: \"nothere\"."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WizardRun run = tvquery("press Next\npage 132\n" + c.actions + "page 143\npress Finish\n");
        ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
        EXPECT_EQ(run.rows(), c.rows);
        EXPECT_EQ(run.boxes(), c.boxes);
    }
}

TEST_F(TvqueryProcess, SnapshotLoadScopeIsSearchedAsTheDirectoryItIs) {
    // A version outside the load scope names a request that must not be found.
    must("mx", {"mkelem", "--content", "0", view("proj/b.c")});
    must("mx", {"mkver", "--content", "1", "\\proj\\b.c"});
    must("mx", {"mkhlink", "--from-text", "defect", "--to-text", "OUTSIDE-1", "CrmRequest", "\\proj\\b.c@@\\main\\1"});
    must("mx", {"mkview", "--snapshot", "--load", "\\proj\\src", "snap"});
    std::string entry = (host_.root() / "views" / "snap").string() + " (snap)";
    WizardRun run = tvquery("check 1008 1\nselect 116 \"" + entry + "\"\npress Next\npage 132\nclick 108\n" +
                            "press Finish\npage 143\npress Finish\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
    EXPECT_THAT(run.log, HasSubstr("node \"proj\\\\src\""));
    EXPECT_THAT(run.rows(), ElementsAre(crash_ + "|2|3|Crash on save", slow_ + "|1|0|Slow start"));

    // The configuration pages list the types of the VOB that holds the load scope.
    run = tvquery("check 1008 1\nselect 116 \"" + entry + "\"\npress Next\npage 132\nclick 108\npress Next\n" +
                  "click 1030\ndropdown 1031\nselect 1031 REL2\npress Next\ndropdown 1027\nselect 1027 main\n" +
                  "press Finish\npage 143\npress Finish\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
    EXPECT_THAT(run.boxes(), IsEmpty());
    EXPECT_THAT(run.rows(), ElementsAre(crash_ + "|1|3|Crash on save", slow_ + "|1|0|Slow start"));
}

// \proj yields defect and \other yields task, so the type changes once and one box is expected.
TEST_F(TvqueryProcess, ASecondRecordTypeIsAnnouncedOnceAndTakenByLaterRecords) {
    must("mx", {"mkvob", "-c", "other sources", "\\other"});
    must("mx", {"mount", "\\other"});
    must("mx", {"mkelem", "--content", "0", "\\other\\x.c"});
    must("mx", {"mkver", "--content", "1", "\\other\\x.c"});
    must("mx", {"mktype", "hltype", "CrmRequest", "\\other"});
    // This VOB names its type in a checkout trigger, whereas \proj has a checkin trigger; both
    // have to be recognised as sources of the record type.
    must("mx", {"cmd", "mktrtype -c x -element -all -postop checkout -execwin \"tvtrigger_coci.exe -entitydef task\" "
                       "-execunix \"tvmx_trigger -entitydef task\" tv_co_trigger@\\other"});
    // The first request is linked from \other as well, so its two occurrences in \proj become
    // three in one row. TASK-7 is new and gets a record of its own.
    for (const std::string& id : {crash_, std::string("TASK-7")})
        must("mx", {"mkhlink", "--from-text", "task", "--to-text", id, "CrmRequest", "\\other\\x.c@@\\main\\1"});
    // Add All puts each VOB at the top of the list: \proj is searched first.
    WizardRun run = tvquery("press Next\npage 132\nclick 108\npress Finish\n"
                            "answer OK Multiple record types\n"
                            "page 143\nclick 1038\nfile " + export_path() + "\npress Finish\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
    EXPECT_EQ(run.boxes().size(), 1u);
    // The tracker has no records of type task: that request's size is unknown.
    EXPECT_THAT(run.rows(), ElementsAre(crash_ + "|3|3|Crash on save", slow_ + "|1|0|Slow start",
                                        "TASK-7|1|Unavailable|"));
    EXPECT_EQ(run.exported, "select T1.dbid,T1.id from defect T1 where (T1.id = '" + crash_ + "' or T1.id = '" +
                                slow_ + "' or T1.id = 'TASK-7')");
}

TEST_F(TvqueryProcess, HelpOpensTheTopicOfTheActivePage) {
    WizardRun run = tvquery("press Help\npress Next\npress Help\npress Cancel\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
    // The host's help log gathers the topics asked for, so one read after the run shows those of
    // both pages.
    std::string help = tvmx_test::read_file((host_.root() / "morvex" / "log" / "help.log").string());
    EXPECT_THAT(help, HasSubstr("mxint_tv/select_view.htm"));
    EXPECT_THAT(help, HasSubstr("mxint_tv/select_elements.htm"));
}

TEST_F(TvqueryProcess, AViewTypedOnPageOneIsTheViewSearched) {
    // The second view exists only so that page 1 accepts its name in the second run below.
    must("mx", {"mkview", "v2"});
    // Typed in another case: the search goes through the view as the list spells it.
    WizardRun run = tvquery("set 114 V1\npress Next\npage 132\nclick 108\npress Finish\npage 143\npress Finish\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
    EXPECT_EQ(run.rows().size(), 2u);

    // Typing another view after choosing elements starts page 2 afresh.
    run = tvquery("press Next\npage 132\nclick 108\npress Back\nset 114 v2\npress Next\npage 132\npress Cancel\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
    // Page 2 is shown twice, and on the first visit its list did hold \proj. Only the log from the
    // last showing onwards can tell whether the list was emptied.
    std::string second_visit = run.log.substr(run.log.rfind("page \"Select Elements\""));
    EXPECT_THAT(second_visit, HasSubstr("button 110 \"Remove All\" disabled"));
    EXPECT_THAT(second_visit, Not(HasSubstr("item \"\\\\proj\"")));
}

// The first attempt cancels the file dialog and must stay silent. The second names an existing
// directory, which cannot be opened as a file, so exactly one box appears, and the wizard can
// still be finished.
TEST_F(TvqueryProcess, ExportCancelledOrRefusedWritesNothing) {
    std::string folder = (host_.root() / "views").string();
    WizardRun run = tvquery("press Next\nclick 108\npress Finish\npage 143\n"
                            "click 1038\nnofile\n"
                            "click 1038\nfile " + folder + "\nanswer OK Can't open file\n"
                            "press Finish\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
    EXPECT_THAT(run.boxes(), ElementsAre("Can't open file"));
    EXPECT_FALSE(std::filesystem::exists(export_path()));
}

// The base REL2 is version 2 and the final REL1 is version 1, so no version lies after the base
// and up to the final one. The results page still appears, with an empty list.
TEST_F(TvqueryProcess, NoElementsFoundLeavesExportDisabled) {
    WizardRun run = tvquery("press Next\nclick 108\npress Next\nclick 1030\nset 1031 REL2\npress Next\n"
                            "click 1024\nset 1025 REL1\npress Next\npage 143\npress Finish\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
    EXPECT_THAT(run.rows(), IsEmpty());
    EXPECT_THAT(run.log, HasSubstr("button 1038 \"Export SQL...\" disabled"));
}

// In each case Next is refused with one box. The "page" line after the answer checks that the same
// page is still active, and Cancel then ends the run.
TEST_F(TvqueryProcess, ChecksOfTheChoicesShowTheirMessageAndStay) {
    struct Case {
        const char* name;
        std::string actions;
        const char* box;
    };
    // An empty label gets one of two messages: once the list has been dropped down the label
    // counts as not existing, while before that the user is asked to specify one.
    const std::vector<Case> cases = {
        {"unknown view typed", "set 114 nosuchview\npress Next\nanswer OK\npage 131\n",
         "The view you selected is not on the view list.  Please check the view name."},
        {"label list dropped down, text cleared",
         "press Next\nclick 108\npress Next\nclick 1030\ndropdown 1031\nset 1031 \"\"\npress Next\nanswer OK\npage 133\n",
         "Label type doesn't exist.\nPlease specify a valid label type."},
        {"label never listed, empty", "press Next\nclick 108\npress Next\nclick 1030\npress Next\nanswer OK\npage 133\n",
         "Please specify a label type."},
        {"advanced selector empty",
         "press Next\nclick 108\npress Next\npress Next\nclick 1028\npress Next\nanswer OK\npage 134\n",
         "Please specify a version selector string."},
        {"final view not in the list",
         "press Next\nclick 108\npress Next\npress Next\nclick 1013\ndropdown 1012\nset 1012 other\npress Next\nanswer OK\n"
         "page 134\n",
         "View doesn't exist.\nPlease specify a valid view tag."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WizardRun run = tvquery(c.actions + "press Cancel\n");
        ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
        EXPECT_THAT(run.boxes(), ElementsAre(c.box));
    }
}

TEST_F(TvqueryProcess, ElementTreeShowsOnlyVersionControlledEntries) {
    // Written straight into the view's directory without mkelem, so the file exists there but is
    // not an element.
    tvmx_test::write_file(view("proj/src/private.txt"), "not an element");
    // Going on and back shows the page, with the expanded tree, again.
    WizardRun run = tvquery("press Next\npage 132\nexpand 1041 proj/src\nselect 1041 proj/src/a.c\nclick 107\n"
                            "press Next\npress Back\npage 132\npress Cancel\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
    // The tree names its nodes with slashes below the view, while the list of chosen elements uses
    // VOB paths with backslashes, doubled in the log.
    EXPECT_THAT(run.log, HasSubstr("node \"proj/src/a.c\""));
    EXPECT_THAT(run.log, HasSubstr("item \"\\\\proj\\\\src\\\\a.c\""));
    EXPECT_THAT(run.log, Not(HasSubstr("private.txt")));
}

TEST_F(TvqueryProcess, WithoutTheTrackerEveryRequestIsListedWithoutSizeOrHeadline) {
    must("regsvr", {"-u", tvmx_test::lib_path("libtvmx_tavrel_automation.so")});
    // One box per search, however many records it makes and headlines it
    // reads; going back and running again is a new search.
    WizardRun run = tvquery("press Next\nclick 108\npress Finish\nanswer OK Can't create Tavrel session\npage 143\n"
                            "press Back\npress Next\nanswer OK Can't create Tavrel session\npage 143\npress Finish\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
    EXPECT_EQ(run.boxes().size(), 2u);
    EXPECT_THAT(run.rows(), ElementsAre(crash_ + "|2|Unavailable|", slow_ + "|1|Unavailable|"));
}

}  // namespace
