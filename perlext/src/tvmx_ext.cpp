// The work behind the Perl functions of TVMXext.
#include "tvmx_ext.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "morvex/i18n.h"
#include "morvex/stg.h"
#include "morvex/strutl.h"
#include "morvex/sysutl.h"
#include "morvex/tbs.h"
#include "morvex/unix_nt.h"

namespace tvmx_ext {

namespace {

// Joins the login name and the password in a wrapped text. A login name
// never holds a colon (it separates the fields of the account database), so
// the first occurrence is always the one that was put there.
constexpr char kLoginSeparator[] = ":#:";
static_assert(sizeof kLoginSeparator - 1 == 3);

constexpr int kDirectoryStatusFailed = 1001;

struct HeapBlock {
    void operator()(char* p) const { stg_free(p); }
};
using HeapText = std::unique_ptr<char, HeapBlock>;

HeapText heap_block(std::size_t size) { return HeapText(static_cast<char*>(stg_alloc(STG_AREA_HEAP, size))); }

}  // namespace

const char* conversion_status_name(int status) {
    switch (status) {
    case -1: return "I18N_ICONVEX_INPUT_INCOMPLETE";
    case -2: return "I18N_ICONVEX_OUTPUT_FULL";
    case -3: return "I18N_ICONVEX_INPUT_CONV_ERROR";
    case -4: return "I18N_ICONVEX_OUTPUT_CONV_ERROR";
    case -5: return "I18N_ICONVEX_ERROR";
    default: return "I18N_CONVERT_UNKNOWN_ERROR";
    }
}

Outcome convert_text(Direction direction, const std::string& text) {
    i18n_cs_t utf8 = i18n_charset_open_special(I18N_CHARSET_UTF8);
    i18n_cs_t local = i18n_charset_open_special(I18N_CHARSET_LOCAL);
    i18n_cs_t from = direction == Direction::Utf8ToLocal ? utf8 : local;
    i18n_cs_t to = direction == Direction::Utf8ToLocal ? local : utf8;
    int location = 0;
    char* result = nullptr;
    // The terminating NUL goes through the conversion too, so a text that
    // ends inside a character is caught; the result is taken up to its NUL.
    int status = i18n_iconv_easy_ex(from, text.c_str(), text.size() + 1, &location, to, &result);
    if (status == 0 && result) {
        Outcome o{true, result};
        i18n_iconv_free(result);
        return o;
    }
    if (result) i18n_iconv_free(result);
    if (status == 0) status = -5;   // success without a result is no success
    return {false, "Error: " + std::string(conversion_status_name(status)) + " Location: " + std::to_string(location)};
}

std::string login_name() {
    if (const char* name = sysutl_myloginname(); name && *name) return name;
    if (const char* name = std::getenv("USERNAME"); name && *name) return name;
    return "";
}

Outcome wrap_password(const std::string& password) {
    const Outcome failed{false, "Error encrypting password"};
    std::string login = login_name();
    std::string plain = login + kLoginSeparator + password;
    std::size_t size = (login.size() + password.size() + 8) * 10;
    HeapText out = heap_block(size);
    if (!out) return failed;
    if (strutl_extract_head(plain.c_str(), out.get(), size) != 0) return failed;
    return {true, out.get()};
}

Outcome unwrap_password(const std::string& wrapped) {
    const Outcome failed{false, "Error decrypting password"};
    std::size_t size = 10 * wrapped.size();
    if (size == 0) size = 1;
    HeapText out = heap_block(size);
    if (!out) return failed;
    if (strutl_extract_tail(wrapped.c_str(), out.get(), size) != 0) return failed;
    std::string decoded = out.get();
    std::size_t at = decoded.find(kLoginSeparator);
    // A decoded text without the separator was not made by wrap_password:
    // it is refused rather than taken for an empty password.
    if (at == std::string::npos) return failed;
    if (decoded.substr(0, at) != login_name()) return failed;   // bound to another login name
    return {true, decoded.substr(at + sizeof kLoginSeparator - 1)};
}

int make_directory(const std::string& path) {
    sysutl_credentials_t credentials;
    if (credutl_get_sid_credentials(&credentials) != 0) return kDirectoryStatusFailed;
    mode_t mode = tbs_fmode_t_to_mode_t(tbs_umask_fmode(0777)) & ~static_cast<mode_t>(S_IRWXO);
    // The directory is made with the caller's own user and primary group only.
    credentials.group_count = 0;
    if (unix_nt_access(path.c_str(), 0) == 0) return kDirectoryStatusFailed;
    int result = server_create_fsobj(path.c_str(), &credentials, mode, SERVER_FSOBJ_DIRECTORY);
    if (result != 0) return tbs_errno2status(result);
    return 0;
}

}  // namespace tvmx_ext
