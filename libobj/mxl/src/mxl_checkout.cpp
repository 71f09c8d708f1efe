// The checkout elements and versions share.
#include "mxl_checkout.h"

#include "morvex/ops/cmd_utl_checkout.h"
#include "mxl/mxl_event.h"

// Collects what a checkout needs to know of a view, then runs the platform's checkout with it.
// Reading stops at the first field that fails, so after a false result the later fields are
// unfilled and must not be passed to mxl_run_checkout().
bool mxl_read_checkout_view(GCL_Status& status, const MXL_ViewTag& view_tag, MXL_CheckoutView& out) {
    view_tag.view_oid(status, out.id);
    if (status.ok()) view_tag.tag_name(status, out.tag);
    if (status.ok()) view_tag.host(status, out.host);
    if (status.ok()) view_tag.storage_path(status, out.storage);
    return status.ok();
}

int mxl_checkout_flags(bool first_option, bool second_option) {
    // The first option works in reverse: both false gives CMD_UTL_CO_RESERVED alone, both true
    // CMD_UTL_CO_NQUERY alone.
    return (first_option ? 0 : CMD_UTL_CO_RESERVED) | (second_option ? CMD_UTL_CO_NQUERY : 0);
}

void mxl_run_checkout(GCL_Status& status, const MXL_Vob& vob, const char* path, dbid_t element, dbid_t branch,
                      dbid_t version, const MXL_CheckoutView& view, int flags, const GCL_String& comment) {
    MXL_EventInfo event(comment, vob);
    MXL_Uuid view_uuid(view.id);
    // Filled by the call and then dropped.
    dbid_t made = 0;
    status.set(cmd_utl_checkout(vob.vob_handle(), path, path, element, branch, version, view.tag.c_str(),
                                view.host.c_str(), view.storage.c_str(), &view_uuid.raw(), flags, nullptr, nullptr,
                                &event.record(), nullptr, nullptr, &made));
}
