// Tracing levels, trace lines and sequence numbers; indented blocks with the
// default and custom formats, including formats that are not plain "%s".
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "foundation/debug.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace {

TEST(DebugLevels, ParsesItemsAndClamps) {
    // Settings from the tester's own environment must not mix with the texts of the cases.
    unsetenv("VOSTA_GCL_DEBUG");
    unsetenv("VOSTA_GCL_DEBUG_FILE");
    struct Case { const char* text; int module; int level; };
    // An item is a module or a range, with an optional level after the dot that defaults to 1. A
    // later item overrides an earlier one, so 5,5.3 gives 3. Numbers above 711 are cut to 711,
    // also when they overflow: 99999999999999999999-3 becomes 711 to 3, which is empty like 5-3. A
    // missing start counts as 0, and a dot without digits gives level 0.
    const Case cases[] = {
        {"12", 12, 1},           {"12", 11, 0},
        {"3-5.2", 3, 2},         {"3-5.2", 5, 2},        {"3-5.2", 6, 0},
        {"0-711.9,40.0", 40, 0}, {"0-711.9,40.0", 0, 9}, {"0-711.9,40.0", 711, 9},
        {"5,5.3", 5, 3},         {"9999", 711, 1},       {"99999999999999999999-3", 711, 0},
        {"1-99999999999999999999.4", 711, 4}, {"5-3.2", 4, 0}, {"-4", 0, 1},
        {"7.", 7, 0},            {"2 4", 4, 1},
    };
    for (const Case& c : cases) {
        GCL_Debug debug(c.text);
        EXPECT_EQ(debug.level(c.module), c.level) << c.text << " module " << c.module;
    }
    GCL_Debug none(nullptr);
    // Module numbers on either side of 0 to 711 answer 0.
    EXPECT_EQ(none.level(-1), 0);
    EXPECT_EQ(none.level(712), 0);
}

TEST(DebugTrace, LinesDepthAndSequenceFromTheEnvironment) {
    tvmx_test::TempDir dir;
    const std::string file = (dir.path() / "trace.txt").string();
    tvmx_test::RunOptions options;
    // A bare module number means level 1, so the driver's level 2 trace in module 7 writes
    // nothing.
    options.env["VOSTA_GCL_DEBUG"] = "7";
    options.env["VOSTA_GCL_DEBUG_FILE"] = file;
    const auto result = tvmx_test::run(tvmx_test::bin_path("tests/foundation_driver"), {"trace"}, options);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // Numbers are counted from 0 and are used up by disabled traces too: the two for module 8 took
    // 0 and 1, so C::f shows 2. Nesting adds two blanks per depth, and the message lines up with
    // the name of its block.
    EXPECT_EQ(tvmx_test::read_file(file),
              "....DEBUG: >>[   2] C::f\n"
              "....DEBUG:   >>[   3] C::g\n"
              "....DEBUG: " "  " "         C::g, value 42\n"
              "....DEBUG:   <<[   3] C::g\n"
              "....DEBUG: <<[   2] C::f\n");

    // Without VOSTA_GCL_DEBUG the file is still made, and stays empty.
    options.env.erase("VOSTA_GCL_DEBUG");
    // Dropping the entry from env is not enough, because the child could still inherit the
    // variable from the test's environment.
    options.unset_env.push_back("VOSTA_GCL_DEBUG");
    const auto quiet = tvmx_test::run(tvmx_test::bin_path("tests/foundation_driver"), {"trace"}, options);
    ASSERT_EQ(quiet.exit_code, 0) << quiet.err;
    EXPECT_EQ(tvmx_test::read_file(file), "");
    EXPECT_EQ(quiet.err, "");
}

TEST(DebugTrace, LevelZeroTraceWritesNothingWhenOff) {
    // The global is pointed at a local object below, so it must be put back before that object
    // goes out of scope.
    GCL_Debug* saved = gcl_debug;
    unsetenv("VOSTA_GCL_DEBUG");
    unsetenv("VOSTA_GCL_DEBUG_FILE");
    // A fresh state starts its sequence at 0, which the first trace below relies on.
    GCL_Debug local(nullptr);
    gcl_debug = &local;
    testing::internal::CaptureStderr();
    { GCL_DebugTrace trace("C", "f", 3, 0); EXPECT_FALSE(trace.enabled()); EXPECT_EQ(trace.sequence(), 0); }
    { GCL_DebugTrace trace("C", "f", 3, 0); EXPECT_EQ(trace.sequence(), 1); }
    // Level 0 is not above the module's level 0, yet with no setting the trace must stay silent.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    gcl_debug = nullptr;
    { GCL_DebugTrace trace("C", "f", 3, 0); EXPECT_FALSE(trace.enabled()); }  // no state: no crash
    gcl_debug = saved;
}

// A null out means that stdout is not compared for that case.
struct IndentCase {
    const char* name;
    std::map<std::string, std::string> env;
    const char* out;
    const char* err;
};

TEST(IndentBlock, ReportsSettingsFramesAndIndents) {
    // The unlabelled block writes no frame and adds no unit, so back stands at one unit like
    // inside. An empty footer format still writes its line break. In the last case the first %s
    // takes the label, a second one stays as text, and %% comes out as a single percent sign.
    const IndentCase cases[] = {
        {"defaults", {},
         "Did not find GCL_INDENT_STRING environment variable\n"
         "Did not find GCL_INDENT_HEADER_FORMAT environment variable\n"
         "Did not find GCL_INDENT_FOOTER_FORMAT environment variable\n"
         " inside\n  deeper\n  Reference Count: 1\n back\n",
         "\nBEGIN Outer\n\n BEGIN Inner\n END Inner\nEND Outer\n"},
        {"custom", {{"GCL_INDENT_STRING", ".."}, {"GCL_INDENT_HEADER_FORMAT", "<%s>"}, {"GCL_INDENT_FOOTER_FORMAT", ""}},
         "Got GCL_INDENT_STRING: ..\n"
         "Got GCL_INDENT_HEADER_FORMAT: <%s>\n"
         "Got GCL_INDENT_FOOTER_FORMAT: \n"
         "..inside\n....deeper\n....Reference Count: 1\n..back\n",
         "\n<Outer>\n\n..<Inner>\n..\n\n"},
        // Conversions other than the first %s are written as they stand.
        {"hostile formats", {{"GCL_INDENT_HEADER_FORMAT", "%n%s%s%d %%"}, {"GCL_INDENT_FOOTER_FORMAT", "%x"}},
         nullptr,
         "\n%nOuter%s%d %\n\n %nInner%s%d %\n %x\n%x\n"},
    };
    for (const IndentCase& c : cases) {
        tvmx_test::RunOptions options;
        options.env = c.env;
        // Variables the case does not set are removed, so the Did not find lines hold whatever the
        // tester has exported.
        for (const char* v : {"GCL_INDENT_STRING", "GCL_INDENT_HEADER_FORMAT", "GCL_INDENT_FOOTER_FORMAT"})
            if (!c.env.count(v)) options.unset_env.push_back(v);
        const auto result = tvmx_test::run(tvmx_test::bin_path("tests/foundation_driver"), {"indent"}, options);
        ASSERT_EQ(result.exit_code, 0) << c.name << result.err;
        if (c.out) {
            EXPECT_EQ(result.out, c.out) << c.name;
        }
        EXPECT_EQ(result.err, c.err) << c.name;
    }
}

TEST(IndentBlock, LongUnitsAreCut) {
    tvmx_test::RunOptions options;
    // Longer than the limit of 1023 characters that the checks below expect.
    options.env["GCL_INDENT_STRING"] = std::string(3000, '-');
    const auto result = tvmx_test::run(tvmx_test::bin_path("tests/foundation_driver"), {"indent"}, options);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // Starts exactly 1023 characters before the word, so an indent cut any shorter would bring
    // other text into the first comparison.
    const std::string body = result.out.substr(result.out.find("inside") - 1023);  // after the report lines
    EXPECT_EQ(body.find(std::string(1023, '-') + "inside"), 0u);
    // The inner line has two units but shows 1023 characters as well, so the limit holds for the
    // whole indent and not just for one unit.
    EXPECT_NE(body.find("\n" + std::string(1023, '-') + "deeper"), std::string::npos);
    EXPECT_EQ(body.find(std::string(1024, '-')), std::string::npos);
}

}  // namespace
