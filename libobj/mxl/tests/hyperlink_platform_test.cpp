// Hyperlink platform calls on a fresh host: full records, arrows, finding a
// link between two objects, links into another VOB and their deletion.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "hyperlink_fixture.h"
#include "morvex/store/sqlite.h"
#include "morvex/vob_obj.h"
#include "morvex/vob_object.h"

namespace {

using namespace hyperlink_test;

TEST(HyperlinkPlatform, RecordsArrowsAndFinding) {
    const Links& l = links();
    vob_t ha = l.a.vob_handle(), hb = l.b.vob_handle();
    stg_area_t area = stg_create_area(4096);
    vob_hlink_rec_t rec;
    ASSERT_EQ(vob_hlink_get_info(ha, l.across, area, &rec), 0);
    EXPECT_EQ(rec.hlink, l.across);
    EXPECT_EQ(rec.from.vob, ha);
    EXPECT_EQ(rec.from.object, l.elem_a);
    EXPECT_EQ(rec.to.vob, hb);
    EXPECT_EQ(rec.to.object, l.elem_b);
    EXPECT_EQ(rec.to.type, l.type_b);   // the type of that name in the to-VOB
    // Released only after the last check on rec, which was filled with this area.
    stg_delete_area(&area);

    vob_hlink_arrow_t arrow;
    ASSERT_EQ(vob_hlink_hlinkh_get_arrow(ha, l.text_only, &arrow), 0);
    EXPECT_EQ(arrow.type, l.type_a);
    // text_only ends in the text "SAMPL1" and has no object there, so the id of its to-end is null
    // while that of its from-end is set.
    EXPECT_TRUE(tbs_oid_is_null(&arrow.to_object));
    EXPECT_FALSE(tbs_oid_is_null(&arrow.from_object));

    vob_t found_vob = 0;
    dbid_t found = 0;
    EXPECT_EQ(vob_obj_find_hlink(ha, l.elem_a, hb, l.elem_b, l.type_a, &found_vob, &found), 0);
    EXPECT_EQ(found, l.across);
    // Type 0 does not restrict the search: it finds between, although that link has type_a.
    EXPECT_EQ(vob_obj_find_hlink(ha, l.elem_a, ha, l.elem_a2, 0, &found_vob, &found), 0);
    EXPECT_EQ(found, l.between);
    // The search follows the link's direction. between runs from elem_a to elem_a2, so the swapped
    // ends find nothing.
    EXPECT_EQ(vob_obj_find_hlink(ha, l.elem_a2, ha, l.elem_a, 0, &found_vob, &found), TBS_ST_NOT_FOUND);

    // A link to another VOB leaves its arrow there; deleting removes both.
    vob_event_info_t info;
    dbid_t extra = 0;
    ASSERT_EQ(vob_hlink_create(ha, l.type_a, l.elem_a2, "", "", hb, l.elem_b, 0, "", 0, 0, 0, "", "", &info, &extra), 0);
    // One arrow belongs to the fixture's across link and the other to extra.
    EXPECT_EQ(store().vob(kTagB).incoming(l.elem_b).size(), 2u);
    EXPECT_EQ(vob_hlink_delete(ha, extra, nullptr, &info), 0);
    // Back to the single arrow of across. The next test counts on this, since both work on the
    // same fixture.
    EXPECT_EQ(store().vob(kTagB).incoming(l.elem_b).size(), 1u);
    EXPECT_EQ(vob_hlink_delete(ha, extra, nullptr, &info), TBS_ST_NOT_FOUND);
}

TEST(HyperlinkPlatform, ALinkWhoseArrowCannotBeStoredIsNotMade) {
    const Links& l = links();
    vob_t ha = l.a.vob_handle(), hb = l.b.vob_handle();
    sqlite3* other = store().vob(kTagB).db().handle();
    // The trigger makes each insert into the second VOB's incoming table abort, so the link's
    // arrow cannot be written there while the first VOB's own database still works.
    ASSERT_EQ(sqlite3_exec(other, "CREATE TRIGGER no_arrows BEFORE INSERT ON incoming "
                                  "BEGIN SELECT RAISE(ABORT, 'arrows refused'); END",
                           nullptr, nullptr, nullptr), SQLITE_OK);
    vob_event_info_t info;
    dbid_t made = 0;
    int rc = vob_hlink_create(ha, l.type_a, l.elem_a2, "", "", hb, l.elem_b, 0, "", 0, 0, 0, "", "", &info, &made);
    // Dropped before the result is checked, so that a failed expectation cannot leave the trigger
    // in place for later tests.
    ASSERT_EQ(sqlite3_exec(other, "DROP TRIGGER no_arrows", nullptr, nullptr, nullptr), SQLITE_OK);

    EXPECT_NE(rc, 0);
    vob_t found_vob = 0;
    dbid_t found = 0;
    // The link must be missing from the first VOB too, not just its arrow from the second;
    // otherwise a half-made link would remain.
    EXPECT_EQ(vob_obj_find_hlink(ha, l.elem_a2, hb, l.elem_b, l.type_a, &found_vob, &found), TBS_ST_NOT_FOUND);
    EXPECT_EQ(store().vob(kTagB).incoming(l.elem_b).size(), 1u);
}

// A link into the other VOB is known there by its object id and reads the
// same there; deleting it (through either VOB) leaves nothing in either.
TEST(HyperlinkPlatform, TheOtherVobKnowsALinkUntilItIsDeleted) {
    const Links& l = links();
    vob_t ha = l.a.vob_handle(), hb = l.b.vob_handle();
    morvex::Vob& vb = store().vob(kTagB);
    const std::size_t arrows_before = vb.incoming(l.elem_b).size();
    for (bool through_other : {false, true}) {
        SCOPED_TRACE(through_other ? "deleted through the other VOB" : "deleted where it is kept");
        vob_event_info_t info;
        dbid_t link = 0;
        ASSERT_EQ(vob_hlink_create(ha, l.type_a, l.elem_a2, "f-text", "t-text", hb, l.elem_b, 0, "", 0, 0, 0, "", "",
                                   &info, &link), 0);
        tbs_oid_t oid;
        ASSERT_EQ(vob_obj_get_oid(ha, link, &oid), 0);
        dbid_t in_b = 0;
        ASSERT_EQ(vob_obj_oid_to_dbid(hb, &oid, &in_b), 0);

        stg_area_t area = stg_create_area(4096);
        vob_hlink_rec_t kept, known;
        ASSERT_EQ(vob_hlink_get_info(ha, link, area, &kept), 0);
        ASSERT_EQ(vob_hlink_get_info(hb, in_b, area, &known), 0);
        EXPECT_EQ(known.type_unavailable, kept.type_unavailable);
        EXPECT_EQ(known.hlink, link);
        for (auto [k, n] : {std::pair{&kept.from, &known.from}, std::pair{&kept.to, &known.to}}) {
            EXPECT_EQ(n->unavailable, 0);
            EXPECT_EQ(n->vob, k->vob);
            EXPECT_EQ(n->type, k->type);
            EXPECT_EQ(n->object, k->object);
            EXPECT_STREQ(n->text, k->text);
        }
        EXPECT_EQ(known.to.type, l.type_b);
        stg_delete_area(&area);

        vob_t keeper = 0;
        dbid_t keeper_dbid = 0;
        ASSERT_EQ(vob_hlink_hlinkh_get_hlink(hb, in_b, &keeper, &keeper_dbid), 0);
        EXPECT_EQ(keeper, ha);
        EXPECT_EQ(keeper_dbid, link);
        vob_hlink_arrow_t arrow;
        ASSERT_EQ(vob_hlink_hlinkh_get_arrow(hb, in_b, &arrow), 0);
        EXPECT_EQ(arrow.type, l.type_b);
        EXPECT_EQ(std::memcmp(arrow.hlink.bytes, oid.bytes, 16), 0);

        // The other VOB's listing of its own links of a type does not show
        // it; the listing at the to-object does, until the link is deleted.
        vob_cursor_t cursor = 0;
        vob_hlinkh_t listed[8];
        int count = 0;
        EXPECT_EQ(vob_hltype_next_hlinks(hb, l.type_b, &cursor, 8, listed, &count), 0);
        EXPECT_EQ(count, 0);
        auto listed_at_b = [&] {
            std::vector<vob_hlinkh_t> all;
            vob_cursor_t at = 0;
            do {
                EXPECT_EQ(vob_obj_next_hlinks(hb, l.elem_b, 0, 1, &at, 8, listed, &count), 0);
                all.insert(all.end(), listed, listed + count);
            } while (at != 0 && count > 0);
            return all;
        };
        const std::vector<vob_hlinkh_t> before_delete = listed_at_b();
        EXPECT_EQ(std::count(before_delete.begin(), before_delete.end(), in_b), 1);

        EXPECT_EQ(through_other ? vob_hlink_delete(hb, in_b, nullptr, &info) : vob_hlink_delete(ha, link, nullptr, &info),
                  0);
        dbid_t left = 0;
        EXPECT_EQ(vob_obj_oid_to_dbid(hb, &oid, &left), TBS_ST_NOT_FOUND);
        EXPECT_EQ(vob_obj_oid_to_dbid(ha, &oid, &left), TBS_ST_NOT_FOUND);
        EXPECT_EQ(vob_obj_exists(hb, in_b, nullptr), TBS_ST_NOT_FOUND);
        EXPECT_EQ(vob_hlink_hlinkh_get_arrow(hb, in_b, &arrow), TBS_ST_NOT_FOUND);
        EXPECT_EQ(vb.incoming(l.elem_b).size(), arrows_before);
        EXPECT_FALSE(vb.arrow(in_b));
        const std::vector<vob_hlinkh_t> after_delete = listed_at_b();
        EXPECT_EQ(std::count(after_delete.begin(), after_delete.end(), in_b), 0);
        EXPECT_EQ(after_delete.size() + 1, before_delete.size());
    }
}

}  // namespace
