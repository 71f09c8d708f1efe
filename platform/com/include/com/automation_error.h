#pragma once
// The automation error: a C++ exception carrying a failing HRESULT and,
// when the callee gave one, its error info (description, source).
#include <exception>
#include <string>

#include "com/errorinfo.h"

namespace com {

class AutomationError : public std::exception {
public:
    // `info` (may be null) gets one more reference held by the error.
    explicit AutomationError(HRESULT hr, IErrorInfo* info = nullptr);
    // An error whose error info is made from these texts (either may be empty).
    AutomationError(HRESULT hr, std::u16string_view description, std::u16string_view source);
    AutomationError(const AutomationError& other);
    AutomationError& operator=(const AutomationError& other);
    ~AutomationError() override;

    HRESULT Error() const { return hr_; }
    // The callee's error info (borrowed; null when none).
    IErrorInfo* ErrorInfo() const { return info_; }
    // Texts of the error info; empty when there is none or it has none.
    const std::u16string& Description() const { return description_; }
    const std::u16string& Source() const { return source_; }
    // For DISP_E_EXCEPTION from a late-bound call: the callee's own HRESULT
    // (EXCEPINFO's scode); otherwise the same as Error().
    HRESULT CalleeError() const { return callee_hr_; }
    void SetCalleeError(HRESULT hr) { callee_hr_ = hr; }

    // "0x80020009: <description>" in UTF-8.
    const char* what() const noexcept override { return what_.c_str(); }

private:
    void read_info();
    HRESULT hr_;
    HRESULT callee_hr_;
    IErrorInfo* info_ = nullptr;
    std::u16string description_;
    std::u16string source_;
    std::string what_;
};

// Raises AutomationError(hr, info).
[[noreturn]] void raise_error(HRESULT hr, IErrorInfo* info = nullptr);

// After a call of interface `iid` on `callee` failed with `hr`: raises an
// AutomationError carrying the thread's error info when the callee answers
// ISupportErrorInfo with S_OK for `iid`, else without error info.
[[noreturn]] void raise_call_error(HRESULT hr, IUnknown* callee, REFIID iid);

// Does nothing when hr succeeded; otherwise raise_call_error.
inline void check_call(HRESULT hr, IUnknown* callee, REFIID iid) {
    if (FAILED(hr)) raise_call_error(hr, callee, iid);
}

// The call by vtable slot: calls `method` of interface I on `object` and
// raises as check_call on failure; E_POINTER for a null object.
//   com::call_slot(version, &IMxVersion::get_Name, name.out());
template <class I, class C, class... Params, class... Args>
void call_slot(I* object, HRESULT (C::*method)(Params...), Args&&... args) {
    if (!object) raise_error(E_POINTER);
    HRESULT hr = (object->*method)(static_cast<Args&&>(args)...);
    check_call(hr, object, iid_of<I>());
}

}  // namespace com
