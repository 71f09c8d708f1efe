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
void mxl_apply_type_update(const Body& body, GCL_Status& status, const MXL_Update& update, const GCL_String& comment) {
    status.clear();
    Update request(update);
    GCL_Status redefinition;
    body.redefine(redefinition, request, comment);
    const_cast<Body&>(body).MXL_TypeObjRep::apply(status, update, comment);
    if (status.ok() && redefinition.failed()) status = redefinition;
}
