/*
 * Converts GUIDs to and from the braced text form. All formatting goes through the narrow
 * to_string, which the wide forms widen; both parsers share one helper and differ only in the code
 * for malformed text.
 */
#include "com/guid.h"

#include <cstdio>

#include "win/text.h"

int StringFromGUID2(REFGUID g, LPOLESTR out, int cchMax) {
    // The text has 38 characters: 32 hex digits, 4 hyphens and 2 braces. With the terminator that
    // makes 39, which is also the count returned on success.
    if (!out || cchMax < 39) return 0;
    std::u16string text = com::to_u16string(g);
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = text[i];
    out[text.size()] = 0;
    return int(text.size()) + 1;
}

namespace {
// Once out is known to be valid it is nulled, so a failed parse leaves GUID_NULL there and not a
// half-read value. Null text gives E_INVALIDARG, whatever the malformed code is.
HRESULT parse_braced(LPCOLESTR text, GUID* out, HRESULT malformed) {
    if (!out) return E_INVALIDARG;
    *out = GUID_NULL;
    if (!text) return E_INVALIDARG;
    std::u16string_view view = win::wide_view(text);
    if (view.size() != 38 || view.front() != u'{') return malformed;
    GUID g{};
    if (!com::detail::parse_guid(view, g)) return malformed;
    *out = g;
    return S_OK;
}
}  // namespace

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID out) { return parse_braced(text, out, CO_E_CLASSSTRING); }
HRESULT IIDFromString(LPCOLESTR text, LPGUID out) { return parse_braced(text, out, E_INVALIDARG); }

namespace com {
std::string to_string(REFGUID g) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}
std::u16string to_u16string(REFGUID g) {
    std::string narrow = to_string(g);
    // Widening char by char is enough, as the text holds only ASCII.
    return std::u16string(narrow.begin(), narrow.end());
}
}  // namespace com
