// Mount options and the Hodra mount record.
#include "mount/mount_hodra.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "morvex/adm.h"
#include "morvex/fileutl.h"
#include "morvex/ntpfxmap.h"
#include "morvex/poolmap.h"
#include "morvex/rgy.h"
#include "morvex/stg.h"
#include "morvex/tbs.h"
#include "morvex/vob_utl.h"
#include "morvex/wrsd.h"
#include "hodra/mount_table.h"

namespace {

// Turns a mount entry, that is a directory, a source name and a comma-separated option string,
// into the record for the Hodra driver. mount_hodra clears the record, fills the fields common to
// both kinds of mount and then goes on to mount_view_root or mount_vob, which read further options
// and ask the host, the broker or the registry for the rest. Option lookups share one static copy
// of the option string. The record's texts point into static buffers, the record area and the
// caller's entry, so a record holds only until the next call, and calls must not overlap.
constexpr std::size_t kOptionCopySize = 1024;
constexpr std::size_t kHostSize = 64;
constexpr std::size_t kPathSize = 1024;

// Each value is the zero-based position of its text in kOptionTexts: 13 is "Unable to get wrsd
// port number". A text put in ahead of these shifts them.
enum OptionMessage {
    kObsoleteViewRootOptions = 11,
    kNoBrokerPort = 13,
    kBadUuidOption = 14,
    kVobNotResponding = 15,
    kNoVobIdentifier = 16,
    kBadNumericOption = 17,
};

// The process-wide buffers: the parser's copy of the options, and the
// texts the last record points to.
char option_copy[kOptionCopySize];
// Filled from gethostname for a view root and from the registry for a VOB.
char host_buffer[kHostSize];
char storage_buffer[kPathSize];
char suffix_buffer[kPathSize];
// A working copy only: the record gets an absolute pathname made from it, never a pointer into it.
char name_copy[kPathSize];

// The absolute pathnames and the pool map of the last record. Emptied by the
// next mount_hodra, like the buffers above: the driver copies what it keeps,
// so a process that mounts again and again does not grow.
stg_area_t record_area = 0;

const msg_table* option_table() { return _mount_hodra_mntrpc_msg_table_adr(); }

char* record_strdup(const char* text) { return stg_area_strdup(record_area, text); }

// Cuts a long text silently and takes null as empty. strncpy writes no terminator when the source
// fills the space, hence the last line: with size 64, a 70-character name keeps its first 63. The
// size must be at least 1, or size - 1 wraps around.
void copy_bounded(char* dest, std::size_t size, const char* src) {
    std::strncpy(dest, src ? src : "", size - 1);
    dest[size - 1] = '\0';
}

// Keeps the pointer and copies nothing, so the text must outlive the record. The two numbers are
// the length without and with the terminator: "sdft" gives 4 and 5, an empty text 0 and 1. Null is
// not allowed.
hodra_text_t text_of(const char* text) {
    auto length = static_cast<std::uint32_t>(std::strlen(text));
    return hodra_text_t{text, length, length + 1};
}

// True for a bare name and for name=value alike. It overwrites option_copy, so a pointer from an
// earlier hasmntopt is spent afterwards.
bool has(const mntrpc_mntent_t* entry, const char* name) { return mntrpc::hasmntopt(entry, name) != nullptr; }

// The option parser's rule: the token is the name, or the name and "=".
bool names_option(const char* token, const char* name, std::size_t name_length) {
    return std::strncmp(token, name, name_length) == 0 && (token[name_length] == '\0' || token[name_length] == '=');
}

// How many tokens the option parser would match for `name` (in the same
// first characters of the option text it looks at).
int option_count(const mntrpc_mntent_t* entry, const char* name) {
    char copy[kOptionCopySize];
    copy_bounded(copy, sizeof copy, entry->mnt_opts);
    const std::size_t name_length = std::strlen(name);
    int count = 0;
    char* state = nullptr;
    for (char* token = strtok_r(copy, ",", &state); token; token = strtok_r(nullptr, ",", &state))
        if (names_option(token, name, name_length)) ++count;
    return count;
}

// A string option's value, freed at the end of the scope.
struct OptionValue {
    // The text is null when the option is missing, has no '=' or has an empty value, so users test
    // it first.
    OptionValue(const char* name, const mntrpc_mntent_t* entry) : text(mntrpc::string_option(name, entry)) {}
    ~OptionValue() { std::free(text); }
    // A copy would free the same text twice.
    OptionValue(const OptionValue&) = delete;
    OptionValue& operator=(const OptionValue&) = delete;
    char* text;
};

// A heap copy of an absolute pathname of `path`, or null.
const char* absolute_copy(const char* path, bool object_path, char* buffer) {
    // The buffer must hold kPathSize bytes. It is an output as well: callers feed the absolute
    // path left there into the second conversion, the one for the object path.
    int rc = object_path ? fileutl_absobjpn(path, buffer, static_cast<int>(kPathSize))
                         : fileutl_abspn(path, buffer, static_cast<int>(kPathSize));
    return rc == 0 ? record_strdup(buffer) : nullptr;
}

// Splits the poolmap value into pairs, for example "sdft>/p/sdft;cdft>/p/cdft", and gives each
// pair a pool entry with the name, the absolute path and the object path. On failure the record
// may already hold a count or half-filled entries, so it must not be used after a nonzero return.
int crack_poolmaps(const char* value, hodra_mount_record_t* record) {
    // Scratch space for the split strings, deleted on every way out from here. Whatever the record
    // keeps is copied into record_area.
    stg_area_t area = stg_create_area(1024);
    if (!area) {
        imsg_print(6, _tbs_tbs_msg_table_adr(), TBS_MSG_CALL_FAILED, "crack_poolmaps",
                   "Cannot allocate poolmap storage area");
        return 1;
    }
    int count = 0;
    char** first = nullptr;
    char** second = nullptr;
    if (poolmap_crack_mapstring(value, area, &count, &first, &second) != 0) {
        stg_delete_area(&area);
        return 1;
    }
    record->pool_count = static_cast<std::uint32_t>(count);
    // At least one entry: an empty map is no allocation failure.
    auto* pools = static_cast<hodra_pool_entry_t*>(
        stg_alloc(record_area, sizeof(hodra_pool_entry_t) * static_cast<std::size_t>(count > 0 ? count : 1)));
    if (!pools) {
        imsg_print(6, _tbs_tbs_msg_table_adr(), TBS_MSG_CALL_FAILED, "crack_poolmaps",
                   "Cannot allocate poolmap pointer space");
        stg_delete_area(&area);
        return 1;
    }
    record->pools = pools;
    char absolute[kPathSize];
    char object[kPathSize];
    for (int i = 0; i < count; ++i) {
        // Room for the terminator: the conversion never makes a path longer.
        if (ntpfxmap_convert(second[i], static_cast<int>(std::strlen(second[i]) + 1)) != 0) {
            stg_delete_area(&area);
            return 1;
        }
        const char* first_copy = record_strdup(first[i]);
        const char* path = absolute_copy(second[i], false, absolute);
        // Tried only when the first conversion worked, because its input is the result left in
        // `absolute`.
        const char* object_path = path ? absolute_copy(absolute, true, object) : nullptr;
        if (!first_copy || !path || !object_path) {
            stg_delete_area(&area);
            return 1;
        }
        pools[i] = hodra_pool_entry_t{text_of(first_copy), text_of(path), text_of(object_path)};
    }
    stg_delete_area(&area);
    return 0;
}

int mount_view_root(const mntrpc_mntent_t* entry, hodra_mount_record_t* record) {
    // One notice is enough for any number of these options, and the mount goes on.
    if (has(entry, "soft") || has(entry, "intr") || has(entry, "timeo") || has(entry, "retrans"))
        imsg_print(4, option_table(), kObsoleteViewRootOptions);
    record->flags |= hodra::kMountViewRoot;
    // A failed gethostname leaves an empty name, which the broker refuses.
    std::memset(host_buffer, 0, sizeof host_buffer);
    if (gethostname(host_buffer, sizeof host_buffer) != 0) host_buffer[0] = '\0';
    // POSIX leaves open whether a name that had to be cut is terminated, and text_of needs the
    // terminator.
    host_buffer[kHostSize - 1] = '\0';
    record->host = text_of(host_buffer);
    if (wrsd_get_port(host_buffer, &record->broker_port) != 0) {
        imsg_print(6, option_table(), kNoBrokerPort);
        return 1;
    }
    OptionValue suffix("xnsuffix", entry);
    // The option's text is freed when this function returns, so the record points to a static
    // copy. A missing or empty xnsuffix gives "@@".
    copy_bounded(suffix_buffer, sizeof suffix_buffer, suffix.text ? suffix.text : "@@");
    record->xnsuffix = text_of(suffix_buffer);
    if (int rc = adm_hodra_get_tunables(record->tunables, nullptr)) {
        imsg_print(6, _tbs_tbs_msg_table_adr(), TBS_MSG_CALL_FAILED, "adm_hodra_get_tunables", tbs_strerror(rc));
        return 1;
    }
    return 0;
}

int mount_vob(const mntrpc_mntent_t* entry, hodra_mount_record_t* record) {
    record->flags |= hodra::kMountVob;
    record->export_id = mntrpc::numeric_option("exportid", entry);

    copy_bounded(name_copy, sizeof name_copy, entry->mnt_fsname);
    if (char* semicolon = std::strchr(name_copy, ';')) *semicolon = '\0';

    tbs_uuid_t replica = TBS_UUID_NULL;
    {
        OptionValue uuid("uuid", entry);
        if (uuid.text) {
            if (tbs_str_to_uuid(uuid.text, &replica) != 0) {
                imsg_print(6, option_table(), kBadUuidOption);
                return 1;
            }
        } else if (vob_ob_stg_pname_to_replica_uuid(name_copy, &replica) != 0) {
            imsg_print(6, option_table(), kVobNotResponding, name_copy);
            return 1;
        }
    }
    std::memcpy(record->replica, replica.bytes, 16);

    if (!has(entry, "no_rgy_pools")) {
        // Mounting registers the pools of one "poolmap" option; which of
        // several would be mapped is no rule worth having.
        if (option_count(entry, "poolmap") > 1) {
            imsg_print(6, _tbs_tbs_msg_table_adr(), TBS_MSG_CALL_FAILED, "crack_poolmaps",
                       "the option \"poolmap\" is given more than once");
            return 1;
        }
        OptionValue poolmap("poolmap", entry);
        if (poolmap.text && crack_poolmaps(poolmap.text, record) != 0) return 1;
    }

    char uuid_text[TBS_ID_STR_SIZE] = {};
    tbs_uuid_to_str(&replica, uuid_text);
    if (int rc = rgy_getinfo_by_uuid(RGY_KIND_VOB_OBJECT, 0, nullptr, RGY_KEY_REPLICA_UUID, &replica, 0, nullptr,
                                     static_cast<int>(kPathSize), storage_buffer, nullptr, nullptr, nullptr, nullptr)) {
        imsg_print(6, _tbs_tbs_msg_table_adr(), TBS_MSG_CALL_ARG_FAILED, "rgy_getinfo_by_uuid", uuid_text,
                   tbs_strerror(rc));
        return 1;
    }
    const char* region = nullptr;
    if (int rc = rgy_get_default_region(&region)) {
        imsg_print(6, _tbs_tbs_msg_table_adr(), TBS_MSG_CALL_FAILED, "rgy_get_default_region", tbs_strerror(rc));
        return 1;
    }
    if (int rc = rgy_getinfo_by_uuid(RGY_KIND_VOB_TAG, 0, region, RGY_KEY_REPLICA_UUID, &replica,
                                     static_cast<int>(kHostSize), host_buffer, 0, nullptr, nullptr, nullptr, nullptr,
                                     nullptr)) {
        imsg_print(6, _tbs_tbs_msg_table_adr(), TBS_MSG_CALL_ARG_FAILED, "rgy_getinfo_by_uuid", uuid_text,
                   tbs_strerror(rc));
        return 1;
    }
    tbs_uuid_t family = TBS_UUID_NULL;
    if (rgy_getuuid_by_uuid(RGY_KIND_VOB_OBJECT, 0, nullptr, RGY_KEY_REPLICA_UUID, &replica, RGY_KEY_FAMILY_UUID,
                            &family, nullptr) != 0) {
        imsg_print(6, option_table(), kNoVobIdentifier);
        return 1;
    }
    std::memcpy(record->family, family.bytes, 16);
    record->host = text_of(host_buffer);
    record->storage = text_of(storage_buffer);

    char absolute[kPathSize];
    char object[kPathSize];
    const char* fs_name = absolute_copy(name_copy, false, absolute);
    const char* object_path = fs_name ? absolute_copy(absolute, true, object) : nullptr;
    if (!fs_name || !object_path) return 1;
    record->fs_name = text_of(fs_name);
    record->object_path = text_of(object_path);

    if (has(entry, "actimeo")) {
        int all = mntrpc::numeric_option("actimeo", entry);
        record->acregmax = record->acregmin = record->acdirmax = record->acdirmin = all;
    }
    if (has(entry, "acregmax")) record->acregmax = mntrpc::numeric_option("acregmax", entry);
    if (has(entry, "acregmin")) record->acregmin = mntrpc::numeric_option("acregmin", entry);
    if (has(entry, "acdirmax")) record->acdirmax = mntrpc::numeric_option("acdirmax", entry);
    if (has(entry, "acdirmin")) record->acdirmin = mntrpc::numeric_option("acdirmin", entry);
    if (has(entry, "noac")) record->flags |= hodra::kMountNoAc;
    if (has(entry, "nodnlc")) record->flags |= hodra::kMountNoDnlc;
    if (has(entry, "ro")) record->flags |= hodra::kMountReadOnly;
    return 0;
}

}  // namespace

namespace mntrpc {

const char* hasmntopt(const mntrpc_mntent_t* entry, const char* name) {
    if (!entry || !name) return nullptr;
    copy_bounded(option_copy, sizeof option_copy, entry->mnt_opts);
    std::size_t name_length = std::strlen(name);
    char* state = nullptr;
    for (char* token = strtok_r(option_copy, ",", &state); token; token = strtok_r(nullptr, ",", &state))
        if (names_option(token, name, name_length)) return token;
    return nullptr;
}

int numeric_option(const char* name, const mntrpc_mntent_t* entry) {
    const char* token = hasmntopt(entry, name);
    if (!token) return 0;
    const char* equals = std::strchr(token, '=');
    if (!equals) {
        imsg_print(6, option_table(), kBadNumericOption, token);
        return 0;
    }
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(equals + 1, &end, 0);
    // A value the record's 32-bit field cannot hold is refused like one
    // without digits, rather than stored cut to its low bits.
    if (end == equals + 1 || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        imsg_print(6, option_table(), kBadNumericOption, token);
        return 0;
    }
    return static_cast<int>(value);
}

// The result is a malloc copy that the caller frees, so it survives later lookups. Null also
// stands for an empty value and for failed memory.
char* string_option(const char* name, const mntrpc_mntent_t* entry) {
    const char* token = hasmntopt(entry, name);
    if (!token) return nullptr;
    const char* equals = std::strchr(token, '=');
    if (!equals) return nullptr;
    const char* value = equals + 1;
    while (*value == ' ' || *value == '\t') ++value;
    // Leading blanks are skipped and the value ends at the next blank: "xnsuffix= .x y" gives
    // ".x".
    std::size_t length = std::strcspn(value, " ,\t");
    if (length == 0) return nullptr;
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, value, length);
    copy[length] = '\0';
    return copy;
}

}  // namespace mntrpc

// Returns 0 when the record is complete and 1 otherwise; after a 1 its contents are not to be
// used. The last two arguments are ignored.
extern "C" int mount_hodra(const mntrpc_mntent_t* entry, hodra_mount_record_t* record, int, const char*) {
    if (!entry || !record || !entry->mnt_dir) return 1;
    // Options that are absent rely on this: their flags, times and pool count stay zero.
    std::memset(record, 0, sizeof *record);
    if (record_area)
        stg_free_area(record_area, 1);
    else if (!(record_area = stg_create_area(4096)))
        return 1;
    record->kind = HODRA_MOUNT_RECORD_KIND;
    record->size = sizeof(hodra_mount_record_t);
    record->mount_point = text_of(entry->mnt_dir);
    if (has(entry, "soft")) record->flags |= hodra::kMountSoft;
    record->flags |= hodra::kMountHard;
    // Hard is the default and intr takes it away, so the order of these three lines matters:
    // "soft,intr" ends with soft alone.
    if (has(entry, "intr")) record->flags &= ~static_cast<std::uint32_t>(hodra::kMountHard);
    record->timeo = mntrpc::numeric_option("timeo", entry);
    record->retrans = mntrpc::numeric_option("retrans", entry);
    // Decided before the source name is checked, since a view root uses none while a VOB can't do
    // without it.
    if (has(entry, "viewroot")) return mount_view_root(entry, record);
    if (!entry->mnt_fsname) return 1;
    return mount_vob(entry, record);
}
