// Trigger types attached to a VOB object on a fresh host.
#include <gtest/gtest.h>

#include <string>

#include "morvex/store/store.h"
#include "morvex/testing.h"
#include "mxl/mxl_trigger_type.h"
#include "mxl/mxl_vob_object.h"
#include "mxl/mxl_vob_tag.h"
#include "mxl_test_host.h"

namespace {

using mxl_test::store;
using mxl_test::text_of;

// Attaches a trigger type to an element and drops it again, once through the plain calls and once
// through the unflagged ones. Changes are made through MXL_VobObject and checked in the store,
// which knows nothing of the wrapper's handles. Both rounds use the same element, so a drop has to
// leave it bare before the next round starts.
const char* const kTag = "\\trig-proj";

struct Fixture {
    MXL_Vob vob;
    dbid_t bare = 0;
    dbid_t trtype = 0;
};

// Made once on first use and kept until the process ends; the ids are valid only in this VOB.
const Fixture& fixture() {
    static Fixture* made = [] {
        auto* f = new Fixture;
        store().create_vob(kTag, "triggers");
        morvex::Vob& v = store().vob(kTag);
        auto event = morvex::EventInfo::current();
        f->bare = v.create_element("bare.c", false, "text_file", "", event);
        morvex::TypeRecord trigger;
        trigger.object.mtype = morvex::kMtTriggerType;
        trigger.object.name = "on_checkin";
        f->trtype = v.create_type(trigger, event);
        GCL_Status status;
        f->vob = MXL_Vob(status, MXL_VobTag(status, GCL_String(kTag)));
        EXPECT_EQ(status.code(), 0) << text_of(status);
        return f;
    }();
    return *made;
}

// A failed lookup is not reported here, because the status stays local.
MXL_VobObject object(dbid_t dbid) {
    GCL_Status status;
    return MXL_VobObject(status, fixture().vob, dbid);
}

TEST(VobObjectTriggers, AttachedAndDroppedInBothForms) {
    const Fixture& f = fixture();
    GCL_Status status;
    MXL_TriggerType trigger(status, f.vob, f.trtype);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    MXL_VobObject bare = object(f.bare);
    for (bool flagged : {true, false}) {
        // The two forms get opposite values for their last argument, yet the store must show the
        // same result.
        flagged ? bare.add_trigger(status, trigger, GCL_String("on"), false)
                : bare.add_trigger_unflagged(status, trigger, GCL_String("on"), true);
        ASSERT_EQ(status.code(), 0) << text_of(status);
        // Comparing the whole list proves that the trigger was attached once and that nothing else
        // was.
        EXPECT_EQ(store().vob(kTag).attached_triggers(f.bare), std::vector<morvex::Dbid>{f.trtype});
        flagged ? bare.drop_trigger(status, trigger, GCL_String("off"))
                : bare.drop_trigger_unflagged(status, trigger, GCL_String("off"));
        EXPECT_EQ(status.code(), 0) << text_of(status);
        EXPECT_TRUE(store().vob(kTag).attached_triggers(f.bare).empty());
    }
    // The loop left nothing attached, so this drop must fail with the platform's code for a
    // missing item.
    bare.drop_trigger(status, trigger, GCL_String(""));
    EXPECT_EQ(status.code(), TBS_ST_NOT_FOUND);
}

}  // namespace
