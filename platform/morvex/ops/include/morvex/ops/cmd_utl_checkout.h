#pragma once
// The command utility's checkout of one element version in a view, as the
// object library calls it: the same checks and trigger types as `mx
// checkout` of that element's pathname (see element_ops.h).
#include "morvex/tbs.h"
#include "morvex/vob.h"
#include "morvex/vob_ob.h"

extern "C" {

// Checkout flags.
enum {
    CMD_UTL_CO_RESERVED = 0x1,   // reserve the branch (else unreserved)
    CMD_UTL_CO_VERSION = 0x40,   // the caller named the version (accepted, no effect here)
    CMD_UTL_CO_NQUERY = 0x80,    // do not ask (accepted, no effect here: nothing asks)
};

// Checks out `version` (on `branch` of `element`) in the view `view_tag`.
// `pathname` is the element's pathname in that view (`pathname2` is not
// used); it must name that element, and the view must select that version.
// Then, as for `mx checkout`: the version must be the latest of its branch
// and not checked out, a reserved checkout needs a branch without one, no
// lock may hold the current user back, and the VOB's pre-operation trigger
// types may cancel it (TBS_ST_CANCELLED); post-operation ones fire after
// it. The event's comment is the checkout's comment. Host, view storage and
// the reserved arguments are not used; the view UUID, when given and not
// null, must be the tag's. *checkout gets the checkout's dbid. Codes:
// TBS_ST_NOT_FOUND (object or view), TBS_ST_CHECKED_OUT, TBS_ST_LOCKED,
// TBS_ST_CANCELLED, TBS_ST_ERROR (arguments that do not fit together, not the
// latest version). Prints the reason.
int cmd_utl_checkout(vob_t vob, const char* pathname, const char* pathname2, dbid_t element, dbid_t branch,
                     dbid_t version, const char* view_tag, const char* host, const char* view_storage,
                     const tbs_uuid_t* view_uuid, int flags, void* reserved1, void* reserved2,
                     const vob_event_info_t* event, void* reserved3, void* reserved4, dbid_t* checkout);

}
