// Statuses and message capture: lines printed by the platform land in the
// status that captures them, procedures are saved and restored once per
// outermost capture, collectors suspend captures without confusing contexts;
// internal errors and the message table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/internal_error.h"
#include "foundation/status.h"
#include "morvex/imsg.h"
#include "morvex/testing.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace {

// Prints lines through the platform's imsg calls and checks who ends up holding them: the console,
// a status or a collector. The redirect procedures are process-wide state, so nesting matters:
// Console installs its own recorder first, a capture saves that and puts it back, and a collector
// steps in front of both. The table below feeds the printing tests, with the third argument of
// imsg_print picking a text by zero-based index. Behaviour that ends the process or is written to
// real standard output is checked by running a separate driver program and reading its exit code,
// output and log.
const char* const kTexts[] = {"first %s\n", "second %d\n", "plain\n"};
const std::uint16_t kIds[] = {1, 2, 3};
const imsg_table_t kTable = {"test_cat", "test", 1, 3, kTexts, kIds};

std::string str(const GCL_String& s) { return std::string(s.c_str(), s.length()); }

// Procedures that record what reaches the "console" outside any capture.
struct Console {
    // The platform hands back the context pointer given at installation, here the string seen, so
    // a static function can serve as the procedure. It ignores the class, because the same
    // function is installed for each one.
    static void record(void* context, const char* line) { static_cast<std::string*>(context)->append(line); }
    Console() {
        // The old procedures have to be read before the new ones are set, otherwise the destructor
        // would put back the recorder itself with a pointer to a dead string.
        imsg_get_redirect_procs(IMSG_PROC_COUNT, saved, &saved_context);
        imsg_redirect_proc_t procs[IMSG_PROC_COUNT];
        for (auto& p : procs) p = &record;
        imsg_set_redirect_procs(procs, IMSG_PROC_COUNT, &seen);
    }
    // Tests declare Console before their statuses and captures. Locals die in reverse order, so a
    // capture has already put the recorder back by the time this removes it.
    ~Console() { imsg_set_redirect_procs(saved, IMSG_PROC_COUNT, saved_context); }
    std::string seen;
    imsg_redirect_proc_t saved[IMSG_PROC_COUNT] = {};
    void* saved_context = nullptr;
};

class StatusTest : public testing::Test {
protected:
    // A value inherited from the caller's environment would make statuses echo captured lines to
    // standard output.
    void SetUp() override { unsetenv("GCL_STATUS_IMSG_COPY"); }
    tvmx_test::TempHost host;
};

TEST_F(StatusTest, CaptureKeepsLinesInArrivalOrderUntilSuccess) {
    Console console;
    GCL_Status status;
    {
        GCL_ImsgCapture capture(status);
        imsg_print(IMSG_CLASS_ERROR, &kTable, 0, "one");
        imsg_print(IMSG_CLASS_WARNING, &kTable, 1, 2);
    }
    imsg_print(IMSG_CLASS_INFO, &kTable, 2);  // after the scope: the console again
    EXPECT_EQ(console.seen, "plain\n");
    // Setting a failure code keeps the captured lines, whereas set(0) further down drops them
    // along with the failure.
    status.set(1001);
    EXPECT_EQ(str(status.text()), "first one\nsecond 2\n");
    EXPECT_EQ(status.messages()->Count(), 2u);
    EXPECT_EQ(str(status.messages()->Top()), "second 2\n");

    GCL_Status copy(status);
    EXPECT_EQ(copy.code(), 1001);
    EXPECT_EQ(str(copy.text()), str(status.text()));
    EXPECT_TRUE(copy == status && copy == 1001 && 1001 == copy);

    // The copy was made before this and is unaffected by it: its own reset(1002) is what removes
    // its lines. Unlike set(1001), reset discards the messages even though the new code is a
    // failure.
    status.set(0);
    EXPECT_EQ(status.messages(), nullptr);
    EXPECT_EQ(str(status.text()), "");
    copy.reset(1002);
    EXPECT_EQ(copy.messages(), nullptr);
    EXPECT_EQ(copy.code(), 1002);
}

TEST_F(StatusTest, NestedCapturesSaveAndRestoreOnce) {
    Console console;
    GCL_Status status;
    // Recording starts after Console has made its own calls, so the counts below belong to the
    // captures alone.
    morvex_test_record_calls(1);
    morvex_test_clear_calls();
    {
        GCL_ImsgCapture outer(status);
        {
            GCL_ImsgCapture inner(status);
            imsg_print(IMSG_CLASS_INFO, &kTable, 2);
            EXPECT_EQ(status.capture_depth(), 2);
        }
        imsg_print(IMSG_CLASS_INFO, &kTable, 2);  // still captured
        // The inner capture has opened and closed by now, yet there has been one set call: depth
        // went 1, 2, 1, and only the step from 0 to 1 installs. The step back to 0 makes the
        // second call, counted after the scope.
        EXPECT_EQ(morvex_test_call_count("imsg_set_redirect_procs"), 1u);
    }
    EXPECT_EQ(morvex_test_call_count("imsg_get_redirect_procs"), 1u);
    EXPECT_EQ(morvex_test_call_count("imsg_set_redirect_procs"), 2u);
    morvex_test_record_calls(0);
    EXPECT_EQ(status.messages()->Count(), 2u);
    EXPECT_EQ(console.seen, "");
    imsg_print(IMSG_CLASS_INFO, &kTable, 2);
    EXPECT_EQ(console.seen, "plain\n");
}

TEST_F(StatusTest, StatusGoneWithOpenCaptureRestoresAndCopiesCarryNoCapture) {
    Console console;
    {
        auto* status = new GCL_Status;
        // The capture is opened by hand and left open, so that the destructor, not end_capture,
        // has to restore the procedures.
        status->begin_capture();
        GCL_Status copy(*status);  // the copy must not restore anything
        EXPECT_EQ(copy.capture_depth(), 0);
        delete status;  // restores the console procedures
        // This print comes after the delete. Had the procedures not been restored, the line would
        // go to a status that no longer exists instead of the console.
        imsg_print(IMSG_CLASS_INFO, &kTable, 2);
    }
    EXPECT_EQ(console.seen, "plain\n");
    GCL_Status idle;
    idle.end_capture();  // nothing open: nothing happens
    EXPECT_EQ(idle.capture_depth(), 0);
}

TEST_F(StatusTest, EchoOnlyForExactTrue) {
    struct Case { const char* value; bool echoes; };
    // Two spellings switch the echo on, all lower case and all upper case. Mixed case and "1" do
    // not, so this is neither a case-blind comparison nor a test for a non-empty value.
    for (const Case c : {Case{"true", true}, Case{"TRUE", true}, Case{"True", false}, Case{"1", false}}) {
        setenv("GCL_STATUS_IMSG_COPY", c.value, 1);
        GCL_Status status;
        testing::internal::CaptureStdout();
        // The procedure is called directly with the status as its context, as the platform would
        // do it, so no capture has to be open. The line is stored in the status whether or not it
        // is echoed.
        GCL_Status::capture_line(&status, "echo me\n");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, c.echoes ? "echo me\n" : "") << c.value;
        EXPECT_EQ(str(status.text()), "echo me\n");
    }
    unsetenv("GCL_STATUS_IMSG_COPY");
}

TEST_F(StatusTest, CollectorTakesThreeKindsAndSuspendsCaptures) {
    Console console;
    GCL_Status status;
    {
        GCL_ImsgCollector collector;
        EXPECT_FALSE(GCL_ImsgCapture::capture_enabled());
        {
            // A capture made while a collector lives does not count as opened, so depth stays 0
            // and its end has nothing to undo.
            GCL_ImsgCapture capture(status);  // suspended
            EXPECT_EQ(status.capture_depth(), 0);
            imsg_print(IMSG_CLASS_ERROR, &kTable, 0, "err");
            imsg_print(IMSG_CLASS_INFO, &kTable, 2);
        }
        imsg_print(3, &kTable, 2);  // not taken by the collector: reaches the console
        EXPECT_TRUE(collector.has_lines());
        // The error and info lines printed above account for 6 and 0. No warning was printed, and
        // 4 is the number under which the next test finds one.
        EXPECT_TRUE(collector.seen(6));
        EXPECT_TRUE(collector.seen(0));
        EXPECT_FALSE(collector.seen(4));
        GCL_HandleList lines(4);
        collector.lines(lines);
        // Stops the test here if the count is wrong, since the next lines index items 0 and 1.
        ASSERT_EQ(lines.Length(), 2u);
        EXPECT_EQ(str(lines.get<GCL_String>(0)), "plain\n");  // newest first
        EXPECT_EQ(str(lines.get<GCL_String>(1)), "first err\n");
        collector.clear();
        EXPECT_FALSE(collector.has_lines());
        EXPECT_FALSE(collector.seen(6));
    }
    EXPECT_TRUE(GCL_ImsgCapture::capture_enabled());
    // No messages at all, as opposed to an empty list, shows that the suspended capture took
    // nothing, neither the collected lines nor the class 3 line.
    EXPECT_EQ(status.messages(), nullptr);
    EXPECT_EQ(console.seen, "plain\n");
}

TEST_F(StatusTest, CollectorInsideCaptureHandsOtherLinesToTheStatus) {
    Console console;
    GCL_Status status;
    {
        GCL_ImsgCapture capture(status);
        {
            GCL_ImsgCollector outer;
            {
                GCL_ImsgCollector inner;  // nested collectors forward to the outer ones
                // Classes 2 and 10 are not taken by either collector, so they pass through inner
                // and outer to the procedures of the capture, which is still open underneath.
                imsg_print(2, &kTable, 0, "two");
                imsg_print(10, &kTable, 0, "ten");
                imsg_print(IMSG_CLASS_WARNING, &kTable, 1, 4);
                EXPECT_TRUE(inner.seen(4));
                inner.clear();
            }
            EXPECT_TRUE(GCL_ImsgCapture::capture_enabled() == false);  // the outer one still lives
            // The warning was held by the inner collector and cleared there, so nothing of it
            // reached the outer one or, as the final text shows, the status.
            EXPECT_FALSE(outer.has_lines());
        }
        EXPECT_TRUE(GCL_ImsgCapture::capture_enabled());
        imsg_print(IMSG_CLASS_ERROR, &kTable, 2);
    }
    EXPECT_EQ(str(status.text()), "first two\nfirst ten\nplain\n");
    EXPECT_EQ(console.seen, "");
}

TEST_F(StatusTest, RequireAndNotImplementedFailTheStatusWithThePlatformsLines) {
    GCL_Status status;
    status.push_message(GCL_String("earlier\n"));
    // A requirement that holds changes nothing: code 0 stays and the line pushed earlier is
    // neither dropped nor joined by another.
    EXPECT_TRUE(gcl_require(status, true, "file.cpp", 10));
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(status.messages()->Count(), 1u);

    GCL_Status failing;
    EXPECT_FALSE(gcl_require(failing, false, "file.cpp", 11));
    EXPECT_EQ(failing.code(), 1001);
    EXPECT_NE(str(failing.text()).find("Unexpected error."), std::string::npos);

    GCL_Status later;
    gcl_not_implemented(later, "other.cpp", 12);
    EXPECT_EQ(later.code(), 1001);
    EXPECT_NE(str(later.text()).find("Not yet implemented."), std::string::npos);

    // Both failures also write to the platform's log under the temporary host. The 11 searched for
    // is the line number given to the failing call; the passing one gave 10.
    const std::string log = tvmx_test::read_file(host.str() + "/morvex/log/internal_errors.log");
    EXPECT_NE(log.find("Unexpected error."), std::string::npos);
    EXPECT_NE(log.find("file.cpp"), std::string::npos);
    EXPECT_NE(log.find("11"), std::string::npos);
    EXPECT_NE(log.find("Not yet implemented."), std::string::npos);
    EXPECT_TRUE(gcl_check(true, "x.cpp", 1));
}

TEST_F(StatusTest, MessageTableRecord) {
    const msg_table* table = _gcl_gcl_msg_table_adr();
    // Two calls have to return the same address, so the table is one lasting object and not built
    // anew for each call.
    EXPECT_EQ(table, _gcl_gcl_msg_table_adr());
    EXPECT_STREQ(table->catalog, "gcl_libobj");
    EXPECT_STREQ(table->set_name, "gcl");
    EXPECT_EQ(table->set, 1);
    ASSERT_EQ(table->count, 4);
    // Ids count from 1 while texts are indexed from 0, so texts[2] belongs to id 3.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(table->ids[i], i + 1);
    EXPECT_STREQ(table->texts[2], "Assertion failure.\n");
    EXPECT_STREQ(table->texts[3], "GCL_Status class usage error occurred.\nFile: %s Line: %d\nReason: %s\n");
}

// Assertions end the process, so they run in the driver.
TEST_F(StatusTest, AssertionSwitches) {
    const std::string driver = tvmx_test::bin_path("tests/foundation_driver");
    const std::string log_path = host.str() + "/morvex/log/internal_errors.log";
    struct Case { const char* dont_log; const char* cont; int exit_code; bool logged; };
    const Case cases[] = {
        {nullptr, nullptr, 128 + 6, true},
        {"1", nullptr, 128 + 6, false},
        {"1", "1", 0, false},
        {"", "yes", 0, true},  // empty counts as unset
    };
    for (const Case& c : cases) {
        // Removes what the previous case logged, which would otherwise be found again and make a
        // silent case look logged.
        std::remove(log_path.c_str());
        tvmx_test::RunOptions options;
        // The test is on the pointer, so "" sets the variable to an empty value while nullptr
        // removes it. The removal is explicit because the driver could otherwise inherit a value
        // from this process.
        if (c.dont_log) options.env["GCL_ASSERT_DONT_LOG"] = c.dont_log;
        else options.unset_env.push_back("GCL_ASSERT_DONT_LOG");
        if (c.cont) options.env["GCL_ASSERT_CONTINUE"] = c.cont;
        else options.unset_env.push_back("GCL_ASSERT_CONTINUE");
        const auto result = tvmx_test::run(driver, {"assert"}, options);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
        if (c.exit_code == 0) {
            EXPECT_EQ(result.out, "continued\n");
        }
        const bool logged = tvmx_test::read_file(log_path).find("Assertion failure.") != std::string::npos;
        EXPECT_EQ(logged, c.logged) << (c.dont_log ? c.dont_log : "-") << " " << (c.cont ? c.cont : "-");
    }
}

TEST_F(StatusTest, LostOutputNoticeOnlyForUnclearedLines) {
    const std::string driver = tvmx_test::bin_path("tests/foundation_driver");
    tvmx_test::RunOptions on;
    on.env["IMSG_LOST_OUTPUT"] = "1";
    auto result = tvmx_test::run(driver, {"collector"}, on);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // The notice lists the newest line first, and each line's own newline is followed by one more,
    // which gives the blank lines.
    EXPECT_EQ(result.out, "Notice: some imsg output may not have been displayed:\nsecond\n\nfirst\n\n");
    result = tvmx_test::run(driver, {"collector", "clear"}, on);
    EXPECT_EQ(result.out, "");
    tvmx_test::RunOptions off;
    off.unset_env.push_back("IMSG_LOST_OUTPUT");
    result = tvmx_test::run(driver, {"collector"}, off);
    EXPECT_EQ(result.out, "");
}

}  // namespace
