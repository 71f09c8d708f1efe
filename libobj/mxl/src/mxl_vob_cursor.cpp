// Closing a VOB listing cursor that is still open.
#include "mxl/mxl_messages.h"
#include "mxl/mxl_vob_cursor.h"

MXL_VobCursor::~MXL_VobCursor() {
    if (cursor_ == 0) return;
    GCL_Status own;
    GCL_ImsgCapture capture(own);
    int rc = vob_ob_cursor_close(vob_.vob_handle(), &cursor_);
    if (rc != 0) {
        own.set(rc);
        mxl_log_internal(mxl_main_set_name, _mxl_mxl_msg_table_adr(), 38, "\\libobj\\mxl\\mxl_vob_cursor", 75, rc,
                         own);
    }
}
