// The work behind the Perl functions of TVMXext.
#include "tvmx_ext.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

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

bool has_zero_byte(const std::string& text) { return text.find('\0') != std::string::npos; }

// The platform's wrapping of a text free of zero bytes; nothing on failure.
std::optional<std::string> platform_wrap(const std::string& plain) {
    std::size_t size = (plain.size() + 8) * 10;
    HeapText out = heap_block(size);
    if (!out || strutl_extract_head(plain.c_str(), out.get(), size) != 0) return std::nullopt;
    return std::string(out.get());
}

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
    std::size_t result_length = 0;
    // The terminating NUL goes through the conversion too, so a text that
    // ends inside a character is caught. Zero bytes inside the text are
    // characters like any other: the result is taken by its length.
    int status = i18n_iconv_easy_ex(from, text.c_str(), text.size() + 1, &location, to, &result, &result_length);
    if (status == 0 && result) {
        Outcome o{true, std::string(result, result_length)};
        i18n_iconv_free(result);
        if (!o.text.empty() && o.text.back() == '\0') o.text.pop_back();   // the converted terminator
        return o;
    }
    if (result) i18n_iconv_free(result);
    if (status == 0) status = -5;   // success without a result is no success
    return {false, "Error: " + std::string(conversion_status_name(status)) + " Location: " + std::to_string(location)};
}

std::string login_name() {
    const char* name = sysutl_account_loginname();
    return name ? name : "";
}

Outcome wrap_password(const std::string& password) {
    const Outcome failed{false, "Error encrypting password"};
    std::string login = login_name();
    // The platform's encoding reads a text up to its first zero byte: a
    // password holding one would come back shorter.
    if (login.empty() || has_zero_byte(password)) return failed;
    std::string plain = login + kLoginSeparator + password;
    std::optional<std::string> wrapped = platform_wrap(plain);
    if (!wrapped) return failed;
    return {true, *wrapped};
}

Outcome unwrap_password(const std::string& wrapped) {
    const Outcome failed{false, "Error decrypting password"};
    std::string login = login_name();
    // A wrapped text never holds a zero byte: one is the end of a text glued
    // to something else.
    if (login.empty() || has_zero_byte(wrapped)) return failed;
    std::size_t size = 10 * wrapped.size();
    if (size == 0) size = 1;
    HeapText out = heap_block(size);
    if (!out) return failed;
    if (strutl_extract_tail(wrapped.c_str(), out.get(), size) != 0) return failed;
    std::string decoded = out.get();
    // A decoding that stopped at a zero byte would give a shorter password:
    // only the exact wrapping of what was decoded is taken.
    if (platform_wrap(decoded) != wrapped) return failed;
    std::size_t at = decoded.find(kLoginSeparator);
    // A decoded text without the separator was not made by wrap_password:
    // it is refused rather than taken for an empty password.
    if (at == std::string::npos) return failed;
    if (decoded.substr(0, at) != login) return failed;   // bound to another user
    return {true, decoded.substr(at + sizeof kLoginSeparator - 1)};
}

int make_directory(const std::string& path) {
    // The platform reads a path up to its first zero byte, which would make
    // another directory than the one asked for.
    if (has_zero_byte(path)) return kDirectoryStatusFailed;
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
