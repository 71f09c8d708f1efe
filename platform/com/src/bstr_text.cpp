/*
 * Gives a BSTR value semantics: copies are deep, moves hand over the pointer, and a failed
 * allocation raises E_OUTOFMEMORY through copy_or_raise.
 */
#include "com/bstr_text.h"

#include "com/automation_error.h"
#include "win/text.h"

namespace com {

namespace {
BSTR copy_or_raise(const OLECHAR* text, std::size_t length) {
    BSTR b = SysAllocStringLen(text, UINT(length));
    if (!b) raise_error(E_OUTOFMEMORY);
    return b;
}
}  // namespace

Bstr::Bstr(const OLECHAR* text) {
    if (text) b_ = copy_or_raise(text, win::wide_length(text));
}

// An empty view still allocates, giving an empty BSTR, not a null one.
Bstr::Bstr(std::u16string_view text) : b_(copy_or_raise(text.data(), text.size())) {}

Bstr Bstr::from_utf8(std::string_view text) { return Bstr(std::u16string_view(win::utf8_to_utf16(text))); }

Bstr::Bstr(const Bstr& other) {
    if (other.b_) b_ = copy_or_raise(other.b_, other.length());
}

Bstr& Bstr::operator=(const Bstr& other) {
    if (this != &other) {
        // The copy is made first, so if it raises, the current string stays; after the swap the
        // temporary holds the old one.
        Bstr copy(other);
        std::swap(b_, copy.b_);
    }
    return *this;
}

Bstr& Bstr::operator=(Bstr&& other) noexcept {
    if (this != &other) {
        SysFreeString(b_);
        b_ = std::exchange(other.b_, nullptr);
    }
    return *this;
}

BSTR Bstr::Copy() const { return b_ ? copy_or_raise(b_, length()) : nullptr; }

std::string Bstr::utf8() const { return win::utf16_to_utf8(view()); }

}  // namespace com
