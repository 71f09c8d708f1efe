/*
 * Turns argument checks and caught failures into HRESULTs, and sets or clears the thread's error
 * info to match.
 */
#include "method_frame.h"

namespace tvmxint {

HRESULT ArgumentError(HRESULT hr) noexcept {
    SetErrorInfo(0, nullptr);
    return hr;
}

HRESULT UnexpectedResult(MessageId fallback) noexcept {
    try {
        // Not thrown: constructing it already publishes the error info that accompanies
        // E_UNEXPECTED.
        CExceptionMsg published(fallback);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return E_UNEXPECTED;
}

HRESULT AutomationErrorResult(const com::AutomationError& error, MessageId fallback) noexcept {
    HRESULT hr = error.Error();
    if (hr == E_OUTOFMEMORY || hr == DISP_E_EXCEPTION) {
        SetErrorInfo(0, error.ErrorInfo());
        return hr;
    }
    return UnexpectedResult(fallback);
}

}  // namespace tvmxint
