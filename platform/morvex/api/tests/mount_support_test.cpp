// What mounts need besides the driver: the prefix map, pool maps, the
// driver's tunables, and the location broker's host information.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "morvex/adm.h"
#include "morvex/api_support.h"
#include "morvex/ntpfxmap.h"
#include "morvex/poolmap.h"
#include "morvex/wrsd.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace {

// Exercises the calls a mount relies on, apart from the driver. The prefix map is tested as a
// counted registration of absolute paths, pool maps as two parsers that must agree, and the
// tunables as a block that is written completely. The broker test adds a host through the command
// line program and then reads it back through the C API in this process.
TEST(PrefixMap, RegistrationsAreCounted) {
    const char* path = "/net/stg/proj.vbs";
    EXPECT_EQ(ntpfxmap_unregister(path), TBS_ST_NOT_FOUND);
    EXPECT_EQ(ntpfxmap_register(path), 0);
    EXPECT_EQ(ntpfxmap_register(path), 0);
    EXPECT_EQ(ntpfxmap_registrations(path), 2);
    EXPECT_EQ(ntpfxmap_unregister(path), 0);
    EXPECT_EQ(ntpfxmap_registrations(path), 1) << "registered twice, it stays until unregistered twice";
    EXPECT_EQ(ntpfxmap_unregister(path), 0);
    EXPECT_EQ(ntpfxmap_unregister(path), TBS_ST_NOT_FOUND);
    // A path must begin at the root; empty, relative and null paths are refused.
    for (const char* bad : {"", "relative/path"}) EXPECT_EQ(ntpfxmap_register(bad), TBS_ST_ERROR) << bad;
    EXPECT_EQ(ntpfxmap_register(nullptr), TBS_ST_ERROR);
    // A writable array, since the conversion works in place; this path comes back unchanged.
    char converted[] = "/net/pools/sdft";
    EXPECT_EQ(ntpfxmap_convert(converted, static_cast<int>(std::strlen(converted))), 0);
    EXPECT_STREQ(converted, "/net/pools/sdft");
}

TEST(PoolMaps, OptionsAndMapValuesGiveTheSamePoolPathnames) {
    stg_area_t area = stg_create_area(512);
    int count = -1;
    char **first = nullptr, **second = nullptr;
    // Pairs are separated by semicolons and split at ">": names go to the first list and paths to
    // the second, at the same index.
    ASSERT_EQ(poolmap_crack_mapstring("sdft>/net/pools/sdft;cdft>/net/pools/cdft", area, &count, &first, &second), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(first[1], "cdft");
    EXPECT_STREQ(second[0], "/net/pools/sdft");

    void* other = nullptr;
    poolmap_pool_t* pools = nullptr;
    // A comma ends the poolmap option while semicolons stay inside it. The remaining options are
    // joined again, so "rw" and "noauto" end up side by side.
    ASSERT_EQ(poolmap_crack_mntopts("rw,poolmap=sdft>/net/pools/sdft;cdft>/net/pools/cdft,noauto", area, &count,
                                    &other, &pools),
              0);
    ASSERT_EQ(count, 2);
    for (int i = 0; i < count; ++i) {
        EXPECT_STREQ(pools[i].path, second[i]);
        EXPECT_EQ(pools[i].length, std::strlen(second[i]));
        // The size counts the terminating null: "/net/pools/sdft" has length 15 and size 16.
        EXPECT_EQ(pools[i].size, pools[i].length + 1);
    }
    EXPECT_STREQ(static_cast<char*>(other), "rw,noauto");
    ASSERT_EQ(poolmap_crack_mntopts("rw", area, &count, &other, &pools), 0);
    EXPECT_EQ(count, 0);
    EXPECT_NE(pools, nullptr) << "an empty list is still a list";

    // In turn: no separator, an empty name, an empty path, and an empty pair between two good
    // ones. The last shows that one bad pair rejects the whole map.
    for (const char* bad : {"sdft", ">x", "x>", "a>b;;c>d"}) {
        EXPECT_EQ(poolmap_crack_mapstring(bad, area, &count, &first, &second), TBS_ST_BAD_NAME) << bad;
        EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(poolmap_crack_mapstring("a>b", STG_AREA_NONE, &count, &first, &second), TBS_ST_ERROR);
    // Deleted last, because the parsers were given this area for their results and the checks
    // above read them.
    stg_delete_area(&area);
}

TEST(Tunables, FillTheWholeBlock) {
    unsigned char block[96];
    // Filled with a value other than zero, so a zero in the reserved bytes proves that the call
    // wrote them.
    std::memset(block, 0xEE, sizeof block);
    ASSERT_EQ(adm_hodra_get_tunables(block, nullptr), 0);
    adm_hodra_tunables_t t;
    // Copied into a real struct because the byte array need not have the alignment the struct
    // requires.
    std::memcpy(&t, block, sizeof t);
    EXPECT_EQ(t.version, 1);
    EXPECT_EQ(t.reserved[17], 0) << "the last bytes are written too";
    EXPECT_EQ(adm_hodra_get_tunables(nullptr, nullptr), TBS_ST_ERROR);
}

TEST(LocationBroker, HostsOfTheRegistryWithTheirSystems) {
    tvmx_test::TempHost host;
    morvex::Host(host.root()).init();
    morvex::api::reset_store();
    // The host is added by a separate process, so finding it below shows that the registry is read
    // from the shared host folder.
    ASSERT_EQ(tvmx_test::run("mx", {"host", "add", "--os", "Windows NT", "--options", "admin", "ntbox"}).exit_code, 0);

    wrsd_hostinfo_t info;
    ASSERT_EQ(wrsd_hostinfo("ntbox", &info), 0);
    EXPECT_STREQ(info.texts[0], "ntbox");
    EXPECT_STREQ(info.texts[3], "Windows NT");
    wrsd_hostinfo_opts_t opts{};
    ASSERT_EQ(wrsd_hostinfo_parse_opts(&info, &opts), 0);
    EXPECT_EQ(opts.flag, 1);
    wrsd_hostinfo_free_opts(&opts);
    // Must come before info is used again: wrsd_hostinfo zeroes the struct first and would lose
    // the old text pointers.
    wrsd_hostinfo_free(&info);
    EXPECT_EQ(info.texts[3], nullptr);

    // This machine is known from the start, with its own system.
    ASSERT_EQ(wrsd_hostinfo(morvex::Host::host_name().c_str(), &info), 0);
    EXPECT_STREQ(info.texts[3], "Linux");
    ASSERT_EQ(wrsd_hostinfo_parse_opts(&info, &opts), 0);
    // No options are recorded for this machine, so the flag is 0, against 1 for the host added
    // with "admin".
    EXPECT_EQ(opts.flag, 0);
    wrsd_hostinfo_free_opts(&opts);
    wrsd_hostinfo_free(&info);

    EXPECT_EQ(wrsd_hostinfo("nobody-knows", &info), TBS_ST_NOT_FOUND);
    // A failed lookup leaves the struct cleared, so there is nothing to free.
    EXPECT_EQ(info.texts[0], nullptr);
    std::uint32_t port = 0;
    EXPECT_EQ(wrsd_get_port("ntbox", &port), 0);
    EXPECT_EQ(port, static_cast<std::uint32_t>(WRSD_PORT));
    EXPECT_EQ(wrsd_get_port("nobody-knows", &port), TBS_ST_NOT_FOUND);
    morvex::api::reset_store();
}

}  // namespace
