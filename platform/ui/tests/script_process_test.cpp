// Whole programs in scripted mode and without a display.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "sample_pages.h"
#include "tvmx_test/png.h"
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
    EXPECT_EQ(quiet.out, "qt-mapped 0\n");
    // One that shows a window says why it cannot and fails.
    auto shown = tvmx_test::run("tvmx_ui_demo", {"wizard"}, headless());
    EXPECT_EQ(shown.exit_code, ui::kUiFailureExitCode);
    EXPECT_NE(shown.err.find("there is no display"), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find("TVMX_UI_SCRIPT"), std::string::npos);
    // Qt's platforms that show nothing to anybody would wait for ever.
    for (const char* platform : {"offscreen", "minimal:enable_fonts"}) {
        SCOPED_TRACE(platform);
        auto opts = headless();
        opts.env["QT_QPA_PLATFORM"] = platform;
        auto unseen = tvmx_test::run("/usr/bin/timeout",
                                     {"-s", "KILL", "60", tvmx_test::bin_path("tvmx_ui_demo"), "dialog"}, opts);
        EXPECT_EQ(unseen.exit_code, ui::kUiFailureExitCode) << unseen.err;
        EXPECT_NE(unseen.err.find("tvmx ui: cannot show a window: Qt's platform"), std::string::npos) << unseen.err;
        EXPECT_NE(unseen.err.find("shows it to nobody"), std::string::npos) << unseen.err;
    }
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

TEST(ScriptedProgram, PicturesAreDrawnOnlyIntoTheNamedFolder) {
    tvmx_test::TempHost host;
    tvmx_test::TempDir dir;
    std::string script = (dir.path() / "answers").string();
    std::string log = (dir.path() / "log").string();
    // A picture of each page of the wizard as it stands when the word comes.
    tvmx_test::write_file(script,
                          "window \"Sample Wizard\"\n  set 1101 Ann\n  picture name page\n  press Next\n"
                          "  picture kind\n  press Cancel\n");
    std::string blocked = (dir.path() / "a-file").string();
    tvmx_test::write_file(blocked, "not a folder");
    struct Case {
        const char* name;
        std::string folder;   // TVMX_UI_PICTURES; empty: not set
        int exit_code;
        bool drawn;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"a folder made on demand", (dir.path() / "pictures" / "wizard").string(), 0, true, nullptr},
        {"no folder named", "", 0, false, nullptr},
        {"a folder that cannot be made", blocked + "/pictures", ui::kUiFailureExitCode, false,
         "cannot make the picture folder"},
        {"a picture that cannot be written", (dir.path() / "taken").string(), ui::kUiFailureExitCode, false,
         "cannot write the picture"},
        {"a FIFO in the picture's place", (dir.path() / "piped").string(), ui::kUiFailureExitCode, false,
         "cannot write the picture"},
    };
    // A folder where the first picture's file would go; a FIFO nobody reads,
    // which would hold the run for ever if it were opened to wait.
    std::filesystem::create_directories(dir.path() / "taken" / "name page.png");
    std::filesystem::create_directories(dir.path() / "piped");
    ASSERT_EQ(::mkfifo((dir.path() / "piped" / "name page.png").c_str(), 0600), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(log);
        auto opts = headless();
        opts.env["TVMX_UI_SCRIPT"] = script;
        opts.env["TVMX_UI_LOG"] = log;
        if (!c.folder.empty()) opts.env["TVMX_UI_PICTURES"] = c.folder;
        else opts.unset_env.push_back("TVMX_UI_PICTURES");
        auto run = tvmx_test::run("/usr/bin/timeout",
                                  {"-s", "KILL", "60", tvmx_test::bin_path("tvmx_ui_demo"), "wizard"}, opts);
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        std::string logged = tvmx_test::read_file(log);
        EXPECT_NE(logged.find("action picture name page\n"), std::string::npos) << logged;
        if (c.exit_code == 0) {
            EXPECT_EQ(run.out, "result 2 name Ann\n");
            EXPECT_NE(logged.find("action picture kind\n"), std::string::npos) << logged;
        }
        // Nothing is drawn anywhere else, and nothing at all when a run has no folder.
        std::vector<std::string> drawn;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            if (entry.is_regular_file() && entry.path().extension() == ".png") drawn.push_back(entry.path().string());
        EXPECT_EQ(drawn.size(), c.drawn ? 2u : 0u);
        for (const char* name : {"name page.png", "kind.png"}) {
            if (!c.drawn) break;
            std::string path = (std::filesystem::path(c.folder) / name).string();
            auto size = tvmx_test::png_size(path);
            ASSERT_TRUE(size) << path;
            EXPECT_GT(size->width, 100u);
            EXPECT_GT(size->height, 100u);
            std::filesystem::remove(path);
        }
        if (c.error) {
            std::string message = std::string("tvmx ui: ") + script + ":3: " + c.error + " " + c.folder;
            EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
            EXPECT_NE(logged.find(std::string("failure \"") + script + ":3: " + c.error), std::string::npos) << logged;
        }
    }
    // A picture's name is a file name in the folder, refused when the script is read.
    for (const char* text : {"window *\n  picture\n", "window *\n  picture ../up\n"}) {
        tvmx_test::write_file(script, text);
        std::string error;
        EXPECT_EQ(ui::make_script_backend(script, &error), nullptr) << text;
        EXPECT_NE(error.find(":2: picture needs a file name"), std::string::npos) << error;
    }
}

// A text measured while the first window is made is measured as it is while
// the window is shown: in a run that draws pictures, as the pictures draw it,
// so that columns fitted to their items show them whole.
TEST(ScriptedProgram, TextsMeasuredWhileTheFirstWindowIsMadeAreMeasuredAsShown) {
    tvmx_test::TempHost host;
    tvmx_test::TempDir dir;
    std::string script = (dir.path() / "answers").string();
    tvmx_test::write_file(script, "window 701\n  press OK\nend\n");
    const int placeholder = 6 * int(std::strlen(sample::ChooseDialog::kMeasuredText));
    for (bool pictures : {false, true}) {
        SCOPED_TRACE(pictures ? "drawing pictures" : "answering only");
        auto opts = headless();
        opts.env["TVMX_UI_SCRIPT"] = script;
        if (pictures) opts.env["TVMX_UI_PICTURES"] = (dir.path() / "pictures").string();
        else opts.unset_env.push_back("TVMX_UI_PICTURES");
        auto run = tvmx_test::run("tvmx_ui_demo", {"measure"}, opts);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        int made = -1, shown = -1;
        ASSERT_EQ(std::sscanf(run.out.c_str(), "widths %d %d", &made, &shown), 2) << run.out;
        EXPECT_EQ(made, shown);
        if (pictures) EXPECT_NE(made, placeholder);
        else EXPECT_EQ(made, placeholder);
    }
}

// A script or log that is not an ordinary file ends the run at once with a
// clear message, rather than waiting on a FIFO or reading without end.
TEST(ScriptedProgram, ScriptsAndLogsThatWouldHangOrFloodEndTheRun) {
    tvmx_test::TempHost host;
    tvmx_test::TempDir dir;
    const std::string answers = (dir.path() / "answers").string();
    const std::string fifo = (dir.path() / "fifo").string();
    const std::string huge = (dir.path() / "huge").string();
    const std::string log = (dir.path() / "log").string();
    tvmx_test::write_file(answers, "answer YES\n");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    tvmx_test::write_file(huge, "window *\n");
    ASSERT_EQ(::truncate(huge.c_str(), 64L * 1024 * 1024), 0);   // sparse: costs no disk

    struct Case {
        std::string script, log, expected_err;
    };
    const std::vector<Case> cases = {
        {fifo, log, "the answer script " + fifo + " (TVMX_UI_SCRIPT) is not a regular file"},
        {"/dev/zero", log, "the answer script /dev/zero (TVMX_UI_SCRIPT) is not a regular file"},
        {dir.path().string(), log, "(TVMX_UI_SCRIPT) is not a regular file"},
        {huge, log, "the answer script " + huge + " (TVMX_UI_SCRIPT) is larger than 16777216 bytes"},
        {answers, fifo, "cannot write the log " + fifo + " (TVMX_UI_LOG): it cannot be opened without blocking"},
        {answers, (dir.path() / "missing" / "log").string(),
         "cannot write the log " + (dir.path() / "missing" / "log").string() + " (TVMX_UI_LOG): No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script + " / " + c.log);
        auto opts = headless();
        opts.env["TVMX_UI_SCRIPT"] = c.script;
        opts.env["TVMX_UI_LOG"] = c.log;
        // A run that hangs is killed, so that the case fails instead of the whole test.
        auto r = tvmx_test::run("/usr/bin/timeout", {"-s", "KILL", "60", tvmx_test::bin_path("tvmx_ui_demo"), "box"},
                                opts);
        EXPECT_EQ(r.exit_code, ui::kUiFailureExitCode) << r.err;
        EXPECT_NE(r.err.find("tvmx ui: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.expected_err), std::string::npos) << r.err;
    }
    // The refused script's failure is still recorded in a log that works.
    EXPECT_NE(tvmx_test::read_file(log).find("failure \"the answer script /dev/zero"), std::string::npos);
    // A log FIFO that a reader holds open takes the lines as a file does.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto opts = headless();
    opts.env["TVMX_UI_SCRIPT"] = answers;
    opts.env["TVMX_UI_LOG"] = fifo;
    auto r = tvmx_test::run("tvmx_ui_demo", {"box"}, opts);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    char buffer[4096];
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_NE(std::string(buffer, n > 0 ? std::size_t(n) : 0).find("box \""), std::string::npos);
}
