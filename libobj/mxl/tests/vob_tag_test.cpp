// VOB tags from the registry, the mounted test, and mounting through the
// mount library.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "hodra/mount_table.h"
#include "morvex/store/store.h"
#include "morvex/vob_utl.h"
#include "mxl/mxl_registry_entry.h"
#include "mxl/mxl_vob_tag.h"
#include "mxl_test_host.h"

namespace {

using mxl_test::add_entry;
using mxl_test::ensure_region;
using mxl_test::store;
using mxl_test::text_of;

// Loads MXL_VobTag objects from registry entries by name, replica id, family id or a raw entry,
// and then mounts and unmounts one. Loading a tag takes two lookups, the tag entry and then the
// VOB object it refers to by replica id, and the tests let either of them fail. SetUp registers
// the shared VOB if it is not there yet, and TearDown clears faults even when an ASSERT ends a
// test early. googletest makes a new fixture object for each test, so cursors_at_start_ holds the
// count from just before that test. Entries added for other regions stay in the registry, so they
// use region names of their own.
class VobTags : public ::testing::Test {
protected:
    void SetUp() override {
        if (!store().find_vob_tag("\\vt-proj")) store().create_vob("\\vt-proj", "project", true, "ro");
    }
    void TearDown() override { morvex_test_clear_faults(); }
    std::size_t cursors_at_start_ = morvex_test_open_cursors();
    static std::string replica_text() { return store().find_vob_tag("\\vt-proj")->replica.to_string(); }
};

TEST_F(VobTags, LoadsTheTagAndItsVobObject) {
    // Starts with a stale code, which a successful load has to clear.
    GCL_Status status(5);
    MXL_VobTag tag(status, GCL_String("\\vt-proj"));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    GCL_String text;
    tag.access(status, text);
    EXPECT_STREQ(text.c_str(), "public");
    tag.mount_options(status, text);
    EXPECT_STREQ(text.c_str(), "ro");
    tag.comment(status, text);
    EXPECT_STREQ(text.c_str(), "project");
    tag.storage_path(status, text);
    EXPECT_GT(text.length(), 0u);
    MXL_Oid replica, family;
    tag.replica_oid(status, replica);
    tag.family_oid(status, family);
    EXPECT_STREQ(replica.to_str().c_str(), replica_text().c_str());
    // The family id is not part of the tag entry that the tests write by hand; it comes from the
    // VOB object.
    EXPECT_FALSE(family.is_null());

    // Loads the same tag from the other direction, with the replica id just read from it.
    MXL_VobTag by_replica(status, replica);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_TRUE(by_replica == tag);
    MXL_VobTagRep by_family;
    // Called on the body itself, whose tag name is then read directly.
    by_family.load_by_family(status, family);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_STREQ(by_family.tag_name.c_str(), "\\vt-proj");
    EXPECT_EQ(morvex_test_open_cursors(), cursors_at_start_);
}

TEST_F(VobTags, AFailedCursorCloseOfASuccessfulLookupGoesToTheLogAlone) {
    GCL_Status status;
    MXL_Oid replica;
    MXL_VobTag(status, GCL_String("\\vt-proj")).replica_oid(status, replica);
    struct Lookup {
        const char* name;
        std::function<MXL_VobTag(GCL_Status&)> load;
    };
    for (const Lookup& lookup : {Lookup{"by name", [](GCL_Status& s) { return MXL_VobTag(s, GCL_String("\\vt-proj")); }},
                                 Lookup{"by replica", [&](GCL_Status& s) { return MXL_VobTag(s, replica); }}}) {
        morvex_test_fail_call("rgy_close_cursor", 1006, 1);
        GCL_Status after_failure(3);
        MXL_VobTag tag = lookup.load(after_failure);
        morvex_test_clear_faults();
        EXPECT_FALSE(tag.is_null()) << lookup.name;
        EXPECT_EQ(after_failure.code(), 0) << lookup.name;
        EXPECT_EQ(text_of(after_failure), "") << lookup.name;
    }
    cursors_at_start_ = morvex_test_open_cursors();   // the ones left open by the faults
}

TEST_F(VobTags, FromARegistryEntryAsTagAndAsRegistryEntry) {
    const char* region = nullptr;
    ASSERT_EQ(rgy_get_default_region(&region), 0);
    // Room for two entries, so that a count of 1 proves the name is unique in the region.
    rgy_entry_t* entries[2] = {};
    rgy_cursor_t cursor = 0;
    int count = 0;
    ASSERT_EQ(rgy_findbystring_entry(RGY_KIND_VOB_TAG, 0, region, RGY_KEY_TAG_NAME, "\\vt-proj", &cursor, 2, entries,
                                     &count),
              0);
    ASSERT_EQ(count, 1);
    GCL_Status status;
    MXL_VobTag tag(status, entries[0]);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    // Built from the same raw entry as the tag, so the two views of it must agree field by field.
    MXL_RegistryEntryTag entry(new MXL_RegistryEntryTagRep(status, entries[0]));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    // Entry and cursor are released before anything is compared, so both objects have to hold
    // their own copies of the text by now.
    rgy_delete_entry(entries[0]);
    rgy_close_cursor(cursor);

    GCL_String name, host, tag_region;
    tag.tag_name(status, name);
    tag.host(status, host);
    tag.region(status, tag_region);
    EXPECT_STREQ(entry.tag_name_ref().c_str(), name.c_str());
    EXPECT_TRUE(entry.host_ref() == MXL_Host(host));
    EXPECT_STREQ(entry.region_ref().c_str(), tag_region.c_str());
    EXPECT_STREQ(entry.comment_ref().c_str(), "project");
}

TEST_F(VobTags, FailedLoadsClearTheBody) {
    GCL_Status status;
    MXL_VobTag missing(status, GCL_String("\\vt-none"));
    EXPECT_EQ(status.code(), 1002);
    EXPECT_TRUE(missing.is_null());
    EXPECT_EQ(text_of(status), "No entry found in VOB tag registry for VOB with the tag \"\\vt-none\".\n");

    // A tag whose VOB object is missing, and one without a comment key.
    std::string orphan_replica = mxl_test::new_uuid_text();
    // The replica id is newly made, so no VOB object can match it: the tag entry is found and the
    // second lookup fails.
    ASSERT_EQ(add_entry(RGY_KIND_VOB_TAG, nullptr,
                        {{RGY_KEY_TAG_NAME, "\\vt-orphan"}, {RGY_KEY_REPLICA_UUID, orphan_replica},
                         {RGY_KEY_HOST, "h"}, {RGY_KEY_GLOBAL_PATH, "/nowhere"}, {RGY_KEY_ACCESS, "public"},
                         {RGY_KEY_MOUNT_OPTIONS, ""}}),
              0);
    MXL_VobTag orphan(status, GCL_String("\\vt-orphan"));
    EXPECT_EQ(status.code(), 1002);
    EXPECT_TRUE(orphan.is_null());
    // The code is the same as for an unknown tag; only the message, which names the replica id,
    // tells which lookup failed.
    EXPECT_NE(text_of(status).find("with replica id of \"" + orphan_replica + "\""), std::string::npos);
    MXL_Oid none;
    // Asking a cleared body is allowed and leaves the id null.
    orphan.family_oid(status, none);
    EXPECT_TRUE(none.is_null());

    ensure_region("vt-r2");
    // Carries the replica id of the real VOB, so the second lookup succeeds and only the comment
    // key is absent.
    ASSERT_EQ(add_entry(RGY_KIND_VOB_TAG, "vt-r2",
                        {{RGY_KEY_TAG_NAME, "\\vt-proj"}, {RGY_KEY_REPLICA_UUID, replica_text()},
                         {RGY_KEY_HOST, "h"}, {RGY_KEY_GLOBAL_PATH, "/elsewhere"}, {RGY_KEY_ACCESS, "private"},
                         {RGY_KEY_MOUNT_OPTIONS, ""}}),
              0);
    status.set(77);
    MXL_VobTag other_region(status, GCL_String("\\vt-proj"), GCL_String("vt-r2"));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    // Filled in beforehand, so that a length of 0 shows the missing comment was handed back as
    // empty text.
    GCL_String comment("x");
    other_region.comment(status, comment);
    EXPECT_EQ(comment.length(), 0u);
    EXPECT_EQ(morvex_test_open_cursors(), cursors_at_start_);
}

TEST_F(VobTags, MountedOnlyInTheDefaultRegion) {
    GCL_Status status;
    MXL_VobTag tag(status, GCL_String("\\vt-proj"));
    ASSERT_EQ(status.code(), 0);
    // The tag may be mounted already when the test begins, so it is first brought to a known
    // state.
    if (tag.is_mounted(status)) {
        tag.unmount(status);
        ASSERT_EQ(status.code(), 0) << text_of(status);
    }
    EXPECT_FALSE(tag.is_mounted(status));
    tag.mount(status);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_TRUE(tag.is_mounted(status));
    EXPECT_EQ(status.code(), 0);

    ensure_region("vt-r3");
    // The same name and replica as the mounted VOB, but in another region.
    ASSERT_EQ(add_entry(RGY_KIND_VOB_TAG, "vt-r3",
                        {{RGY_KEY_TAG_NAME, "\\vt-proj"}, {RGY_KEY_REPLICA_UUID, replica_text()},
                         {RGY_KEY_HOST, "h"}, {RGY_KEY_GLOBAL_PATH, "/elsewhere"}, {RGY_KEY_ACCESS, "public"},
                         {RGY_KEY_MOUNT_OPTIONS, ""}}),
              0);
    MXL_VobTag elsewhere(status, GCL_String("\\vt-proj"), GCL_String("vt-r3"));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_TRUE(elsewhere == tag);   // the names are equal
    // The default region's tag is mounted at this point, so an equal name alone must not count as
    // mounted.
    EXPECT_FALSE(elsewhere.is_mounted(status));

    tag.mount(status);   // already mounted
    // Mounting twice is an error and not a silent success, and the mount stays as it was.
    EXPECT_EQ(status.code(), 1001);
    EXPECT_NE(text_of(status).find("\\vt-proj is already mounted.\n"), std::string::npos);

    status.set(1234);   // a stale failure does not survive a good answer
    EXPECT_TRUE(tag.is_mounted(status));
    EXPECT_EQ(status.code(), 0);

    tag.unmount(status);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_FALSE(tag.is_mounted(status));
    tag.unmount(status);
    EXPECT_EQ(status.code(), 1001);
    EXPECT_NE(text_of(status).find("\\vt-proj is not currently mounted.\n"), std::string::npos);

    // If the default region cannot be read the answer is false with the code in the status, so
    // false alone does not prove that the VOB is unmounted. TearDown removes the fault.
    morvex_test_fail_call("rgy_get_default_region", 1006, 0);
    EXPECT_FALSE(tag.is_mounted(status));
    EXPECT_EQ(status.code(), 1006);
}

// A tag of another region mounts and unmounts the VOB that region's entry
// names, also where the default region has a tag of the same name.
TEST_F(VobTags, MountsTheVobOfItsOwnRegion) {
    for (const char* tag : {"\\vt-shared", "\\vt-other"})
        if (!store().find_vob_tag(tag)) store().create_vob(tag, "region test", true, "");
    GCL_Status status;
    MXL_VobTag other(status, GCL_String("\\vt-other"));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    GCL_String global_path;
    other.global_path(status, global_path);
    MXL_Oid other_replica, shared_replica;
    other.replica_oid(status, other_replica);
    MXL_VobTag(status, GCL_String("\\vt-shared")).replica_oid(status, shared_replica);
    ensure_region("vt-r4");
    for (const char* name : {"\\vt-shared", "\\vt-r4-only"})
        ASSERT_EQ(add_entry(RGY_KIND_VOB_TAG, "vt-r4",
                            {{RGY_KEY_TAG_NAME, name}, {RGY_KEY_REPLICA_UUID, other_replica.to_str().c_str()},
                             {RGY_KEY_HOST, "h"}, {RGY_KEY_GLOBAL_PATH, global_path.c_str()},
                             {RGY_KEY_ACCESS, "public"}, {RGY_KEY_MOUNT_OPTIONS, ""}}),
                  0);
    hodra::MountTable mounts;
    auto mounted_replica = [&](const char* point) {
        auto entry = mounts.find(point);
        return entry ? MXL_Oid(*reinterpret_cast<const tbs_oid_t*>(entry->replica.data())) : MXL_Oid();
    };

    for (const char* name : {"\\vt-r4-only", "\\vt-shared"}) {
        SCOPED_TRACE(name);
        MXL_VobTag in_r4(status, GCL_String(name), GCL_String("vt-r4"));
        ASSERT_EQ(status.code(), 0) << text_of(status);
        in_r4.mount(status);
        ASSERT_EQ(status.code(), 0) << text_of(status);
        EXPECT_TRUE(mounted_replica(name) == other_replica);
        in_r4.unmount(status);
        EXPECT_EQ(status.code(), 0) << text_of(status);
        EXPECT_FALSE(mounts.is_mounted(name));
    }

    // Each region's tag of one name takes only its own VOB down.
    MXL_VobTag shared(status, GCL_String("\\vt-shared")), shared_r4(status, GCL_String("\\vt-shared"), GCL_String("vt-r4"));
    shared.mount(status);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    shared_r4.unmount(status);
    EXPECT_NE(status.code(), 0);
    EXPECT_TRUE(mounted_replica("\\vt-shared") == shared_replica);
    shared.unmount(status);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_FALSE(mounts.is_mounted("\\vt-shared"));
}

}  // namespace
