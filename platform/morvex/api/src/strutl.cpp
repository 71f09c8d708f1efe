// Multibyte-aware text routines.
#include "morvex/strutl.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>

#include "morvex/tbs.h"

namespace {

// Called at character boundaries only. In the locale code pages a byte below
// 0x80 that begins a character is that whole character (lead bytes of
// multibyte characters are 0x80 and above), so only those need mbrlen.
std::size_t char_len(const char* p, std::size_t remaining) {
    // Returns 0 only at the end of the text; every other result is at least 1, which is what keeps
    // the walking loops below moving.
    if (remaining == 0 || *p == '\0') return 0;
    if (static_cast<unsigned char>(*p) < 0x80 || MB_CUR_MAX == 1) return 1;
    // A fresh state for each call, so that an incomplete character met earlier does not affect
    // this one.
    std::mbstate_t state{};
    std::size_t n = std::mbrlen(p, remaining, &state);
    // An invalid or cut-off sequence counts as a single byte, so the walk goes on behind it.
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0) return 1;
    return n;
}

// The zero-terminated searches measure their text: they check that `from`
// lies within it (at the speed of a byte scan, reading no character before
// it) and hand the rest to the counted forms.
bool text_reaches(const char* text, std::size_t from) { return ::strnlen(text, from) == from; }

}  // namespace

extern "C" {

int strutl_mblen(const char* text, unsigned remaining) {
    if (!text) return 0;
    return static_cast<int>(char_len(text, remaining));
}

int strutl_find_str(const char* text, unsigned from, const char* needle, unsigned* position) {
    if (!text || !needle || !*needle || !text_reaches(text, from)) return 0;
    const std::size_t length = from + std::strlen(text + from);
    std::size_t at = 0;
    if (!strutl_find_str_n(text, length, from, needle, std::strlen(needle), &at)) return 0;
    if (position) *position = static_cast<unsigned>(at);
    return 1;
}

int strutl_find_char_from(const char* text, unsigned from, const char* chars, unsigned* position, int* char_length) {
    if (!text || !chars || !*chars || !text_reaches(text, from)) return 0;
    const std::size_t length = from + std::strlen(text + from);
    std::size_t at = 0;
    if (!strutl_find_char_n(text, length, from, chars, std::strlen(chars), 1, &at, char_length)) return 0;
    if (position) *position = static_cast<unsigned>(at);
    return 1;
}

int strutl_find_char(const char* text, std::size_t from, char c, std::size_t* position) {
    if (!text || from > 0xFFFFFFFFu || !text_reaches(text, from)) return 0;
    const std::size_t length = from + std::strlen(text + from);
    return strutl_find_char_n(text, length, from, &c, 1, 1, position, nullptr);
}

void strutl_cvt_case_string(const char* src, int mode, unsigned size, char* dest) {
    if (!dest || size == 0) return;
    if (!src) {
        dest[0] = '\0';
        return;
    }
    std::size_t length = std::strlen(src), out = 0;
    // The loop keeps one byte free for the NUL, so a result that is too long is cut without
    // notice.
    for (std::size_t i = 0; i < length && out + 1 < size;) {
        std::size_t n = char_len(src + i, length - i);
        if (n == 1) {
            unsigned char c = static_cast<unsigned char>(src[i]);
            // Only bytes below 0x80 change case; others are copied as they are, in single-byte
            // locales too.
            if (c < 0x80) c = static_cast<unsigned char>(mode == STRUTL_CASE_UPPER ? std::toupper(c) : std::tolower(c));
            dest[out++] = static_cast<char>(c);
        } else {
            // With size 4 and "ab" already written, a two-byte character would leave no room for
            // the NUL, so the result stays "ab".
            if (out + n >= size) break;   // never cut a character in half
            std::memcpy(dest + out, src + i, n);
            out += n;
        }
        i += n;
    }
    dest[out] = '\0';
}

// Compares by the locale's collation after lowering ASCII letters, so the sign of the result
// follows the locale and not the byte values.
int strutl_stricoll(const char* a, const char* b) {
    // Null equals null and sorts before any text.
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    // The sizes include the NUL, so neither lowered copy is cut.
    std::size_t la = std::strlen(a) + 1, lb = std::strlen(b) + 1;
    std::string x(la, '\0'), y(lb, '\0');
    strutl_cvt_case_string(a, STRUTL_CASE_LOWER, static_cast<unsigned>(la), x.data());
    strutl_cvt_case_string(b, STRUTL_CASE_LOWER, static_cast<unsigned>(lb), y.data());
    return std::strcoll(x.c_str(), y.c_str());
}

int strutl_strtol(const char* text, int base, long* value) {
    if (!text || !value) return TBS_ST_ERROR;
    // strtol sets errno on overflow but does not clear it, so an old ERANGE would look like a
    // failure.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, base);
    // end == text means no digits were read. Blanks may follow the number: "12 " is accepted,
    // "12x" is not, and *value is written only on success.
    if (end == text || errno == ERANGE) return TBS_ST_ERROR;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return TBS_ST_ERROR;
    *value = v;
    return 0;
}

// Copies as much as fits and always ends it with a NUL, but returns an error when the text was
// cut, so an error does not mean dst is empty.
int strutl_cpy_buf(char* dst, std::size_t size, const char* src) {
    if (!dst || size == 0) return TBS_ST_ERROR;
    if (!src) src = "";
    std::size_t n = std::strlen(src);
    if (n < size) {
        std::memcpy(dst, src, n + 1);
        return 0;
    }
    // Cut at a character boundary.
    std::size_t keep = 0;
    while (keep < n) {
        std::size_t c = char_len(src + keep, n - keep);
        // Uses >= to leave room for the NUL: with size 4, "abcdef" is cut to "abc".
        if (keep + c >= size) break;
        keep += c;
    }
    std::memcpy(dst, src, keep);
    dst[keep] = '\0';
    return TBS_ST_ERROR;
}

// max_length limits the whole resulting text without its NUL, so dest needs max_length + 1 bytes.
// Appending "cdef" to "ab" with a limit of 4 leaves "abcd" and returns an error.
int strutl_concat(char* dest, const char* src, std::size_t max_length) {
    if (!dest) return TBS_ST_ERROR;
    if (!src) return 0;
    std::size_t have = std::strlen(dest), add = std::strlen(src);
    // A dest already over the limit is left unchanged; this also keeps the sums below meaningful.
    if (have > max_length) return TBS_ST_ERROR;
    if (have + add <= max_length) {
        std::memcpy(dest + have, src, add + 1);
        return 0;
    }
    std::size_t keep = 0;
    while (keep < add) {
        std::size_t c = char_len(src + keep, add - keep);
        if (have + keep + c > max_length) break;
        keep += c;
    }
    std::memcpy(dest + have, src, keep);
    dest[have + keep] = '\0';
    return TBS_ST_ERROR;
}

// True when byte `at` of text (length bytes) begins a character.
static bool at_boundary(const char* text, std::size_t length, std::size_t at) {
    // Walks from the start, because a byte taken alone does not show whether it begins a
    // character.
    std::size_t i = 0;
    while (i < at) i += char_len(text + i, length - i);
    return i == at;
}

// Replaces `length` bytes at `position`, all counted in bytes. Either the whole replacement is
// made or the buffer stays as it was. The replacement must not lie inside the buffer, since the
// tail moves before it is copied.
int strutl_replace_substr(char* buffer, std::size_t position, std::size_t size, std::size_t length,
                          const char* replacement) {
    if (!buffer || size == 0) return TBS_ST_ERROR;
    std::size_t text = ::strnlen(buffer, size);
    if (text == size) return TBS_ST_ERROR;   // not terminated within its size
    // Written as a subtraction so that a huge length cannot wrap position + length past the check.
    if (position > text || length > text - position) return TBS_ST_ERROR;
    // Both ends of the removed range must fall between characters, or half a character would
    // remain.
    if (!at_boundary(buffer, text, position) || !at_boundary(buffer, text, position + length)) return TBS_ST_ERROR;
    std::size_t add = replacement ? std::strlen(replacement) : 0;
    std::size_t result = text - length + add;
    if (result + 1 > size) return TBS_ST_ERROR;
    // Moves the tail with its NUL; memmove is needed as the ranges may overlap. Replacing 3 bytes
    // at 2 in "abcdef" by "X" moves "f" from 5 to 3, giving "abXf".
    std::memmove(buffer + position + add, buffer + position + length, text - position - length + 1);
    if (add) std::memcpy(buffer + position, replacement, add);
    return 0;
}

// Reads a whole file into a block from stg_malloc, which the caller frees with stg_free. Null
// means failure, with the reason in errno.
char* strutl_read(const char* path, std::size_t* size) {
    if (!path) {
        errno = EINVAL;
        return nullptr;
    }
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    std::string data;
    char buffer[8192];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) data.append(buffer, n);
    bool failed = std::ferror(f);
    // Taken before fclose, which may change errno.
    int saved = errno;
    std::fclose(f);
    if (failed) {
        errno = saved ? saved : EIO;
        return nullptr;
    }
    char* out = static_cast<char*>(stg_malloc(data.size() + 1));
    if (!out) {
        errno = ENOMEM;
        return nullptr;
    }
    std::memcpy(out, data.data(), data.size());
    // The NUL lets the data be used as a string, but the file may hold NULs of its own, so *size
    // is the true length.
    out[data.size()] = '\0';
    if (size) *size = data.size();
    return out;
}

// Wrapped form: "mxw1:" and two hex digits per byte of the text, each byte
// mixed with a position-dependent mask. It keeps a text from being read at a
// glance; it is not a protection.
static const char kWrapPrefix[] = "mxw1:";

int strutl_extract_head(const char* plain, char* out, std::size_t size) {
    if (!plain || !out) return TBS_ST_ERROR;
    std::size_t n = std::strlen(plain);
    // Five prefix bytes, two digits per text byte and the NUL: a text of 1 byte needs 8.
    std::size_t need = sizeof(kWrapPrefix) - 1 + 2 * n + 1;
    if (size < need) return TBS_ST_ERROR;
    static const char digits[] = "0123456789abcdef";
    std::memcpy(out, kWrapPrefix, sizeof(kWrapPrefix) - 1);
    char* p = out + sizeof(kWrapPrefix) - 1;
    for (std::size_t i = 0; i < n; ++i) {
        // The cast keeps the low eight bits of the mask. "A" at position 0 is 0x41 ^ 0x5A = 0x1b,
        // so the output is "mxw1:1b"; position 1 uses 0x79.
        unsigned char c = static_cast<unsigned char>(plain[i]) ^ static_cast<unsigned char>(0x5A + 31 * i);
        *p++ = digits[c >> 4];
        *p++ = digits[c & 15];
    }
    *p = '\0';
    return 0;
}

int strutl_extract_tail(const char* wrapped, char* out, std::size_t size) {
    if (!wrapped || !out) return TBS_ST_ERROR;
    std::size_t plen = sizeof(kWrapPrefix) - 1;
    if (std::strncmp(wrapped, kWrapPrefix, plen) != 0) return TBS_ST_ERROR;
    const char* hex = wrapped + plen;
    std::size_t digits = std::strlen(hex);
    // Digits must come in pairs, and out needs one byte per pair plus the NUL.
    if (digits % 2 != 0 || size < digits / 2 + 1) return TBS_ST_ERROR;
    // Only lowercase hex is accepted, the form strutl_extract_head writes.
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < digits / 2; ++i) {
        int hi = value(hex[2 * i]), lo = value(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return TBS_ST_ERROR;
        // XOR with the same mask undoes it, so this expression must stay equal to the one in
        // strutl_extract_head: 0x1b ^ 0x5A gives back 0x41.
        out[i] = static_cast<char>((hi << 4 | lo) ^ static_cast<unsigned char>(0x5A + 31 * i));
    }
    out[digits / 2] = '\0';
    return 0;
}

}
