// The counted-argument formatter in the wvsprintf manner.
#include "win/format.h"

#include <cstring>
#include <optional>

#include "win/text.h"

namespace win {

// null_ records that the pointer was null, which lets the formatter write "(null)" for it but
// nothing for an empty text.
FormatArg::FormatArg(const char16_t* s)
    : kind_(Kind::Wide), wide_(s ? wide_view(s) : std::u16string_view()), null_(!s) {}

namespace {

// One parsed conversion such as "%-08.3lx". The precision is optional because "%.0d" and "%d"
// treat the value 0 differently. Of the sizes only Short and I64 change how a number is read; Long
// and Wide are recorded so that their letters are consumed.
struct Spec {
    bool left = false, alternate = false, zero = false;
    std::size_t width = 0;
    std::optional<std::size_t> precision;
    enum class Size { Default, Short, Long, Wide, I64 } size = Size::Default;
    char type = 0;
};

// True when `c` may stand at position `len` of the output as a cut point:
// not inside a UTF-8 sequence or a surrogate pair.
bool can_cut_before(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }
// 0xDC00 to 0xDFFF are the second halves of surrogate pairs, so a cut in front of one would leave
// half a character.
bool can_cut_before(char16_t c) { return c < 0xDC00 || c > 0xDFFF; }

// Collects output up to a fixed size and remembers whether anything was dropped. One unit of the
// limit is kept for the caller's NUL, so out_ never holds more than limit - 1 units, and limits of
// 0 and 1 both leave no room for text.
template <typename Char>
class Output {
public:
    explicit Output(std::size_t limit) : max_(limit ? limit - 1 : 0) {}
    void put(std::basic_string_view<Char> text) {
        // After the first overflow nothing more is taken; otherwise a short later piece could
        // follow a gap.
        if (truncated_) return;
        if (out_.size() + text.size() <= max_) {
            out_.append(text);
            return;
        }
        // The piece did not fit, so n is less than its size and text[n] exists. With room for 4
        // units, "ab" already written and the UTF-8 bytes 63 C3 A9 to add, n starts at 2, sees the
        // continuation byte A9 and backs up to 1, leaving "abc".
        std::size_t n = max_ - out_.size();
        // The continuation-byte test has meaning only in UTF-8, so in other code pages the bytes
        // are cut where the room ends.
        if (!code_page_is_utf8() && sizeof(Char) == 1) {
            out_.append(text.substr(0, n));
        } else {
            while (n > 0 && !can_cut_before(text[n])) --n;
            out_.append(text.substr(0, n));
        }
        truncated_ = true;
    }
    void put(Char c) { put(std::basic_string_view<Char>(&c, 1)); }
    void pad(std::size_t count, Char c) {
        // Stops as soon as the output is full instead of counting through the rest of a large
        // width.
        for (std::size_t i = 0; i < count && !truncated_; ++i) put(c);
    }
    std::basic_string<Char>& text() { return out_; }
    bool truncated() const { return truncated_; }

private:
    std::basic_string<Char> out_;
    std::size_t max_;
    bool truncated_ = false;
};

// The unused second parameter selects the output width by overloading: templates pass Char(). Text
// of the same width is copied as it is; the other width goes through the process code page.
std::basic_string<char> to_out(std::u16string_view w, char) { return wide_to_narrow(w); }
std::basic_string<char16_t> to_out(std::u16string_view w, char16_t) { return std::u16string(w); }
std::basic_string<char> to_out(std::string_view n, char) { return std::string(n); }
std::basic_string<char16_t> to_out(std::string_view n, char16_t) { return narrow_to_wide(n); }

// Widens unit by unit without conversion, so it is right only for ASCII, such as digits, prefixes
// and "(null)".
template <typename Char>
std::basic_string<Char> ascii(std::string_view s) {
    return std::basic_string<Char>(s.begin(), s.end());
}

// Cuts text to at most `n` units without splitting a character.
template <typename Char>
void cut(std::basic_string<Char>& text, std::size_t n) {
    // Beyond this test text[n] is a valid unit. A surrogate pair cut to 1 becomes empty, not half
    // a pair.
    if (text.size() <= n) return;
    while (n > 0 && !can_cut_before(text[n])) --n;
    text.resize(n);
}

// The width is a minimum: a longer body is written in full. Left alignment wins over zero padding.
// `prefix_len` tells how much of the body must stand before the zeros: -42 with "%06d" has body
// "-42" and prefix length 1, giving "-", "000", "42". Widths count units, not characters.
template <typename Char>
void put_padded(Output<Char>& out, const Spec& spec, const std::basic_string<Char>& body, std::size_t prefix_len = 0) {
    std::size_t pad = spec.width > body.size() ? spec.width - body.size() : 0;
    if (spec.left) {
        out.put(body);
        out.pad(pad, Char(' '));
    } else if (spec.zero) {
        // Zeros go after a sign or 0x prefix.
        out.put(std::basic_string_view<Char>(body).substr(0, prefix_len));
        out.pad(pad, Char('0'));
        out.put(std::basic_string_view<Char>(body).substr(prefix_len));
    } else {
        out.pad(pad, Char(' '));
        out.put(body);
    }
}

// The kind of the argument decides how it is read, not the letter in the format. On false nothing
// has been written, and run counts a mismatch.
template <typename Char>
bool format_text(Output<Char>& out, const Spec& spec, const FormatArg& arg) {
    std::basic_string<Char> body;
    switch (arg.kind()) {
        case FormatArg::Kind::Narrow:
            body = arg.is_null() ? ascii<Char>("(null)") : to_out(arg.narrow(), Char());
            break;
        case FormatArg::Kind::Wide:
            body = arg.is_null() ? ascii<Char>("(null)") : to_out(arg.wide(), Char());
            break;
        case FormatArg::Kind::Pointer:
            // An address that is not null is refused, because nothing shows that it points to text
            // or of which width.
            if (!arg.is_null()) return false;
            body = ascii<Char>("(null)");   // a null pointer where a text belongs
            break;
        default:
            return false;
    }
    // Applies to the placeholder too: "%.3s" with a null text writes "(nu".
    if (spec.precision) cut(body, *spec.precision);
    Spec s = spec;
    // Texts are padded with blanks even when the format has the 0 flag.
    s.zero = false;
    put_padded(out, s, body);
    return true;
}

// A narrow character goes through the code page as a single byte. A wide character or an integer
// is reduced to its low 16 bits and taken as one UTF-16 unit. Other kinds are refused.
template <typename Char>
bool format_char(Output<Char>& out, const Spec& spec, const FormatArg& arg) {
    char16_t c;
    switch (arg.kind()) {
        case FormatArg::Kind::Char: {
            char n = static_cast<char>(arg.integer());
            std::basic_string<Char> body = to_out(std::string_view(&n, 1), Char());
            Spec s = spec;
            s.zero = false;
            put_padded(out, s, body);
            return true;
        }
        case FormatArg::Kind::WideChar:
        case FormatArg::Kind::Signed:
        case FormatArg::Kind::Unsigned:
            c = static_cast<char16_t>(arg.integer());
            break;
        default:
            return false;
    }
    if (c == 0) return true;   // a NUL character writes nothing
    std::basic_string<Char> body = to_out(std::u16string_view(&c, 1), Char());
    Spec s = spec;
    s.zero = false;
    put_padded(out, s, body);
    return true;
}

// Takes the value at the size the format names, splits it into sign and magnitude, produces the
// digits, then applies precision, prefix and padding in that order. Texts are refused; characters
// and pointers are formatted by their integer value.
template <typename Char>
bool format_number(Output<Char>& out, const Spec& spec, const FormatArg& arg) {
    std::int64_t v;
    switch (arg.kind()) {
        case FormatArg::Kind::Signed:
        case FormatArg::Kind::Unsigned:
        case FormatArg::Kind::Char:
        case FormatArg::Kind::WideChar:
        case FormatArg::Kind::Pointer:
            v = arg.integer();
            break;
        default:
            return false;
    }
    std::string digits;
    std::string prefix;
    bool is_signed = spec.type == 'd' || spec.type == 'i';
    std::uint64_t magnitude;
    if (spec.size == Spec::Size::I64) {
        magnitude = static_cast<std::uint64_t>(v);
    } else if (spec.size == Spec::Size::Short) {
        // Narrowing first and then extending the sign makes 65535 print as -1 with "%hd", while
        // "%hu" keeps 65535.
        magnitude = is_signed ? static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int16_t>(v)))
                              : static_cast<std::uint16_t>(v);
    } else {
        // Without "I64" or "h" 32 bits are used, also for "%ld": the value -1 gives "ffffffff"
        // with "%x" and 4294967295 with "%u".
        magnitude = is_signed ? static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(v)))
                              : static_cast<std::uint32_t>(v);
    }
    if (is_signed && static_cast<std::int64_t>(magnitude) < 0) {
        prefix = "-";
        // Negated as an unsigned number, so the smallest 64-bit value, whose positive form does
        // not fit a signed type, still gives its correct digits.
        magnitude = ~magnitude + 1;
    }
    unsigned base = (spec.type == 'x' || spec.type == 'X') ? 16 : 10;
    const char* symbols = spec.type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    // The loop body runs at least once, so zero yields "0". The lowest digit comes first, hence
    // each one is inserted at the front.
    do {
        digits.insert(digits.begin(), symbols[magnitude % base]);
        magnitude /= base;
    } while (magnitude);
    // Precision is the least number of digits, not counting the sign: "%.5d" of -42 gives
    // "-00042". The value 0 with precision 0 gives no digits at all.
    if (spec.precision) {
        if (*spec.precision == 0 && digits == "0") digits.clear();
        if (digits.size() < *spec.precision) digits.insert(0, *spec.precision - digits.size(), '0');
    }
    // Hexadecimal conversions are unsigned, so no minus sign is overwritten here: "%#x" of 255
    // gives "0xff", and zero gets no prefix.
    if (base == 16 && spec.alternate && v != 0) prefix = spec.type == 'X' ? "0X" : "0x";
    Spec s = spec;
    // A precision switches the 0 flag off: "%08.3d" of 5 is five blanks and "005".
    if (spec.precision) s.zero = false;
    put_padded(out, s, ascii<Char>(prefix + digits), prefix.size());
    return true;
}

// Writes a fixed number of upper-case digits, two for each byte of a pointer, so with 64-bit
// pointers 0x1F has fourteen zeros in front. Plain signed and unsigned integers are accepted as
// addresses. Precision and the # flag have no effect.
template <typename Char>
bool format_pointer(Output<Char>& out, const Spec& spec, const FormatArg& arg) {
    if (arg.kind() != FormatArg::Kind::Pointer && arg.kind() != FormatArg::Kind::Unsigned &&
        arg.kind() != FormatArg::Kind::Signed)
        return false;
    auto value = static_cast<std::uint64_t>(arg.integer());
    std::string digits(sizeof(void*) * 2, '0');
    // Fills from the right, four bits at a time; the places left over keep their zeros.
    for (std::size_t i = digits.size(); i-- > 0; value >>= 4) digits[i] = "0123456789ABCDEF"[value & 15];
    Spec s = spec;
    s.zero = false;
    put_padded(out, s, ascii<Char>(digits));
    return true;
}

// The engine behind both public formatters. It walks the format once, parses each conversion in
// the order flags, width, precision, size, type, and takes arguments from left to right. Because
// the arguments are counted, a conversion without one writes nothing and adds a mismatch instead
// of reading beyond the list. The walk ends early once the output is full, so later conversions
// then take no arguments.
template <typename Char>
FormatResult run(std::basic_string_view<Char> format, std::span<const FormatArg> args, std::size_t limit) {
    constexpr bool wide_format = sizeof(Char) == 2;
    Output<Char> out(limit);
    FormatResult result;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size() && !out.truncated()) {
        Char c = format[i++];
        if (c != Char('%')) {
            out.put(c);
            continue;
        }
        if (i >= format.size()) break;   // a lone '%' at the end writes nothing
        Spec spec;
        // Flags may come in any order and may repeat. Leading zeros are consumed here, so "%08x"
        // sets the zero flag and leaves 8 as the width.
        for (; i < format.size(); ++i) {
            if (format[i] == Char('-')) spec.left = true;
            else if (format[i] == Char('#')) spec.alternate = true;
            else if (format[i] == Char('0')) spec.zero = true;
            else break;
        }
        auto digit = [&](std::size_t k) { return k < format.size() && format[k] >= Char('0') && format[k] <= Char('9'); };
        // Held at `limit` after every digit: with a limit of 100, "999" goes 9, 99, 100. Nothing
        // is lost, as the output is shorter than the limit anyway. No digits give 0, so "%.d"
        // means precision 0.
        auto number = [&]() {
            std::size_t n = 0;
            while (digit(i)) {
                n = std::min<std::size_t>(n * 10 + static_cast<std::size_t>(format[i] - Char('0')), limit);
                ++i;
            }
            return n;
        };
        spec.width = number();
        if (i < format.size() && format[i] == Char('.')) {
            ++i;
            spec.precision = number();
        }
        if (i < format.size()) {
            Char p = format[i];
            if (p == Char('l')) { spec.size = Spec::Size::Long; ++i; }
            else if (p == Char('h')) { spec.size = Spec::Size::Short; ++i; }
            else if (p == Char('w')) { spec.size = Spec::Size::Wide; ++i; }
            else if (p == Char('I') && i + 2 < format.size() && format[i + 1] == Char('6') && format[i + 2] == Char('4')) {
                spec.size = Spec::Size::I64;
                i += 3;
            }
        }
        // A format that ends inside a conversion writes nothing for it and takes no argument.
        if (i >= format.size()) break;
        Char type = format[i++];
        // Checked after the flags and width, so "%5%" also writes a single '%', without padding
        // and without using an argument.
        if (type == Char('%')) {
            out.put(Char('%'));
            continue;
        }
        // Does not advance when the list is used up, so arguments_used never exceeds the number
        // supplied.
        auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };
        bool ok = true;
        const FormatArg* arg = nullptr;
        switch (type) {
            case Char('s'):
            case Char('S'): {
                // Either width of text is accepted whatever the conversion names
                // (%s, %S, %ws, %hs): the argument says what it is.
                arg = take();
                ok = arg && format_text(out, spec, *arg);
                break;
            }
            case Char('c'):
            case Char('C'):
                arg = take();
                ok = arg && format_char(out, spec, *arg);
                break;
            case Char('d'):
            case Char('i'):
            case Char('u'):
            case Char('x'):
            case Char('X'):
                spec.type = static_cast<char>(type);
                arg = take();
                ok = arg && format_number(out, spec, *arg);
                break;
            case Char('p'):
                arg = take();
                ok = arg && format_pointer(out, spec, *arg);
                break;
            // No argument is taken and no mismatch counted, and flags and width are dropped: "%5q"
            // writes "q".
            default:
                out.put(type);   // not a conversion: the character as it stands
                continue;
        }
        // An argument of the wrong kind has still been consumed, so the conversions after it keep
        // their own arguments.
        if (!ok) ++result.mismatches;
    }
    result.arguments_used = next;
    result.truncated = out.truncated();
    // Only the member matching the output width is filled; the other keeps its initial state.
    if constexpr (wide_format) result.wide_text = std::move(out.text());
    else result.text = std::move(out.text());
    return result;
}

}  // namespace

FormatResult format_narrow(std::string_view format, std::span<const FormatArg> args, std::size_t limit) {
    return run<char>(format, args, limit);
}

FormatResult format_wide(std::u16string_view format, std::span<const FormatArg> args, std::size_t limit) {
    return run<char16_t>(format, args, limit);
}

// Returns the text alone: mismatches and truncation are not reported, so call format_narrow where
// they matter.
std::string format(std::string_view fmt, std::initializer_list<FormatArg> args) {
    return format_narrow(fmt, std::span<const FormatArg>(args.begin(), args.size())).text;
}

std::u16string format(std::u16string_view fmt, std::initializer_list<FormatArg> args) {
    return format_wide(fmt, std::span<const FormatArg>(args.begin(), args.size())).wide_text;
}

}  // namespace win

// The buffer's size is not passed in, so the default limit of format_narrow is the only bound: the
// buffer must have room for that many bytes, NUL included. A null format gives an empty text. The
// result does not count the NUL.
int wvsprintfA(LPSTR buffer, LPCSTR format, std::span<const win::FormatArg> args) {
    if (!buffer) return 0;
    auto r = win::format_narrow(format ? std::string_view(format) : std::string_view(), args);
    std::memcpy(buffer, r.text.c_str(), r.text.size() + 1);
    return static_cast<int>(r.text.size());
}

int wvsprintfW(LPWSTR buffer, LPCWSTR format, std::span<const win::FormatArg> args) {
    if (!buffer) return 0;
    auto r = win::format_wide(win::wide_view(format), args);
    // The length is in UTF-16 units and memcpy wants bytes, hence the factor. The extra unit is
    // the terminating NUL.
    std::memcpy(buffer, r.wide_text.c_str(), (r.wide_text.size() + 1) * sizeof(char16_t));
    return static_cast<int>(r.wide_text.size());
}
