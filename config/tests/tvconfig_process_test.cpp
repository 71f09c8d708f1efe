// tvconfig run as a program on a fresh host, answered by a script: the
// policy it applies is checked in Morvex with `mx`, and read back by a
// second run; the schema upgrade runs the tracker's real load tool.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct ConfigRun {
    tvmx_test::RunResult result;
    std::string log;
};

// Each test gets a new fixture object and so its own host, and what one test writes is not there
// for the next. host_ is constructed before SetUp runs, so the programs started there already find
// the temporary host.
class TvconfigProcess : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::vector<std::string> args : {std::vector<std::string>{"host", "init"},
                                              {"mkvob", "-c", "project sources", "\\proj"},
                                              {"mktype", "brtype", "dev", "\\proj"},
                                              {"mktype", "brtype", "rel", "\\proj"}})
            must("mx", args);
    }

    static std::string must(const std::string& program, const std::vector<std::string>& args,
                            const std::string& input = "") {
        tvmx_test::RunOptions options;
        if (!input.empty()) options.stdin_text = input;
        tvmx_test::RunResult r = tvmx_test::run(program, args, options);
        // The failure is recorded without stopping the test, because a function that returns a
        // value cannot use the ASSERT macros. Callers get the output whatever the exit code was.
        if (r.exit_code != 0) ADD_FAILURE() << program << " " << (args.empty() ? "" : args[0]) << ": " << r.err;
        return r.out;
    }

    // The script answers the dialogs and the log records them; both paths reach the program
    // through its environment. The exit code is not checked here, since one test expects runs that
    // fail.
    ConfigRun tvconfig(const std::string& script) {
        // The counter is shared by the tests of one process, so two runs on one host never reuse a
        // script or a log.
        static int n = 0;
        ++n;
        std::string script_path = (host_.root() / ("script" + std::to_string(n))).string();
        std::string log_path = (host_.root() / ("log" + std::to_string(n))).string();
        tvmx_test::write_file(script_path, script);
        tvmx_test::RunOptions options;
        options.env = {{"TVMX_UI_SCRIPT", script_path}, {"TVMX_UI_LOG", log_path}};
        ConfigRun run;
        run.result = tvmx_test::run("tvconfig", {}, options);
        run.log = tvmx_test::read_file(log_path);
        return run;
    }

    // The action texts of a trigger type as Morvex keeps them ("6: text").
    static std::vector<std::string> actions(const std::string& type) {
        std::vector<std::string> out;
        std::istringstream in(must("mx", {"lstype", "--kind", "trtype", "--long", "\\proj"}));
        std::string line;
        bool in_type = false;
        while (std::getline(in, line)) {
            // Each type's heading switches collecting on or off. The whole line is compared, so a
            // type whose name merely begins the same does not match. Nine characters, the two
            // blanks, the word action and its blank, are cut from an action line.
            if (line.rfind("trtype ", 0) == 0) in_type = line == "trtype \"" + type + "\"";
            else if (in_type && line.rfind("  action ", 0) == 0) out.push_back(line.substr(9));
        }
        return out;
    }

    // The lines of the last logged showing of page 151.
    static std::string last_vob_page(const std::string& log) {
        // The search runs from the end, as a run can show the page several times. The text stops
        // at the next logged action, or at the end of the log when none follows; with no showing
        // at all it is empty and the callers' checks fail.
        std::size_t at = log.rfind("page \"Morvex - Tavrel Integration\" dialog 151");
        if (at == std::string::npos) return {};
        std::size_t end = log.find("\naction", at);
        return log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }

    tvmx_test::TempHost host_;
};

TEST_F(TvconfigProcess, AppliedPolicyIsWrittenAsTriggerTypesAndReadBack) {
    must("tv", {"install", "--version", "1.1"});   // the tracker page lets the test switch tabs
    // The script picks an optional prompt at checkout, a required one at checkin, V1 on Windows
    // and the branch type rel alone. UNIX is left at its default, V2.
    ConfigRun apply = tvconfig(
        "window *\n"
        "  select 1015 \\proj\n"
        "  check 1014 1\n"
        "  check 1005 1\n"
        "  check 1041 1\n"
        "  check 1008 1\n"
        "  checkitem 1006 1 rel\n"
        "  set 1012 bug\n"
        "  press OK\n"
        "end\n");
    ASSERT_EQ(apply.result.exit_code, 0) << apply.result.err << apply.log;
    EXPECT_THAT(apply.log, Not(HasSubstr("\nbox "))) << "no check or failure was reported";

    // The Windows action comes first in the list and the UNIX one second; later checks that use
    // at(1) look at the UNIX side.
    EXPECT_EQ(actions("tv_co_trigger"), (std::vector<std::string>{"6: tvtrigger_coci.exe -entitydef bug",
                                                                  "5: tvmx_launch TVMX/config.pl -entitydef bug"}));
    EXPECT_EQ(actions("tv_unco_trigger"),
              (std::vector<std::string>{"6: tvtrigger_unco.exe", "5: tvmx_launch TVMX/config.pl"}));
    EXPECT_EQ(actions("tv_ci_trigger"),
              (std::vector<std::string>{"6: tvtrigger_coci.exe -required -entitydef bug",
                                        "5: tvmx_launch TVMX/config.pl -required -entitydef bug"}));
    // V1 has no post-checkin work, so Windows gets the command without effect that fills the slot
    // beside the V2 launcher.
    EXPECT_EQ(actions("tv_postci_trigger"),
              (std::vector<std::string>{"6: cmd /c set NULL_V1_TRIGGER=-silent", "5: tvmx_launch TVMX/config.pl -postop"}));
    EXPECT_THAT(must("mx", {"lstype", "--kind", "hltype", "\\proj"}), HasSubstr("CrmRequest"));

    // A second run reads the VOB's policy back into the page.
    ConfigRun reread = tvconfig(
        "window *\n"
        "  select 1015 \\proj\n"
        "  tab 1\n"
        "  tab 0\n"
        "  press Cancel\n"
        "end\n");
    ASSERT_EQ(reread.result.exit_code, 0) << reread.result.err << reread.log;
    // Going to the other tab and back makes the page show again after the VOB was chosen, and that
    // showing holds the values read from it.
    std::string page = last_vob_page(reread.log);
    for (const char* shown : {"radio 1014 \"Prompt the user for optional change requests\" checked",
                              "radio 1005 \"Prompt user and require one or more change requests\" checked",
                              "radio 1041 \"V1 - Programs\" checked", "radio 1045 \"V2 - Perl\" checked",
                              "radio 1008 \"Policies apply to branches of selected types\" checked",
                              "item \"rel\" checked", "item \"dev\" unchecked", "edit 1012 \"bug\"",
                              "edit 1046 \"TVMX/config.pl\""})
        EXPECT_THAT(page, HasSubstr(shown)) << page;

    // Both policies "never": the types go, the hyperlink type too.
    ConfigRun clear = tvconfig(
        "window *\n"
        "  select 1015 \\proj\n"
        "  check 1013 1\n"
        "  check 1003 1\n"
        "  press Apply\n"
        "  press Cancel\n"
        "end\n");
    ASSERT_EQ(clear.result.exit_code, 0) << clear.result.err << clear.log;
    EXPECT_THAT(must("mx", {"lstype", "--kind", "trtype", "\\proj"}), Not(HasSubstr("tv_")));
    EXPECT_THAT(must("mx", {"lstype", "--kind", "hltype", "\\proj"}), Not(HasSubstr("CrmRequest")));
}

// The first OK fails because central use needs a UNC path for Windows, the second because Change
// Request holds a blank. Each time the script carries on in the same open sheet, and the third OK
// applies the policy.
TEST_F(TvconfigProcess, ChecksStopTheApplyAndKeepTheSheetOpen) {
    // A record type that would break every checkin, then one the user fixes.
    ConfigRun run = tvconfig(
        "window *\n"
        "  select 1015 \\proj\n"
        "  check 1014 1\n"
        "  check 1042 1\n"
        "  check 1051 1\n"
        "  set 1043 TVMX\\config.pl\n"
        "  press OK\n"
        "answer OK require UNC path\n"
        "  set 1043 \\\\host\\share\\dir\\config.pl\n"
        "  set 1012 Change Request\n"
        "  press OK\n"
        "answer OK letters, digits\n"
        "  set 1012 defect\n"
        "  press OK\n"
        "end\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
    EXPECT_EQ(actions("tv_co_trigger"),
              (std::vector<std::string>{
                  "6: \\\\host\\share\\dir\\tvmx_launch.bat config.pl -central \\\\host\\share\\dir -entitydef defect",
                  "5: tvmx_launch TVMX/config.pl -entitydef defect"}));
    // Checkout-only with V2 on both sides: a silent checkin type.
    EXPECT_EQ(actions("tv_ci_trigger").at(1), "5: tvmx_launch TVMX/config.pl -silent -entitydef defect");

    // The tracker is installed only now, since only the second run has to switch tabs.
    must("tv", {"install", "--version", "1.1"});
    ConfigRun reread = tvconfig("window *\n  select 1015 \\proj\n  tab 1\n  tab 0\n  press Cancel\nend\n");
    ASSERT_EQ(reread.result.exit_code, 0) << reread.result.err << reread.log;
    std::string page = last_vob_page(reread.log);
    // The log doubles each backslash, so the two that start the UNC path appear as four, and as
    // eight in this literal.
    for (const char* shown : {"radio 1003 \"Never prompt the user for change requests\" checked",
                              "radio 1014 \"Prompt the user for optional change requests\" checked",
                              "checkbox 1051 \"Use trigger scripts in Path directory\" checked",
                              "edit 1043 \"\\\\\\\\host\\\\share\\\\dir\\\\config.pl\""})
        EXPECT_THAT(page, HasSubstr(shown)) << page;
}

TEST_F(TvconfigProcess, ScriptPathsThatWouldNotReadBackAreRefusedBeforeAnyLineRuns) {
    struct Case {
        const char* name;
        std::string settings;   // script lines after the VOB is chosen and checkout prompts
        const char* box;
    };
    const Case cases[] = {
        {"a Windows path with a blank", "  set 1043 \"C:\\Program Files\\tvmx\\config.pl\"\n",
         "would not read back from the trigger types as it is written"},
        {"a UNIX path holding an option", "  set 1046 /opt/tv-required/config.pl\n",
         "would not read back from the trigger types as it is written"},
        {"a central Windows path with a blank", "  check 1051 1\n  set 1043 \"\\\\host\\share\\my dir\\config.pl\"\n",
         "would not read back from the trigger types as it is written"},
        {"a Windows drive path as the central UNIX path", "  check 1053 1\n  set 1046 C:\\tvmx\\config.pl\n",
         "Trigger scripts in Path directory require absolute path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRun run = tvconfig("window *\n  select 1015 \\proj\n  check 1014 1\n" + c.settings +
                                 "  press Apply\nanswer OK " + c.box + "\n  press Cancel\nend\n");
        ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
        EXPECT_THAT(must("mx", {"lstype", "--kind", "trtype", "\\proj"}), Not(HasSubstr("tv_")));
        EXPECT_THAT(must("mx", {"lstype", "--kind", "hltype", "\\proj"}), Not(HasSubstr("CrmRequest")));
    }
}

// Three ways of leaving are tried: Cancel stays on \proj with the change kept, Yes with a failing
// check stays as well, and Yes with valid settings applies them and moves on.
TEST_F(TvconfigProcess, LeavingAChangedVobAsksFirst) {
    must("tv", {"install", "--version", "1.1"});   // the tracker page lets the test switch tabs
    must("mx", {"mkvob", "-c", "tools", "\\tools"});
    ConfigRun run = tvconfig(
        "window *\n"
        "  select 1015 \\proj\n"
        "  check 1014 1\n"
        "  select 1015 \\tools\n"
        "answer CANCEL The settings have changed for vob tag \\proj.\n"
        "  tab 1\n"
        "  tab 0\n"
        // Yes with a needed record type missing: the check stops it and \\proj stays.
        "  set 1012 \"\"\n"
        "  select 1015 \\tools\n"
        "answer YES The settings have changed for vob tag \\proj.\n"
        "answer OK You must specify a Tavrel record type.\n"
        // OK does not close the sheet and lose the changes while a check fails.
        "  press OK\n"
        "answer OK You must specify a Tavrel record type.\n"
        "  set 1012 defect\n"
        "  select 1015 \\tools\n"
        "answer YES The settings have changed for vob tag \\proj.\n"
        "  press Cancel\n"
        "end\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
    // The last showing comes from the tab switch after the Cancel answer, so it tells whether the
    // selection and the unsaved choice were kept.
    std::string page = last_vob_page(run.log);
    EXPECT_THAT(page, HasSubstr("item \"\\\\proj\" selected")) << page;
    EXPECT_THAT(page, HasSubstr("radio 1014 \"Prompt the user for optional change requests\" checked")) << page;
    // Yes applied \\proj's change before moving on.
    EXPECT_EQ(actions("tv_co_trigger").size(), 2u);
}

TEST_F(TvconfigProcess, StrayUncheckoutTypeIsKeptAndReported) {
    // There is no checkout type beside it, so the removal step leaves this type alone and making a
    // new one under the same name fails.
    must("mx", {"cmd", "mktrtype -c old -element -all -preop uncheckout -execwin old.exe -execunix old "
                       "tv_unco_trigger@\\proj"});
    ConfigRun run = tvconfig(
        "window *\n"
        "  select 1015 \\proj\n"
        "  check 1014 1\n"
        "  press OK\n"
        "answer OK Can't create uncheckout trigger!\n"
        "end\n");
    // A failed line is reported but does not keep the sheet open, unlike a failed check: the
    // script needs no further press.
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
    EXPECT_EQ(actions("tv_unco_trigger"), (std::vector<std::string>{"6: old.exe", "5: old"}));
    // The types after the failing one were still made.
    EXPECT_EQ(actions("tv_ci_trigger").size(), 2u);
    EXPECT_EQ(actions("tv_postci_trigger").size(), 2u);
}

TEST_F(TvconfigProcess, NoticesOfTheV1Flavours) {
    // The first Apply is checkout-only with V1 on UNIX and draws both notices. Checking 1004 adds
    // a checkin policy, so at the second Apply the checkout-only notice has no cause either.
    ConfigRun run = tvconfig(
        "window *\n"
        "  select 1015 \\proj\n"
        "  check 1014 1\n"
        "  check 1044 1\n"
        "  press Apply\n"
        "answer OK is no longer supported\n"
        "answer OK V1 triggers shouldn't be used for checkout-only\n"
        "  check 1004 1\n"
        "  press Apply\n"   // the UNIX V1 notice only once for the loaded VOB
        "  press Cancel\n"
        "end\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
    std::size_t notices = 0;
    for (std::size_t at = run.log.find("no longer supported"); at != std::string::npos;
         at = run.log.find("no longer supported", at + 1))
        ++notices;
    EXPECT_EQ(notices, 1u);
    EXPECT_EQ(actions("tv_ci_trigger").at(1), "5: tvmx_trigger -entitydef defect");
}

TEST_F(TvconfigProcess, EmptiedScriptPathGetsItsDefaultBack) {
    // Moving the focus away is what brings the default, so each emptied field is followed by a
    // focus line. my\config.pl is typed first to show that the default comes back and not the
    // former text.
    ConfigRun run = tvconfig(
        "window *\n"
        "  select 1015 \\proj\n"
        "  check 1014 1\n"
        "  check 1003 1\n"
        "  set 1043 my\\config.pl\n"
        "  focus 1043\n"
        "  set 1046 \"\"\n"
        "  focus 1043\n"
        "  set 1043 \"\"\n"
        "  focus 1012\n"
        "  press OK\n"
        "end\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
    EXPECT_EQ(actions("tv_co_trigger"),
              (std::vector<std::string>{"6: tvmx_launch.bat TVMX\\config.pl -entitydef defect",
                                        "5: tvmx_launch TVMX/config.pl -entitydef defect"}));
}

TEST_F(TvconfigProcess, SchemaUpgradeRunsTheLoadTool) {
    must("tv", {"install", "--version", "1.1"});
    // The older schema gives the first click something to add. The account made next has the
    // password that the script types into field 1021.
    must("tv", {"mkdb", "legacy", "--schema", "older"});
    must("tv", {"useradd", "legacy", "admin", "--admin"}, "adminpw\n");
    ConfigRun run = tvconfig(
        "window *\n"
        "  tab 1\n"
        "  set 1021 adminpw\n"
        "  set 1023 legacy\n"
        "  click 1022\n"
        "answer OK Schema update succeeded\n"
        "  click 1022\n"
        "answer OK Schema update failed!\n"   // the package is there already
        "  set 1020 \"\"\n"
        "  click 1022\n"
        "answer OK You must provide a Tavrel login user name.\n"
        "  tab 0\n"
        "  press Cancel\n"
        "end\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
    EXPECT_THAT(run.log, HasSubstr("icon=information \"Schema update succeeded."));
    EXPECT_THAT(run.log, Not(HasSubstr("adminpw"))) << "the password is never logged";
    EXPECT_THAT(must("tv", {"schema", "legacy"}), HasSubstr("mx_change_set"));
    // Leaving the page kept the schema name; the password is never stored.
    tvmx_test::RunResult profile = tvmx_test::run(
        "tvreg", {"get", "HKCU\\Software\\Vosta\\Morvex\\CurrentVersion\\Tavrel Integration\\tvconfig\\Tavrel Schema",
                  "Schema Name"});
    EXPECT_THAT(profile.out, HasSubstr("legacy"));
}

TEST_F(TvconfigProcess, NoProcessOfTheSchemaUpgradeHasThePasswordInItsArguments) {
    must("tv", {"install", "--version", "1.1"});
    must("tv", {"mkdb", "legacy", "--schema", "older"});
    const std::string password = "upgrade-pw-7f3a";
    must("tv", {"useradd", "legacy", "admin", "--admin"}, password + "\n");
    // The load tool as registered: a wrapper that, while the upgrade runs,
    // notes its own arguments, every process whose arguments hold the
    // password, and the batch file, then starts the real tool the same way.
    std::string record = (host_.root() / "seen").string();
    std::string wrapper = (host_.root() / "tvload-wrapper").string();
    tvmx_test::write_file(wrapper,
                          "#!/bin/sh\n"
                          "printf '%s\\n' \"$@\" > '" + record + ".args'\n"
                          "grep -l -a -F -e '" + password + "' /proc/[0-9]*/cmdline > '" + record + ".procs' 2>/dev/null\n"
                          "cat \"$TVMX_HOST\"/tmp/*/tvitmp.bat > '" + record + ".bat'\n"
                          "exec '" + tvmx_test::bin_path("tvload") + "' \"$@\"\n");
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    must("tvreg", {"set", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tvload.exe", "", "sz",
                   wrapper});
    ConfigRun run = tvconfig("window *\n  tab 1\n  set 1021 " + password + "\n  set 1023 legacy\n  click 1022\n"
                             "answer OK Schema update succeeded\n  press Cancel\nend\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
    EXPECT_THAT(must("tv", {"schema", "legacy"}), HasSubstr("mx_change_set")) << "the tool had the password";
    std::string args = tvmx_test::read_file(record + ".args");
    EXPECT_THAT(args, HasSubstr("importintegration\nadmin\n\nlegacy\n"));
    EXPECT_EQ(tvmx_test::read_file(record + ".procs"), "");
    std::string batch = tvmx_test::read_file(record + ".bat");
    EXPECT_THAT(batch, HasSubstr("importintegration"));
    EXPECT_THAT(batch, Not(HasSubstr(password)));
}

TEST_F(TvconfigProcess, SchemaUpgradeWithoutTheLoadToolSaysWhy) {
    // This version value alone is enough for the tracker page to appear, with nothing installed
    // behind it.
    must("tvreg", {"set", "HKLM\\Software\\Quorin Software\\Tavrel", "CurrentVersion", "sz", "1.1"});
    const std::string script =
        "window *\n  tab 1\n  click 1022\nanswer OK\n  press Cancel\nend\n";
    ConfigRun none = tvconfig(script);
    ASSERT_EQ(none.result.exit_code, 0) << none.result.err << none.log;
    // The log writes a line break in a message as a backslash and an n.
    EXPECT_THAT(none.log, HasSubstr("Can't get Tavrel directory from registry.\\nIs Tavrel installed?"));

    // The folder is named in the registry but never created, so the lookup yields a path and the
    // check for the file fails. The tool is expected beside the registered tv, as tvload.exe.
    std::string folder = (host_.root() / "tavrel-install").string();
    must("tvreg", {"set", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Tavrel.exe", "", "sz",
                   folder + "/tv"});
    ConfigRun missing = tvconfig(script);
    ASSERT_EQ(missing.result.exit_code, 0) << missing.result.err << missing.log;
    EXPECT_THAT(missing.log, HasSubstr("Can't find '" + folder + "/tvload.exe'. \\nIs Tavrel installed?"));
}

TEST_F(TvconfigProcess, HelpFollowsTheActivePage) {
    must("tv", {"install", "--version", "1.1"});
    ConfigRun run = tvconfig("window *\n  press Help\n  tab 1\n  press Help\n  press Cancel\nend\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
    std::string help = tvmx_test::read_file((host_.root() / "morvex" / "log" / "help.log").string());
    std::size_t vobs = help.find("\t1\tmxint_tv/config_vobs.htm\n");
    std::size_t defs = help.find("\t1\tmxint_tv/add_defs.htm\n");
    // Both positions are checked before they are compared: npos is the largest value, so a missing
    // second topic would pass the order test alone.
    EXPECT_NE(vobs, std::string::npos) << help;
    EXPECT_NE(defs, std::string::npos) << help;
    EXPECT_LT(vobs, defs) << help;
}

TEST_F(TvconfigProcess, RecordTypeComesFromTheProfileAndIsKeptOnOk) {
    const std::string key = "HKCU\\Software\\Vosta\\Morvex\\CurrentVersion\\Tavrel Integration\\tvconfig\\Tavrel Schema";
    must("mx", {"mkvob", "-c", "other", "\\other"});
    struct Case {
        const char* stored;
        const char* vob;
        const char* written;   // into the VOB's types and back into the profile
    } cases[] = {
        {"", "\\proj", "defect"},     // an empty profile value gives the default
        {"bug", "\\other", "bug"},    // a VOB without types takes the profile's
        {"task", "\\proj", "defect"}, // a VOB's own record type wins over the profile's
    };
    // The rows share one host and build on each other: the third finds the types that the first
    // wrote into \proj, and their defect replaces task in the profile.
    for (const Case& c : cases) {
        must("tvreg", {"set", key, "Record Type", "sz", c.stored});
        // The record-type edit takes the application's record type when it becomes enabled.
        ConfigRun run = tvconfig(std::string("window *\n  select 1015 ") + c.vob + "\n  check 1014 1\n  press OK\nend\n");
        ASSERT_EQ(run.result.exit_code, 0) << run.result.err << run.log;
        // The line break at the end pins the end of the action, so a longer record type would not
        // match.
        EXPECT_THAT(must("mx", {"lstype", "--kind", "trtype", "--long", c.vob}),
                    HasSubstr(std::string("TVMX\\config.pl -entitydef ") + c.written + "\n"));
        EXPECT_EQ(must("tvreg", {"get", key, "Record Type"}), std::string(c.written) + "\n");
    }
}

TEST_F(TvconfigProcess, TrackerPageOnlyForOldTrackerVersions) {
    struct Case {
        const char* version;
        bool tracker_page;
    } cases[] = {{nullptr, false}, {"1.1", true}, {"2.0", false}, {"2.1", false}, {"7.0", false}, {"10.0", true}};
    for (const Case& c : cases) {
        // Versions are installed over one another and never removed, so the row without a tracker
        // has to come first.
        if (c.version) must("tv", {"install", "--version", c.version});
        ConfigRun run = tvconfig("window *\n  tab 1\n  press Cancel\nend\n");
        // The step to tab 1 fails when there is no second page, so the exit code tells whether the
        // tracker page was there.
        EXPECT_EQ(run.result.exit_code == 0, c.tracker_page) << (c.version ? c.version : "none") << run.log;
    }
}

}  // namespace
