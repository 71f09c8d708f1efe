// Hyperlink platform calls on a fresh host: full records, arrows, finding a
// link between two objects, links into another VOB and their deletion.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "hyperlink_fixture.h"
#include "morvex/store/sqlite.h"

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
    stg_delete_area(&area);

    vob_hlink_arrow_t arrow;
    ASSERT_EQ(vob_hlink_hlinkh_get_arrow(ha, l.text_only, &arrow), 0);
    EXPECT_EQ(arrow.type, l.type_a);
    EXPECT_TRUE(tbs_oid_is_null(&arrow.to_object));
    EXPECT_FALSE(tbs_oid_is_null(&arrow.from_object));

    vob_t found_vob = 0;
    dbid_t found = 0;
    EXPECT_EQ(vob_obj_find_hlink(ha, l.elem_a, hb, l.elem_b, l.type_a, &found_vob, &found), 0);
    EXPECT_EQ(found, l.across);
    EXPECT_EQ(vob_obj_find_hlink(ha, l.elem_a, ha, l.elem_a2, 0, &found_vob, &found), 0);
    EXPECT_EQ(found, l.between);
    EXPECT_EQ(vob_obj_find_hlink(ha, l.elem_a2, ha, l.elem_a, 0, &found_vob, &found), TBS_ST_NOT_FOUND);

    // A link to another VOB leaves its arrow there; deleting removes both.
    vob_event_info_t info;
    dbid_t extra = 0;
    ASSERT_EQ(vob_hlink_create(ha, l.type_a, l.elem_a2, "", "", hb, l.elem_b, 0, "", 0, 0, 0, "", "", &info, &extra), 0);
    EXPECT_EQ(store().vob(kTagB).incoming(l.elem_b).size(), 2u);
    EXPECT_EQ(vob_hlink_delete(ha, extra, nullptr, &info), 0);
    EXPECT_EQ(store().vob(kTagB).incoming(l.elem_b).size(), 1u);
    EXPECT_EQ(vob_hlink_delete(ha, extra, nullptr, &info), TBS_ST_NOT_FOUND);
}

TEST(HyperlinkPlatform, ALinkWhoseArrowCannotBeStoredIsNotMade) {
    const Links& l = links();
    vob_t ha = l.a.vob_handle(), hb = l.b.vob_handle();
    sqlite3* other = store().vob(kTagB).db().handle();
    ASSERT_EQ(sqlite3_exec(other, "CREATE TRIGGER no_arrows BEFORE INSERT ON incoming "
                                  "BEGIN SELECT RAISE(ABORT, 'arrows refused'); END",
                           nullptr, nullptr, nullptr), SQLITE_OK);
    vob_event_info_t info;
    dbid_t made = 0;
    int rc = vob_hlink_create(ha, l.type_a, l.elem_a2, "", "", hb, l.elem_b, 0, "", 0, 0, 0, "", "", &info, &made);
    ASSERT_EQ(sqlite3_exec(other, "DROP TRIGGER no_arrows", nullptr, nullptr, nullptr), SQLITE_OK);

    EXPECT_NE(rc, 0);
    vob_t found_vob = 0;
    dbid_t found = 0;
    EXPECT_EQ(vob_obj_find_hlink(ha, l.elem_a2, hb, l.elem_b, l.type_a, &found_vob, &found), TBS_ST_NOT_FOUND);
    EXPECT_EQ(store().vob(kTagB).incoming(l.elem_b).size(), 1u);
}

}  // namespace
