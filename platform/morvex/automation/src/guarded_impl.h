/*
 * Turns exceptions thrown by an object's method body into a failure HRESULT with error info, so
 * that they do not cross the COM boundary.
 */
#pragma once
// The template body of guarded() (object_base.h).
#include <new>

#include "morvex/store/status.h"

namespace morvex::automation {

template <class Body>
HRESULT guarded(const IID& iid, Body&& body, const char16_t* source) {
    // std::bad_alloc has to be caught before its base std::exception, or it would be reported as
    // E_FAIL.
    try {
        return body();
    } catch (const Error& e) {
        return report(E_FAIL, e.what(), iid, source);
    } catch (const std::bad_alloc&) {
        return report(E_OUTOFMEMORY, "Out of memory.", iid, source);
    } catch (const std::exception& e) {
        return report(E_FAIL, e.what(), iid, source);
    }
}

}  // namespace morvex::automation
