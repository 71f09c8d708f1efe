#pragma once
// The application of an update request that every type body shares: the
// type's own redefinition with a status of its own, then the comment, owner
// and group parts; the redefinition's failure is reported when the rest
// succeeded.
#include "foundation/gcl_string.h"
#include "foundation/status.h"
#include "mxl/mxl_type_obj.h"
#include "mxl/mxl_update.h"

template <class Update, class Body>
void mxl_apply_type_update(Body& body, GCL_Status& status, const MXL_Update& update, const GCL_String& comment) {
    status.clear();
    Update request(update);
    GCL_Status redefinition;
    body.redefine(redefinition, request, comment);
    body.MXL_TypeObjRep::apply(status, update, comment);
    if (status.ok() && redefinition.failed()) status = redefinition;
}

// The settings every type's redefinition passes: the update's where it sets
// them, else the type's current ones. False when reading a current one
// failed; the status then holds that failure.
template <class Update>
bool mxl_master_kind_to_pass(const MXL_TypeObjRep& type, const Update& update, GCL_Status& status, int& out) {
    if (update.has_master_kind()) {
        out = update.master_kind();
        return true;
    }
    type.master_kind(status, out);
    return !status.failed();
}

template <class Update>
bool mxl_occurs_to_pass(const MXL_TypeObjRep& type, const Update& update, GCL_Status& status, int& out) {
    if (update.has_occurs()) {
        out = update.occurs();
        return true;
    }
    type.occurs(status, out);
    return !status.failed();
}

// Globalness is passed as is unless the update sets it.
template <class Update>
int mxl_globalness_to_pass(const Update& update) {
    return update.has_globalness() ? update.globalness() : MXL_GLOBALNESS_AS_IS;
}
