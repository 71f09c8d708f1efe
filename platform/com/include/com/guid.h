#pragma once
// GUIDs (interface, class and library identifiers): the value type, parsing
// and printing in the registry form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}",
// and the compile-time identifier of an interface type (com::iid_of<I>()).
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "win/types.h"

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPGUID = GUID*;
using LPCLSID = CLSID*;

constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
constexpr bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
constexpr bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};
inline constexpr CLSID CLSID_NULL{};

namespace com {

namespace detail {
constexpr int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", with or without braces.
// Returns false (and leaves `out` unspecified) on any deviation.
constexpr bool parse_guid(std::u16string_view text, GUID& out) {
    if (text.size() == 38) {
        if (text.front() != u'{' || text.back() != u'}') return false;
        text = text.substr(1, 36);
    }
    if (text.size() != 36) return false;
    std::uint8_t bytes[16]{};
    int n = 0;
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != u'-') return false;
            ++i;
            continue;
        }
        char16_t h = text[i], l = text[i + 1];
        if (h > 0x7f || l > 0x7f) return false;
        int hv = hex_digit(char(h)), lv = hex_digit(char(l));
        if (hv < 0 || lv < 0) return false;
        bytes[n++] = std::uint8_t(hv * 16 + lv);
        i += 2;
    }
    out.Data1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
                (std::uint32_t(bytes[2]) << 8) | bytes[3];
    out.Data2 = std::uint16_t((bytes[4] << 8) | bytes[5]);
    out.Data3 = std::uint16_t((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) out.Data4[i] = bytes[8 + i];
    return true;
}
}  // namespace detail

// A GUID from its text at compile time: a malformed text does not compile
// when used in a constant expression (and throws std::invalid_argument otherwise).
constexpr GUID guid(std::string_view text) {
    char16_t wide[40]{};
    if (text.size() > 38) throw std::invalid_argument("malformed GUID");
    for (std::size_t i = 0; i < text.size(); ++i) wide[i] = char16_t(static_cast<unsigned char>(text[i]));
    GUID g{};
    if (!detail::parse_guid(std::u16string_view(wide, text.size()), g))
        throw std::invalid_argument("malformed GUID");
    return g;
}

// The identifier of interface I. Specialised by TVMX_DECLARE_INTERFACE; using
// it for an undeclared interface does not compile.
template <class I>
struct InterfaceId;

template <class I>
constexpr const IID& iid_of() {
    return InterfaceId<I>::value;
}

}  // namespace com

// Declares interface `Name` (at global scope), its constant IID_<Name> and its
// com::iid_of<Name>(). The interface itself is defined after this line.
#define TVMX_DECLARE_INTERFACE(Name, text)                    \
    struct Name;                                              \
    inline constexpr IID IID_##Name = ::com::guid(text);      \
    template <>                                               \
    struct com::InterfaceId<Name> {                           \
        static constexpr const IID& value = IID_##Name;       \
    }

// Printing: writes "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper case, 38
// characters plus NUL) into `out`; returns the characters written including
// the NUL, or 0 when `cchMax` is below 39.
int StringFromGUID2(REFGUID guid, LPOLESTR out, int cchMax);
// Parsing: "{...}" form only. CO_E_CLASSSTRING (CLSIDFromString) or
// E_INVALIDARG (IIDFromString) for a malformed text, E_INVALIDARG for null
// pointers; on failure *out is GUID_NULL.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID out);
HRESULT IIDFromString(LPCOLESTR text, LPGUID out);

namespace com {
// Registry form of a GUID as a wide or narrow text.
std::u16string to_u16string(REFGUID guid);
std::string to_string(REFGUID guid);
}  // namespace com
