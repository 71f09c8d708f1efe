// The Win32 shapes of the text calls.
#include <cstring>
#include <string>

#include "win/process.h"
#include "win/text.h"

namespace {

// Other code pages are refused with ERROR_INVALID_PARAMETER by both conversions rather than being
// treated as one of these.
bool known_code_page(UINT cp) {
    return cp == CP_ACP || cp == CP_OEMCP || cp == CP_THREAD_ACP || cp == CP_UTF8;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbMultiByte, LPWSTR dst,
                        int cchWideChar) {
    if (!src || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 || !known_code_page(codePage) ||
        (cchWideChar > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is part of the input, so it is converted and counted too: "ab" gives
    // 3. With an explicit length the output is terminated only if the input contained a
    // terminator.
    std::string_view in = cbMultiByte == -1 ? std::string_view(src, std::strlen(src) + 1)
                                            : std::string_view(src, static_cast<std::size_t>(cbMultiByte));
    bool clean = true;
    std::u16string out = codePage == CP_UTF8 ? win::utf8_to_utf16(in, &clean) : win::narrow_to_wide(in, &clean);
    // Without the flag, invalid input is not an error and the replaced text is returned.
    if (!clean && (flags & MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // The size query must come before the capacity test, which would otherwise reject a capacity
    // of 0 for nonempty output.
    if (cchWideChar == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<std::size_t>(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, out.data(), out.size() * sizeof(char16_t));
    return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchWideChar, LPSTR dst,
                        int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
    if (!src || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 || !known_code_page(codePage) ||
        (cbMultiByte > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string_view in = cchWideChar == -1
                                 ? std::u16string_view(src, win::wide_length(src) + 1)
                                 : std::u16string_view(src, static_cast<std::size_t>(cchWideChar));
    bool clean = true;
    std::string out = codePage == CP_UTF8 ? win::utf16_to_utf8(in, &clean) : win::wide_to_narrow(in, &clean);
    if (!clean && (flags & WC_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // Skipped when the replacement is '?' anyway, and for UTF-8, where the caller's character is
    // not used.
    if (!clean && lpDefaultChar && *lpDefaultChar && *lpDefaultChar != '?' && codePage != CP_UTF8) {
        // Put the caller's replacement where the conversion put '?' for a loss:
        // redo the conversion piece by piece to tell real '?' from replacements.
        std::string redone;
        for (std::size_t i = 0; i < in.size();) {
            // A surrogate pair has to be converted in one piece, since either half alone would
            // count as a loss and the character would get two replacements.
            std::size_t n = (in[i] >= 0xD800 && in[i] <= 0xDBFF && i + 1 < in.size()) ? 2 : 1;
            bool ok = true;
            std::string piece = win::wide_to_narrow(in.substr(i, n), &ok);
            redone += ok ? piece : std::string(1, *lpDefaultChar);
            i += n;
        }
        out = std::move(redone);
    }
    // Written before the size checks, so a size query or a call with too small a buffer reports
    // losses as well.
    if (lpUsedDefaultChar) *lpUsedDefaultChar = clean ? FALSE : TRUE;
    if (cbMultiByte == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<std::size_t>(cbMultiByte)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, out.data(), out.size());
    return static_cast<int>(out.size());
}

int lstrlenW(LPCWSTR s) { return static_cast<int>(win::wide_length(s)); }
int lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

// A null pointer sorts before any string and equals another null. The order is by code unit value,
// without locale rules.
int lstrcmpW(LPCWSTR a, LPCWSTR b) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    int c = win::wide_view(a).compare(win::wide_view(b));
    // compare promises only a sign, so the result is reduced to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    return win::compare_nocase(win::wide_view(a), win::wide_view(b));
}
int lstrcmpA(LPCSTR a, LPCSTR b) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    int c = std::strcmp(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
// Both sides are widened first, so case is compared on characters and not on single bytes of a
// multibyte sequence.
int lstrcmpiA(LPCSTR a, LPCSTR b) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    return win::compare_nocase(win::narrow_to_wide(a), win::narrow_to_wide(b));
}

// Here n counts the terminator: copying "abcdef" with n = 4 stores "abc" and a zero. A null source
// gives an empty string, while n <= 0 leaves dst untouched.
LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int n) {
    if (!dst || n <= 0) return dst;
    int i = 0;
    for (; src && i < n - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst;
}
LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int n) {
    if (!dst || n <= 0) return dst;
    int i = 0;
    for (; src && i < n - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst;
}
