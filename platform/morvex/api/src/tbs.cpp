// Status texts, the internal-error log, object ids and UUIDs.
#include "morvex/tbs.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

#include "morvex/api_support.h"
#include "morvex/imsg.h"
#include "morvex/store/host.h"
#include "morvex/store/uuid.h"
#include "win/host_files.h"

namespace {

// Reads exactly 16 bytes, so the caller must pass a complete id.
morvex::Uuid to_cpp(const std::uint8_t* bytes) {
    morvex::Uuid u;
    std::memcpy(u.bytes.data(), bytes, 16);
    return u;
}

// Shared by uuids and oids, which are separate types that both keep their value in a bytes field.
// No buffer size is passed, so the caller must provide room for the longest form and its
// terminator. A null id gives an empty text.
template <class Id>
void write_text(const Id* id, char* buffer, bool dotted) {
    if (!buffer) return;
    if (!id) {
        buffer[0] = '\0';
        return;
    }
    auto u = to_cpp(id->bytes);
    std::string s = dotted ? u.to_dotted() : u.to_string();
    std::memcpy(buffer, s.c_str(), s.size() + 1);
}

template <class Id>
tbs_status_t parse_text(const char* text, Id* out) {
    if (!out) return TBS_ST_ERROR;
    // Cleared before the text is looked at, so a null or malformed text leaves the null id in out
    // and not a stale one.
    std::memset(out->bytes, 0, 16);
    if (!text) return TBS_ST_BAD_NAME;
    auto u = morvex::Uuid::parse(text);
    if (!u) return TBS_ST_BAD_NAME;
    std::memcpy(out->bytes, u->bytes.data(), 16);
    return 0;
}

// Formats in two passes: the first measures, the second writes into a string of that length.
std::string vformat(const char* format, va_list args) {
    va_list copy;
    // vsnprintf uses up the va_list it is given, so the measuring pass works on a copy and args
    // stays fresh for the second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return format;
    std::string out(static_cast<std::size_t>(n), '\0');
    // The size passed includes the terminator. For a text of 5 characters it is 6, and the final
    // zero lands on the terminator that the string already keeps there.
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    return out;
}

}  // namespace

namespace {

constexpr int kGenericCount = 48;

struct GenericTable {
    const char* texts[kGenericCount];
    std::uint16_t ids[kGenericCount];
    msg_table table;
    // Positions run from 0 to 47 and carry the ids 1 to 48. A position takes one string unless it
    // is one of the two replaced below, whose formats need two and three arguments.
    GenericTable() {
        for (int i = 0; i < kGenericCount; ++i) {
            texts[i] = "%s\n";
            ids[i] = static_cast<std::uint16_t>(i + 1);
        }
        texts[TBS_MSG_CALL_FAILED] = "%s: %s\n";
        texts[TBS_MSG_CALL_ARG_FAILED] = "%s(%s): %s\n";
        // The table points at the arrays of this same object, so a copied GenericTable would still
        // refer to the original's arrays. The function below keeps a single static instance and
        // hands out its address.
        table = {"tbs_lib", "tbs", 1, kGenericCount, texts, ids};
    }
};

}  // namespace

extern "C" {

const msg_table* _tbs_tbs_msg_table_adr(void) {
    static const GenericTable generic;
    return &generic.table;
}

const tbs_uuid_t TBS_UUID_NULL = {};
const tbs_oid_t TBS_OID_NULL = {};

const char* tbs_strerror(tbs_status_t status) { return morvex::status_text(status); }

// Several error numbers can share one status, and those not listed become TBS_ST_ERROR, so the
// original errno cannot be recovered from the result.
tbs_status_t tbs_errno2status(int error_number) {
    switch (error_number) {
    case ENOENT: return TBS_ST_NOT_FOUND;
    case EACCES:
    case EPERM: return TBS_ST_PERMISSION;
    case EEXIST: return TBS_ST_DUPLICATE;
    case EBUSY: return TBS_ST_BUSY;
    default: return TBS_ST_ERROR;
    }
}

void tbs_log_int_error(const char* set_name, const void* table, int position, const char* source_path, int line,
                       int reserved, ...) {
    (void)reserved;
    std::string text;
    const auto* t = static_cast<const imsg_table_t*>(table);
    if (t && position >= 0 && position < t->count && t->texts && t->texts[position]) {
        va_list args;
        va_start(args, reserved);
        text = vformat(t->texts[position], args);
        va_end(args);
    } else {
        text = "message " + std::to_string(position) + " of an unknown table\n";
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::string set = set_name ? set_name : "";
    std::string source = source_path ? source_path : "";
    // The log is best effort: a host without a log folder loses the entry,
    // never the caller's work (nor its errno).
    const int caller_errno = errno;
    try {
        morvex::Host host;
        // Never creates a host folder: without one the entry is only shown.
        if (!std::filesystem::is_directory(host.root())) throw std::runtime_error("no host");
        win::make_host_folders(host.log_dir());
        std::string one_line = text;
        for (auto& c : one_line)
            if (c == '\n') c = ' ';
        win::append_host_file(host.internal_error_log(), std::to_string(std::time(nullptr)) + '\t' + set + '\t' +
                                                             source + ':' + std::to_string(line) + '\t' + one_line +
                                                             '\n');
    } catch (...) {
    }
    errno = caller_errno;
    std::string shown = "Internal error in " + set + ": " + text + "\n";
    imsg_emit(IMSG_CLASS_ERROR, shown.c_str());
}

// Null pointers are equal to nothing here, not even to each other. The compare functions below
// differ: they read a null pointer as the null id, so two null pointers compare as 0.
int tbs_uuid_eq(const tbs_uuid_t* a, const tbs_uuid_t* b) { return a && b && std::memcmp(a, b, 16) == 0; }
int tbs_oid_eq(const tbs_oid_t* a, const tbs_oid_t* b) { return a && b && std::memcmp(a, b, 16) == 0; }

int tbs_uuid_cmp(const tbs_uuid_t* a, const tbs_uuid_t* b) {
    const tbs_uuid_t* x = a ? a : &TBS_UUID_NULL;
    const tbs_uuid_t* y = b ? b : &TBS_UUID_NULL;
    int c = std::memcmp(x, y, 16);
    // memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1 for callers.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int tbs_oid_cmp(const tbs_oid_t* a, const tbs_oid_t* b) {
    // Both id types are compared as 16 raw bytes. Null pointers pass through the cast and are
    // replaced in tbs_uuid_cmp.
    return tbs_uuid_cmp(reinterpret_cast<const tbs_uuid_t*>(a), reinterpret_cast<const tbs_uuid_t*>(b));
}

int tbs_uuid_is_null(const tbs_uuid_t* id) { return !id || std::memcmp(id, &TBS_UUID_NULL, 16) == 0; }
int tbs_oid_is_null(const tbs_oid_t* id) { return !id || std::memcmp(id, &TBS_OID_NULL, 16) == 0; }

// A null pointer hashes to 0 without reaching hash32.
std::uint32_t tbs_uuid_to_hash32(const tbs_uuid_t* id) { return id ? to_cpp(id->bytes).hash32() : 0; }
std::uint32_t tbs_oid_to_hash32(const tbs_oid_t* id) { return id ? to_cpp(id->bytes).hash32() : 0; }

void tbs_uuid_to_str(const tbs_uuid_t* id, char* buffer) { write_text(id, buffer, false); }
void tbs_uuid_to_dstr(const tbs_uuid_t* id, char* buffer) { write_text(id, buffer, true); }
void tbs_oid_to_str(const tbs_oid_t* id, char* buffer) { write_text(id, buffer, false); }
void tbs_oid_to_dstr(const tbs_oid_t* id, char* buffer) { write_text(id, buffer, true); }

// The plain and dotted variants share one parser, so neither insists on its own notation.
tbs_status_t tbs_str_to_uuid(const char* text, tbs_uuid_t* out) { return parse_text(text, out); }
tbs_status_t tbs_dstr_to_uuid(const char* text, tbs_uuid_t* out) { return parse_text(text, out); }
tbs_status_t tbs_str_to_oid(const char* text, tbs_oid_t* out) { return parse_text(text, out); }
tbs_status_t tbs_dstr_to_oid(const char* text, tbs_oid_t* out) { return parse_text(text, out); }

tbs_status_t tbs_uuid_gen(tbs_uuid_t* out) {
    if (!out) return TBS_ST_ERROR;
    auto u = morvex::Uuid::generate();
    std::memcpy(out->bytes, u.bytes.data(), 16);
    return 0;
}

}
