// The driver call over the mount table that every process of a host shares.
#include "hodra/driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hodra/mount_table.h"
#include "tvmx_test/temp_host.h"

namespace {

// Drives view_mfs_ioctl with hand-built control blocks and checks the results both by return code
// and by reading the mount table through hodra::MountTable. The mount and unmount helpers each
// pack a record into a block and hand back the driver's code unchanged, so a test can expect
// success or a particular failure. The tests share no mounts through the fixture: each gets its
// own temporary host, and the order of calls matters only within a test.
hodra_text_t text(const char* t) {
    auto n = static_cast<std::uint32_t>(std::strlen(t));
    // The last number also counts the terminating NUL: "host-a" gives 6 and 7.
    return {t, n, n + 1};
}

// Only the first replica byte is set and the rest stay zero, so two mounts differ in replica
// exactly when this byte differs. The record and block live on the stack for the duration of the
// call.
int mount(const char* point, std::uint8_t replica_byte, hodra_pool_entry_t* pools = nullptr, std::uint32_t pool_count = 0) {
    hodra_mount_record_t record{};
    record.kind = HODRA_MOUNT_RECORD_KIND;
    record.size = sizeof record;
    record.flags = hodra::kMountVob | hodra::kMountHard | hodra::kMountReadOnly;
    record.mount_point = text(point);
    record.host = text("host-a");
    record.storage = text("/stg/proj.vbs");
    record.xnsuffix = text("@@");
    record.replica[0] = replica_byte;
    record.acregmax = 60;
    record.pools = pools;
    record.pool_count = pool_count;
    hodra_ctl_block_t block{};
    block.request = HODRA_REQUEST_MOUNT;
    block.data_length = sizeof record;
    block.data = &record;
    return view_mfs_ioctl(&block);
}

// A replica_byte of 0 leaves the whole id zero, which matches a mount of any replica.
int unmount(const char* point, std::uint8_t replica_byte) {
    hodra_unmount_record_t data{};
    data.mount_point = point;
    data.length = static_cast<std::uint32_t>(std::strlen(point));
    data.size = data.length + 1;
    data.replica[0] = replica_byte;
    hodra_ctl_block_t block{};
    block.request = HODRA_REQUEST_UNMOUNT;
    block.data_length = sizeof data;
    block.data = &data;
    return view_mfs_ioctl(&block);
}

class Driver : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so this member is constructed before the test
    // body and destroyed after it.
    tvmx_test::TempHost host_;
};

TEST_F(Driver, MountRecordsReachTheTableAndUnmountMatchesTheReplica) {
    hodra_pool_entry_t pool{text("ddft"), text("/pools/ddft"), text("/pools/ddft")};
    ASSERT_EQ(mount("\\proj", 7, &pool, 1), 0);
    EXPECT_EQ(mount("/proj", 7), 1067) << "mounted already, whichever separator";
    // Stays open across the unmounts below, so the later is_mounted checks also show that an open
    // reader sees changes made through the driver.
    hodra::MountTable table;   // another reader of the same host
    auto entry = table.find("\\proj");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->host, "host-a");
    EXPECT_EQ(entry->storage, "/stg/proj.vbs");
    EXPECT_EQ(entry->acregmax, 60);
    EXPECT_EQ(entry->flags, hodra::kMountVob | hodra::kMountHard | hodra::kMountReadOnly);
    ASSERT_EQ(entry->pools.size(), 1u);
    EXPECT_EQ(entry->pools[0].path, "/pools/ddft");
    EXPECT_EQ(entry->replica[0], 7);

    EXPECT_EQ(unmount("\\proj", 8), 1002) << "another replica's mount stays";
    EXPECT_TRUE(table.is_mounted("\\proj"));
    EXPECT_EQ(unmount("\\proj", 0), 0) << "the null id unmounts whatever is there";
    EXPECT_FALSE(table.is_mounted("\\proj"));
    EXPECT_EQ(unmount("\\proj", 0), 1002);
}

TEST_F(Driver, UnmountAllBadBlocksAndAnAbsentDriver) {
    ASSERT_EQ(mount("\\a", 1), 0);
    ASSERT_EQ(mount("\\b", 2), 0);
    hodra_ctl_block_t all{};
    all.request = HODRA_REQUEST_UNMOUNT_ALL;
    // A non-zero start value makes the check for 0 prove that the driver wrote the status.
    all.status = 99;
    EXPECT_EQ(view_mfs_ioctl(&all), 0);
    EXPECT_EQ(all.status, 0u);
    EXPECT_TRUE(hodra::MountTable().all().empty());

    hodra_ctl_block_t bad{};
    bad.request = HODRA_REQUEST_MOUNT;   // no record
    EXPECT_EQ(view_mfs_ioctl(&bad), 1001);
    bad.request = 12345;
    EXPECT_EQ(view_mfs_ioctl(&bad), 1001);
    EXPECT_EQ(view_mfs_ioctl(nullptr), 1001);
    // Kind and size stay 0, so the block is refused even though its data pointer and length are
    // filled in.
    hodra_mount_record_t wrong_kind{};
    wrong_kind.mount_point = text("\\c");
    bad.request = HODRA_REQUEST_MOUNT;
    bad.data = &wrong_kind;
    bad.data_length = sizeof wrong_kind;
    EXPECT_EQ(view_mfs_ioctl(&bad), 1001);

    hodra_handle_t handle = 0;
    EXPECT_EQ(hodra_view_root_open_sil(&handle, 1), 0);
    EXPECT_NE(handle, 0u);
    hodra_view_root_close(handle);
    // Set through a temporary object, yet the calls below see it: the switch outlives the
    // MountTable that set it.
    hodra::MountTable().set_available(false);
    EXPECT_EQ(hodra_view_root_open_sil(&handle, 1), 1013);
    // The variable still held the closed handle from the first open, so 0 here shows that a failed
    // open clears it.
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(mount("\\a", 1), 1013);
    hodra::MountTable().set_available(true);
    // Succeeds rather than giving 1067 because the unmount-all above removed the first mount of
    // this name.
    EXPECT_EQ(mount("\\a", 1), 0);
}

TEST_F(Driver, ADamagedTableIsReported) {
    // The file must be in place before the first driver call, so that the driver meets it instead
    // of a table of its own.
    std::filesystem::create_directories(host_.root() / "hodra");
    FILE* f = std::fopen((host_.root() / "hodra" / "mounts.db").c_str(), "w");
    std::fputs("not a database at all, just some text that is long enough", f);
    std::fclose(f);
    EXPECT_EQ(mount("\\a", 1), 1006);
    // The same damage surfaces in two ways: the driver call returns 1006, while the C++
    // constructor throws an Error carrying that code.
    try {
        hodra::MountTable table;
        ADD_FAILURE() << "a damaged table opened";
    } catch (const hodra::Error& e) {
        EXPECT_EQ(e.code(), 1006);
    }
}

}  // namespace
