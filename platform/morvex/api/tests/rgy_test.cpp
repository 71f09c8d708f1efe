// The tag-registry calls: the listing protocol, key access, and writing and
// finding entries.
#include "morvex/rgy.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/testing.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace {

// Checks the tag registry through its C calls, on a temporary host that is set up anew for each
// test. Tests fill the registry with entries, then read them back by listing or searching, where a
// cursor carries the position from one call to the next and goes back to 0 at the end. Entries
// handed out by a call belong to the caller, who deletes each one, and a cursor left open has to
// be closed. The store is shared by the whole process, so it is reset on both sides of a test and
// again when a test changes hosts.
class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        morvex::Host(host_.root()).init();
        morvex::api::reset_store();
    }
    // This runs while host_ still exists, because members of a fixture are destroyed only after
    // TearDown. The state cleared here lives outside the fixture object and would otherwise reach
    // the next test.
    void TearDown() override {
        morvex::api::reset_store();
        morvex_test_clear_faults();
    }

    // Adds view tags "view-<first>" .. "view-<last>" in the default region.
    void add_view_tags(int last, int first = 1) {
        // Both bounds are included, and a last below first adds nothing: add_view_tags(0, 1) is
        // the empty case of the listing test. A failed ASSERT leaves only this helper, and the
        // calling test goes on.
        for (int i = first; i <= last; ++i) {
            rgy_entry_t* e = nullptr;
            ASSERT_EQ(rgy_create_entry(RGY_KIND_VIEW_TAG, 0, &e), 0);
            std::string tag = "view-" + std::to_string(i);
            ASSERT_EQ(rgy_setstring_in_entry(e, RGY_KEY_TAG_NAME, tag.c_str()), 0);
            ASSERT_EQ(rgy_setstring_in_entry(e, RGY_KEY_GLOBAL_PATH, RGY_NO_GPATH), 0);
            ASSERT_EQ(rgy_add_entry(e, nullptr), 0) << tag;
            // Adding does not hand the entry over. The caller still deletes it, and the stored tag
            // stays in later listings.
            rgy_delete_entry(e);
        }
    }

    struct Listing {
        std::vector<std::string> tags;
        std::vector<int> counts;   // per call, the terminating call included
        // Status of the last call made. When it is not 0, that call has no element in counts.
        int status = 0;
    };

    // Follows the listing protocol to its end in batches of `max`.
    static Listing list_all(int kind, const char* region, int max) {
        // The cursor starts at 0 to open a new listing and is passed back unchanged until the
        // registry sets it to 0 again.
        Listing out;
        rgy_cursor_t cursor = 0;
        std::vector<rgy_entry_t*> batch(static_cast<std::size_t>(max));
        // The bound keeps a cursor that never returns to 0 from hanging the test.
        for (int guard = 0; guard < 10000; ++guard) {
            // No real count is -1, so a call that succeeds without writing the count shows up in
            // counts.
            int count = -1;
            out.status = rgy_get_entry(kind, 0, region, &cursor, max, batch.data(), &count);
            if (out.status != 0) break;
            out.counts.push_back(count);
            for (int i = 0; i < count; ++i) {
                const char* tag = nullptr;
                EXPECT_EQ(rgy_getstring_from_entry_const(batch[i], RGY_KEY_TAG_NAME, &tag), 0);
                // The text is copied before the entry is deleted, since the const getter hands out
                // a pointer and not a copy of its own.
                out.tags.emplace_back(tag ? tag : "");
                rgy_delete_entry(batch[i]);
            }
            if (count > 0) {
                EXPECT_NE(cursor, 0u) << "a call that delivers entries leaves the cursor open";
            }
            if (cursor == 0) {
                EXPECT_EQ(count, 0) << "the end of a listing delivers nothing";
                break;
            }
        }
        return out;
    }

    // The temporary host of one test. It is constructed before SetUp, which needs its root.
    tvmx_test::TempHost host_;
};

// The expected counts follow from batches of 32. With 33 entries the first call gives 32, the
// second gives 1 and still leaves the cursor open, and the third gives 0 and sets it to 0. An
// empty registry ends on its first call.
TEST_F(Registry, ListingDeliversEveryEntryAndEndsWithAnEmptyCall) {
    struct Case {
        int entries;
        std::vector<int> counts;
    };
    // Exactly 32 takes a second call that only ends the listing.
    const Case cases[] = {{0, {0}}, {1, {1, 0}}, {32, {32, 0}}, {33, {32, 1, 0}}};
    // The cases share one registry that only grows, so their entry numbers must not decrease.
    // Going from 1 to 32, for example, adds "view-2" to "view-32".
    int made = 0;
    for (const auto& c : cases) {
        add_view_tags(c.entries, made + 1);
        made = c.entries;
        Listing l = list_all(RGY_KIND_VIEW_TAG, nullptr, 32);
        SCOPED_TRACE(c.entries);
        ASSERT_EQ(l.status, 0);
        EXPECT_EQ(l.counts, c.counts);
        ASSERT_EQ(l.tags.size(), static_cast<std::size_t>(c.entries));
        // The order is that of adding, not of the alphabet: "view-10" is expected after "view-9",
        // not after "view-1".
        for (int i = 0; i < c.entries; ++i) EXPECT_EQ(l.tags[i], "view-" + std::to_string(i + 1)) << "stable order";
        EXPECT_EQ(morvex_test_open_cursors(), 0u) << "the last call closes the cursor";
    }
}

// Two of five entries are fetched, so the listing is stopped midway and its cursor is still open.
TEST_F(Registry, CursorsCloseEarlyAndCursorZeroClosesNothing) {
    add_view_tags(5);
    rgy_cursor_t cursor = 0;
    rgy_entry_t* batch[2] = {};
    int count = 0;
    ASSERT_EQ(rgy_get_entry(RGY_KIND_VIEW_TAG, 0, nullptr, &cursor, 2, batch, &count), 0);
    ASSERT_EQ(count, 2);
    for (auto* e : batch) rgy_delete_entry(e);
    EXPECT_EQ(morvex_test_open_cursors(), 1u);
    EXPECT_EQ(rgy_close_cursor(cursor), 0);
    EXPECT_EQ(morvex_test_open_cursors(), 0u);
    // Closing takes the cursor by value, so the variable keeps the old number. That stale number
    // is what this call and the listing below pass in.
    EXPECT_NE(rgy_close_cursor(cursor), 0) << "a closed cursor is not open any more";
    EXPECT_EQ(rgy_close_cursor(0), 0);
    // A closed cursor cannot continue a listing.
    EXPECT_NE(rgy_get_entry(RGY_KIND_VIEW_TAG, 0, nullptr, &cursor, 2, batch, &count), 0);
    // The count was 2 from the first call, so 0 here shows that a failing call writes it too.
    EXPECT_EQ(count, 0);
}

// One entry object is added three times: first to the default region, then there again, then to a
// region that does not exist. Only the first succeeds, so the listing below holds the tag once.
TEST_F(Registry, ListingsArePerRegionAndPerKind) {
    rgy_entry_t* e = nullptr;
    ASSERT_EQ(rgy_create_entry(RGY_KIND_VOB_TAG, 0, &e), 0);
    rgy_setstring_in_entry(e, RGY_KEY_TAG_NAME, "\\proj");
    rgy_setstring_in_entry(e, RGY_KEY_REPLICA_UUID, "0a1b2c3d-0000-4000-8000-000000000001");
    ASSERT_EQ(rgy_add_entry(e, nullptr), 0);
    EXPECT_EQ(rgy_add_entry(e, nullptr), TBS_ST_DUPLICATE) << "one tag per name and region";
    EXPECT_EQ(rgy_add_entry(e, "elsewhere"), TBS_ST_NOT_FOUND) << "an unknown region";
    rgy_delete_entry(e);
    add_view_tags(2);
    EXPECT_EQ(list_all(RGY_KIND_VOB_TAG, nullptr, 32).tags, std::vector<std::string>{"\\proj"});
    // A null region and "default" reach the same tags: these were added with null. Adding to an
    // unknown region fails, while listing one gives no tags.
    EXPECT_EQ(list_all(RGY_KIND_VIEW_TAG, "default", 32).tags.size(), 2u);
    EXPECT_TRUE(list_all(RGY_KIND_VIEW_TAG, "other", 32).tags.empty());
    EXPECT_EQ(list_all(7, nullptr, 32).status, TBS_ST_ERROR);
}

TEST_F(Registry, FindByStringSeesDuplicatesAndFindByUuidMatchesTheKey) {
    add_view_tags(3);
    rgy_cursor_t cursor = 0;
    rgy_entry_t* found[2] = {};
    int count = 0;
    ASSERT_EQ(rgy_findbystring_entry(RGY_KIND_VIEW_TAG, 0, "default", RGY_KEY_TAG_NAME, "view-2", &cursor, 2, found,
                                     &count),
              0);
    // The limit was 2, so a count of 1 proves that the name is unique. A limit of 1 could not tell
    // one match from several.
    ASSERT_EQ(count, 1);
    EXPECT_NE(cursor, 0u);
    const char* region = nullptr;
    EXPECT_EQ(rgy_getstring_from_entry_const(found[0], RGY_KEY_REGION, &region), 0);
    EXPECT_STREQ(region, "default") << "tag entries carry their region";
    const char* comment = nullptr;
    EXPECT_EQ(rgy_getstring_from_entry_const(found[0], RGY_KEY_COMMENT, &comment), TBS_ST_NOT_FOUND);
    rgy_delete_entry(found[0]);
    EXPECT_EQ(rgy_close_cursor(cursor), 0);

    // The closed cursor's number is still in the variable. It must be 0 again, or the call would
    // try to continue the old search.
    cursor = 0;
    ASSERT_EQ(rgy_findbystring_entry(RGY_KIND_VIEW_TAG, 0, "default", RGY_KEY_TAG_NAME, "View-2", &cursor, 2, found,
                                     &count),
              0);
    EXPECT_EQ(count, 0) << "names match exactly";
    EXPECT_EQ(cursor, 0u) << "nothing found: no cursor to close";

    // Two VOB objects share a family: a search for it gives both.
    tbs_uuid_t family, replica;
    ASSERT_EQ(tbs_uuid_gen(&family), 0);
    char family_text[TBS_ID_STR_SIZE];
    tbs_uuid_to_str(&family, family_text);
    for (int i = 0; i < 2; ++i) {
        rgy_entry_t* e = nullptr;
        rgy_create_entry(RGY_KIND_VOB_OBJECT, 0, &e);
        // The variable is overwritten on each pass, so after the loop it holds the id of the
        // second object, the one stored at "/stg/1". The checks below rely on this.
        tbs_uuid_gen(&replica);
        rgy_setuuid_in_entry(e, RGY_KEY_REPLICA_UUID, &replica);
        // The family is set as text here but searched for as a binary id below, so the search has
        // to match across the two forms.
        rgy_setstring_in_entry(e, RGY_KEY_FAMILY_UUID, family_text);
        rgy_setstring_in_entry(e, RGY_KEY_STORAGE_PATH, ("/stg/" + std::to_string(i)).c_str());
        ASSERT_EQ(rgy_add_entry(e, nullptr), 0);
        rgy_delete_entry(e);
    }
    cursor = 0;
    ASSERT_EQ(rgy_findbyuuid_entry(RGY_KIND_VOB_OBJECT, 0, nullptr, RGY_KEY_FAMILY_UUID, &family, &cursor, 2, found,
                                   &count),
              0);
    EXPECT_EQ(count, 2) << "duplicates are seen with a maximum of 2";
    tbs_uuid_t read_back;
    // The second match is the object added last, hence the comparison with the replica id left
    // over from the loop.
    EXPECT_EQ(rgy_getuuid_from_entry_fast(found[1], RGY_KEY_REPLICA_UUID, &read_back), 0);
    EXPECT_TRUE(tbs_uuid_eq(&read_back, &replica));
    for (auto* e : found) rgy_delete_entry(e);
    rgy_close_cursor(cursor);

    // The information calls read keys 5 and 15 of that entry.
    char path[64], host[8];
    EXPECT_EQ(rgy_getinfo_by_uuid(RGY_KIND_VOB_OBJECT, 0, nullptr, RGY_KEY_REPLICA_UUID, &replica, 0, nullptr,
                                  sizeof path, path, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_STREQ(path, "/stg/1");
    // "/stg/1" takes 7 bytes with its terminator, and only 3 are offered.
    EXPECT_EQ(rgy_getinfo_by_uuid(RGY_KIND_VOB_OBJECT, 0, nullptr, RGY_KEY_REPLICA_UUID, &replica, 0, nullptr, 3, path,
                                  nullptr, nullptr, nullptr, nullptr),
              TBS_ST_ERROR)
        << "a text that does not fit is an error, not a cut text";
    tbs_uuid_t family_back;
    // The entry is found by one id and a different id is read from it: replica in, family out.
    EXPECT_EQ(rgy_getuuid_by_uuid(RGY_KIND_VOB_OBJECT, 0, nullptr, RGY_KEY_REPLICA_UUID, &replica,
                                  RGY_KEY_FAMILY_UUID, &family_back, nullptr),
              0);
    EXPECT_TRUE(tbs_uuid_eq(&family_back, &family));
    tbs_uuid_t unknown;
    tbs_uuid_gen(&unknown);
    // This id was just generated and stored nowhere, so the lookup itself fails before any text
    // could be returned.
    EXPECT_EQ(rgy_getinfo_by_uuid(RGY_KIND_VOB_OBJECT, 0, nullptr, RGY_KEY_REPLICA_UUID, &unknown, sizeof host, host,
                                  0, nullptr, nullptr, nullptr, nullptr, nullptr),
              TBS_ST_NOT_FOUND);
}

// The entry is never added to the registry. Setting and reading keys works on the entry object
// alone.
TEST_F(Registry, EntryKeysAbsentShortAndMalformed) {
    rgy_entry_t* e = nullptr;
    ASSERT_EQ(rgy_create_entry(RGY_KIND_VOB_TAG, 0, &e), 0);
    EXPECT_EQ(rgy_create_entry(4, 0, &e), TBS_ST_ERROR);
    char buffer[8];
    EXPECT_EQ(rgy_getstring_from_entry(e, RGY_KEY_TAG_NAME, sizeof buffer, buffer), TBS_ST_NOT_FOUND);
    ASSERT_EQ(rgy_setstring_in_entry(e, RGY_KEY_TAG_NAME, "\\a-long-tag"), 0);
    // The tag has 11 characters and needs 12 bytes, but the buffer has 8. The buffer is left as an
    // empty text, not with the first part of the tag.
    EXPECT_EQ(rgy_getstring_from_entry(e, RGY_KEY_TAG_NAME, sizeof buffer, buffer), TBS_ST_ERROR);
    EXPECT_STREQ(buffer, "");
    // Setting a key that is already present replaces its text.
    ASSERT_EQ(rgy_setstring_in_entry(e, RGY_KEY_TAG_NAME, "\\a"), 0);
    EXPECT_EQ(rgy_getstring_from_entry(e, RGY_KEY_TAG_NAME, sizeof buffer, buffer), 0);
    EXPECT_STREQ(buffer, "\\a");
    EXPECT_EQ(rgy_setstring_in_entry(e, 0, "x"), TBS_ST_ERROR);
    EXPECT_EQ(rgy_setstring_in_entry(e, RGY_KEY_COMMENT, nullptr), TBS_ST_ERROR);
    // The setter takes the text as it is, and the format is checked only on reading. A malformed
    // id therefore gives a different status from an absent one, which is read from the view key
    // below.
    rgy_setstring_in_entry(e, RGY_KEY_REPLICA_UUID, "not-a-uuid");
    tbs_uuid_t id;
    EXPECT_EQ(rgy_getuuid_from_entry(e, RGY_KEY_REPLICA_UUID, &id), TBS_ST_BAD_NAME);
    EXPECT_TRUE(tbs_uuid_is_null(&id));
    EXPECT_EQ(rgy_getuuid_from_entry(e, RGY_KEY_VIEW_UUID, &id), TBS_ST_NOT_FOUND);
    rgy_delete_entry(e);
    EXPECT_EQ(rgy_delete_entry(nullptr), 0);
}

// The new entry was never read from the registry. Its kind and tag name are enough to find the
// stored one, both for replacing and for removing.
TEST_F(Registry, ReplaceAndRemoveFindTheStoredTwin) {
    add_view_tags(1);
    rgy_entry_t* e = nullptr;
    rgy_create_entry(RGY_KIND_VIEW_TAG, 0, &e);
    rgy_setstring_in_entry(e, RGY_KEY_TAG_NAME, "view-1");
    rgy_setstring_in_entry(e, RGY_KEY_COMMENT, "changed");
    ASSERT_EQ(rgy_replace_entry(e, nullptr), 0);
    rgy_cursor_t cursor = 0;
    rgy_entry_t* found[1] = {};
    int count = 0;
    ASSERT_EQ(rgy_findbystring_entry(RGY_KIND_VIEW_TAG, 0, nullptr, RGY_KEY_TAG_NAME, "view-1", &cursor, 1, found,
                                     &count),
              0);
    ASSERT_EQ(count, 1);
    const char* comment = nullptr;
    EXPECT_EQ(rgy_getstring_from_entry_const(found[0], RGY_KEY_COMMENT, &comment), 0);
    EXPECT_STREQ(comment, "changed");
    // The path was set when the tag was added, and the replacing entry does not have it. To change
    // one key and keep the others, an entry must carry them all.
    EXPECT_EQ(rgy_getstring_from_entry_const(found[0], RGY_KEY_GLOBAL_PATH, &comment), TBS_ST_NOT_FOUND)
        << "a replace writes the whole entry";
    rgy_delete_entry(found[0]);
    rgy_close_cursor(cursor);
    ASSERT_EQ(rgy_remove_entry(e, nullptr), 0);
    // The entry object outlives the stored one, so it can be used again to show that nothing is
    // left to remove or replace.
    EXPECT_EQ(rgy_remove_entry(e, nullptr), TBS_ST_NOT_FOUND);
    EXPECT_EQ(rgy_replace_entry(e, nullptr), TBS_ST_NOT_FOUND);
    rgy_delete_entry(e);
}

TEST_F(Registry, ProcessesWritingAtOnceLoseNothing) {
    // Several programs add tags at the same time; each waits its turn.
    std::vector<std::thread> writers;
    // Each thread writes only to its own element, so the vectors need no lock.
    std::vector<std::string> failures[3];
    for (int w = 0; w < 3; ++w)
        writers.emplace_back([w, &failures] {
            for (int i = 0; i < 8; ++i) {
                std::string tag = "\\t" + std::to_string(w) + "-" + std::to_string(i);
                // Each tag is added by a process of its own, so the writers meet in the stored
                // registry and not in the memory of this test. The probe prints exactly "status 0"
                // and a line end on success.
                auto r = tvmx_test::run("morvex_api_probe", {"add-vob-tag", tag});
                if (r.out != "status 0\n") failures[w].push_back(tag + ": " + r.out + r.err);
            }
        });
    // All writers must be finished before their failures are read and the tags counted.
    for (auto& t : writers) t.join();
    // The text after << is evaluated only when the check fails, and then the vector has a first
    // element.
    for (const auto& f : failures) EXPECT_TRUE(f.empty()) << f.front();
    // Three threads with 8 tags each make 24.
    EXPECT_EQ(list_all(RGY_KIND_VOB_TAG, nullptr, 32).tags.size(), 24u);
}

TEST_F(Registry, DefaultRegionAndWithoutAHost) {
    const char* region = nullptr;
    ASSERT_EQ(rgy_get_default_region(&region), 0);
    EXPECT_STREQ(region, "default");
    // A host that was never set up: the platform's code, nothing created.
    tvmx_test::TempHost empty;
    // The store has already answered for the fixture's host. Without the reset it could go on
    // doing so, and the new host would not be asked.
    morvex::api::reset_store();
    EXPECT_EQ(rgy_get_default_region(&region), TBS_ST_NO_HOST);
    rgy_cursor_t cursor = 0;
    rgy_entry_t* batch[1];
    // The count starts at a value the call has to replace, which shows that it is written even
    // when there is no host.
    int count = -1;
    EXPECT_EQ(rgy_get_entry(RGY_KIND_VOB_TAG, 0, nullptr, &cursor, 1, batch, &count), TBS_ST_NO_HOST);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(cursor, 0u);
    EXPECT_TRUE(std::filesystem::is_empty(empty.root()));
}

}  // namespace
