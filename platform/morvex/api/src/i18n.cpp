// Code-page conversion with iconv.
#include "morvex/i18n.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

struct i18n_charset_s {
    std::string name;
};

namespace {
i18n_charset_s g_utf8{"UTF-8"};
i18n_charset_s g_local{""};   // the locale's code page, looked up per call

// iconv reports input it cannot read and a character the target set lacks
// alike; a valid character converts to UTF-32, an invalid sequence does not.
bool starts_valid_character(const char* from_name, const char* at, std::size_t left) {
    iconv_t probe = iconv_open("UTF-32LE", from_name);
    if (probe == reinterpret_cast<iconv_t>(-1)) return false;
    char* in = const_cast<char*>(at);
    char wide[4];
    char* o = wide;
    std::size_t o_left = sizeof wide;
    iconv(probe, &in, &left, &o, &o_left);
    iconv_close(probe);
    return o_left == 0;
}

// Converts `left` bytes from `in` onto `out`; on failure `in` is left at the
// character that failed and the status says why.
int convert_span(iconv_t cd, const char*& in, std::size_t& left, std::string& out, const char* from_name) {
    char buffer[4096];
    while (left > 0) {
        char* i = const_cast<char*>(in);
        char* o = buffer;
        std::size_t o_left = sizeof buffer;
        std::size_t rc = iconv(cd, &i, &left, &o, &o_left);
        in = i;
        out.append(buffer, sizeof buffer - o_left);
        if (rc != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        if (errno == EINVAL) return I18N_ICONV_INCOMPLETE;
        if (errno == EILSEQ)
            return starts_valid_character(from_name, in, left) ? I18N_ICONV_UNCONVERTIBLE : I18N_ICONV_INVALID;
        return I18N_ICONV_BAD_CHARSET;
    }
    return I18N_ICONV_OK;
}

}  // namespace

extern "C" {

i18n_cs_t i18n_charset_open_special(int which) {
    if (which == I18N_CHARSET_UTF8) return &g_utf8;
    if (which == I18N_CHARSET_LOCAL) return &g_local;
    return nullptr;
}

const char* i18n_charset_name(i18n_cs_t cs) {
    if (!cs) return "";
    // The local charset is recognised by its address, not its name. nl_langinfo follows the
    // current LC_CTYPE, so a later setlocale changes the answer.
    if (cs == &g_local) return nl_langinfo(CODESET);
    return cs->name.c_str();
}

int i18n_iconv_easy_ex(i18n_cs_t from, const char* text, std::size_t length, int* location, i18n_cs_t to,
                       char** result, std::size_t* result_length) {
    if (result) *result = nullptr;
    if (location) *location = 0;
    if (result_length) *result_length = 0;
    if (!from || !to || !result || (!text && length)) return I18N_ICONV_BAD_CHARSET;
    const char* from_name = i18n_charset_name(from);
    iconv_t cd = iconv_open(i18n_charset_name(to), from_name);
    if (cd == reinterpret_cast<iconv_t>(-1)) return I18N_ICONV_BAD_CHARSET;
    std::string out;
    const char* in = text;
    // The body first, then the terminator on its own, so that a text cut
    // inside its last character reads as incomplete rather than invalid.
    bool terminated = length > 0 && text[length - 1] == '\0';
    std::size_t body = terminated ? length - 1 : length;
    int status = convert_span(cd, in, body, out, from_name);
    if (status == I18N_ICONV_OK && terminated) {
        std::size_t one = 1;
        status = convert_span(cd, in, one, out, from_name);
    }
    if (status == I18N_ICONV_OK) {
        char buffer[64];
        char* o = buffer;
        std::size_t o_left = sizeof buffer;
        iconv(cd, nullptr, nullptr, &o, &o_left);   // the shift sequence back to the initial state
        out.append(buffer, sizeof buffer - o_left);
    }
    iconv_close(cd);
    if (status != I18N_ICONV_OK) {
        if (location) *location = static_cast<int>(in - text);
        return status;
    }
    char* r = static_cast<char*>(std::malloc(out.size() + 1));
    if (!r) return I18N_ICONV_OUTPUT_FULL;
    std::memcpy(r, out.data(), out.size());
    r[out.size()] = '\0';
    *result = r;
    if (result_length) *result_length = out.size();
    return I18N_ICONV_OK;
}

void i18n_iconv_free(char* result) { std::free(result); }

}
