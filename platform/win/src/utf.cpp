// UTF-8 <-> UTF-16 by hand: the rules are small and a hand-written decoder
// lets us say exactly what happens to invalid input (each bad sequence gives
// one U+FFFD).
#include "win/text.h"

namespace win {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Writes the one or two UTF-16 units of `cp` at `out`; gives how many.
std::size_t put_utf16(char16_t* out, char32_t cp) {
    if (cp < 0x10000) {
        out[0] = static_cast<char16_t>(cp);
        return 1;
    }
    cp -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    return 2;
}

void append_utf16(std::u16string& out, char32_t cp) {
    char16_t units[2];
    out.append(units, put_utf16(units, cp));
}

// The range picks the length, and each byte after the first carries six bits. U+20AC takes the
// three-byte branch and becomes E2 82 AC. The value is not checked here; the decoder has already
// replaced invalid ones.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

// Decodes one code point at text[i], advancing i; invalid input gives
// kReplacement and advances past the longest invalid prefix (at least one byte).
char32_t decode_utf8(std::string_view text, std::size_t& i, bool& valid) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int extra;
    char32_t cp;
    char32_t min;
    // Leads C0 and C1 could only start overlong forms of ASCII, and F5 upwards would exceed
    // U+10FFFF, so they fall to the last branch with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) { extra = 1; cp = lead & 0x1F; min = 0x80; }
    else if (lead >= 0xE0 && lead <= 0xEF) { extra = 2; cp = lead & 0x0F; min = 0x800; }
    else if (lead >= 0xF0 && lead <= 0xF4) { extra = 3; cp = lead & 0x07; min = 0x10000; }
    else { ++i; valid = false; return kReplacement; }
    std::size_t k = i + 1;
    for (int n = 0; n < extra; ++n, ++k) {
        if (k >= text.size() || (byte(k) & 0xC0) != 0x80) {
            // The offending byte is not consumed, so it is decoded afresh next time: E2 82 41
            // gives U+FFFD and then 'A'.
            i = k;
            valid = false;
            return kReplacement;
        }
        // For E2 82 AC, cp grows from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    i = k;
    // Well-formed bytes can still carry a forbidden value: E0 80 80 is overlong and ED A0 80 is a
    // surrogate. The whole sequence is already consumed, so it yields one replacement.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        valid = false;
        return kReplacement;
    }
    return cp;
}

// Needs i < text.size(). A lone surrogate consumes just itself, so the unit after it is still
// decoded on its own.
char32_t decode_utf16(std::u16string_view text, std::size_t& i, bool& valid) {
    char16_t c = text[i++];
    if (c < 0xD800 || c > 0xDFFF) return c;
    if (c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
        char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i]) - 0xDC00);
        ++i;
        return cp;
    }
    valid = false;
    return kReplacement;
}

void append_code_point(std::u16string& out, char32_t cp) { append_utf16(out, cp); }

std::u16string utf8_to_utf16(std::string_view text, bool* valid) {
    // No UTF-8 text has more UTF-16 units than bytes: the units are written
    // in place, ASCII ones without decoding, and the rest cut off at the end.
    std::u16string out(text.size(), u'\0');
    std::size_t n = 0;
    bool ok = true;
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out[n++] = lead;
            ++i;
            continue;
        }
        n += put_utf16(&out[n], decode_utf8(text, i, ok));
    }
    out.resize(n);
    if (valid) *valid = ok;
    return out;
}

std::string utf16_to_utf8(std::u16string_view text, bool* valid) {
    std::string out;
    out.reserve(text.size());
    bool ok = true;
    for (std::size_t i = 0; i < text.size();) append_utf8(out, decode_utf16(text, i, ok));
    if (valid) *valid = ok;
    return out;
}

}  // namespace win
