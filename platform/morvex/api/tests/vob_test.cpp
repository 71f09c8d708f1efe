// VOB handles and the hyperlink listing of an object.
#include "morvex/vob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/vob_hlink.h"
#include "morvex/vob_object.h"
#include "morvex/testing.h"
#include "tvmx_test/temp_host.h"

namespace {

using namespace morvex;

// The fixture holds two elements and 34 hyperlinks that leave the first one: 33 of one type that
// end at the second element, and one of another type that ends in a text. The list helper runs a
// whole listing and keeps what each call delivered, so a test can check the batches as well as the
// links. Handles are plain numbers that the API maps to VOBs, so they outlive a removed VOB and
// must then be answered with an error.
class VobCalls : public ::testing::Test {
protected:
    void SetUp() override {
        Host(host_.root()).init();
        api::reset_store();
        auto& s = api::store();
        s.create_vob("\\proj", "");
        Vob& v = s.vob("\\proj");
        auto ev = EventInfo::current();
        for (const char* name : {"DependsOn", "Other"}) {
            TypeRecord t;
            t.object.mtype = kMtHyperlinkType;
            t.object.name = name;
            types_.push_back(v.create_type(t, ev));
        }
        from_ = v.create_element("a.c", false, "", "", ev);
        to_ = v.create_element("b.c", false, "", "", ev);
        const Uuid here = v.info().replica;
        // With a batch size of 32, 33 links force a second batch even when only this type is
        // listed.
        for (int i = 0; i < 33; ++i) links_.push_back(v.create_hyperlink(types_[0], {here, from_}, {here, to_}, "", "", ev));
        v.create_hyperlink(types_[1], {here, from_}, {}, "", "a text", ev);
        ASSERT_EQ(vob_resolve_vob("\\proj", 0, &vob_), 0);
    }
    void TearDown() override { api::reset_store(); }

    // What one listing delivered. The counts include the closing 0, and on failure the status is
    // set and the listing stops at the failed call.
    struct Listing {
        std::vector<vob_hlinkh_t> links;
        std::vector<int> counts;
        int status = 0;
    };
    Listing list(dbid_t object, dbid_t type, int to_side) {
        Listing out;
        vob_cursor_t cursor = 0;
        vob_hlinkh_t batch[32];
        // The guard ends the loop if a faulty cursor never becomes 0.
        for (int guard = 0; guard < 100; ++guard) {
            int count = -1;
            out.status = vob_obj_next_hlinks(vob_, object, type, to_side, &cursor, 32, batch, &count);
            if (out.status != 0) break;
            out.counts.push_back(count);
            out.links.insert(out.links.end(), batch, batch + count);
            // A call that delivers must leave the cursor open, even for the last entries. The end
            // takes a call of its own.
            if (count > 0) {
                EXPECT_NE(cursor, 0u);
            }
            if (cursor == 0) break;
        }
        return out;
    }

    tvmx_test::TempHost host_;
    std::vector<Dbid> types_, links_;
    Dbid from_ = 0, to_ = 0;
    vob_t vob_ = 0;
};

TEST_F(VobCalls, HandlesAreStablePerVob) {
    vob_t again = 0;
    // Both slashes name the same VOB and give the same handle. A tag without a leading slash is
    // malformed and gets a different status than a well-formed tag that is unknown.
    EXPECT_EQ(vob_resolve_vob("/proj", 0, &again), 0);
    EXPECT_EQ(again, vob_);
    EXPECT_NE(vob_, 0u);
    EXPECT_EQ(vob_resolve_vob("\\nothere", 0, &again), TBS_ST_NOT_FOUND);
    EXPECT_EQ(again, 0u);
    EXPECT_EQ(vob_resolve_vob("proj", 0, &again), TBS_ST_BAD_NAME);
    EXPECT_EQ(&api::vob_of(vob_), &api::store().vob("\\proj"));
}

TEST_F(VobCalls, HyperlinkListingsFollowTheProtocolAndTheFilters) {
    Listing all = list(from_, 0, 0);
    ASSERT_EQ(all.status, 0);
    // All 34 links without a type filter: 32, then 2, then the empty call that ends the listing.
    // With the filter only 33 remain, hence 32, 1 and 0.
    EXPECT_EQ(all.counts, (std::vector<int>{32, 2, 0}));
    Listing typed = list(from_, types_[0], 0);
    EXPECT_EQ(typed.links, std::vector<vob_hlinkh_t>(links_.begin(), links_.end()));
    EXPECT_EQ(typed.counts, (std::vector<int>{32, 1, 0}));
    EXPECT_EQ(list(to_, types_[0], 1).links.size(), 33u) << "the to-end";
    // The second element has links only at its to-end, so asking for its from-side ends at once.
    EXPECT_EQ(list(to_, 0, 0).counts, std::vector<int>{0});
    EXPECT_EQ(morvex_test_open_cursors(), 0u);

    EXPECT_EQ(list(99999, 0, 0).status, TBS_ST_NOT_FOUND);
    vob_cursor_t cursor = 0;
    vob_hlinkh_t batch[4];
    int count = -1;
    EXPECT_EQ(vob_obj_next_hlinks(12345, from_, 0, 0, &cursor, 4, batch, &count), TBS_ST_NOT_FOUND);
    // The count started at -1, so the failed call has written 0 and a caller that loops over the
    // batch does nothing.
    EXPECT_EQ(count, 0);

    // Stopped early, the cursor is closed by the close call.
    ASSERT_EQ(vob_obj_next_hlinks(vob_, from_, 0, 0, &cursor, 4, batch, &count), 0);
    // Four of 34 links were taken, so the cursor stays open and counts as one until it is closed.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(morvex_test_open_cursors(), 1u);
    EXPECT_EQ(vob_ob_cursor_close(vob_, &cursor), 0);
    EXPECT_EQ(cursor, 0u);
    EXPECT_EQ(morvex_test_open_cursors(), 0u);
    // The cursor is already 0 here, and closing it again succeeds, so a caller can close without
    // checking first.
    EXPECT_EQ(vob_ob_cursor_close(vob_, &cursor), 0);

    // A handle whose VOB was removed answers that there is no such VOB.
    api::store().remove_vob("\\proj");
    EXPECT_EQ(vob_obj_next_hlinks(vob_, from_, 0, 0, &cursor, 4, batch, &count), TBS_ST_NOT_FOUND);
}

// A VOB lists at an object's to-end, besides the hyperlinks it keeps, those
// kept in another VOB that end there: in dbid order across the pages, each
// once, and under a type filter by the type's name as the listing VOB knows it.
TEST_F(VobCalls, ToEndListingsTakeInHyperlinksKeptInOtherVobs) {
    auto& s = api::store();
    s.create_vob("\\tools", "");
    Vob& t = s.vob("\\tools");
    auto ev = EventInfo::current();
    TypeRecord depends;
    depends.object.mtype = kMtHyperlinkType;
    depends.object.name = "DependsOn";
    const Dbid tools_type = t.create_type(depends, ev);
    const Dbid script = t.create_element("t.sh", false, "", "", ev);
    const Dbid user = t.create_element("u.sh", false, "", "", ev);
    vob_t tools = 0;
    ASSERT_EQ(vob_resolve_vob("\\tools", 0, &tools), 0);

    std::vector<vob_hlinkh_t> every, depends_on, kept_in_proj;
    vob_event_info_t event{};
    for (int i = 0; i < 20; ++i) {
        dbid_t own = 0, across = 0;
        ASSERT_EQ(vob_hlink_create(tools, tools_type, user, "", "", tools, script, 0, "", 0, 0, 0, "", "", &event, &own),
                  0);
        // Every fifth link kept in \proj is of a type \tools has no name for.
        const Dbid type = i % 5 == 4 ? types_[1] : types_[0];
        ASSERT_EQ(vob_hlink_create(vob_, type, from_, "", "", tools, script, 0, "", 0, 0, 0, "", "", &event, &across),
                  0);
        tbs_oid_t oid;
        std::memcpy(oid.bytes, s.vob("\\proj").hyperlink(across)->oid.bytes.data(), 16);
        dbid_t there = 0;
        ASSERT_EQ(vob_obj_oid_to_dbid(tools, &oid, &there), 0);
        kept_in_proj.push_back(across);
        every.push_back(own);
        every.push_back(there);
        depends_on.push_back(own);
        if (type == types_[0]) depends_on.push_back(there);
    }
    std::sort(every.begin(), every.end());
    std::sort(depends_on.begin(), depends_on.end());

    std::swap(vob_, tools);   // list() asks the VOB in vob_
    Listing all = list(script, 0, 1);
    ASSERT_EQ(all.status, 0);
    EXPECT_EQ(all.links, every);
    EXPECT_EQ(all.counts, (std::vector<int>{32, 8, 0}));
    Listing typed = list(script, tools_type, 1);
    EXPECT_EQ(typed.links, depends_on);
    EXPECT_EQ(typed.counts, (std::vector<int>{32, 4, 0}));
    EXPECT_EQ(list(script, 0, 0).links.size(), 0u) << "no hyperlink starts at t.sh";
    EXPECT_EQ(list(user, 0, 1).links.size(), 0u) << "nothing ends at u.sh";
    EXPECT_EQ(morvex_test_open_cursors(), 0u);
    std::swap(vob_, tools);

    // Each listed handle of \tools stands for its hyperlink where it is kept.
    std::vector<dbid_t> resolved;
    for (vob_hlinkh_t h : all.links) {
        vob_t keeper = 0;
        dbid_t dbid = 0;
        ASSERT_EQ(vob_hlink_hlinkh_get_hlink(tools, h, &keeper, &dbid), 0);
        if (keeper == vob_) resolved.push_back(dbid);
    }
    std::sort(resolved.begin(), resolved.end());
    EXPECT_EQ(resolved, std::vector<dbid_t>(kept_in_proj.begin(), kept_in_proj.end()));
}

}  // namespace
