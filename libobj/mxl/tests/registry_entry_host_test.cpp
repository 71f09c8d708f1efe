// Registry entries written into and read from platform entries, and hosts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "mxl/mxl_host.h"
#include "mxl/mxl_registry_cursor.h"
#include "mxl/mxl_registry_entry.h"
#include "mxl_test_host.h"

namespace {

// A failing read comes back as the marker "<absent>", so a key that was never written can be told
// from one that holds an empty text.
std::string key_text(const rgy_entry_t* entry, int key) {
    const char* text = nullptr;
    return rgy_getstring_from_entry_const(entry, key, &text) == 0 ? text : "<absent>";
}

// Keeps the order of the items and takes empty ones too, which the splitting cases depend on.
GCL_HandleList list_of(const std::vector<std::string>& items) {
    GCL_HandleList list;
    for (const auto& item : items) list.append(GCL_String(item.c_str()));
    return list;
}

std::vector<std::string> items_of(const GCL_HandleList& list) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < list.Length(); ++i) out.emplace_back(list.get<GCL_String>(i).c_str());
    return out;
}

// Returns a bare rep that each caller wraps in a handle at once. The global path and the UUID are
// left unset on purpose of the round trip: a tag without a path must survive being written and
// read.
MXL_RegistryEntryTagRep* sample_tag() {
    auto* tag = new MXL_RegistryEntryTagRep();
    tag->set_strings(list_of({"a", "b"}));
    tag->set_tag_name(GCL_String("\\proj"));
    tag->set_host(MXL_Host(GCL_String("hostA")));
    tag->set_comment(GCL_String("c"));
    tag->set_region(GCL_String("r1"));
    return tag;
}

TEST(RegistryEntry, TagEntryRoundTripsThroughAPlatformEntry) {
    MXL_RegistryEntryTag tag(sample_tag());
    GCL_Status status;
    MXL_RgyEntryInfo info(status, RGY_KIND_VOB_TAG);
    ASSERT_EQ(status.code(), 0);
    tag.write(status, info);
    ASSERT_EQ(status.code(), 0);
    ASSERT_FALSE(info.is_empty());
    // The list is joined with commas into the single key 18.
    EXPECT_EQ(key_text(info.entry(), 18), "a,b");
    EXPECT_EQ(key_text(info.entry(), 10), "\\proj");
    EXPECT_EQ(key_text(info.entry(), 3), "hostA");
    // An unset global path is stored as this marker and not left out. Reading turns the marker
    // back into an empty path, as the length check on the entry read back shows.
    EXPECT_EQ(key_text(info.entry(), 2), "<no-gpath>");
    EXPECT_EQ(key_text(info.entry(), 11), "c");
    EXPECT_EQ(key_text(info.entry(), 9), "r1");

    // The second tag is built from the platform entry alone, so whatever it holds has passed
    // through the keys above.
    MXL_RegistryEntryTag back(new MXL_RegistryEntryTagRep(status, info.entry()));
    ASSERT_EQ(status.code(), 0);
    EXPECT_EQ(items_of(back.strings_ref()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(back.global_path_ref().length(), 0u);
    EXPECT_STREQ(back.host_ref().name_ref().c_str(), "hostA");
    EXPECT_TRUE(back == tag);

    // The sample has no UUID, so only the label of that line is looked for. The empty path also
    // shows that the marker "<no-gpath>" does not reach the printed text.
    std::ostringstream printed;
    back.tag_rep()->print(printed);
    for (const char* line : {"UUID: ", "Tag Name:    \\proj\n", "Host:        hostA\n", "Global Path: \n",
                             "Region:      r1\n", "Comment:     c\n"})
        EXPECT_NE(printed.str().find(line), std::string::npos) << line;
}

// Each comma separates two items and empty items are kept, so n commas give n + 1 items: "a,,b"
// has two commas and gives "a", "" and "b". An absent key gives no item, while an empty text gives
// one empty item.
TEST(RegistryEntry, StringListSplitting) {
    struct Case {
        const char* stored;   // null: key 18 absent
        std::vector<std::string> list;
    } cases[] = {
        {"a", {"a"}},
        {"a,", {"a", ""}},
        {"", {""}},
        {"a,,b", {"a", "", "b"}},
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        GCL_Status status;
        MXL_RgyEntryInfo info(status, RGY_KIND_VIEW_TAG);
        // For the null case the entry stays as it was created, and the missing key must read as an
        // empty list with status 0, not as an error.
        if (c.stored) {
            ASSERT_EQ(rgy_setstring_in_entry(info.entry(), 18, c.stored), 0);
        }
        MXL_RegistryEntryRep entry(status, info.entry());
        EXPECT_EQ(status.code(), 0);
        EXPECT_EQ(items_of(entry.strings_ref()), c.list) << (c.stored ? c.stored : "(absent)");
    }
}

TEST(RegistryEntry, OneWordRoundTripsAndAnEmptyListWritesNothing) {
    GCL_Status status;
    MXL_RegistryEntry word(new MXL_RegistryEntryRep());
    word.rep()->set_strings(list_of({"solo"}));
    MXL_RgyEntryInfo info(status, RGY_KIND_VIEW_TAG);
    word.write(status, info);
    ASSERT_EQ(status.code(), 0);
    EXPECT_EQ(key_text(info.entry(), 18), "solo");

    // An empty list must leave key 18 out. Stored as an empty text it would be read back as a list
    // with one empty item.
    MXL_RegistryEntry empty(new MXL_RegistryEntryRep());
    MXL_RgyEntryInfo other(status, RGY_KIND_VIEW_TAG);
    empty.write(status, other);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(key_text(other.entry(), 18), "<absent>");
}

TEST(RegistryEntry, ARefusedKeyFailsTheWriteAndDropsTheHalfWrittenEntry) {
    // Whatever code the platform refuses with, the write fails with it.
    for (int code : {1001, 1010}) {
        GCL_Status status;
        MXL_RgyEntryInfo info(status, RGY_KIND_VOB_TAG);
        MXL_RegistryEntryTag tag(sample_tag());
        // The keys set by the earlier calls are already in the entry at this point, which is what
        // makes it half written.
        morvex_test_fail_call("rgy_setstring_in_entry", code, 3);   // the host key
        tag.write(status, info);
        // The fault is global to the process, so it is cleared before the next round builds its
        // own entry.
        morvex_test_clear_faults();
        EXPECT_EQ(status.code(), code);
        // The holder gives the entry up on failure, so a caller cannot go on to add an incomplete
        // one to the registry.
        EXPECT_TRUE(info.is_empty());
    }
}

TEST(RegistryEntry, HolderAndIdentityRules) {
    GCL_Status status;
    MXL_RgyEntryInfo info(status, RGY_KIND_VOB_TAG);
    rgy_entry_t* held = info.entry();
    // A holder that already has an entry refuses to create another and keeps the first, so
    // pointers taken from it earlier stay valid.
    info.create(status, RGY_KIND_VOB_TAG);
    EXPECT_EQ(status.code(), 1067);
    EXPECT_EQ(info.entry(), held);

    MXL_RegistryEntryTag r1(sample_tag()), r2(sample_tag());
    // The two tags now differ in their region alone, which is enough to make them unequal.
    r2.tag_rep()->set_region(GCL_String("r2"));
    EXPECT_FALSE(r1 == r2);

    // Clearing empties the name and the host but leaves the region as it was.
    r2.tag_rep()->clear();
    EXPECT_STREQ(r2.region_ref().c_str(), "r2");
    EXPECT_EQ(r2.tag_name_ref().length(), 0u);
    EXPECT_TRUE(r2.host_ref() == MXL_Host());

    // A handle around a null rep can still be asked for its kind and answers 7.
    MXL_RegistryEntry nobody(static_cast<MXL_RegistryEntryRep*>(nullptr));
    EXPECT_EQ(nobody.kind(), 7);
    MXL_RegistryEntry plain(new MXL_RegistryEntryRep());
    // Narrowing to a tag entry yields a handle without a body when the entry is a plain one.
    // Getters on such a handle fail with 1001 and leave their output argument alone, which the
    // preset text makes visible.
    MXL_RegistryEntryTag narrowed(plain);
    EXPECT_EQ(narrowed.body(), nullptr);
    GCL_String out("unchanged");
    narrowed.tag_name(status, out);
    EXPECT_EQ(status.code(), 1001);
    EXPECT_STREQ(out.c_str(), "unchanged");

    // A plain entry never equals a tag entry, even with equal UUIDs.
    EXPECT_FALSE(plain == MXL_RegistryEntry(new MXL_RegistryEntryTagRep()));
    // A default handle still has a rep to call, and that rep says it is null. A newly made plain
    // rep is not null even though nothing was set in it.
    EXPECT_TRUE(MXL_RegistryEntry() == MXL_RegistryEntry());
    EXPECT_TRUE(MXL_RegistryEntry().rep()->is_null());
    EXPECT_FALSE(plain.rep()->is_null());
}

// The registry cursor starts at 0, is advanced by the registry's listing,
// and closes an open listing once; a failed close still drops the cursor.
TEST(RegistryCursor, FollowsTheListingAndClosesOnce) {
    mxl_test::ensure_region("rc-region");
    for (const char* name : {"rc-a", "rc-b"})
        ASSERT_EQ(mxl_test::add_entry(RGY_KIND_VIEW_TAG, "rc-region", {{RGY_KEY_TAG_NAME, name}}), 0);
    const std::size_t open_before = morvex_test_open_cursors();
    morvex_test_record_calls(1);
    morvex_test_clear_calls();

    MXL_RegistryCursor unused;
    EXPECT_TRUE(unused.at_end());
    EXPECT_EQ(unused.close(), 0);
    EXPECT_EQ(morvex_test_call_count("rgy_close_cursor"), 0u);

    struct Case {
        const char* what;
        int fault;   // of the close; 0: none
    };
    for (const Case& c : {Case{"closed", 0}, Case{"close fails", TBS_ST_ERROR}}) {
        SCOPED_TRACE(c.what);
        MXL_RegistryCursor cursor;
        rgy_entry_t* entries[1] = {};
        int count = 0;
        ASSERT_EQ(rgy_get_entry(RGY_KIND_VIEW_TAG, 0, "rc-region", cursor.address(), 1, entries, &count), 0);
        ASSERT_EQ(count, 1);
        rgy_delete_entry(entries[0]);
        EXPECT_FALSE(cursor.at_end());
        EXPECT_EQ(morvex_test_open_cursors(), open_before + 1);
        const rgy_cursor_t word = cursor.value();
        if (c.fault) morvex_test_fail_call("rgy_close_cursor", c.fault, 1);
        EXPECT_EQ(cursor.close(), c.fault);
        morvex_test_clear_faults();
        EXPECT_TRUE(cursor.at_end());
        EXPECT_EQ(cursor.close(), 0);   // nothing left to close
        if (c.fault) {
            EXPECT_EQ(rgy_close_cursor(word), 0);   // the platform's listing the fault kept open
        }
        EXPECT_EQ(morvex_test_open_cursors(), open_before);
    }
    EXPECT_EQ(morvex_test_call_count("rgy_close_cursor"), 3u);
    morvex_test_record_calls(0);
}

TEST(Host, NamesCompareWithoutCaseButHashWithIt) {
    // The status starts at 9 so that the zero below shows the constructor resetting it.
    GCL_Status status(9);
    MXL_Host upper(status, GCL_String("HostA")), lower(GCL_String("hosta"));
    EXPECT_EQ(status.code(), 0);   // no lookup, even for a host nobody knows
    EXPECT_TRUE(upper == lower);
    EXPECT_TRUE(upper.rep()->is_equal(lower.rep()));
    // Hosts that are equal under == can hash apart, so a lookup by hash finds a host only under
    // the same spelling.
    EXPECT_NE(upper.hash(), lower.hash());
    EXPECT_FALSE(upper == MXL_Host(GCL_String("hostB")));

    // With a status alone the handle stands for the local host. Its name depends on the machine,
    // so only its length is tested.
    MXL_Host local(status);
    EXPECT_EQ(status.code(), 0);
    EXPECT_GT(local.name_ref().length(), 0u);
    EXPECT_TRUE(MXL_Host().rep()->is_null());
    EXPECT_FALSE(local.rep()->is_null());
}

}  // namespace
