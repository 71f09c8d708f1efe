// Whole programs in scripted mode and without a display.
#include <gtest/gtest.h>

#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"
#include "ui/backend.h"

namespace {

// Removes the display variables so that the child process finds no screen, and the script and log
// variables so that values in the caller's own shell cannot change a run. A test puts back what it
// needs through opts.env.
tvmx_test::RunOptions headless() {
    tvmx_test::RunOptions o;
    o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "TVMX_UI_SCRIPT", "TVMX_UI_LOG"};
    return o;
}

}  // namespace

TEST(ScriptedProgram, NoDisplayNoScript) {
    tvmx_test::TempHost host;
    // A program that shows nothing needs neither, and never maps Qt.
    auto quiet = tvmx_test::run("tvmx_ui_demo", {"none"}, headless());
    EXPECT_EQ(quiet.exit_code, 0) << quiet.err;
    // The comparison is exact, so any further line on standard output fails the test as well.
    EXPECT_EQ(quiet.out, "qt-mapped 0\n");
    // One that shows a window says why it cannot and fails.
    auto shown = tvmx_test::run("tvmx_ui_demo", {"wizard"}, headless());
    EXPECT_EQ(shown.exit_code, ui::kUiFailureExitCode);
    EXPECT_NE(shown.err.find("there is no display"), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find("TVMX_UI_SCRIPT"), std::string::npos);
}

TEST(ScriptedProgram, AnsweredRunAndRunOutOfAnswers) {
    tvmx_test::TempHost host;
    tvmx_test::TempDir dir;
    std::string script = (dir.path() / "answers").string();
    std::string log = (dir.path() / "log").string();
    auto opts = headless();
    opts.env["TVMX_UI_SCRIPT"] = script;
    opts.env["TVMX_UI_LOG"] = log;

    // 1004 is the second of the radios 1003 to 1005 and the level counts from 0, so the program
    // prints level 1; result 1 is IDOK.
    tvmx_test::write_file(script, "window \"Sample Settings\"\n  set 1001 third\n  check 1004 1\n  press OK\n");
    auto ok = tvmx_test::run("tvmx_ui_demo", {"sheet"}, opts);
    EXPECT_EQ(ok.exit_code, 0) << ok.err;
    EXPECT_EQ(ok.out, "result 1 name third level 1\n");

    // The answers stop after Next, while the wizard is still open on its second page. The run must
    // then end with the failure code instead of waiting for input.
    tvmx_test::write_file(script, "window \"Sample Wizard\"\n  set 1101 Ann\n  press Next\n");
    auto short_script = tvmx_test::run("tvmx_ui_demo", {"wizard"}, opts);
    EXPECT_EQ(short_script.exit_code, ui::kUiFailureExitCode);
    EXPECT_NE(short_script.err.find("ran out of answers while window \"Sample Wizard\" (wizard) was open"),
              std::string::npos)
        << short_script.err;
    EXPECT_NE(tvmx_test::read_file(log).find("failure \"the script ran out of answers"), std::string::npos);

    // The unknown word stands on the second line of the file, hence ":2:" after the path.
    tvmx_test::write_file(script, "window *\n  bogus 1\n");
    auto bad = tvmx_test::run("tvmx_ui_demo", {"box"}, opts);
    EXPECT_EQ(bad.exit_code, ui::kUiFailureExitCode);
    EXPECT_NE(bad.err.find(script + ":2: unknown word \"bogus\""), std::string::npos) << bad.err;
}
