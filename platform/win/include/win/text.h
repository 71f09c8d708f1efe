#pragma once
// Text in the two forms the system's code uses: wide text is UTF-16
// (char16_t), narrow text is in the process code page.
//
// The process code page is the character set of the locale named by the
// environment (LC_ALL, LC_CTYPE, LANG), read once. The "C"/"POSIX" locale, and
// a locale name that the system does not know, count as UTF-8 so that
// non-ASCII text survives a round trip instead of being lost to '?'.
//
// Text that cannot be converted never stops a conversion: an invalid byte
// sequence becomes U+FFFD in wide text, and a character the narrow code page
// lacks becomes '?'. The Win32-shaped calls below additionally report such
// losses where the Windows call has a way to (flags, lpUsedDefaultChar).
#include <string>
#include <string_view>

#include "win/types.h"

constexpr UINT CP_ACP = 0;       // the process code page
constexpr UINT CP_OEMCP = 1;     // treated as CP_ACP
constexpr UINT CP_THREAD_ACP = 3;  // treated as CP_ACP
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

namespace win {

// The iconv name of the process code page ("UTF-8", "ISO-8859-1", ...).
const std::string& process_code_page();
// True when the process code page is UTF-8 (the usual case).
bool code_page_is_utf8();

// UTF-8 <-> UTF-16. Invalid input (bad bytes, overlong forms, lone
// surrogates) becomes U+FFFD; `valid`, when given, says whether it was all valid.
std::u16string utf8_to_utf16(std::string_view text, bool* valid = nullptr);
std::string utf16_to_utf8(std::u16string_view text, bool* valid = nullptr);

// Process code page <-> UTF-16. Narrow bytes the code page does not define
// become U+FFFD; wide characters it cannot represent become '?'. `lossless`,
// when given, is false if anything was replaced.
std::u16string narrow_to_wide(std::string_view text, bool* lossless = nullptr);
std::string wide_to_narrow(std::u16string_view text, bool* lossless = nullptr);

// Length of a NUL-terminated wide text; 0 for nullptr.
std::size_t wide_length(const char16_t* text);
// Wide text from a possibly null pointer (nullptr -> empty).
inline std::u16string_view wide_view(const char16_t* text) {
    return text ? std::u16string_view(text, wide_length(text)) : std::u16string_view();
}

// Case-insensitive comparison of wide texts by simple Unicode case folding
// (independent of the process locale); <0, 0, >0 like strcmp.
int compare_nocase(std::u16string_view a, std::u16string_view b);
int compare_nocase(std::string_view utf8_a, std::string_view utf8_b);  // UTF-8 texts
bool equal_nocase(std::u16string_view a, std::u16string_view b);
// Simple Unicode lower/upper case of every character.
std::u16string to_lower(std::u16string_view text);
std::u16string to_upper(std::u16string_view text);

}  // namespace win

// Win32 shapes. `cbMultiByte`/`cchWideChar` of -1 means the source is
// NUL-terminated and the NUL is converted too. A destination size of 0 asks
// for the size needed (no write). Returns the count written (or needed), or 0
// on failure with GetLastError(): ERROR_INSUFFICIENT_BUFFER (too small; nothing
// useful written), ERROR_INVALID_PARAMETER (null source, unknown code page),
// ERROR_NO_UNICODE_TRANSLATION (invalid input with the *_ERR_INVALID_CHARS flag).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbMultiByte, LPWSTR dst,
                        int cchWideChar);
// lpDefaultChar: the replacement for unrepresentable characters (default "?");
// *lpUsedDefaultChar is set to TRUE when a replacement was made.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchWideChar, LPSTR dst,
                        int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);

int lstrlenW(LPCWSTR s);                 // 0 for nullptr
int lstrlenA(LPCSTR s);                  // 0 for nullptr
int lstrcmpW(LPCWSTR a, LPCWSTR b);      // nullptr sorts first
int lstrcmpiW(LPCWSTR a, LPCWSTR b);     // case-insensitive, as compare_nocase
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);       // narrow texts in the process code page
// Copies at most n-1 characters and always terminates (n > 0); returns dst.
LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int n);
LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int n);
