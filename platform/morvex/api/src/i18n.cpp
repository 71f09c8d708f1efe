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
// The two handles are the addresses of these objects, so they stay valid while the program runs
// and need no closing.
i18n_charset_s g_utf8{"UTF-8"};
i18n_charset_s g_local{""};   // the locale's code page, looked up per call
}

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

// On success *result is a new terminated text, freed with i18n_iconv_free. On failure it is NULL,
// and for bad input *location is the byte offset where conversion stopped.
int i18n_iconv_easy_ex(i18n_cs_t from, const char* text, std::size_t length, int* location, i18n_cs_t to,
                       char** result) {
    if (result) *result = nullptr;
    if (location) *location = 0;
    if (!from || !to || !result || (!text && length)) return I18N_ICONV_BAD_CHARSET;
    iconv_t cd = iconv_open(i18n_charset_name(to), i18n_charset_name(from));
    if (cd == reinterpret_cast<iconv_t>(-1)) return I18N_ICONV_BAD_CHARSET;
    std::string out;
    char* in = const_cast<char*>(text);
    std::size_t in_left = length;
    char buffer[4096];
    int status = I18N_ICONV_OK;
    while (in_left > 0) {
        char* o = buffer;
        std::size_t o_left = sizeof buffer;
        std::size_t rc = iconv(cd, &in, &in_left, &o, &o_left);
        // Appended before rc is looked at, because iconv may have converted part of the input even
        // when it reports an error.
        out.append(buffer, sizeof buffer - o_left);
        if (rc == static_cast<std::size_t>(-1)) {
            // Only the buffer is full; in and in_left have moved on, so the next round resumes
            // there. EINVAL means that the input ends inside a character.
            if (errno == E2BIG) continue;
            status = errno == EINVAL ? I18N_ICONV_INCOMPLETE : I18N_ICONV_INVALID;
            break;
        }
    }
    if (status == I18N_ICONV_OK) {
        char* o = buffer;
        std::size_t o_left = sizeof buffer;
        iconv(cd, nullptr, nullptr, &o, &o_left);   // the shift sequence back to the initial state
        out.append(buffer, sizeof buffer - o_left);
    }
    iconv_close(cd);
    if (status != I18N_ICONV_OK) {
        // in stands at the first byte not converted: for UTF-8 input "ab" followed by the byte
        // 0xFF, the offset is 2.
        if (location) *location = static_cast<int>(in - text);
        return status;
    }
    char* r = static_cast<char*>(std::malloc(out.size() + 1));
    if (!r) return I18N_ICONV_OUTPUT_FULL;
    std::memcpy(r, out.data(), out.size());
    r[out.size()] = '\0';
    *result = r;
    return I18N_ICONV_OK;
}

void i18n_iconv_free(char* result) { std::free(result); }

}
