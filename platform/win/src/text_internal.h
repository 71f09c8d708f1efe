#pragma once
// Shared pieces of the text conversions.
#include <string>
#include <string_view>

namespace win {

// Decode one code point at text[i] and advance i. Invalid input yields U+FFFD,
// advances at least one unit and clears `valid`.
char32_t decode_utf8(std::string_view text, std::size_t& i, bool& valid);
char32_t decode_utf16(std::u16string_view text, std::size_t& i, bool& valid);
void append_code_point(std::u16string& out, char32_t cp);

// Simple case folding of one code point (locale independent).
char32_t fold_case(char32_t cp);

}  // namespace win

namespace win {
// The case-folded form of a UTF-8 text (for case-insensitive keys in stores).
std::string fold_utf8(std::string_view text);
}  // namespace win
