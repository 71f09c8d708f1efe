// Attributes of a VOB object on a fresh host: listing in batches up to a
// maximum, adding, replacing and dropping.
#include <gtest/gtest.h>

#include <string>

#include "morvex/store/store.h"
#include "morvex/testing.h"
#include "mxl/mxl_attribute.h"
#include "mxl/mxl_vob_object.h"
#include "mxl/mxl_vob_tag.h"
#include "mxl_test_host.h"

namespace {

using mxl_test::store;
using mxl_test::text_of;

// Runs the attribute calls of MXL_VobObject on one VOB that both tests share through fixture(),
// and checks the outcome against the store itself where the object was changed. The listing test
// reads an element that already carries five integer attributes, the changing test works on an
// element that starts with none, so neither upsets the other's counts. Call recording and injected
// faults outlive a single call, so they are switched on just before the calls they concern and
// reset after them. Open cursors are compared with the number at the start of the test, not with
// zero.
const char* const kTag = "\\attr-proj";

struct Fixture {
    MXL_Vob vob;
    dbid_t element = 0;
    dbid_t bare = 0;
    std::vector<dbid_t> attypes;
};

// Built on first use and never freed, so the VOB is created once whichever test runs first, and
// the ids in it stay good until the process ends.
const Fixture& fixture() {
    static Fixture* made = [] {
        auto* f = new Fixture;
        store().create_vob(kTag, "attributes");
        morvex::Vob& v = store().vob(kTag);
        auto event = morvex::EventInfo::current();
        f->element = v.create_element("e.c", false, "text_file", "e", event);
        f->bare = v.create_element("bare.c", false, "text_file", "", event);
        for (int i = 0; i < 5; ++i) {
            morvex::TypeRecord t;
            t.object.mtype = morvex::kMtAttributeType;
            t.object.name = "A" + std::to_string(i);
            t.attribute.value_kind = morvex::kValInteger;
            f->attypes.push_back(v.create_type(t, event));
            // The values run from 10 to 14 in the order of the types, so the attribute at index 4
            // holds "14", which the listing test reads back.
            v.set_attribute(f->element, f->attypes.back(), {morvex::kValInteger, std::to_string(10 + i)}, event);
        }
        GCL_Status status;
        f->vob = MXL_Vob(status, MXL_VobTag(status, GCL_String(kTag)));
        // EXPECT and not ASSERT: the lambda returns a pointer, and a googletest ASSERT needs a
        // function returning void.
        EXPECT_EQ(status.code(), 0) << text_of(status);
        return f;
    }();
    return *made;
}

// The status is dropped here, so a failed lookup shows up only in what the caller does with the
// returned object.
MXL_VobObject object(dbid_t dbid) {
    GCL_Status status;
    return MXL_VobObject(status, fixture().vob, dbid);
}

TEST(VobObjectAttributes, ListedInBatchesUpToMax) {
    const Fixture& f = fixture();
    GCL_Status status;
    NX_TDynamicCollection<MXL_Attribute> listed(8);
    const std::size_t open_before = morvex_test_open_cursors();

    // A maximum of -1 means no limit.
    object(f.element).attributes(status, listed, -1);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    ASSERT_EQ(listed.Length(), 5u);
    EXPECT_EQ(listed.GetAt(0).type().dbid(), f.attypes[0]);
    EXPECT_STREQ(listed.GetAt(4).value().to_text().c_str(), "14");

    // max 3 asks for batches of 3 and stops at the first pair past max,
    // closing the cursor.
    morvex_test_record_calls(1);
    morvex_test_clear_calls();
    // The collection still holds the five attributes from above. Ending with three shows that a
    // listing replaces the contents and does not append.
    object(f.element).attributes(status, listed, 3);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(listed.Length(), 3u);
    // Of five attributes the first call brings three. The second brings the fourth, which is
    // already past the maximum and ends the listing.
    EXPECT_EQ(morvex_test_call_count("vob_obj_next_attrs"), 2u);
    EXPECT_EQ(morvex_test_call_count("vob_ob_cursor_close"), 1u);
    morvex_test_record_calls(0);
    EXPECT_EQ(morvex_test_open_cursors(), open_before);

    // max 0, a default handle, or a count below -1 leave the collection as it was.
    struct Case { MXL_VobObject target; int max; int code; };
    for (const Case& c : {Case{object(f.element), 0, 0}, Case{MXL_VobObject(), -1, 0},
                          Case{object(f.element), -2, 1001}}) {
        // A stale code. The two accepted cases expect 0, so the status must be reset even when
        // nothing is listed.
        status.set(77);
        c.target.attributes(status, listed, c.max);
        EXPECT_EQ(status.code(), c.code) << c.max;
        EXPECT_EQ(listed.Length(), 3u);
    }

    // A platform failure mid-listing closes the cursor and reports its code.
    morvex_test_fail_call("vob_obj_next_attrs", TBS_ST_NOT_FOUND, 2);
    NX_TDynamicCollection<MXL_Attribute> partial(8);
    // Five attributes fill a batch of 5 exactly, so the end is not yet known and a second call is
    // made.
    object(f.element).attributes(status, partial, 5);   // batches of 5: the second call fails
    morvex_test_clear_faults();
    EXPECT_EQ(status.code(), TBS_ST_NOT_FOUND);
    // The first batch stays in the collection, so a caller has to look at the status before taking
    // a list as complete.
    EXPECT_EQ(partial.Length(), 5u);
    EXPECT_EQ(morvex_test_open_cursors(), open_before);
}

TEST(VobObjectAttributes, AddedReplacedAndDropped) {
    const Fixture& f = fixture();
    GCL_Status status;
    MXL_AttributeType size(status, f.vob, f.attypes[1]);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    // The last argument is the kind of the value: 1 fits the integer type A1, while the 4 used
    // further down does not.
    MXL_Value value(status, GCL_String("42"), 1);
    ASSERT_EQ(status.code(), 0);
    MXL_VobObject bare = object(f.bare);
    bare.add_attribute(status, MXL_Attribute(size, value), GCL_String("sized"));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    // The type is already on the object, so this add overwrites 42 with 43. The single stored pair
    // below proves that no second one was added.
    bare.add_attribute(status, MXL_Attribute(size, MXL_Value(status, GCL_String("43"), 1)), GCL_String("again"));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    auto stored = store().vob(kTag).attributes(f.bare);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].second.text, "43");

    // A value of another kind than the type's is refused and changes nothing.
    bare.add_attribute(status, MXL_Attribute(size, MXL_Value(status, GCL_String("text"), 4)), GCL_String(""));
    EXPECT_NE(status.code(), 0);
    EXPECT_EQ(store().vob(kTag).attributes(f.bare)[0].second.text, "43");

    bare.drop_attribute(status, size, GCL_String("unsized"));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_TRUE(store().vob(kTag).attributes(f.bare).empty());
    // The attribute is gone by now, and the platform's own code for a missing item comes through
    // unchanged.
    bare.drop_attribute(status, size, GCL_String(""));
    EXPECT_EQ(status.code(), TBS_ST_NOT_FOUND);
}

}  // namespace
