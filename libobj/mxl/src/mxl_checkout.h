#pragma once
// The checkout elements and versions share: what it passes of the view it
// checks out in, and the platform's checkout call itself.
#include "foundation/gcl_string.h"
#include "foundation/status.h"
#include "morvex/vob.h"
#include "mxl/mxl_ids.h"
#include "mxl/mxl_view_tag.h"
#include "mxl/mxl_vob.h"

struct MXL_CheckoutView {
    MXL_Oid id;
    GCL_String tag, host, storage;
};

// The view's id, tag, host and storage path; false on the first read that
// fails (the status holds it).
bool mxl_read_checkout_view(GCL_Status& status, const MXL_ViewTag& view_tag, MXL_CheckoutView& out);

// The checkout flags of the two options: reserved unless the first is set,
// no query when the second is.
int mxl_checkout_flags(bool first_option, bool second_option);

// Checks out `version` of `branch` of `element` (named by `path` in the
// view) with an event of `comment`; the status takes the platform's result.
void mxl_run_checkout(GCL_Status& status, const MXL_Vob& vob, const char* path, dbid_t element, dbid_t branch,
                      dbid_t version, const MXL_CheckoutView& view, int flags, const GCL_String& comment);
