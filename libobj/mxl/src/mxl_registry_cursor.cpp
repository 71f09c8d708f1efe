// Ending a tag-registry listing that is still open.
#include "mxl/mxl_registry_cursor.h"

int MXL_RegistryCursor::close() {
    if (cursor_ == 0) return 0;
    int rc = rgy_close_cursor(cursor_);
    // A cursor that failed to close is dropped all the same: it cannot be used again.
    cursor_ = 0;
    return rc;
}
