#pragma once
// Code-page conversion with iconv.
#include <cstddef>

extern "C" {

typedef struct i18n_charset_s* i18n_cs_t;

enum { I18N_CHARSET_LOCAL = 0, I18N_CHARSET_UTF8 = 1 };
// A process-wide, never-closed character set: 1 UTF-8, 0 the locale's code
// page. NULL for any other number.
i18n_cs_t i18n_charset_open_special(int which);
const char* i18n_charset_name(i18n_cs_t cs);

enum {
    I18N_ICONV_OK = 0,
    I18N_ICONV_INCOMPLETE = -1,     // the input ends inside a character
    I18N_ICONV_OUTPUT_FULL = -2,    // no memory for the output
    I18N_ICONV_INVALID = -3,        // a byte sequence that is not valid input
    I18N_ICONV_UNCONVERTIBLE = -4,  // a valid character the target set has no form for
    I18N_ICONV_BAD_CHARSET = -5,    // NULL character set, iconv cannot convert between them, or another failure
};

// Converts `length` bytes of text from `from` to `to`, zero bytes included. A
// zero byte that ends the input is its terminator: a character cut short by
// it is I18N_ICONV_INCOMPLETE. On success *result is a NUL-terminated heap
// block for i18n_iconv_free, and *result_length (when not NULL) its length,
// a converted terminator and other zero bytes included, the added NUL not. On
// failure *result is NULL and *location (when not NULL) the byte offset in
// the input of the character that failed.
int i18n_iconv_easy_ex(i18n_cs_t from, const char* text, std::size_t length, int* location, i18n_cs_t to,
                       char** result, std::size_t* result_length = nullptr);
void i18n_iconv_free(char* result);

}
