// Searches over counted texts in the process code page.
//
// A character starts where a walk from byte 0, one character at a time,
// arrives; that walk defines the boundaries. The searches find the same
// boundaries without walking from byte 0 where the code page allows it:
// - single-byte code pages: every byte starts a character;
// - UTF-8: a byte that is not a continuation byte always starts one, and a
//   continuation byte does unless the nearest such byte before it begins a
//   character that covers it (a look at most MB_CUR_MAX bytes back);
// - other multibyte code pages: a byte below 0x30 is never inside a
//   multibyte character in any of them, so the byte after it starts one; the
//   walk starts at the last such byte before the position asked for.
// Each search reads its text once, from where it starts towards where it
// ends, apart from that short look back.
#include <langinfo.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>
#include <vector>

#include "morvex/strutl.h"

namespace {

enum class CodePage { kSingleByte, kUtf8, kOtherMultibyte };

CodePage current_code_page() {
    if (MB_CUR_MAX == 1) return CodePage::kSingleByte;
    const char* name = nl_langinfo(CODESET);
    if (name && (std::strcmp(name, "UTF-8") == 0 || std::strcmp(name, "utf8") == 0)) return CodePage::kUtf8;
    return CodePage::kOtherMultibyte;
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character starts of one counted text.
class CharStarts {
public:
    CharStarts(const char* text, std::size_t length)
        : text_(text), length_(length), page_(current_code_page()) {}

    CodePage page() const { return page_; }

    // The byte length of the character starting at `pos` (< length); a zero
    // byte, an invalid or an incomplete sequence counts as one byte.
    std::size_t width(std::size_t pos) const {
        const unsigned char byte = static_cast<unsigned char>(text_[pos]);
        if (page_ == CodePage::kSingleByte || byte < 0x80) return 1;
        std::mbstate_t state{};
        const std::size_t n = std::mbrlen(text_ + pos, length_ - pos, &state);
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0) return 1;
        return n;
    }

    // Whether a character starts at `pos` (0 and the end count as starts).
    bool is_start(std::size_t pos) {
        if (pos == 0 || pos >= length_ || page_ == CodePage::kSingleByte) return true;
        if (page_ == CodePage::kOtherMultibyte) return next_start(pos) == pos;
        if (!is_continuation(static_cast<unsigned char>(text_[pos]))) return true;
        const std::size_t reach = static_cast<std::size_t>(MB_CUR_MAX) - 1;
        for (std::size_t back = 1; back <= reach && back <= pos; ++back) {
            const std::size_t lead = pos - back;
            if (!is_continuation(static_cast<unsigned char>(text_[lead]))) return width(lead) <= back;
        }
        return true;   // only continuation bytes close by: each one a byte of its own
    }

    // The first character start at or after `pos` (the length when none).
    // Calls with growing positions walk the text once in all.
    std::size_t next_start(std::size_t pos) {
        if (pos >= length_) return length_;
        if (page_ != CodePage::kOtherMultibyte) {
            while (pos < length_ && !is_start(pos)) ++pos;
            return pos;
        }
        if (pos < walked_) {
            // Inside the character the walk last stepped over: its end is next.
            if (pos > stepped_from_) return walked_;
            walked_ = stepped_from_ = 0;
        }
        // The last byte below 0x30 before `pos` ends a character: start there
        // instead of walking the stretch before it.
        for (std::size_t k = pos; k > walked_; --k) {
            if (static_cast<unsigned char>(text_[k - 1]) < 0x30) {
                walked_ = stepped_from_ = k;
                break;
            }
        }
        while (walked_ < pos) {
            stepped_from_ = walked_;
            walked_ += width(walked_);
        }
        return walked_ < length_ ? walked_ : length_;
    }

    // The last character start at or before `pos` (< length); UTF-8 and
    // single-byte code pages only.
    std::size_t start_at_or_before(std::size_t pos) {
        while (pos > 0 && !is_start(pos)) --pos;
        return pos;
    }

private:
    const char* text_;
    std::size_t length_;
    CodePage page_;
    // Other multibyte code pages: a start the walk reached, and the start it
    // last stepped from (no character starts between the two).
    std::size_t walked_ = 0;
    std::size_t stepped_from_ = 0;
};

// The characters of a set, split as the code page splits them.
class CharSet {
public:
    CharSet(const char* chars, std::size_t length) {
        CharStarts starts(chars, length);
        for (std::size_t i = 0; i < length;) {
            const std::size_t w = starts.width(i);
            if (w == 1)
                single_[static_cast<unsigned char>(chars[i])] = true;
            else
                multibyte_.emplace_back(chars + i, w);
            i += w;
        }
    }
    bool holds(const char* text, std::size_t width) const {
        if (width == 1) return single_[static_cast<unsigned char>(*text)];
        for (std::string_view c : multibyte_)
            if (c.size() == width && std::memcmp(c.data(), text, width) == 0) return true;
        return false;
    }

private:
    bool single_[256] = {};
    std::vector<std::string_view> multibyte_;
};

bool matches_at(const char* text, std::size_t pos, const char* needle, std::size_t needle_length) {
    return std::memcmp(text + pos, needle, needle_length) == 0;
}

// The next place at or after `from` where the needle's bytes are, or null.
// Candidates for the first byte are found at the speed of a byte scan; when
// comparing false candidates costs more than the stretch scanned, the rest
// goes to the search whose time is linear whatever the needle.
class NeedleScan {
public:
    NeedleScan(const char* text, std::size_t length, std::size_t start, const char* needle, std::size_t needle_length)
        : text_(text), length_(length), needle_(needle), needle_length_(needle_length), start_(start) {}

    const char* next(std::size_t from) {
        if (from >= length_ || needle_length_ > length_ - from) return nullptr;
        const std::size_t last = length_ - needle_length_;   // the last place a hit can start
        while (!linear_ && from <= last) {
            const void* candidate = std::memchr(text_ + from, needle_[0], last - from + 1);
            if (!candidate) return nullptr;
            const char* at = static_cast<const char*>(candidate);
            if (std::memcmp(at + 1, needle_ + 1, needle_length_ - 1) == 0) return at;
            compared_ += needle_length_;
            from = static_cast<std::size_t>(at - text_) + 1;
            if (compared_ > from - start_ + 256) linear_ = true;
        }
        if (from > last) return nullptr;
        return static_cast<const char*>(::memmem(text_ + from, length_ - from, needle_, needle_length_));
    }

private:
    const char* text_;
    std::size_t length_;
    const char* needle_;
    std::size_t needle_length_;
    std::size_t start_;
    std::size_t compared_ = 0;
    bool linear_ = false;
};

// The first hit at or after `from` that starts a character; `length` when none.
std::size_t first_hit(const char* text, std::size_t length, std::size_t from, const char* needle,
                      std::size_t needle_length, CharStarts& starts) {
    NeedleScan scan(text, length, from, needle, needle_length);
    while (const char* hit = scan.next(from)) {
        const std::size_t at = static_cast<std::size_t>(hit - text);
        if (starts.is_start(at)) return at;
        from = at + 1;
    }
    return length;
}

}  // namespace

extern "C" {

int strutl_find_str_n(const char* text, std::size_t length, std::size_t from, const char* needle,
                      std::size_t needle_length, std::size_t* position) {
    if (!text || !needle || needle_length == 0 || from >= length || needle_length > length - from) return 0;
    CharStarts starts(text, length);
    const std::size_t at = first_hit(text, length, from, needle, needle_length, starts);
    if (at == length) return 0;
    if (position) *position = at;
    return 1;
}

int strutl_rfind_str_n(const char* text, std::size_t length, std::size_t upto, const char* needle,
                       std::size_t needle_length, std::size_t* position) {
    if (!text || !needle || needle_length == 0 || needle_length > length) return 0;
    const std::size_t last = upto < length - needle_length ? upto : length - needle_length;
    CharStarts starts(text, length);
    std::size_t found = length;
    if (starts.page() == CodePage::kOtherMultibyte) {
        // Starts are known walking forwards only: one walk up to `last`.
        for (std::size_t at = first_hit(text, length, 0, needle, needle_length, starts); at <= last;
             at = first_hit(text, length, at + 1, needle, needle_length, starts))
            found = at;
    } else {
        const unsigned char first = static_cast<unsigned char>(needle[0]);
        for (std::size_t end = last + 1; end > 0;) {
            const void* hit = ::memrchr(text, first, end);
            if (!hit) break;
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
            if (matches_at(text, at, needle, needle_length) && starts.is_start(at)) {
                found = at;
                break;
            }
            end = at;
        }
    }
    if (found == length) return 0;
    if (position) *position = found;
    return 1;
}

int strutl_find_char_n(const char* text, std::size_t length, std::size_t from, const char* chars,
                       std::size_t chars_length, int in_set, std::size_t* position, int* char_length) {
    if (!text || !chars || from >= length) return 0;
    const CharSet set(chars, chars_length);
    CharStarts starts(text, length);
    for (std::size_t at = starts.next_start(from); at < length;) {
        const std::size_t w = starts.width(at);
        if (set.holds(text + at, w) == (in_set != 0)) {
            if (position) *position = at;
            if (char_length) *char_length = static_cast<int>(w);
            return 1;
        }
        at += w;
    }
    return 0;
}

int strutl_rfind_char_n(const char* text, std::size_t length, std::size_t upto, const char* chars,
                        std::size_t chars_length, int in_set, std::size_t* position, int* char_length) {
    if (!text || !chars || length == 0) return 0;
    if (upto >= length) upto = length - 1;
    const CharSet set(chars, chars_length);
    CharStarts starts(text, length);
    const bool wanted = in_set != 0;
    std::size_t found = length, found_width = 0;
    if (starts.page() == CodePage::kOtherMultibyte) {
        for (std::size_t at = 0; at <= upto;) {
            const std::size_t w = starts.width(at);
            if (set.holds(text + at, w) == wanted) found = at, found_width = w;
            at += w;
        }
    } else {
        for (std::size_t at = starts.start_at_or_before(upto);;) {
            const std::size_t w = starts.width(at);
            if (set.holds(text + at, w) == wanted) {
                found = at, found_width = w;
                break;
            }
            if (at == 0) break;
            at = starts.start_at_or_before(at - 1);
        }
    }
    if (found == length) return 0;
    if (position) *position = found;
    if (char_length) *char_length = static_cast<int>(found_width);
    return 1;
}

}
