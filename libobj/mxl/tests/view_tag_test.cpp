// View tags from the registry, the view-tag cursor and the finders of this
// process's view.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "morvex/store/store.h"
#include "morvex/view.h"
#include "mxl/mxl_view_tag.h"
#include "mxl_test_host.h"
#include "tvmx_test/run_program.h"

namespace {

using mxl_test::add_entry;
using mxl_test::ensure_region;
using mxl_test::store;
using mxl_test::text_of;

// Runs view tags against a real registry: lookup by name, by view id and by path, listing a region
// through the cursor, and finding the view this process works in. The fixture makes sure of two
// views, one of them a snapshot, and the tests add registry entries of their own for aliases,
// orphans and whole regions. Injected faults and recorded calls show what happens when a registry
// call fails and how many calls a listing needs. Several tests end by comparing the number of open
// registry cursors with the number at their start.
class ViewTags : public ::testing::Test {
protected:
    void SetUp() override {
        // The views stay in the store after a test, so they are created only when they are not
        // there yet.
        if (!store().views().find("vt-dyn")) store().views().create("vt-dyn", false, "", {}, "a comment");
        if (!store().views().find("vt-snap"))
            store().views().create("vt-snap", true, "element * \\main\\LATEST\n", {"\\proj"}, "");
    }
    void TearDown() override { morvex_test_clear_faults(); }
    // Taken anew for each test, because the framework builds a fresh fixture object every time,
    // and before SetUp() runs.
    std::size_t cursors_at_start_ = morvex_test_open_cursors();

    // The result of find() is used unchecked, so the tag must be one that exists.
    static std::string uuid_of(const char* tag) { return store().views().find(tag)->uuid.to_string(); }
};

TEST_F(ViewTags, LoadsWhatTheRegistryKnows) {
    // The status starts at 5, so the 0 checked below shows that a successful load resets it.
    GCL_Status status(5);
    MXL_ViewTag tag(status, GCL_String("vt-dyn"));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    GCL_String text;
    tag.tag_name(status, text);
    EXPECT_STREQ(text.c_str(), "vt-dyn");
    tag.region(status, text);
    // The tag was looked up without naming a region, so it must report the default one.
    EXPECT_STREQ(text.c_str(), MXL_ViewTag::default_region(status).c_str());
    tag.storage_path(status, text);
    EXPECT_GT(text.length(), 0u);
    tag.comment(status, text);
    EXPECT_STREQ(text.c_str(), "a comment");
    MXL_Oid id;
    tag.view_oid(status, id);
    EXPECT_STREQ(id.to_str().c_str(), uuid_of("vt-dyn").c_str());

    EXPECT_FALSE(tag.is_ws_tag());
    EXPECT_TRUE(MXL_ViewTag(status, GCL_String("vt-snap")).is_ws_tag());
    EXPECT_TRUE(tag.view_root_exists());
    EXPECT_FALSE(MXL_ViewTag().is_ws_tag());

    // The same view reached by its id instead of its name must give an equal tag.
    MXL_ViewTag by_id(status, id);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_TRUE(by_id == tag);

    tag.set_extra_text(GCL_String("x"));
    EXPECT_TRUE(tag.has_extra_text());
}

TEST_F(ViewTags, FailedLookupsLeaveANullTagAndSayWhy) {
    GCL_Status status;
    MXL_ViewTag empty(status, GCL_String(""));
    EXPECT_EQ(status.code(), 1002);
    EXPECT_TRUE(empty.is_null());
    EXPECT_EQ(text_of(status), "No entry found in view tag registry for view object with the tag \"\".\n");

    // A tag whose view object is missing.
    ASSERT_EQ(add_entry(RGY_KIND_VIEW_TAG, nullptr,
                        {{RGY_KEY_TAG_NAME, "vt-ghost"}, {RGY_KEY_VIEW_UUID, mxl_test::new_uuid_text()},
                         {RGY_KEY_HOST, "h"}, {RGY_KEY_GLOBAL_PATH, "<no-gpath>"}}),
              0);
    // The registry has this tag, but its new id belongs to no view. The code is the same 1002 as
    // for an unknown tag, and only the message tells the two cases apart.
    MXL_ViewTag ghost(status, GCL_String("vt-ghost"));
    EXPECT_EQ(status.code(), 1002);
    EXPECT_TRUE(ghost.is_null());
    EXPECT_NE(text_of(status).find("for the view with the view tag \"vt-ghost\""), std::string::npos);

    // A region query that fails prints its message and runs no lookup.
    morvex_test_record_calls(1);
    // Old records are dropped just before the constructor runs, so the zero count below speaks for
    // this one lookup.
    morvex_test_clear_calls();
    morvex_test_fail_call("rgy_get_default_region", 1006, 0);
    MXL_ViewTag no_region(status, GCL_String("vt-dyn"));
    // The fault is lifted before the checks, so that registry calls after this point work normally
    // again.
    morvex_test_clear_faults();
    EXPECT_EQ(status.code(), 1006);
    EXPECT_NE(text_of(status).find("Failed to obtain default region information for this host.\n"),
              std::string::npos);
    EXPECT_EQ(morvex_test_call_count("rgy_findbystring_entry"), 0u);
    morvex_test_record_calls(0);
    // Failed lookups must close their cursors too, not just the successful ones.
    EXPECT_EQ(morvex_test_open_cursors(), cursors_at_start_);
}

TEST_F(ViewTags, TwoTagsOfOneViewAreEqualAndTheViewIdTakesTheFirst) {
    ensure_region("vt-two");
    std::string uuid = uuid_of("vt-dyn");
    GCL_Status status;
    MXL_ViewTag original(status, GCL_String("vt-dyn"));
    GCL_String storage;
    original.global_path(status, storage);
    // The second tag has a name of its own but carries the id of vt-dyn. The two compare equal
    // below, so equality does not depend on the tag name.
    ASSERT_EQ(add_entry(RGY_KIND_VIEW_TAG, nullptr,
                        {{RGY_KEY_TAG_NAME, "vt-dyn-alias"}, {RGY_KEY_VIEW_UUID, uuid}, {RGY_KEY_HOST, "h"},
                         {RGY_KEY_GLOBAL_PATH, storage.c_str()}}),
              0);
    MXL_ViewTag alias(status, GCL_String("vt-dyn-alias"));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_TRUE(alias == original);

    MXL_Oid id;
    original.view_oid(status, id);
    // Two registry entries now carry this id, and the lookup has to settle on one of them instead
    // of failing.
    MXL_ViewTag by_id(status, id);
    EXPECT_EQ(status.code(), 0);   // the duplicate's warning goes with the successful load
    EXPECT_FALSE(by_id.is_null());
    EXPECT_EQ(morvex_test_open_cursors(), cursors_at_start_);
}

TEST_F(ViewTags, AFailedCursorCloseIsLoggedAndLeavesTheStatus) {
    std::string log = std::string(std::getenv("TVMX_HOST")) + "/morvex/log/internal_errors.log";
    std::size_t logged_before = tvmx_test::read_file(log).size();
    morvex_test_fail_call("rgy_close_cursor", 1006, 1);
    GCL_Status status(3);
    MXL_ViewTag tag(status, GCL_String("vt-dyn"));
    morvex_test_clear_faults();
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(text_of(status), "");   // the log has the entry, the status nothing of it
    EXPECT_FALSE(tag.is_null());
    std::string logged = tvmx_test::read_file(log).substr(logged_before);
    EXPECT_NE(logged.find("libobj/mxl"), std::string::npos) << logged;
    EXPECT_NE(logged.find("mxl_view_tag_rep"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Failed to close the cursor used for a view registry lookup."), std::string::npos)
        << logged;
    EXPECT_NE(logged.find("Status value: 1006"), std::string::npos) << logged;
    cursors_at_start_ = morvex_test_open_cursors();   // the one left open by the fault
}

TEST_F(ViewTags, CursorWalksARegionInBatches) {
    // The counts follow from batches of 32 and a last call that finds nothing more. No tags need 1
    // call, 32 tags need a full batch and the ending call, and 33 tags need batches of 32 and 1
    // and the ending call, which makes 3.
    struct Case {
        const char* region;
        int tags;
        std::size_t fetches;   // rgy_get_entry calls, the ending one included
    } cases[] = {{"vt-none", 0, 1}, {"vt-32", 32, 2}, {"vt-33", 33, 3}};
    for (const Case& c : cases) {
        // Each case has a region of its own, so entries of one case cannot change the counts of
        // another.
        ensure_region(c.region);
        std::string uuid = uuid_of("vt-dyn");
        for (int i = 0; i < c.tags; ++i)
            ASSERT_EQ(add_entry(RGY_KIND_VIEW_TAG, c.region,
                                {{RGY_KEY_TAG_NAME, "t" + std::to_string(i)}, {RGY_KEY_VIEW_UUID, uuid},
                                 {RGY_KEY_HOST, "h"}, {RGY_KEY_GLOBAL_PATH, "<no-gpath>"}}),
                      0);
        // Recording starts after the entries are added, so only the calls made by the listing are
        // counted.
        morvex_test_record_calls(1);
        morvex_test_clear_calls();
        GCL_Status status(3);
        GCL_HandleList tags;
        MXL_ViewTag::list_view_tags(status, tags, GCL_String(c.region));
        EXPECT_EQ(status.code(), 0) << c.region;
        EXPECT_EQ(tags.Length(), static_cast<unsigned>(c.tags));
        EXPECT_EQ(morvex_test_call_count("rgy_get_entry"), c.fetches) << c.region;
        morvex_test_record_calls(0);
        if (c.tags > 0) {
            // Only read when the case has tags, since an empty list has no first element.
            MXL_ViewTag first = tags.get<MXL_ViewTag>(0);
            GCL_String region, path;
            first.region(status, region);
            first.global_path(status, path);
            EXPECT_STREQ(region.c_str(), c.region);
            EXPECT_EQ(path.length(), 0u);   // "<no-gpath>" stands for none
        }
    }
    EXPECT_EQ(morvex_test_open_cursors(), cursors_at_start_);
}

TEST_F(ViewTags, ListingSkipsTagsThatFailToLoad) {
    ensure_region("vt-mixed");
    ASSERT_EQ(add_entry(RGY_KIND_VIEW_TAG, "vt-mixed",
                        {{RGY_KEY_TAG_NAME, "good"}, {RGY_KEY_VIEW_UUID, uuid_of("vt-dyn")}, {RGY_KEY_HOST, "h"},
                         {RGY_KEY_GLOBAL_PATH, "<no-gpath>"}}),
              0);
    // This entry names a view that does not exist, so it can be listed but not loaded.
    ASSERT_EQ(add_entry(RGY_KIND_VIEW_TAG, "vt-mixed",
                        {{RGY_KEY_TAG_NAME, "orphan"}, {RGY_KEY_VIEW_UUID, mxl_test::new_uuid_text()},
                         {RGY_KEY_HOST, "h"}, {RGY_KEY_GLOBAL_PATH, "<no-gpath>"}}),
              0);

    // create() hands over a plain pointer that the caller has to delete, hence the owning pointer
    // around it.
    std::unique_ptr<GCL_Cursor<MXL_ViewTag>> cursor(ViewTagCursor::create(GCL_String("vt-mixed")));
    int items = 0, failed = 0;
    // Each item has a status of its own, apart from the cursor's. The orphan shows up as a null
    // tag with 1002 and the walk goes on, so two items are seen, one has failed, and the cursor
    // itself still reports 0.
    for (; !cursor->is_done(); cursor->next(), ++items) {
        if (cursor->current_status()->code() == 1002) {
            ++failed;
            EXPECT_TRUE(cursor->current()->is_null());
        }
    }
    EXPECT_EQ(items, 2);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(cursor->status().code(), 0);

    GCL_Status status;
    GCL_HandleList tags;
    MXL_ViewTag::list_view_tags(status, tags, GCL_String("vt-mixed"));
    // The listing leaves the orphan out but still reports its code. A non-zero status here
    // therefore does not mean an empty list: the good tag is in it.
    EXPECT_EQ(status.code(), 1002);
    ASSERT_EQ(tags.Length(), 1u);

    // A cursor given up half-way closes its registry cursor.
    {
        GCL_CursorPtr<MXL_ViewTag> walk(ViewTagCursor::create(GCL_String("vt-mixed")));
        EXPECT_FALSE(walk.is_done());
    }
    EXPECT_EQ(morvex_test_open_cursors(), cursors_at_start_);
}

TEST_F(ViewTags, FindersOutsideAndInsideAView) {
    // The working directory and MORVEX_SET_VIEW belong to the whole process. The directory is
    // remembered here so that the end of the test can go back to it.
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    unsetenv("MORVEX_SET_VIEW");
    tvmx_test::TempDir outside;
    ASSERT_EQ(chdir(outside.path().c_str()), 0);

    GCL_Status status;
    MXL_ViewTag out;
    // cdview() looks only at the working directory, while working_view() also considers a set
    // view, which is why their messages differ.
    MXL_ViewTag::cdview(status, out);
    EXPECT_EQ(status.code(), 1003);
    EXPECT_EQ(text_of(status), "Current working directory is not in a view.\n");
    EXPECT_TRUE(out.is_null());
    // Cleared so that the exact comparison below sees only the message of the next call.
    status.clear();
    MXL_ViewTag::working_view(status, out);
    EXPECT_EQ(status.code(), 1003);
    EXPECT_EQ(text_of(status), "No view is set, and current working directory is not in a view.\n");
    // The forms that return a text have no status, so an empty text is their answer for no view.
    EXPECT_EQ(MXL_ViewTag::cdview_tag().length(), 0u);
    EXPECT_EQ(MXL_ViewTag::working_view_tag().length(), 0u);
    MXL_ViewTag by_dot(status, MXL_Pathname{GCL_String(".")});
    EXPECT_EQ(status.code(), 1003);
    GCL_Status path_status;
    // A separate status, because the other one already holds 1003 and could not show that this
    // call failed by itself.
    MXL_ViewTag by_outside_path(path_status, MXL_Pathname{GCL_String(outside.path().c_str())});
    EXPECT_EQ(path_status.code(), 1003);
    EXPECT_TRUE(by_outside_path.is_null());

    char root[1024] = {};
    ASSERT_EQ(tbs_view_root(root, "vt-snap"), 0);
    GCL_Status in_view;
    // No view is set at this point, so the tag can only come from the path.
    MXL_ViewTag by_root(in_view, MXL_Pathname{GCL_String(root)});
    EXPECT_EQ(in_view.code(), 0) << text_of(in_view);
    EXPECT_TRUE(by_root == MXL_ViewTag(in_view, GCL_String("vt-snap")));

    MXL_ViewTag dyn(status, GCL_String("vt-dyn"));
    MXL_ViewTag::set_current(status, dyn);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    MXL_ViewTag::set_view(status, out);
    EXPECT_EQ(status.code(), 0);
    EXPECT_TRUE(out == dyn);
    MXL_ViewTag::cdview(status, out);   // set_current changed into the view's root
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_STREQ(MXL_ViewTag::working_view_tag().c_str(), "vt-dyn");
    // A pathname in no view falls back to the set view.
    GCL_Status fallback;
    // The same path gave 1003 earlier; what has changed is that a view is set now.
    MXL_ViewTag by_outside(fallback, MXL_Pathname{GCL_String(outside.path().c_str())});
    EXPECT_EQ(fallback.code(), 0) << text_of(fallback);
    EXPECT_TRUE(by_outside == dyn);
    GCL_Status parse;
    EXPECT_STREQ(MXL_ViewTag::selector_view_tag(MXL_ObjSelector(parse, GCL_String("lbtype:REL1"))).c_str(),
                 "vt-dyn");   // a defaulted context: the working view

    // Leaves the process as later tests expect it: no view set, and back in the directory it
    // started from.
    unsetenv("MORVEX_SET_VIEW");
    ASSERT_EQ(chdir(saved), 0);
}

}  // namespace
