#pragma once
// com::Bstr: owns a BSTR. A default one is null, which stays distinct from
// an empty text. Running out of memory raises AutomationError(E_OUTOFMEMORY).
#include <string>
#include <string_view>
#include <utility>

#include "com/bstr.h"

namespace com {

class Bstr {
public:
    Bstr() noexcept = default;
    Bstr(std::nullptr_t) noexcept {}
    // Copies of the text (a null pointer gives a null Bstr).
    Bstr(const OLECHAR* text);
    Bstr(std::u16string_view text);
    // From UTF-8.
    static Bstr from_utf8(std::string_view text);
    Bstr(const Bstr& other);
    Bstr(Bstr&& other) noexcept : b_(std::exchange(other.b_, nullptr)) {}
    Bstr& operator=(const Bstr& other);
    Bstr& operator=(Bstr&& other) noexcept;
    ~Bstr() { SysFreeString(b_); }

    // Takes over a BSTR / gives it up to the caller.
    static Bstr Attach(BSTR b) noexcept {
        Bstr r;
        r.b_ = b;
        return r;
    }
    BSTR Detach() noexcept { return std::exchange(b_, nullptr); }
    // A new BSTR copy for the caller (null for a null Bstr).
    BSTR Copy() const;

    // The BSTR for an [in] argument (still owned here).
    BSTR get() const noexcept { return b_; }
    // For an [out] BSTR* argument: frees what is held and gives its address.
    BSTR* put() noexcept {
        SysFreeString(std::exchange(b_, nullptr));
        return &b_;
    }

    bool is_null() const noexcept { return b_ == nullptr; }
    UINT length() const noexcept { return SysStringLen(b_); }
    std::u16string_view view() const noexcept { return {b_ ? b_ : u"", length()}; }
    std::u16string str() const { return std::u16string(view()); }
    std::string utf8() const;

    friend bool operator==(const Bstr& a, const Bstr& b) {
        return a.is_null() == b.is_null() && a.view() == b.view();
    }

private:
    BSTR b_ = nullptr;
};

}  // namespace com
