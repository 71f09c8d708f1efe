// The VOB object cache scopes and the VOB cursor holder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "morvex/store/store.h"
#include "morvex/vob_ob.h"
#include "mxl/mxl_vob_cursor.h"
#include "mxl/mxl_vob_object_cache.h"
#include "mxl/mxl_vob_tag.h"
#include "mxl_test_host.h"
#include "tvmx_test/run_program.h"

namespace {

// Checks when MXL_VobObjectCache scopes switch the platform cache, and when MXL_VobCursor closes
// the cursor it holds. The scopes share one count and one generation number for the process, so a
// test relies on no scope being open when it begins. CallLog starts with an empty record of
// platform calls, and its destructor stops recording and removes faults and the LIBOBJ_CACHE
// setting, so that nothing reaches the next test. The cache tests declare it before their scopes,
// which keeps it alive until those have ended. switches() counts every cache action, whether on,
// off or statistics.
struct CallLog {
    CallLog() {
        morvex_test_clear_calls();
        morvex_test_record_calls(1);
    }
    ~CallLog() {
        morvex_test_record_calls(0);
        morvex_test_clear_faults();
        unsetenv("LIBOBJ_CACHE");
    }
    static std::size_t switches() { return morvex_test_call_count("vob_ob_all_cache_action"); }
};

TEST(VobObjectCache, NestedScopesSwitchOnceAndStartANewGeneration) {
    CallLog log;
    EXPECT_FALSE(MXL_VobObjectCache::is_enabled());
    EXPECT_EQ(MXL_VobObjectCache::current_generation(), 0);
    int stamp = 0;
    // Read from the process body, because current_generation() gives 0 while no scope is open.
    int generation_before = MXL_VobObjectCache::process_body()->generation;
    {
        MXL_VobObjectCache outer;
        EXPECT_TRUE(vob_ob_cache_is_on());
        stamp = MXL_VobObjectCache::current_generation();
        EXPECT_EQ(stamp, generation_before);
        {
            MXL_VobObjectCache inner;
            // The inner scope only raises the count; the single switch is the outer one's.
            EXPECT_EQ(CallLog::switches(), 1u);
        }
        // The end of the inner scope leaves both the cache and the generation alone, so data
        // stamped in the outer scope stays usable.
        EXPECT_TRUE(MXL_VobObjectCache::is_current(stamp));
        EXPECT_TRUE(vob_ob_cache_is_on());
    }
    EXPECT_EQ(CallLog::switches(), 2u);
    EXPECT_FALSE(vob_ob_cache_is_on());
    EXPECT_EQ(MXL_VobObjectCache::current_generation(), 0);
    EXPECT_FALSE(MXL_VobObjectCache::is_current(stamp));
    MXL_VobObjectCache next;
    EXPECT_FALSE(MXL_VobObjectCache::is_current(stamp));
    // The end of the outermost scope moved the generation on by one. If the first scope ran as
    // generation 4, this one runs as 5, and a stamp of 4 stays stale although caching is on again.
    EXPECT_TRUE(MXL_VobObjectCache::is_current(generation_before + 1));
}

TEST(VobObjectCache, SettingOffSwitchesNothingOnButStillCounts) {
    CallLog log;
    // Has to be set before the scope is opened, since it decides what opening does.
    setenv("LIBOBJ_CACHE", "off", 1);
    {
        MXL_VobObjectCache scope;
        EXPECT_EQ(CallLog::switches(), 0u);
        // is_enabled() follows the count of open scopes, not the state of the platform cache.
        EXPECT_TRUE(MXL_VobObjectCache::is_enabled());
    }
    EXPECT_EQ(CallLog::switches(), 1u);   // the switch-off
    EXPECT_FALSE(MXL_VobObjectCache::is_enabled());
}

TEST(VobObjectCache, VerboseWritesProgressAndStatistics) {
    CallLog log;
    setenv("LIBOBJ_CACHE", "verbose", 1);
    ::testing::internal::CaptureStdout();
    { MXL_VobObjectCache scope; }
    std::string out = ::testing::internal::GetCapturedStdout();
    // Position 0: nothing may be printed ahead of the progress line.
    EXPECT_EQ(out.find("======================= enabling vob object cache\n"), 0u) << out;
    auto off = out.find("======================= disabling vob object cache\n"
                        "======================= vob object cache stats:\n");
    ASSERT_NE(off, std::string::npos) << out;
    EXPECT_NE(out.find("VOB object cache: on", off), std::string::npos) << out;   // statistics before the switch-off
    // On, statistics and off, which go through the same platform call.
    EXPECT_EQ(CallLog::switches(), 3u);
}

TEST(VobObjectCache, AFailedSwitchOnIsUndoneAndDoesNotCount) {
    CallLog log;
    morvex_test_fail_call("vob_ob_all_cache_action", TBS_ST_ERROR, 1);
    std::optional<MXL_VobObjectCache> failed;
    failed.emplace();
    EXPECT_FALSE(MXL_VobObjectCache::is_enabled());
    EXPECT_EQ(CallLog::switches(), 2u);   // on (failed), then off
    EXPECT_FALSE(vob_ob_cache_is_on());
    std::optional<MXL_VobObjectCache> later;
    later.emplace();
    EXPECT_TRUE(MXL_VobObjectCache::is_enabled());
    // The failed scope never counted: its end leaves the live scope's caching on.
    failed.reset();
    EXPECT_TRUE(MXL_VobObjectCache::is_enabled());
    EXPECT_TRUE(vob_ob_cache_is_on());
    later.reset();
    EXPECT_FALSE(MXL_VobObjectCache::is_enabled());
    EXPECT_FALSE(vob_ob_cache_is_on());
    EXPECT_EQ(CallLog::switches(), 4u);
}

TEST(VobCursor, ClosesOnlyAnOpenCursorAndLogsAFailedClose) {
    // The store outlives the test, so a repeated run in the same process finds the VOB already
    // there.
    if (!mxl_test::store().find_vob_tag("\\vc-proj")) {
        // A VOB with one view working in it, so its view listing stays open after one batch.
        mxl_test::store().create_vob("\\vc-proj", "");
        mxl_test::store().views().create("vc-view", false, morvex::kDefaultConfigSpec, {}, "");
        morvex::Vob& v = mxl_test::store().vob("\\vc-proj");
        auto event = morvex::EventInfo::current();
        morvex::Dbid element = v.create_element("f", false, "text_file", "", event);
        v.checkout(v.element(element)->main_branch, "vc-view", event.user, false, event);
    }
    GCL_Status status;
    MXL_Vob vob(status, MXL_VobTag(status, GCL_String("\\vc-proj")));
    ASSERT_EQ(status.code(), 0);
    CallLog log;
    std::size_t open_before = morvex_test_open_cursors();
    { MXL_VobCursor unused(vob); EXPECT_TRUE(unused.at_end()); }
    // A holder whose cursor was never filled counts as being at the end, so its destructor makes
    // no platform call.
    EXPECT_EQ(morvex_test_call_count("vob_ob_cursor_close"), 0u);

    {
        MXL_VobCursor open(vob);
        dbid_t views[1];
        int count = 0;
        // The platform writes its cursor straight into the holder, which from then on has to close
        // it.
        ASSERT_EQ(vob_ob_next_views(vob.vob_handle(), open.cursor_address(), 1, views, &count), 0);
        EXPECT_FALSE(open.at_end());
    }
    EXPECT_EQ(morvex_test_call_count("vob_ob_cursor_close"), 1u);
    EXPECT_EQ(morvex_test_open_cursors(), open_before);

    vob_cursor_t left_open = 0;
    {
        MXL_VobCursor open(vob);
        dbid_t views[1];
        int count = 0;
        ASSERT_EQ(vob_ob_next_views(vob.vob_handle(), open.cursor_address(), 1, views, &count), 0);
        // Copied out because the holder is gone by the time the platform cursor is closed by hand
        // below.
        left_open = open.cursor();
        // Set after the listing and just before the block ends, so the fault hits the close made
        // by the destructor.
        morvex_test_fail_call("vob_ob_cursor_close", TBS_ST_ERROR, 1);
        ::testing::internal::CaptureStderr();
    }
    // A destructor has no status to hand back, so the failure is looked for in the host's error
    // log.
    std::string log_text = mxl_test::HostEnvironment::host_ ? tvmx_test::read_file(
        (mxl_test::HostEnvironment::host_->root() / "morvex" / "log" / "internal_errors.log").string()) : "";
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log_text.find("Failed to close a VOB cursor."), std::string::npos) << log_text;
    EXPECT_NE(log_text.find("mxl_vob_cursor"), std::string::npos);
    // The fault left the platform cursor open; close it for the other tests.
    EXPECT_EQ(vob_ob_cursor_close(vob.vob_handle(), &left_open), 0);
}

}  // namespace
