#pragma once
// The holder of a platform listing cursor over the objects of one VOB; it
// closes a cursor still open when it goes away (a failed close goes to the
// internal-error log only).
#include "mxl/mxl_vob.h"

class MXL_VobCursor {
public:
    explicit MXL_VobCursor(const MXL_Vob& vob) : vob_(vob) {}
    ~MXL_VobCursor();
    MXL_VobCursor(const MXL_VobCursor&) = delete;
    MXL_VobCursor& operator=(const MXL_VobCursor&) = delete;

    // Handed to the platform's listing calls, which update it.
    vob_cursor_t* cursor_address() { return &cursor_; }
    vob_cursor_t cursor() const { return cursor_; }
    bool at_end() const { return cursor_ == 0; }
    const MXL_Vob& vob() const { return vob_; }

private:
    MXL_Vob vob_;
    vob_cursor_t cursor_ = 0;
};
