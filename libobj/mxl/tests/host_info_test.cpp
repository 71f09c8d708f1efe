// Hosts and the location broker's host information.
#include <gtest/gtest.h>

#include <string>

#include "morvex/store/store.h"
#include "morvex/wrsd.h"
#include "mxl/mxl_host.h"
#include "mxl/mxl_vob_tag.h"
#include "mxl_test_host.h"

namespace {

using mxl_test::store;

TEST(HostInfo, OperatingSystemTests) {
    struct Case {
        const char* os;
        bool nt, nine_x, win32s;
    } cases[] = {
        {"Windows NT", true, false, false},
        {"Windows 95", false, true, false},
        {"Windows NT 4.0", false, false, false},   // NT is an exact match
        {"Windows/Win32s", false, false, true},
        {"Linux", false, false, false},
    };
    // Numbers the hosts os-host-0 to os-host-4, so no case can be answered from the record
    // registered for an earlier one.
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "os-host-" + std::to_string(n++);
        store().registry().set_host({name, c.os, ""});
        // Starts at 4 so that the 0 asserted below must have been written by the call itself.
        GCL_Status status(4);
        MXL_Host host(GCL_String(name.c_str()));
        EXPECT_FALSE(host.is_nt());   // nothing fetched yet
        bool nt = false, nine_x = false, windows = false, win32s = false, other = false;
        // The overload with a status fetches the host's record; the one without arguments, used
        // above, answers from what the object already holds and so says false even for "Windows
        // NT".
        host.is_nt(status, nt);
        ASSERT_EQ(status.code(), 0) << c.os;
        host.is_9x(status, nine_x);
        host.is_windows(status, windows);
        host.is_win32s(status, win32s);
        host.is_other_os(status, other);
        EXPECT_EQ(nt, c.nt) << c.os;
        EXPECT_EQ(nine_x, c.nine_x) << c.os;
        // Windows means NT or 9x here. "Windows/Win32s" is therefore not Windows but is not other
        // either, while "Windows NT 4.0" matches none of the three flags and counts as other.
        EXPECT_EQ(windows, c.nt || c.nine_x) << c.os;
        EXPECT_EQ(win32s, c.win32s) << c.os;
        EXPECT_EQ(other, !(c.nt || c.nine_x || c.win32s)) << c.os;
        GCL_String os;
        host.info_3(status, os);
        EXPECT_STREQ(os.c_str(), c.os);
    }
}

TEST(HostInfo, AnUnknownHostIsAskedForAgainAndLeavesTheOutArgument) {
    MXL_Host host(GCL_String("no-such-host"));
    GCL_Status status;
    GCL_String out("before");
    morvex_test_record_calls(1);
    // Clears the counts so that the checks below see only calls made from here on.
    morvex_test_clear_calls();
    host.info_1(status, out);
    EXPECT_EQ(status.code(), 1002);
    EXPECT_STREQ(out.c_str(), "before");
    bool flag = host.option_flag(status);
    EXPECT_FALSE(flag);
    EXPECT_EQ(status.code(), 1002);
    // info_1 and option_flag each asked the broker once: a failed fetch is not remembered, which
    // is what lets the same object succeed after the host is registered.
    EXPECT_EQ(morvex_test_call_count("wrsd_hostinfo"), 2u);
    morvex_test_record_calls(0);

    // Once the broker knows it, the next getter fetches, and later ones do not.
    store().registry().set_host({"no-such-host", "Windows NT", "opt"});
    morvex_test_record_calls(1);
    morvex_test_clear_calls();
    host.info_3(status, out);
    EXPECT_EQ(status.code(), 0);
    EXPECT_STREQ(out.c_str(), "Windows NT");
    EXPECT_TRUE(host.option_flag(status));
    // info_3 made the one call; option_flag was answered from the record it brought back.
    EXPECT_EQ(morvex_test_call_count("wrsd_hostinfo"), 1u);
    // refresh asks the broker although a record is already held, which raises the count from 1 to
    // 2.
    host.refresh(status);
    EXPECT_EQ(morvex_test_call_count("wrsd_hostinfo"), 2u);
    morvex_test_record_calls(0);
}

TEST(HostInfo, RecordsWithAndWithoutAHostName) {
    char name[] = "rec-host";
    char os[] = "Windows NT";
    wrsd_host_record_t record{};
    record.value_1 = 11;
    record.value_2 = 22;
    record.info.texts[0] = name;
    record.info.texts[3] = os;
    GCL_Status status;
    MXL_Host host(status, record);
    EXPECT_EQ(status.code(), 0);
    EXPECT_STREQ(host.name_ref().c_str(), "rec-host");
    EXPECT_TRUE(host.is_nt());   // taken from the record, no broker call
    std::uint64_t value = 0;
    host.record_value_1(status, value);
    EXPECT_EQ(value, 11u);
    host.record_value_2(status, value);
    EXPECT_EQ(value, 22u);
    EXPECT_EQ(host.record_value_1_ref(), 11u);
    EXPECT_EQ(host.record_value_2_ref(), 22u);
    EXPECT_EQ(&host.record_value_1_ref(), &host.rep()->record_value_1);   // the field itself
    EXPECT_EQ(MXL_Host().record_value_2_ref(), 0u);
    EXPECT_EQ(gcl_handle_cast<MXL_Host>(MXL_VobTag()).record_value_1_ref(), 0u);

    wrsd_host_record_t nameless{};
    MXL_Host none(status, nameless);
    EXPECT_EQ(status.code(), 1001);
    host.set_host_info(status, nameless.info);
    EXPECT_EQ(status.code(), 1001);
    EXPECT_TRUE(host.is_nt());   // kept
}

}  // namespace
