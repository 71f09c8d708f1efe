#pragma once
// Formatting in the wvsprintf manner, with a counted, typed argument list.
//
// Conversions: %s (narrow text; with a wide format, wide text), %S / %ws / %ls
// (wide text; with a wide format %hs is narrow), %hs (narrow), %c / %C / %wc /
// %hc, %d %i %u %x %X, with the 'l', 'h' and 'I64' size prefixes, %p, %%.
// Flags '-' (left-align), '#' (0x prefix) and '0' (zero padding), a width and
// a precision (numbers only; '*' is not a width: like any character that is
// not a conversion, it is written as it stands, without its '%'). The
// precision limits text and pads numbers with zeros. Numbers are taken at 32
// bits (16 with 'h') unless 'I64' is given, as wvsprintf reads them.
//
// Safety: the argument list is counted. A conversion whose argument is missing,
// or whose argument is of a kind the conversion cannot take (a number for %s,
// text for %d), produces no output at all and is reported in
// FormatResult::mismatches; nothing is read past the list. Text of the other
// width is converted (a wide argument for %s is not a mismatch). Texts are
// copied as they stand, so a "%s" inside an argument is never interpreted.
// Output is bounded by kFormatLimit characters including the terminating NUL;
// longer output is cut (never inside a character) and reported as truncated.
// Narrow arguments and narrow output are in the process code page; wide ones
// UTF-16.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "win/types.h"

namespace win {

constexpr std::size_t kFormatLimit = 1024;

// One argument: its kind and value. A null text pointer formats as "(null)".
class FormatArg {
public:
    enum class Kind { Narrow, Wide, Signed, Unsigned, Pointer, Char, WideChar };

    FormatArg(const char* s) : kind_(Kind::Narrow), narrow_(s ? std::string_view(s) : std::string_view()), null_(!s) {}
    FormatArg(std::string_view s) : kind_(Kind::Narrow), narrow_(s) {}
    FormatArg(const std::string& s) : kind_(Kind::Narrow), narrow_(s) {}
    FormatArg(const char16_t* s);
    FormatArg(std::u16string_view s) : kind_(Kind::Wide), wide_(s) {}
    FormatArg(const std::u16string& s) : kind_(Kind::Wide), wide_(s) {}
    FormatArg(char c) : kind_(Kind::Char), int_(static_cast<unsigned char>(c)) {}
    FormatArg(char16_t c) : kind_(Kind::WideChar), int_(c) {}
    FormatArg(int v) : kind_(Kind::Signed), int_(v) {}
    FormatArg(long v) : kind_(Kind::Signed), int_(v) {}
    FormatArg(long long v) : kind_(Kind::Signed), int_(v) {}
    FormatArg(short v) : kind_(Kind::Signed), int_(v) {}
    FormatArg(unsigned v) : kind_(Kind::Unsigned), int_(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned long v) : kind_(Kind::Unsigned), int_(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned long long v) : kind_(Kind::Unsigned), int_(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned short v) : kind_(Kind::Unsigned), int_(v) {}
    FormatArg(const void* p) : kind_(Kind::Pointer), int_(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(p))) {}
    FormatArg(std::nullptr_t) : kind_(Kind::Pointer), null_(true) {}

    Kind kind() const { return kind_; }
    bool is_null() const { return null_; }
    std::string_view narrow() const { return narrow_; }
    std::u16string_view wide() const { return wide_; }
    std::int64_t integer() const { return int_; }

private:
    Kind kind_;
    std::string_view narrow_;
    std::u16string_view wide_;
    std::int64_t int_ = 0;
    bool null_ = false;
};

struct FormatResult {
    std::string text;          // narrow output (format_narrow)
    std::u16string wide_text;  // wide output (format_wide)
    std::size_t arguments_used = 0;
    std::size_t mismatches = 0;   // conversions with a missing or wrong-kind argument
    bool truncated = false;       // output was cut at kFormatLimit - 1 characters
    bool ok() const { return mismatches == 0 && !truncated; }
};

// The formatter. `limit` counts characters including the NUL (so at most
// limit-1 are produced); 0 means no output at all.
FormatResult format_narrow(std::string_view format, std::span<const FormatArg> args,
                           std::size_t limit = kFormatLimit);
FormatResult format_wide(std::u16string_view format, std::span<const FormatArg> args,
                         std::size_t limit = kFormatLimit);

// The text only (problems are visible in format_narrow/format_wide).
std::string format(std::string_view format, std::initializer_list<FormatArg> args);
std::u16string format(std::u16string_view format, std::initializer_list<FormatArg> args);

}  // namespace win

// Win32 shapes: `buffer` must hold kFormatLimit characters (as wvsprintf's
// buffer must). Returns the characters written without the NUL.
int wvsprintfA(LPSTR buffer, LPCSTR format, std::span<const win::FormatArg> args);
int wvsprintfW(LPWSTR buffer, LPCWSTR format, std::span<const win::FormatArg> args);
template <typename... Args>
int wsprintfA(LPSTR buffer, LPCSTR format, const Args&... args) {
    const win::FormatArg list[] = {win::FormatArg(args)..., win::FormatArg(nullptr)};
    return wvsprintfA(buffer, format, std::span<const win::FormatArg>(list, sizeof...(Args)));
}
template <typename... Args>
int wsprintfW(LPWSTR buffer, LPCWSTR format, const Args&... args) {
    const win::FormatArg list[] = {win::FormatArg(args)..., win::FormatArg(nullptr)};
    return wvsprintfW(buffer, format, std::span<const win::FormatArg>(list, sizeof...(Args)));
}
