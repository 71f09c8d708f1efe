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

// The body a handle holds, or the nil body of its class when it holds none
// (a failed narrowing or handle cast): a handle's operations go through it
// and then answer as for no object.
template <class Rep>
Rep* mxl_held_body(Rep* rep) {
    return rep ? rep : mxl_nil_body<Rep>();
}
