// Mounting and unmounting VOB tags against the platform's registry and the
// Hodra driver on a fresh host.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "hodra/mount_table.h"
#include "morvex/api_support.h"
#include "morvex/imsg.h"
#include "morvex/ntpfxmap.h"
#include "morvex/rgy.h"
#include "morvex/store/store.h"
#include "morvex/sysutl.h"
#include "morvex/testing.h"
#include "morvex/vob_utl.h"
#include "mount/mntrpc.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace {

// Runs the mount library's public calls against a registry and a driver mount table on a temporary
// host, set up once for the whole run. A typical test builds a tag with fresh_vob, calls the
// library while a Printed object collects its messages, and then checks the return code, the text,
// the mount table and the count of registered path prefixes. The store is not emptied between
// tests, so they use tag names of their own, and the test that mounts all public tags first
// removes those left by others. The fixture puts back the settings that tests change.
class HostEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        host_ = new tvmx_test::TempHost();
        morvex::Host(host_->root()).init();
        morvex::api::reset_store();
    }
    void TearDown() override {
        morvex::api::reset_store();
        delete host_;
    }
    tvmx_test::TempHost* host_ = nullptr;
};
::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new HostEnvironment);

morvex::Store& store() { return morvex::api::store(); }

// Collects messages for as long as it lives, then puts the former receivers back. Objects may be
// nested if the inner one goes first, as scopes ensure. Its address is registered as the context,
// so it must not be moved or copied while active.
class Printed {
public:
    Printed() {
        imsg_get_redirect_procs(IMSG_PROC_COUNT, saved_, &saved_context_);
        imsg_redirect_proc_t procs[IMSG_PROC_COUNT];
        // One collector for every kind of message keeps them in the order in which they were
        // printed.
        for (auto& p : procs) p = &Printed::collect;
        imsg_set_redirect_procs(procs, IMSG_PROC_COUNT, this);
    }
    ~Printed() { imsg_set_redirect_procs(saved_, IMSG_PROC_COUNT, saved_context_); }
    bool has(const std::string& line) const { return text.find(line) != std::string::npos; }
    std::string text;

private:
    // Static, since the receiver is a plain function pointer; the context leads back to the
    // object.
    static void collect(void* context, const char* line) { static_cast<Printed*>(context)->text += line; }
    imsg_redirect_proc_t saved_[IMSG_PROC_COUNT] = {};
    void* saved_context_ = nullptr;
};

// Reads one string key of a tag in the default region. A missing tag and a missing key both give
// an empty string, so a test that compares two results should know that the tag exists.
std::string key_of(const char* tag, int key) {
    rgy_entry_t* entries[1] = {};
    rgy_cursor_t cursor = 0;
    int count = 0;
    const char* region = nullptr;
    rgy_get_default_region(&region);
    std::string out;
    if (rgy_findbystring_entry(RGY_KIND_VOB_TAG, 0, region, RGY_KEY_TAG_NAME, tag, &cursor, 1, entries, &count) == 0 &&
        count == 1) {
        // The text is copied into `out` before the entry it was read from is deleted.
        const char* text = nullptr;
        if (rgy_getstring_from_entry_const(entries[0], key, &text) == 0) out = text;
        rgy_delete_entry(entries[0]);
    }
    // Closed after a failed search too, because several tests expect no open cursors at the end.
    rgy_close_cursor(cursor);
    return out;
}

// A VOB made by the platform; unmounted at the start.
void fresh_vob(const std::string& tag, bool is_public, const std::string& options) {
    // Removing a tag does not end its mount, so a mount left by an earlier test is undone first,
    // directly in the mount table and not through the calls under test.
    if (store().find_vob_tag(tag)) {
        if (vob_utl_is_mounted_vob_pname(tag.c_str())) hodra::MountTable().unmount(tag);
        store().remove_vob(tag);
    }
    store().create_vob(tag, "", is_public, options);
}

// TearDown also runs after a failed ASSERT, so a privilege setting, an injected fault or a driver
// switched off can't reach the next test.
class Mounting : public ::testing::Test {
protected:
    void TearDown() override {
        unsetenv("MORVEX_PRIVILEGED");
        morvex_test_clear_faults();
        hodra::MountTable().set_available(true);
    }
};

// Follows one tag through mount, refused second mount, unmount and refused second unmount, and
// ends with an unknown tag. The prefix count must go from 1 back to 0, and the refused mount must
// not raise it to 2.
TEST_F(Mounting, MountRecordsTheRegistryDataAndUnmountUndoesIt) {
    fresh_vob("\\m-a", true, "actimeo=5,acregmin=2,timeo=7,noac");
    std::string global_path = key_of("\\m-a", RGY_KEY_GLOBAL_PATH);
    {
        Printed printed;
        ASSERT_EQ(mntrpc_mount_tag("\\m-a", "", ""), 0) << printed.text;
        EXPECT_TRUE(printed.has("Mounting HODRA filesystem \\m-a.\n"));
    }
    auto mounted = hodra::MountTable().find("\\m-a");
    ASSERT_TRUE(mounted);
    // The VOB flag, the default hard flag and noac.
    EXPECT_EQ(mounted->flags, 0x1u | 0x8u | 0x10u);
    EXPECT_EQ(mounted->timeo, 7);
    // The tag has actimeo=5 and acregmin=2, so only acregmin differs from 5.
    EXPECT_EQ(mounted->acregmax, 5);
    EXPECT_EQ(mounted->acregmin, 2);
    EXPECT_EQ(mounted->acdirmax, 5);
    EXPECT_EQ(mounted->acdirmin, 5);
    auto vob = store().find_vob_tag("\\m-a");
    // Compares the raw 16 bytes that mount_vob copied into the record with those in the store.
    EXPECT_EQ(std::memcmp(mounted->replica.data(), vob->replica.bytes.data(), 16), 0);
    EXPECT_EQ(mounted->host, key_of("\\m-a", RGY_KEY_HOST));
    EXPECT_FALSE(mounted->storage.empty());
    EXPECT_EQ(ntpfxmap_registrations(global_path.c_str()), 1);

    {
        Printed printed;
        EXPECT_EQ(mntrpc_mount_tag("\\m-a", "", ""), 1001);
        EXPECT_EQ(printed.text, "\\m-a is already mounted.\n");
    }
    EXPECT_EQ(ntpfxmap_registrations(global_path.c_str()), 1);
    {
        Printed printed;
        EXPECT_EQ(mntrpc_umount_tag("\\m-a", ""), 0) << printed.text;
        EXPECT_TRUE(printed.has("Unmounting HODRA filesystem \\m-a.\n"));
    }
    EXPECT_FALSE(vob_utl_is_mounted_vob_pname("\\m-a"));
    EXPECT_EQ(ntpfxmap_registrations(global_path.c_str()), 0);
    {
        Printed printed;
        EXPECT_EQ(mntrpc_umount_tag("\\m-a", ""), 1001);
        EXPECT_EQ(printed.text, "\\m-a is not currently mounted.\n");
    }
    Printed printed;
    EXPECT_EQ(mntrpc_mount_tag("\\m-unknown", "", ""), 1001);
    EXPECT_EQ(printed.text, "\\m-unknown is not a registered VOB tag.\n");
    EXPECT_EQ(morvex_test_open_cursors(), 0u);
}

// Shows whose options win. The third case is the telling one: the registry says ro, the privileged
// caller says noac, and the 0x40 of ro is gone because the caller's options replace the others and
// are not merged with them.
TEST_F(Mounting, OptionsThatReachTheDriver) {
    struct Case {
        bool is_public;
        bool privileged;
        const char* registry_options;
        const char* caller_options;
        // 0x1 is the VOB flag, 0x8 hard, 0x10 noac and 0x40 ro. In the last case intr takes 0x8
        // away, and soft and nodnlc add 0x4 and 0x20.
        std::uint32_t flags;
    } cases[] = {
        {false, false, "ro", "", 0x1 | 0x8 | 0x40},
        {false, false, "ro", "noac", 0x1 | 0x8 | 0x40},   // unprivileged options are ignored
        {false, true, "ro", "noac", 0x1 | 0x8 | 0x10},    // a privileged caller's replace them
        {true, false, "soft,intr,nodnlc", "", 0x1 | 0x4 | 0x20},
    };
    for (const Case& c : cases) {
        fresh_vob("\\m-opt", c.is_public, c.registry_options);
        // Set anew for each case; the value of the last one is cleared by TearDown.
        setenv("MORVEX_PRIVILEGED", c.privileged ? "1" : "0", 1);
        if (!c.privileged && credutl_is_privileged()) continue;   // a root run cannot be unprivileged
        Printed printed;
        ASSERT_EQ(mntrpc_mount_tag("\\m-opt", c.caller_options, ""), 0) << printed.text;
        auto mounted = hodra::MountTable().find("\\m-opt");
        ASSERT_TRUE(mounted);
        EXPECT_EQ(mounted->flags, c.flags) << c.registry_options << " / " << c.caller_options;
        // The next case builds the same tag again and must find it unmounted.
        ASSERT_EQ(mntrpc_umount_tag("\\m-opt", ""), 0);
    }
}

TEST_F(Mounting, OptionsTooLongForTheParserAreRefused) {
    std::string options(1000, 'x');
    // Makes 2 + 1000 + 3 = 1005 characters with ro at the very end, the option that would be lost
    // first if the string were cut, as hasmntopt cuts without notice.
    options = "a=" + options + ",ro";
    fresh_vob("\\m-long", true, options);
    Printed printed;
    EXPECT_EQ(mntrpc_mount_tag("\\m-long", "", ""), 1001);
    EXPECT_TRUE(printed.has("are too long\n"));
    // The refusal must leave neither a mount nor a registered prefix.
    EXPECT_FALSE(vob_utl_is_mounted_vob_pname("\\m-long"));
    EXPECT_EQ(ntpfxmap_registrations(key_of("\\m-long", RGY_KEY_GLOBAL_PATH).c_str()), 0);
}

// Swaps the global path of a private tag for a plain file and expects the mount to be denied with
// 1051.
TEST_F(Mounting, ANonPublicTagNeedsADirectoryForStorage) {
    fresh_vob("\\m-file", false, "");
    std::string global_path = key_of("\\m-file", RGY_KEY_GLOBAL_PATH);
    // Point the tag at a plain file.
    tvmx_test::TempDir dir;
    std::string file = (dir.path() / "not-a-dir").string();
    tvmx_test::write_file(file, "x");
    rgy_entry_t* entries[1] = {};
    rgy_cursor_t cursor = 0;
    int count = 0;
    const char* region = nullptr;
    rgy_get_default_region(&region);
    ASSERT_EQ(rgy_findbystring_entry(RGY_KIND_VOB_TAG, 0, region, RGY_KEY_TAG_NAME, "\\m-file", &cursor, 1, entries,
                                     &count),
              0);
    // Changes the copy in memory only; rgy_replace_entry below writes it to the registry.
    rgy_setstring_in_entry(entries[0], RGY_KEY_GLOBAL_PATH, file.c_str());
    ASSERT_EQ(rgy_replace_entry(entries[0], region), 0);
    rgy_delete_entry(entries[0]);
    rgy_close_cursor(cursor);

    Printed printed;
    EXPECT_EQ(mntrpc_mount_tag("\\m-file", "", ""), 1051);
    // The denial is made of two messages, printed one after the other: who was refused, then why.
    EXPECT_TRUE(printed.has("Permission to mount the VOB tag \"\\m-file\"\n"));
    EXPECT_TRUE(printed.has("was denied. \"" + file + "\" is not a directory.\n"));
    EXPECT_EQ(ntpfxmap_registrations(file.c_str()), 0);   // the failed mount gave it back
}

// With an empty tag name and the flag " -a " the call works on many tags: here it mounts the
// public one and passes over the one with noauto, the private one and the one without an access
// word.
TEST_F(Mounting, AllPublicTagsWithoutNoauto) {
    fresh_vob("\\m-all1", true, "");
    fresh_vob("\\m-all2", true, "noauto");
    fresh_vob("\\m-all3", false, "");
    // A tag without an access word is as good as private.
    {
        rgy_entry_t* entry = nullptr;
        rgy_create_entry(RGY_KIND_VOB_TAG, 0, &entry);
        rgy_setstring_in_entry(entry, RGY_KEY_TAG_NAME, "\\m-all4");
        rgy_add_entry(entry, nullptr);
        rgy_delete_entry(entry);
    }
    // Tags left by earlier tests could be mounted as well and change the result. Looking first
    // lets the test run alone, too.
    for (const char* tag : {"\\m-a", "\\m-opt", "\\m-long", "\\m-file"})
        if (store().find_vob_tag(tag)) store().remove_vob(tag);
    Printed printed;
    EXPECT_EQ(mntrpc_mount_tag("", "", " -a "), 0) << printed.text;
    EXPECT_TRUE(vob_utl_is_mounted_vob_pname("\\m-all1"));
    EXPECT_FALSE(vob_utl_is_mounted_vob_pname("\\m-all2"));
    EXPECT_FALSE(vob_utl_is_mounted_vob_pname("\\m-all3"));
    // Again: one tag is mounted already, which the caller hears as failure.
    EXPECT_EQ(mntrpc_mount_tag("", "", " -a "), 1001);

    // A registry that fails half-way fails the call.
    ASSERT_EQ(mntrpc_umount_tag("\\m-all1", ""), 0);
    // The tag was unmounted just above, so the 1006 can only come from the injected fault and not
    // from a tag that is already mounted.
    morvex_test_fail_call("rgy_get_entry", 1006, 1);
    EXPECT_EQ(mntrpc_mount_tag("", "", " -a "), 1006);
    // Cleared at once, since the calls below need a working registry.
    morvex_test_clear_faults();

    ASSERT_EQ(mntrpc_mount_tag("\\m-all1", "", ""), 0);
    // A private tag is mounted by its name here to show that unmounting with " -a " takes it too,
    // unlike mounting.
    ASSERT_EQ(mntrpc_mount_tag("\\m-all3", "", ""), 0);
    EXPECT_EQ(mntrpc_umount_tag("", " -a "), 0);
    EXPECT_TRUE(hodra::MountTable().all().empty());
    EXPECT_EQ(morvex_test_open_cursors(), 0u);
}

// An unmount must work from the mount table when the registry no longer knows the tag: it prints
// that the tag is not registered, yet returns 0 and removes the mount.
TEST_F(Mounting, UnmountingAPathThatIsNoLongerRegistered) {
    fresh_vob("\\m-ghost", true, "");
    ASSERT_EQ(mntrpc_mount_tag("\\m-ghost", "", ""), 0);
    store().registry();   // the tag goes, the mount stays
    {
        rgy_entry_t* entry = nullptr;
        rgy_create_entry(RGY_KIND_VOB_TAG, 0, &entry);
        rgy_setstring_in_entry(entry, RGY_KEY_TAG_NAME, "\\m-ghost");
        // Goes straight to the registry, so the mount table hears nothing of it.
        ASSERT_EQ(rgy_remove_entry(entry, nullptr), 0);
        rgy_delete_entry(entry);
    }
    Printed printed;
    EXPECT_EQ(mntrpc_umount_tag("\\m-ghost", ""), 0);
    EXPECT_TRUE(printed.has("\\m-ghost is not a registered VOB tag.\n"));
    EXPECT_FALSE(vob_utl_is_mounted_vob_pname("\\m-ghost"));
}

// Uses one tag that has nothing but a name and one complete tag, to show what is filled in and
// which code comes back when a part is missing.
TEST_F(Mounting, TagInformation) {
    ASSERT_EQ(rgy_add_entry(
                  [] {
                      static rgy_entry_t* entry = nullptr;
                      rgy_create_entry(RGY_KIND_VOB_TAG, 0, &entry);
                      rgy_setstring_in_entry(entry, RGY_KEY_TAG_NAME, "\\m-bare");
                      return entry;
                  }(),
                  nullptr),
              0);
    Printed printed;
    // Starts with junk so that the empty string after the failed call proves the buffer was
    // cleared.
    char path[64] = "junk";
    EXPECT_EQ(mntrpc_get_tag_info("\\m-bare", nullptr, 0, nullptr, path, sizeof path, nullptr), 1002);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(printed.text, "The VOB tag entry for \"\\m-bare\" does not contain a global path.\n");

    fresh_vob("\\m-info", true, "");
    int is_public = -1;
    tbs_uuid_t replica = TBS_UUID_NULL;
    EXPECT_EQ(mntrpc_get_tag_info("\\m-info", "", 0, &is_public, path, sizeof path, &replica), 0);
    EXPECT_EQ(is_public, 1);
    EXPECT_EQ(std::string(path), key_of("\\m-info", RGY_KEY_GLOBAL_PATH));
    EXPECT_FALSE(tbs_uuid_is_null(&replica));
    // A failure of what was asked first is not hidden by later successes.
    is_public = -1;
    // The bare tag has no replica, so the call returns 1002, but the access value it could work
    // out is still delivered as 0.
    EXPECT_EQ(mntrpc_get_tag_info("\\m-bare", "", 0, &is_public, nullptr, 0, &replica), 1002);
    EXPECT_EQ(is_public, 0);
    EXPECT_EQ(mntrpc_get_tag_info("\\m-none", "", 0, &is_public, nullptr, 0, nullptr), 1002);

    // Neither 0 nor 1, so the 0 below must have been written by the call.
    int collides = 7;
    // The name asked about is itself registered, and the same name is not reported as a collision.
    EXPECT_EQ(mntrpc_check_tag_collision("\\m-info", "", "", "", &collides), 0);
    EXPECT_EQ(collides, 0);
    EXPECT_EQ(morvex_test_open_cursors(), 0u);
}

// With the driver away, unmounting all returns 0 and touches nothing; the mount is still there
// once the driver is back, and mntrpc_umount_alltags then clears the table.
TEST_F(Mounting, DriverAvailabilityAndUnmountAll) {
    fresh_vob("\\m-drv", true, "");
    ASSERT_EQ(mntrpc_mount_tag("\\m-drv", "", ""), 0);
    EXPECT_EQ(mntrpc_is_hodra_avail_sil(), 1);
    hodra::MountTable().set_available(false);
    EXPECT_EQ(mntrpc_is_hodra_avail_sil(), 0);
    EXPECT_EQ(mntrpc_umount_tag("", " -a "), 0);   // nothing to do without the driver
    hodra::MountTable().set_available(true);
    EXPECT_TRUE(vob_utl_is_mounted_vob_pname("\\m-drv"));
    EXPECT_EQ(mntrpc_umount_alltags(), 0);
    EXPECT_TRUE(hodra::MountTable().all().empty());
}

}  // namespace

namespace {

// Pool directories are registered as prefixes along with the tag's global path. The test checks
// that an unmount gives them back and that a mount failing at one pool also gives back those
// before it.
TEST_F(Mounting, PoolsAreRegisteredWithTheMountAndGivenBackAfterIt) {
    tvmx_test::TempDir pools;
    std::filesystem::create_directories(pools.path() / "sdft");
    std::string pool = (pools.path() / "sdft").string();
    // The closing slash is deliberate: the record and the registration must both have the path
    // without it.
    fresh_vob("\\m-pool", true, "poolmap=sdft>" + pool + "/");
    {
        Printed printed;
        ASSERT_EQ(mntrpc_mount_tag("\\m-pool", "", ""), 0) << printed.text;
    }
    EXPECT_EQ(ntpfxmap_registrations(pool.c_str()), 1);   // without the trailing separator
    auto mounted = hodra::MountTable().find("\\m-pool");
    ASSERT_TRUE(mounted);
    ASSERT_EQ(mounted->pools.size(), 1u);
    EXPECT_EQ(mounted->pools[0].first, "sdft");
    EXPECT_EQ(mounted->pools[0].path, pool);
    ASSERT_EQ(mntrpc_umount_tag("\\m-pool", ""), 0);
    EXPECT_EQ(ntpfxmap_registrations(pool.c_str()), 0);

    // A missing pool fails the mount, names the pool and leaves nothing registered.
    std::string missing = (pools.path() / "gone").string();
    // The first pool exists and the second does not, so the failure comes after a good pool has
    // been seen. In the map '>' parts name from path and ';' parts the pairs.
    fresh_vob("\\m-pool", true, "poolmap=sdft>" + pool + ";cdft>" + missing);
    Printed printed;
    EXPECT_EQ(mntrpc_mount_tag("\\m-pool", "", ""), 1002);
    EXPECT_EQ(printed.text, "The VOB storage directory \"" + missing + "\" was not found.\n");
    EXPECT_EQ(ntpfxmap_registrations(pool.c_str()), 0);
    EXPECT_EQ(ntpfxmap_registrations(missing.c_str()), 0);
    // The tag's own path must be free again as well, not just the pools.
    EXPECT_EQ(ntpfxmap_registrations(key_of("\\m-pool", RGY_KEY_GLOBAL_PATH).c_str()), 0);
}

// Mounting registers and checks the pools of one "poolmap" option and the
// record maps the pools of one: given twice, in the registry's options or in
// a privileged caller's, the mount is refused and leaves nothing behind.
TEST_F(Mounting, RepeatedPoolMapsAreRefused) {
    tvmx_test::TempDir pools;
    std::filesystem::create_directories(pools.path() / "a");
    std::filesystem::create_directories(pools.path() / "b");
    const std::string a = (pools.path() / "a").string(), b = (pools.path() / "b").string();
    const std::string twice = "poolmap=sdft>" + a + ",ro,poolmap=sdft>" + b;
    struct Case {
        std::string registry_options, caller_options;
        int result;
        const char* message;
    } cases[] = {
        {twice, "", 1002, "the option \"poolmap\" is given more than once"},
        {"ro", twice, 1001, "crack_poolmaps: the option \"poolmap\" is given more than once\n"},
    };
    for (const Case& c : cases) {
        fresh_vob("\\m-twice", true, c.registry_options);
        setenv("MORVEX_PRIVILEGED", c.caller_options.empty() ? "0" : "1", 1);
        Printed printed;
        EXPECT_EQ(mntrpc_mount_tag("\\m-twice", c.caller_options.c_str(), ""), c.result) << printed.text;
        EXPECT_TRUE(printed.has(c.message)) << printed.text;
        EXPECT_FALSE(vob_utl_is_mounted_vob_pname("\\m-twice"));
        EXPECT_EQ(ntpfxmap_registrations(a.c_str()), 0);
        EXPECT_EQ(ntpfxmap_registrations(b.c_str()), 0);
        EXPECT_EQ(ntpfxmap_registrations(key_of("\\m-twice", RGY_KEY_GLOBAL_PATH).c_str()), 0);
    }
}

// Tracing is switched on by two environment variables, and its lines arrive through the same
// receivers as the ordinary messages.
TEST_F(Mounting, TracesWhenAskedFor) {
    fresh_vob("\\m-trace", true, "");
    setenv("MORVEX_VERBOSITY", "2", 1);
    setenv("MORVEX_TRACE", "mntrpc", 1);
    Printed printed;
    // The result is kept and checked later, so that the variables are unset before a failing
    // ASSERT can leave the test; TearDown does not clear them.
    int rc = mntrpc_mount_tag("\\m-trace", "", "");
    unsetenv("MORVEX_VERBOSITY");
    unsetenv("MORVEX_TRACE");
    ASSERT_EQ(rc, 0) << printed.text;
    EXPECT_TRUE(printed.has("mntrpc_mount_tag:tag:\\m-trace, options:\n flags:\n"));
    EXPECT_TRUE(printed.has("mntrpc_mount_tag: findbystr stat:0 count:1\n"));
    EXPECT_TRUE(printed.has("mntrpc_mount_tag final status:0 cmd_status:0\n"));
    // Takes over from `printed`, which is still alive, so that it holds the unmount's output
    // alone; with the variables gone no trace line may appear in it.
    Printed quiet;
    EXPECT_EQ(mntrpc_umount_tag("\\m-trace", ""), 0);
    EXPECT_EQ(quiet.text.find("mntrpc_umount"), std::string::npos);
}

}  // namespace
