// Trigger types attached to VOB objects.
#include "morvex/vob_attr.h"
#include "mxl/mxl_event.h"
#include "mxl/mxl_trigger_type.h"
#include "mxl/mxl_vob_object.h"

// Attaches a trigger type to an object and detaches it again. Both methods build an event from the
// comment, hand it over with the dbids of object and type and the view tag, and pass the
// platform's return code on as the status.
void MXL_VobObjectRep::add_trigger(GCL_Status& status, const MXL_TriggerType& type, bool a, bool b,
                                   const GCL_String& comment) const {
    GCL_ImsgCapture capture(status);
    MXL_EventInfo event(comment, vob);
    status.set(vob_obj_add_trigger(vob.vob_handle(), dbid, type.dbid(), a ? 1 : 0, b ? 1 : 0,
                                   view_tag_text().c_str(), &event.record()));
}

void MXL_VobObjectRep::drop_trigger(GCL_Status& status, const MXL_TriggerType& type, bool a,
                                    const GCL_String& comment) const {
    GCL_ImsgCapture capture(status);
    MXL_EventInfo event(comment, vob);
    status.set(vob_obj_drop_trigger(vob.vob_handle(), dbid, type.dbid(), a ? 1 : 0, view_tag_text().c_str(),
                                    &event.record()));
}
