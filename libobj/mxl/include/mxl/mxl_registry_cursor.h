#pragma once
// The platform's tag-registry cursor: one word, 0 before a listing starts and
// after it ended. The registry's listing calls advance it through address();
// close() ends a listing left open. It does not close itself: its owner
// closes it and logs a failure as it knows best what was being listed.
#include "morvex/rgy.h"

class MXL_RegistryCursor {
public:
    MXL_RegistryCursor() = default;
    MXL_RegistryCursor(const MXL_RegistryCursor&) = delete;
    MXL_RegistryCursor& operator=(const MXL_RegistryCursor&) = delete;

    // Handed to the registry call, which updates it.
    rgy_cursor_t* address() { return &cursor_; }
    rgy_cursor_t value() const { return cursor_; }
    bool at_end() const { return cursor_ == 0; }
    // rgy_close_cursor's result when a listing is open, else 0 without a call;
    // either way the cursor is 0 afterwards.
    int close();

private:
    rgy_cursor_t cursor_ = 0;
};
