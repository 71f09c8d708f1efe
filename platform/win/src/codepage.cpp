// The process code page and conversions between it and UTF-16 (iconv for
// code pages other than UTF-8), case-insensitive comparison.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "text_internal.h"
#include "win/text.h"

// The iconv paths below copy the bytes of char16_t units straight to and from "UTF-16LE"; on a
// big-endian machine each unit would arrive with its bytes swapped.
static_assert(std::endian::native == std::endian::little, "UTF-16LE is the native wide form");

namespace win {
namespace {

// Compares a copy without dashes and underscores, in upper case, so "utf8" and "UTF-8" are the
// same and "ANSI_X3.4-1968" is matched as "ANSIX3.41968". The result for this group must be
// spelled exactly "UTF-8", because code_page_is_utf8 compares that spelling.
std::string normalise_codeset(std::string name) {
    std::string upper;
    for (char c : name) {
        if (c != '-' && c != '_') upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    // The "C" locale's ASCII counts as UTF-8 so that non-ASCII text survives.
    if (upper.empty() || upper == "UTF8" || upper == "ANSIX3.41968" || upper == "ASCII" ||
        upper == "USASCII")
        return "UTF-8";
    // Other names go back in their own spelling, since iconv_open receives them as they are.
    return name;
}

std::string detect_code_page() {
    // The empty name makes newlocale read the environment. The locale object is separate, so the
    // locale of the running process is not changed.
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return "UTF-8";  // unknown locale name
    // Copied into a string first, because the text belongs to the locale object freed on the next
    // line.
    std::string name = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
    return normalise_codeset(name);
}

// Made once and kept for the life of the process. It is null when the system has no "C.UTF-8", and
// both users then change the case of ASCII letters only.
locale_t folding_locale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l;
    }();
    return loc;
}

// Converts with iconv, replacing what cannot be converted: `skip` decides how
// many input bytes a bad sequence spans, `replacement` is appended instead.
template <typename Skip>
std::string iconv_convert(const char* to, const char* from, std::string_view input,
                          std::string_view replacement, Skip skip, bool& lossless) {
    std::string out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        lossless = false;
        return out;
    }
    // iconv takes a non-const pointer by its signature but only moves the pointer along; the input
    // bytes are not written.
    char* in = const_cast<char*>(input.data());
    std::size_t in_left = input.size();
    char chunk[1024];
    while (in_left > 0) {
        char* dst = chunk;
        std::size_t dst_left = sizeof chunk;
        std::size_t rc = iconv(cd, &in, &in_left, &dst, &dst_left);
        // Output made before an error is kept, so a replacement lands at the place of the bad
        // part.
        out.append(chunk, dst - chunk);
        if (rc != static_cast<std::size_t>(-1)) break;
        // Only the chunk was full: iconv has already advanced the input, so the next round goes on
        // with an empty chunk.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (cut short): replace and go on after the bad part.
        lossless = false;
        out.append(replacement);
        // The limit keeps a sequence cut short at the end from moving past the input. Both callers
        // skip at least one byte, so each round makes progress.
        std::size_t n = std::min(in_left, skip(in, in_left));
        in += n;
        in_left -= n;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = chunk;
    std::size_t dst_left = sizeof chunk;
    // A call without input flushes what the converter still holds, such as the closing shift
    // sequence of a stateful code page.
    iconv(cd, nullptr, nullptr, &dst, &dst_left);
    out.append(chunk, dst - chunk);
    iconv_close(cd);
    return out;
}

}  // namespace

const std::string& process_code_page() {
    // Later changes to the environment have no effect, and the returned reference stays valid
    // while the process runs.
    static const std::string page = detect_code_page();
    return page;
}

bool code_page_is_utf8() { return process_code_page() == "UTF-8"; }

std::u16string narrow_to_wide(std::string_view text, bool* lossless) {
    if (code_page_is_utf8()) return utf8_to_utf16(text, lossless);
    bool ok = true;
    static const char16_t fffd = 0xFFFD;
    // The replacement is passed as the two raw bytes of U+FFFD, since iconv_convert builds plain
    // bytes. Skipping one byte at a time lets conversion resume at the earliest possible place.
    std::string bytes = iconv_convert(
        "UTF-16LE", process_code_page().c_str(), text,
        std::string_view(reinterpret_cast<const char*>(&fffd), 2),
        [](const char*, std::size_t) { return std::size_t(1); }, ok);
    if (lossless) *lossless = ok;
    std::u16string out(bytes.size() / 2, u'\0');
    // Copied rather than cast, because a char buffer must not be read as char16_t objects.
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

std::string wide_to_narrow(std::u16string_view text, bool* lossless) {
    if (code_page_is_utf8()) return utf16_to_utf8(text, lossless);
    bool ok = true;
    std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    // When iconv rejects U+1F600 (units D83D DE00), all four bytes are skipped, so one character
    // gives one '?' and not two.
    std::string out = iconv_convert(
        process_code_page().c_str(), "UTF-16LE", bytes, "?",
        [](const char* p, std::size_t left) {
            // One UTF-16 unit, or a whole surrogate pair.
            char16_t c;
            std::memcpy(&c, p, 2);
            return (c >= 0xD800 && c <= 0xDBFF && left >= 4) ? std::size_t(4) : std::size_t(2);
        },
        ok);
    if (lossless) *lossless = ok;
    return out;
}

std::size_t wide_length(const char16_t* text) {
    if (!text) return 0;
    std::size_t n = 0;
    while (text[n]) ++n;
    return n;
}

// Goes to upper case and back to lower so that letters sharing a capital meet: both Greek small
// sigmas become the same one. ASCII takes a short path that needs no locale.
char32_t fold_case(char32_t cp) {
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    locale_t loc = folding_locale();
    if (loc == static_cast<locale_t>(0)) return cp;
    return static_cast<char32_t>(towlower_l(towupper_l(static_cast<wint_t>(cp), loc), loc));
}

namespace {
// Each decode call moves its own index past one character. The indexes must be separate, because
// equal characters can differ in length: in UTF-8 the Kelvin sign takes three bytes and the "k" it
// folds to takes one. The order is by folded code point, not by a language's sorting rules.
template <typename View, typename Decode>
int compare_folded(View a, View b, Decode decode) {
    std::size_t i = 0, j = 0;
    bool ok = true;
    while (i < a.size() && j < b.size()) {
        char32_t x = fold_case(decode(a, i, ok));
        char32_t y = fold_case(decode(b, j, ok));
        if (x != y) return x < y ? -1 : 1;
    }
    // One text is a prefix of the other here, and the shorter sorts first: "ab" against "ABC"
    // gives -1.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

std::u16string map_case(std::u16string_view text, bool upper) {
    std::u16string out;
    out.reserve(text.size());
    locale_t loc = folding_locale();
    bool ok = true;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = decode_utf16(text, i, ok);
        if (loc != static_cast<locale_t>(0))
            cp = upper ? towupper_l(cp, loc) : towlower_l(cp, loc);
        else if (cp < 0x80)
            cp = upper ? std::toupper(static_cast<int>(cp)) : std::tolower(static_cast<int>(cp));
        append_code_point(out, cp);
    }
    return out;
}
}  // namespace

int compare_nocase(std::u16string_view a, std::u16string_view b) {
    return compare_folded(a, b, decode_utf16);
}
int compare_nocase(std::string_view a, std::string_view b) {
    return compare_folded(a, b, decode_utf8);
}
bool equal_nocase(std::u16string_view a, std::u16string_view b) { return compare_nocase(a, b) == 0; }
std::u16string to_lower(std::u16string_view text) { return map_case(text, false); }
std::u16string to_upper(std::u16string_view text) { return map_case(text, true); }

}  // namespace win

namespace win {
// UTF-8 texts that compare_nocase finds equal give identical results here, because both use the
// same decoding and folding. The reserve is enough for valid input, as a UTF-8 character never
// takes more UTF-16 units than bytes.
std::string fold_utf8(std::string_view text) {
    std::u16string folded;
    folded.reserve(text.size());
    bool ok = true;
    for (std::size_t i = 0; i < text.size();) append_code_point(folded, fold_case(decode_utf8(text, i, ok)));
    return utf16_to_utf8(folded);
}
}  // namespace win
