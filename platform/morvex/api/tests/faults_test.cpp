// The call log and fault injection, in this process and in a program started
// with MORVEX_FAIL_CALLS / MORVEX_CALL_LOG.
#include "morvex/testing.h"

#include <gtest/gtest.h>

#include <string>

#include "morvex/api_support.h"
#include "morvex/nt.h"
#include "morvex/rgy.h"
#include "morvex/stg.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace {

// Checks that chosen API calls can be made to fail and that calls can be logged, both inside this
// process and in a child program. The fixture gives each test a freshly initialised temporary host
// and resets the store so that it is not carried over from an earlier one. Injected faults and
// recorded calls outlast the call that set them up, so TearDown removes them before the next test.
class Faults : public ::testing::Test {
protected:
    void SetUp() override {
        morvex::Host(host_.root()).init();
        morvex::api::reset_store();
    }
    void TearDown() override {
        morvex_test_clear_faults();
        morvex_test_record_calls(0);
        morvex_test_clear_calls();
        morvex::api::reset_store();
    }
    tvmx_test::TempHost host_;
};

TEST_F(Faults, AnInjectedCodeReplacesTheCallOnceOrEveryTime) {
    const char* region = nullptr;
    // The last argument selects the call: 2 means the second from now and only that one, while 0
    // below means each call until the faults are cleared.
    morvex_test_fail_call("rgy_get_default_region", 1067, 2);
    EXPECT_EQ(rgy_get_default_region(&region), 0);
    EXPECT_EQ(rgy_get_default_region(&region), 1067) << "the second call from now";
    EXPECT_EQ(rgy_get_default_region(&region), 0);

    morvex_test_fail_call("rgy_get_entry", 1001, 0);
    // The cursor starts at 0 and count at -1, so the checks after the loop show that a failed
    // listing sets count but leaves the cursor alone.
    rgy_cursor_t cursor = 0;
    rgy_entry_t* entries[1];
    int count = -1;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rgy_get_entry(RGY_KIND_VOB_TAG, 0, nullptr, &cursor, 1, entries, &count), 1001);
    EXPECT_EQ(count, 0) << "a failed listing delivers nothing";
    EXPECT_EQ(cursor, 0u);

    // Calls that give memory answer NULL or 0.
    morvex_test_fail_call("stg_create_area", 1001, 0);
    morvex_test_fail_call("stg_malloc", 1001, 1);
    EXPECT_EQ(stg_create_area(1024), 0u);
    EXPECT_EQ(stg_malloc(16), nullptr);
    // The stg_malloc fault was for one call only, so this second allocation succeeds.
    void* next = stg_malloc(16);
    EXPECT_NE(next, nullptr);
    stg_free(next);

    // The rgy_get_entry fault has no end of its own; without this the last listing would still
    // answer 1001.
    morvex_test_clear_faults();
    EXPECT_EQ(rgy_get_entry(RGY_KIND_VOB_TAG, 0, nullptr, &cursor, 1, entries, &count), 0);
}

TEST_F(Faults, TheCallLogNamesEachCallInOrder) {
    morvex_test_record_calls(1);
    const char* region = nullptr;
    rgy_get_default_region(&region);
    char buffer[16];
    ntregy_get_param(20, sizeof buffer, buffer, 0);
    rgy_get_default_region(&region);
    EXPECT_EQ(std::string(morvex_test_calls()), "rgy_get_default_region\nntregy_get_param\nrgy_get_default_region\n");
    EXPECT_EQ(morvex_test_call_count("rgy_get_default_region"), 2u);
    // Stopping keeps what was recorded, so the count stays at 2 after a third call.
    morvex_test_record_calls(0);
    rgy_get_default_region(&region);
    EXPECT_EQ(morvex_test_call_count("rgy_get_default_region"), 2u) << "recording stopped";
}

TEST_F(Faults, ProgramsTakeFaultsAndTheLogFromTheEnvironment) {
    // The probe program reads a platform parameter through the C API.
    std::string log = (host_.root() / "calls.log").string();
    tvmx_test::RunOptions logged, faulty;
    logged.env = {{"MORVEX_CALL_LOG", log}};
    // Each entry pairs a call name with the code it should answer, and commas separate the
    // entries.
    faulty.env = {{"MORVEX_FAIL_CALLS", "rgy_get_entry=1001,ntregy_get_param=1006@1"}};
    auto ok = tvmx_test::run("morvex_api_probe", {"param", "20"}, logged);
    // The run without faults answers 1002 for this parameter, so the 1006 below can only come from
    // the injected code.
    EXPECT_EQ(ok.out, "status 1002\n");
    EXPECT_NE(tvmx_test::read_file(log).find("ntregy_get_param\n"), std::string::npos);
    auto failed = tvmx_test::run("morvex_api_probe", {"param", "20"}, faulty);
    EXPECT_EQ(failed.out, "status 1006\n");
}

}  // namespace
