#pragma once
// The process-wide nil body of a body class: made by the first default
// handle, retained once for the pointer that keeps it, so its count never
// returns to zero and it lives until the process ends. Made without a lock
// (the library is used by one thread).
template <class Rep>
Rep* mxl_nil_body() {
    static Rep* nil = nullptr;
    if (!nil) {
        nil = new Rep();
        nil->retain();
    }
    return nil;
}
