/*
 * Checks how a trigger's command text becomes a program run: the first word is resolved to an
 * installed program, the rest are passed on as arguments, and the result tells whether it started
 * apart from its exit code. The probe program's log shows what really arrived.
 */
#include "morvex/ops/trigger_runner.h"

#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

#include <gtest/gtest.h>

using namespace morvex::ops;

TEST(TriggerRunner, NamedProgramMapsToTheInstalledSibling) {
    for (const char* word : {"tvmx_trigger_probe", "tvmx_trigger_probe.exe", "TVMX_TRIGGER_PROBE.EXE",
                             "C:\\Program Files\\Morvex\\bin\\tvmx_trigger_probe.exe",
                             "/usr/local/bin/tvmx_trigger_probe"}) {
        std::string error;
        auto path = resolve_trigger_program(word, error);
        if (std::string(word).find("TVMX") != std::string::npos) {
            EXPECT_FALSE(path) << word;   // names are case-sensitive on this host
            continue;
        }
        ASSERT_TRUE(path) << word << ": " << error;
        // Both the folder, with either separator, and the .exe ending are dropped from the word.
        EXPECT_EQ(path->filename(), "tvmx_trigger_probe");
    }
    std::string error;
    EXPECT_FALSE(resolve_trigger_program("no_such_trigger.exe", error));
    EXPECT_NE(error.find("no_such_trigger"), std::string::npos);
    EXPECT_FALSE(resolve_trigger_program("..", error));
}

TEST(TriggerRunner, PassesWordsAsTheyStandAndTheEnvironment) {
    tvmx_test::TempDir dir;
    std::string log = (dir.path() / "probe.log").string();
    // Blanks and tabs split words and runs of them add no empty ones, but quotes do not group:
    // "Change Request" arrives as two words with their quote marks, making four. Exit code 3 still
    // counts as started.
    auto result = run_action("tvmx_trigger_probe.exe  -required\t-entitydef \"Change Request\"",
                             {{"TVMX_PROBE_LOG", log}, {"MORVEX_OP_KIND", "checkin"}, {"TVMX_PROBE_EXIT", "3"}});
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(tvmx_test::read_file(log),
              "argc=4\narg=-required\narg=-entitydef\narg=\"Change\narg=Request\"\n"
              "MORVEX_OP_KIND=checkin\nend\n");
}

TEST(TriggerRunner, MissingProgramIsNotStartedAndNullSetCommandSucceeds) {
    auto missing = run_action("tvmx_launch.bat TVMX\\config.pl -entitydef defect", {});
    EXPECT_FALSE(missing.started);
    EXPECT_NE(missing.error.find("tvmx_launch"), std::string::npos);

    // Blank text holds no program word, so nothing starts.
    auto empty = run_action("  ", {});
    EXPECT_FALSE(empty.started);

    auto noop = run_action("cmd /c set NULL_V1_TRIGGER=-silent", {});
    EXPECT_TRUE(noop.started) << noop.error;
    EXPECT_EQ(noop.exit_code, 0);
}
