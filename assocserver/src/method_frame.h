#pragma once
// The frame every member with argument checks runs its body in:
//  - CExceptionMsg: its HRESULT; the error info it published stays;
//  - com::AutomationError with E_OUTOFMEMORY or DISP_E_EXCEPTION: that
//    HRESULT, with the called object's error info put back as the thread's
//    (it would otherwise be lost with the exception);
//  - any other automation error: E_UNEXPECTED with the member's own message.
// The caller opens the MethodTrace and checks the arguments first.
#include <new>

#include "exception_msg.h"

namespace tvmxint {

// The result of an argument check (E_POINTER / E_INVALIDARG): no error info
// of the server's own, and none left over from an earlier call either.
HRESULT ArgumentError(HRESULT hr) noexcept;

// Turns an automation error that reached a member into its result.
HRESULT AutomationErrorResult(const com::AutomationError& error, MessageId fallback) noexcept;
// The result of a failure that is no automation error (message `fallback`).
HRESULT UnexpectedResult(MessageId fallback) noexcept;

template <class Body>
HRESULT RunMethodBody(MessageId fallback, Body&& body) noexcept {
    try {
        body();
        return S_OK;
    } catch (const CExceptionMsg& error) {
        return error.Result();
    } catch (const com::AutomationError& error) {
        return AutomationErrorResult(error, fallback);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return UnexpectedResult(fallback);
    }
}

}  // namespace tvmxint
