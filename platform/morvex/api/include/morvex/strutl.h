#pragma once
// Text routines over narrow text in the process code page (the locale's),
// multibyte-aware: a search never matches inside a character.
#include <cstddef>

#include "morvex/stg.h"

extern "C" {

// Byte length of the character at text (at most `remaining` bytes looked at);
// 1 for an invalid or incomplete byte, 0 at the terminating NUL.
int strutl_mblen(const char* text, unsigned remaining);

// 1 when `needle` occurs at a character boundary at or after byte `from` of
// `text`, with *position its byte index from the start of `text`; 0 otherwise
// (also for an empty needle or `from` past the end).
int strutl_find_str(const char* text, unsigned from, const char* needle, unsigned* position);

// 1 when a character at or after `from` is one of the (multibyte) characters
// of `chars`, with *position its byte index and *char_length its length in
// bytes (char_length may be NULL); 0 otherwise.
int strutl_find_char_from(const char* text, unsigned from, const char* chars, unsigned* position, int* char_length);

// 1 when the single-byte character c occurs at a character boundary at or
// after `from`, with *position its index.
int strutl_find_char(const char* text, std::size_t from, char c, std::size_t* position);

// The counted forms of the searches: `text` holds `length` bytes, the needle
// and the set their own counts, and a zero byte is a character like any
// other. Positions are byte offsets from `text`; a hit always starts a
// character. Each reads its text once, from where it starts: a search from a
// late position does not read the text before it (beyond a few bytes, in
// code pages other than single-byte ones and UTF-8, back to the last byte
// below 0x30), and a backward search does not start over at byte 0 (except
// in those other multibyte code pages, where it makes one forward walk).
//
// First hit of the needle at or after `from`; 0 for an empty needle.
int strutl_find_str_n(const char* text, std::size_t length, std::size_t from, const char* needle,
                      std::size_t needle_length, std::size_t* position);
// Last hit of the needle that starts at or before `upto`.
int strutl_rfind_str_n(const char* text, std::size_t length, std::size_t upto, const char* needle,
                       std::size_t needle_length, std::size_t* position);
// First character at or after `from` that is (in_set 1) or is not (in_set 0)
// one of the characters of `chars`; *char_length its length (may be NULL).
int strutl_find_char_n(const char* text, std::size_t length, std::size_t from, const char* chars,
                       std::size_t chars_length, int in_set, std::size_t* position, int* char_length);
// Last such character that starts at or before `upto` (past the end: the last one).
int strutl_rfind_char_n(const char* text, std::size_t length, std::size_t upto, const char* chars,
                        std::size_t chars_length, int in_set, std::size_t* position, int* char_length);

// Case conversion into dest (size bytes, always NUL-terminated): mode 1 lower
// case, mode 2 upper case. Characters other than single-byte letters are copied.
enum { STRUTL_CASE_LOWER = 1, STRUTL_CASE_UPPER = 2 };
void strutl_cvt_case_string(const char* src, int mode, unsigned size, char* dest);

// Case-insensitive comparison in the locale's collation; 0 when equal.
int strutl_stricoll(const char* a, const char* b);

// Parses a whole number (base 0: decimal, 0x hex, leading 0 octal) with
// optional blanks around; 0 and *value on success, TBS_ST_ERROR when the text
// is not a number or out of range.
int strutl_strtol(const char* text, int base, long* value);

// Copies src into dst (size bytes, NUL-terminated); 0 when it fit, TBS_ST_ERROR
// when it was cut.
int strutl_cpy_buf(char* dst, std::size_t size, const char* src);

// Appends src to the text in dest, keeping the result at most max_length
// bytes long (dest has room for max_length + 1). 0 when all of src fit;
// TBS_ST_ERROR when it was cut (at a character boundary; dest stays
// NUL-terminated).
int strutl_concat(char* dest, const char* src, std::size_t max_length);

// Replaces the `length` bytes at byte `position` of the text in buffer (size
// bytes) with `replacement` (NULL: nothing), in place. 0 on success;
// TBS_ST_ERROR, with the buffer unchanged, when the span lies outside the
// text, cuts a character, or the result would not fit the buffer.
int strutl_replace_substr(char* buffer, std::size_t position, std::size_t size, std::size_t length,
                          const char* replacement);

// The whole file as a NUL-terminated heap block (stg_free), its length in
// *size when size is not NULL; NULL with errno set when it cannot be read.
char* strutl_read(const char* path, std::size_t* size);

// The platform's reversible wrapping of a text (an encoding, not
// encryption): head wraps `plain` into out, tail undoes it. 0 on success,
// TBS_ST_ERROR when out (size bytes) is too small or the wrapped text is malformed.
int strutl_extract_head(const char* plain, char* out, std::size_t size);
int strutl_extract_tail(const char* wrapped, char* out, std::size_t size);

}

// The short form: 1 when `needle` occurs anywhere in `text`.
inline int strutl_find_str(const char* text, const char* needle) {
    unsigned position = 0;
    return strutl_find_str(text, 0, needle, &position);
}
