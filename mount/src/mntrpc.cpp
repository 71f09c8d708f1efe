// Mounting and unmounting VOB tags: registry entries, prefix registrations,
// the storage checks, the mount options and the driver's requests.
#include "mount/mntrpc.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "hodra/driver.h"
#include "morvex/fileutl.h"
#include "morvex/ntpfxmap.h"
#include "morvex/poolmap.h"
#include "morvex/stg.h"
#include "morvex/strutl.h"
#include "morvex/sysutl.h"
#include "morvex/vob_utl.h"
#include "mount/mount_hodra.h"

namespace {

// Capacity of Lookup::entries and the limit passed to the registry. A single-tag lookup needs room
// for more than one entry, or duplicates could not be noticed.
constexpr int kEntryBatch = 50;
constexpr std::size_t kKeySize = 1024;
constexpr std::size_t kReplicaTextSize = 51;
constexpr std::size_t kFlagsCopySize = 256;
constexpr std::size_t kOptionsMax = 1023;   // what the option parser looks at
constexpr int kConversionFailed = 1084;

// Message classes for imsg_print. kErrorContinued is used for the second line of a message that a
// kError line has begun.
enum Class { kInfo = 0, kWarning = 4, kError = 6, kErrorContinued = 7 };

// Message numbers within table(). The arguments at each call have to fit the format of the text
// with that number, so a number cannot change without checking its callers.
enum Message {
    kPermissionToMount = 0,
    kDuplicateTag = 13,
    kDuplicateTagRegion = 14,
    kMissingKey = 18,
    kNoGlobalPath = 19,
    kNotRegistered = 20,
    kStorageNotFound = 22,
    kNoTagInfo = 27,
    kAlreadyMounted = 30,
    kNotMounted = 31,
    kOptionsTooLong = 33,
    kMounting = 34,
    kUnmounting = 35,
    kNotADirectory = 37,
    kUnableToMount = 54,
    kUnableToUnmount = 55,
};

const msg_table* table() { return _mntrpc_mntrpc_msg_table_adr(); }

// Prints only at verbosity 2 or more and with tracing on for "mntrpc". The arguments are evaluated
// by the caller either way, so they must be valid even when nothing is printed; that is why null
// strings are replaced before the trace calls.
void trace(const char* format, ...) {
    if (imsg_get_desired_verbosity() < 2 || !imsg_should_trace("mntrpc", 2)) return;
    va_list args;
    va_start(args, format);
    imsg_vprint(kInfo, format, -1, args);
    va_end(args);
}

// The blanks on both sides are part of the match: "x -a y" asks for all tags, while "-a" alone
// does not. Null counts as no flags.
bool wants_all(const char* flags) { return flags && std::strstr(flags, " -a ") != nullptr; }

// The work copy of flags without " -a " that the all-tags forms make; 0 or
// the code after its message.
int strip_all_flag(const char* flags) {
    char work[kFlagsCopySize];
    // At most 255 characters are copied, and strncpy adds no terminator when it fills its limit,
    // so the next line sets one.
    std::strncpy(work, flags, sizeof work - 1);
    work[sizeof work - 1] = '\0';
    const char* hit = std::strstr(work, " -a ");
    if (!hit) return 0;   // the flag lay beyond the work copy
    // The 4 is the length of " -a ". The edited copy stays local, and callers use only the return
    // code.
    int rc = strutl_replace_substr(work, static_cast<std::size_t>(hit - work), sizeof work, 4, "");
    if (rc != 0) imsg_print(kError, _tbs_tbs_msg_table_adr(), TBS_MSG_CALL_FAILED, "strutl_replace_substr",
                            tbs_strerror(rc));
    return rc;
}

int read_key(const rgy_entry_t* entry, int key, std::size_t size, char* buffer) {
    return rgy_getstring_from_entry(entry, key, size, buffer);
}

// The entries of one registry lookup, freed (and the cursor closed) at the end.
struct Lookup {
    ~Lookup() {
        free_entries();
        rgy_close_cursor(cursor);
    }
    void free_entries() {
        for (int i = 0; i < count; ++i) rgy_delete_entry(entries[i]);
        // Setting the count to 0 lets mount_all empty a batch inside its loop without the
        // destructor deleting those entries again.
        count = 0;
    }
    rgy_cursor_t cursor = 0;
    rgy_entry_t* entries[kEntryBatch] = {};
    int count = 0;
};

// The pool pathnames of registry options, each without one trailing separator.
int pool_paths(const char* options, std::vector<std::string>& out) {
    stg_area_t area = stg_create_area(1024);
    if (!area) return TBS_ST_ERROR;
    int count = 0;
    void* other = nullptr;
    poolmap_pool_t* pools = nullptr;
    int rc = poolmap_crack_mntopts(options, area, &count, &other, &pools);
    for (int i = 0; rc == 0 && i < count; ++i) {
        // Copied into a string because the pool map was built with the area, which is deleted
        // before returning.
        std::string path = pools[i].path ? pools[i].path : "";
        // Takes off one separator only: "d:\pool\" becomes "d:\pool", and a path of a single
        // separator becomes empty.
        if (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
        out.push_back(path);
    }
    stg_delete_area(&area);
    return rc;
}

// The pool registrations of one mount: given back unless the mount succeeds,
// so failed mounts leave no registrations behind.
struct PoolRegistrations {
    ~PoolRegistrations() {
        if (!keep)
            for (const std::string& path : paths) ntpfxmap_unregister(path.c_str());
    }
    std::vector<std::string> paths;
    bool keep = false;
};

// Reads the path from the entry again, because mntrpc_mount1_tag converts its own buffer in place
// while the registration was made under the unconverted text.
void unregister_global_path(const rgy_entry_t* entry) {
    char global_path[kKeySize];
    if (read_key(entry, RGY_KEY_GLOBAL_PATH, sizeof global_path, global_path) == 0) ntpfxmap_unregister(global_path);
}

// Wraps one driver request in a zeroed control block. The return value tells how the call itself
// went; the driver's status word is a separate result that a caller gets only by passing a
// pointer.
int send_request(std::uint32_t request, void* data, std::uint32_t length, std::uint32_t* status_word = nullptr) {
    hodra_ctl_block_t block{};
    block.request = request;
    block.data_length = length;
    block.data = data;
    int rc = view_mfs_ioctl(&block);
    if (status_word) *status_word = block.status;
    return rc;
}

// The result of one tag's mount as the callers count it: an entry that is
// already mounted is a failure to the caller, and a failed mount gives back
// its global-path registration.
int counted_mount(const char* options, const rgy_entry_t* entry, const char* region) {
    int rc = mntrpc_mount1_tag(options, entry, region);
    // Translated before the clean-up below on purpose: the tag is already mounted, and its
    // global-path registration still serves that mount, so it must not be given back.
    if (rc == 1067) return 1001;
    if (rc != 0) unregister_global_path(entry);
    return rc;
}

// Walks the registry in batches and mounts each public tag that may be mounted automatically. One
// tag's failure does not stop the rest; the first failure becomes the result. With results 0, 1001
// and 0 all three are tried and 1001 is returned, which also happens when one was already mounted.
int mount_all(const char* options, const char* region) {
    int result = 0;
    Lookup lookup;
    int rc = 0;
    // The cursor carries the position from batch to batch. The loop ends on a registry error or
    // when the cursor comes back as 0, and the check after the loop tells the two apart.
    while ((rc = rgy_get_entry(RGY_KIND_VOB_TAG, 0, region, &lookup.cursor, kEntryBatch, lookup.entries,
                               &lookup.count)) == 0 &&
           lookup.cursor != 0) {
        for (int i = 0; i < lookup.count; ++i) {
            const rgy_entry_t* entry = lookup.entries[i];
            char access[kKeySize];
            char registry_options[kKeySize];
            int entry_result = read_key(entry, RGY_KEY_ACCESS, sizeof access, access);
            // A tag without an access word is not public: skipped, as the others.
            if (entry_result == TBS_ST_NOT_FOUND) {
                entry_result = 0;
                access[0] = '\0';
            }
            if (entry_result == 0 && std::strcmp(access, "public") == 0) {
                entry_result = read_key(entry, RGY_KEY_MOUNT_OPTIONS, sizeof registry_options, registry_options);
                if (entry_result == TBS_ST_NOT_FOUND) {
                    registry_options[0] = '\0';
                    entry_result = 0;
                }
                // A plain substring search, so "noauto" is found anywhere in the list, as in
                // "ro,noauto". The options read here serve this check only: mntrpc_mount1_tag
                // reads them again.
                if (entry_result == 0 && !std::strstr(registry_options, "noauto"))
                    entry_result = counted_mount(options, entry, region);
            }
            if (result == 0) result = entry_result;
        }
        // The next call fills the same array, so this batch has to be deleted first or its entries
        // would be lost.
        lookup.free_entries();
    }
    // A registry that fails half-way fails the call.
    if (rc != 0 && result == 0) result = rc;
    return result;
}

}  // namespace

namespace {

// The region asked for; NULL or "" is the host's default region.
int region_or_default(const char*& region) {
    if (region && *region) return 0;
    return rgy_get_default_region(&region);
}

}  // namespace

extern "C" int mntrpc_mount_tag(const char* tag, const char* options, const char* flags) {
    return mntrpc_mount_region_tag(tag, nullptr, options, flags);
}

extern "C" int mntrpc_mount_region_tag(const char* tag, const char* region, const char* options, const char* flags) {
    tag = tag ? tag : "";
    options = options ? options : "";
    flags = flags ? flags : "";
    trace("mntrpc_mount_tag:tag:%s, options:%s\n flags:%s\n", tag, options, flags);
    if (int rc = region_or_default(region)) return rc;

    if (wants_all(flags)) {
        if (int rc = strip_all_flag(flags)) return rc;
        return mount_all(options, region);
    }

    Lookup lookup;
    int result = rgy_findbystring_entry(RGY_KIND_VOB_TAG, 0, region, RGY_KEY_TAG_NAME, tag, &lookup.cursor,
                                        kEntryBatch, lookup.entries, &lookup.count);
    trace("mntrpc_mount_tag: findbystr stat:%d count:%d\n", result, lookup.count);
    if (result != 0) return result;
    if (lookup.cursor == 0 || lookup.count == 0) {
        imsg_print(kError, table(), kNotRegistered, tag);
        return 1001;
    }
    if (lookup.count > 1) {
        imsg_print(kError, table(), kDuplicateTag);
        imsg_print(kErrorContinued, table(), kDuplicateTagRegion, tag, region);
        return 1001;
    }
    return counted_mount(options, lookup.entries[0], region);
}

// Checks what can fail before asking the driver: the tag, the global path, the pools, the storage
// directory and last the options. Pool registrations are given back here on failure, but the
// global-path registration is not; counted_mount does that, and any other caller has to do the
// same.
extern "C" int mntrpc_mount1_tag(const char* options, const rgy_entry_t* entry, const char* region) {
    options = options ? options : "";
    char tag[kKeySize];
    if (int rc = read_key(entry, RGY_KEY_TAG_NAME, sizeof tag, tag)) {
        imsg_print(kError, table(), kMissingKey, "", region ? region : "", rc);
        return 1002;
    }
    // Stands before the first registration, so an already mounted tag returns 1067 without having
    // changed anything.
    if (vob_utl_is_mounted_vob_pname(tag)) {
        imsg_print(kInfo, table(), kAlreadyMounted, tag);
        return 1067;
    }

    char global_path[kKeySize];
    if (int rc = read_key(entry, RGY_KEY_GLOBAL_PATH, sizeof global_path, global_path)) {
        imsg_print(kError, table(), kMissingKey, tag, region ? region : "", rc);
        return 1002;
    }
    // An entry marked as having no global path is turned away before the registration is tried.
    // The prefix is registered in the registry's spelling and converted only afterwards, in place,
    // so from the conversion on global_path holds the form used for the storage check and the
    // mount.
    if (std::strcmp(global_path, RGY_NO_GPATH) == 0 || ntpfxmap_register(global_path) != 0) {
        imsg_print(kError, table(), kStorageNotFound, global_path);
        return 1002;
    }
    if (ntpfxmap_convert(global_path, sizeof global_path) != 0) {
        imsg_print(kError, table(), kMissingKey, tag, region ? region : "", kConversionFailed);
        return 1002;
    }

    // Mount options that the registry keeps; none is the same as empty ones.
    char registry_options[kKeySize] = {};
    int rc = read_key(entry, RGY_KEY_MOUNT_OPTIONS, sizeof registry_options, registry_options);
    // A missing key is normal and means no pools; any other failure stops the mount, since pools
    // might be overlooked.
    if (rc == TBS_ST_NOT_FOUND) {
        registry_options[0] = '\0';
    } else if (rc != 0) {
        imsg_print(kError, table(), kMissingKey, tag, region ? region : "", rc);
        return 1002;
    }
    std::vector<std::string> pools;
    if (pool_paths(registry_options, pools) != 0) {
        imsg_print(kError, table(), kMissingKey, tag, region ? region : "", TBS_ST_BAD_NAME);
        return 1002;
    }
    // Declared before the loop so that a failure at the third pool also gives back the first two.
    PoolRegistrations registered;
    for (std::string& pool : pools) {
        if (ntpfxmap_register(pool.c_str()) != 0) {
            imsg_print(kError, table(), kStorageNotFound, pool.c_str());
            return 1002;
        }
        // Recorded right after registering and before the conversion, so that a failed conversion
        // or a missing directory still gives this pool back. The unconverted text is kept because
        // unregistering needs it.
        registered.paths.push_back(pool);
        // The conversion writes into its buffer, so it gets a terminated copy and the registered
        // text stays as it is.
        std::vector<char> converted(pool.begin(), pool.end());
        converted.push_back('\0');
        if (ntpfxmap_convert(converted.data(), static_cast<int>(converted.size())) != 0) {
            imsg_print(kError, table(), kMissingKey, tag, region ? region : "", kConversionFailed);
            return kConversionFailed;
        }
        struct stat st {};
        if (fileutl_stat(converted.data(), &st) != 0) {
            imsg_print(kError, table(), kStorageNotFound, converted.data());
            return 1002;
        }
    }

    char replica_text[kReplicaTextSize];
    if (int rc2 = read_key(entry, RGY_KEY_REPLICA_UUID, sizeof replica_text, replica_text)) {
        imsg_print(kError, table(), kMissingKey, tag, region ? region : "", rc2);
        return 1002;
    }

    char access[kKeySize] = {};
    // An access word that is missing or cannot be read makes the tag non-public, which leads to
    // the stricter checks below.
    bool is_public = read_key(entry, RGY_KEY_ACCESS, sizeof access, access) == 0 && std::strcmp(access, "public") == 0;
    // Cleared so that the EACCES test below judges this call and not an error left from an earlier
    // one.
    errno = 0;
    struct stat st {};
    if (fileutl_stat(global_path, &st) != 0) {
        // Only denied access may be tolerated, and then only for a public tag, which goes on after
        // a warning. Any other error means the storage was not found.
        if (errno != EACCES) {
            imsg_print(kError, table(), kStorageNotFound, global_path);
            return 1002;
        }
        imsg_print(kWarning, table(), kNotADirectory, global_path);
        // The directory check is the one guard of a non-public tag: a storage
        // path that cannot be looked at is not taken on trust.
        if (!is_public) {
            imsg_print(kError, table(), kPermissionToMount, tag);
            imsg_print(kError, table(), kNotADirectory, global_path);
            return 1051;
        }
    } else if (!is_public && !(S_ISDIR(st.st_mode) && st.st_nlink != 0)) {
        imsg_print(kError, table(), kPermissionToMount, tag);
        imsg_print(kError, table(), kNotADirectory, global_path);
        return 1051;
    }

    char mount_options[kKeySize] = {};
    // Options from the caller count only when the caller is privileged and they are not empty;
    // otherwise the registry's are used. When they count they replace the registry's completely
    // and are not merged, and "nosuid" is not added to them.
    if (credutl_is_privileged() && options[0] != '\0') {
        std::strncpy(mount_options, options, sizeof mount_options - 1);
        // The buffer holds 1023 characters and a terminator. Longer options are refused, because
        // cutting them could drop or change the last one.
        if (std::strlen(options) >= sizeof mount_options) {
            imsg_print(kError, table(), kOptionsTooLong, options);
            return 1001;
        }
    } else {
        int rc3 = read_key(entry, RGY_KEY_MOUNT_OPTIONS, sizeof mount_options, mount_options);
        if (rc3 == TBS_ST_NOT_FOUND) {
            mount_options[0] = '\0';
        } else if (rc3 != 0) {
            imsg_print(kError, table(), kMissingKey, tag, region ? region : "", rc3);
            return 1002;
        }
        // The search for "suid" matches "nosuid" as well, so a list that has either is left alone.
        // Otherwise "ro" becomes "ro,nosuid", and an empty list becomes "nosuid" without a leading
        // comma.
        if (!is_public && !std::strstr(mount_options, "suid")) {
            if (mount_options[0] != '\0') strutl_concat(mount_options, ",", kOptionsMax);
            strutl_concat(mount_options, "nosuid", kOptionsMax);
        }
    }

    imsg_print(kInfo, table(), kMounting, tag);
    // The comma is added only when options follow: with replica text R and options "ro" this gives
    // "uuid=R,ro", and without options just "uuid=R".
    std::string option_text = std::string("uuid=") + replica_text + (mount_options[0] ? "," : "") + mount_options;
    // The option parser looks at the first 1023 characters only: an option
    // that would lie beyond them ("ro", "nosuid") must not be lost silently.
    if (option_text.size() > kOptionsMax) {
        // Options that fit their own buffer can still be too long here, since "uuid=", the replica
        // text and a comma come on top.
        imsg_print(kError, table(), kOptionsTooLong, option_text.c_str());
        return 1001;
    }

    // Holds bare pointers into local buffers and option_text, so these must stay unchanged until
    // mount_hodra has returned.
    mntrpc_mntent_t mount_entry{global_path, tag, "-t hodra", option_text.c_str()};
    hodra_mount_record_t record{};
    // The record filled here points into buffers that the next mount_hodra call overwrites, so it
    // has to be sent before another one is built.
    int built = mount_hodra(&mount_entry, &record, 1, imsg_get_app_name());
    int result = 0;
    // A record that could not be built is never sent: the driver is asked only in the other
    // branch, and its code becomes the result.
    if (built != 0) {
        result = 1001;
        imsg_print(kError, table(), kUnableToMount, tbs_strerror(1001));
    } else if ((result = send_request(HODRA_REQUEST_MOUNT, &record, sizeof record)) != 0) {
        imsg_print(kError, table(), kUnableToMount, tbs_strerror(result));
    }
    trace("mntrpc_mount_tag final status:%d cmd_status:%d\n", result, built);
    // Pools stay registered only when the driver accepted the mount; otherwise the destructor
    // unregisters them on return.
    registered.keep = result == 0;
    return result;
}

// For a path that is mounted although the registry does not know it. Without an entry there is no
// replica id to send and no registered prefix to give back, so the id stays zero and only the
// driver is asked.
extern "C" int mntrpc_umount1_tag_noent(const char* pathname) {
    pathname = pathname ? pathname : "";
    if (!vob_utl_is_mounted_vob_pname(pathname)) {
        imsg_print(kInfo, table(), kNotMounted, pathname);
        return 1001;
    }
    imsg_print(kInfo, table(), kUnmounting, pathname);
    auto length = static_cast<std::uint32_t>(std::strlen(pathname));
    // The two numbers are the length without and with the terminator: for "\vb-proj" they are 8
    // and 9.
    hodra_unmount_record_t data{pathname, length, length + 1, {}};
    int result = send_request(HODRA_REQUEST_UNMOUNT, &data, sizeof data);
    if (result != 0) imsg_print(kError, table(), kUnableToUnmount, tbs_strerror(result));
    trace("mntrpc_umount1_tag_noent final status:%d cmd_status:%d\n", result, 0);
    return result;
}

// Reads the entry and checks the mount before asking the driver. Registrations are released only
// after the driver has agreed, so a VOB that stays mounted keeps the prefixes it needs.
extern "C" int mntrpc_umount1_tag(const rgy_entry_t* entry, const char* region) {
    char tag[kKeySize];
    char global_path[kKeySize];
    int rc = read_key(entry, RGY_KEY_TAG_NAME, sizeof tag, tag);
    // Each step runs only if the one before it succeeded, so rc holds the first failure. The
    // message shows that code, while the caller gets 1002.
    if (rc == 0) rc = read_key(entry, RGY_KEY_GLOBAL_PATH, sizeof global_path, global_path);
    if (rc == 0 && ntpfxmap_convert(global_path, sizeof global_path) != 0) rc = kConversionFailed;
    if (rc != 0) {
        imsg_print(kError, table(), kMissingKey, "", region ? region : "", rc);
        return 1002;
    }
    if (!vob_utl_is_mounted_vob_pname(tag)) {
        imsg_print(kInfo, table(), kNotMounted, tag);
        return 1001;
    }
    imsg_print(kInfo, table(), kUnmounting, tag);
    char replica_text[kReplicaTextSize];
    tbs_oid_t replica = TBS_OID_NULL;
    rc = read_key(entry, RGY_KEY_REPLICA_UUID, sizeof replica_text, replica_text);
    if (rc == 0) rc = tbs_dstr_to_oid(replica_text, &replica);
    if (rc != 0) {
        imsg_print(kError, table(), kMissingKey, tag, region ? region : "", rc);
        return 1002;
    }
    auto length = static_cast<std::uint32_t>(std::strlen(tag));
    hodra_unmount_record_t data{tag, length, length + 1, {}};
    // The driver record takes the raw id bytes, so the text from the registry was parsed above
    // first.
    std::memcpy(data.replica, replica.bytes, 16);
    int result = send_request(HODRA_REQUEST_UNMOUNT, &data, sizeof data);
    if (result != 0) {
        imsg_print(kError, table(), kUnableToUnmount, tbs_strerror(result));
    } else {
        unregister_global_path(entry);
        char registry_options[kKeySize];
        std::vector<std::string> pools;
        // The unmount is already done here, so options that cannot be read or parsed do not change
        // the result.
        if (read_key(entry, RGY_KEY_MOUNT_OPTIONS, sizeof registry_options, registry_options) == 0 &&
            pool_paths(registry_options, pools) == 0)
            for (const std::string& pool : pools) ntpfxmap_unregister(pool.c_str());
    }
    trace("mntrpc_umount1_tag final status:%d cmd_status:%d\n", result, 0);
    return result;
}

namespace {

// Unmounts the tag a lookup found (the first of several, after saying so)
// or, without an entry, the mounted pathname itself.
int umount_found(const char* tag, const char* region, const Lookup& lookup) {
    if (lookup.cursor == 0 || lookup.count == 0) {
        imsg_print(kError, table(), kNotRegistered, tag);
        return mntrpc_umount1_tag_noent(tag);
    }
    int result = 0;
    if (lookup.count > 1) {
        imsg_print(kError, table(), kDuplicateTag);
        imsg_print(kErrorContinued, table(), kDuplicateTagRegion, tag, region);
        result = 1001;
    }
    int rc = mntrpc_umount1_tag(lookup.entries[0], region);
    return result != 0 ? result : rc;
}

// Unmounts what is mounted now, not what the registry lists, and looks up each name on its own. If
// the file system does not answer, there is nothing to do and the result is 0.
int umount_all(const char* region) {
    stg_area_t area = stg_create_area(4096);
    if (!area) {
        imsg_print(kError, _tbs_tbs_msg_table_adr(), TBS_MSG_CALL_FAILED, "stg_create_area", tbs_strerror(1001));
        return 1001;
    }
    int result = 0;
    if (mntrpc_is_hodra_avail_sil()) {
        char** names = nullptr;
        int count = 0;
        if (vob_utl_get_mounted_vob_pnames(area, 0, &names, &count) != 0) {
            result = 1001;
        } else {
            for (int i = 0; i < count; ++i) {
                // Declared inside the loop so that its entries and cursor are released after each
                // name, also on the break below.
                Lookup lookup;
                int rc = rgy_findbystring_entry(RGY_KIND_VOB_TAG, 0, region, RGY_KEY_TAG_NAME, names[i],
                                                &lookup.cursor, kEntryBatch, lookup.entries, &lookup.count);
                if (rc != 0) {
                    // A failing registry lookup ends the loop, while a tag that fails to unmount
                    // does not. In both cases the first failure is kept as the result.
                    if (result == 0) result = rc;
                    break;
                }
                rc = umount_found(names[i], region, lookup);
                if (result == 0) result = rc;
            }
        }
    }
    // Deleted, not only emptied: an unmount leaves no area behind.
    stg_delete_area(&area);
    return result;
}

}  // namespace

extern "C" int mntrpc_umount_tag(const char* tag, const char* flags) {
    return mntrpc_umount_region_tag(tag, nullptr, flags);
}

extern "C" int mntrpc_umount_region_tag(const char* tag, const char* region, const char* flags) {
    tag = tag ? tag : "";
    flags = flags ? flags : "";
    trace("mntrpc_umount_tag:tag:%s flags:%s\n", tag, flags);
    if (int rc = region_or_default(region)) return rc;
    if (wants_all(flags)) {
        if (int rc = strip_all_flag(flags)) return rc;
        return umount_all(region);
    }
    Lookup lookup;
    int result = rgy_findbystring_entry(RGY_KIND_VOB_TAG, 0, region, RGY_KEY_TAG_NAME, tag, &lookup.cursor,
                                        kEntryBatch, lookup.entries, &lookup.count);
    trace("mntrpc_umount_tag: findbystr stat:%d count:%d\n", result, lookup.count);
    if (result != 0) return result;
    return umount_found(tag, region, lookup);
}

extern "C" int mntrpc_umount_alltags(void) {
    std::uint32_t status_word = 0;
    // Success needs both answers: a failed call is returned first, and if the call went through,
    // the driver's status word decides.
    int rc = send_request(HODRA_REQUEST_UNMOUNT_ALL, nullptr, 0, &status_word);
    return rc != 0 ? rc : static_cast<int>(status_word);
}

// Fills only the outputs whose pointers are given and goes on after a failure, so one missing key
// does not keep the others from being read. If the lookup fails or finds nothing, it returns early
// and leaves the outputs untouched.
extern "C" int mntrpc_get_tag_info(const char* tag, const char* region, int registry_flag, int* is_public,
                                   char* global_path, int global_path_size, tbs_uuid_t* replica) {
    tag = tag ? tag : "";
    // An empty region is treated like null. The parameter itself is overwritten, so the lookup and
    // the messages below use the default region's name.
    if (!region || !*region) {
        if (int rc = rgy_get_default_region(&region)) return rc;
    }
    Lookup lookup;
    // Asks for a single entry, so duplicate tags are not noticed here, unlike in the mount and
    // unmount calls.
    int rc = rgy_findbystring_entry(RGY_KIND_VOB_TAG, registry_flag, region, RGY_KEY_TAG_NAME, tag, &lookup.cursor, 1,
                                    lookup.entries, &lookup.count);
    if (rc != 0) {
        imsg_print(kError, table(), kNoTagInfo, tag, tbs_strerror(rc));
        return rc;
    }
    if (lookup.cursor == 0 || lookup.count == 0) return 1002;
    const rgy_entry_t* entry = lookup.entries[0];
    // Every failure of what was asked for counts: the first one is the result.
    int result = 0;
    if (is_public) {
        *is_public = 0;
        char access[kKeySize];
        int r = read_key(entry, RGY_KEY_ACCESS, sizeof access, access);
        if (r == 0) *is_public = std::strcmp(access, "public") == 0 ? 1 : 0;
        // A tag without an access word reports 0 as its public flag, and the read's failure code
        // still becomes the result.
        if (result == 0) result = r;
    }
    // The size has to be positive because the failure path writes a terminator to the first byte.
    if (global_path && global_path_size > 0) {
        int r = read_key(entry, RGY_KEY_GLOBAL_PATH, static_cast<std::size_t>(global_path_size), global_path);
        if (r != 0) {
            global_path[0] = '\0';
            // Only 1002 gets a message here; other codes reach the caller through the result
            // alone.
            if (r == 1002) imsg_print(kError, table(), kNoGlobalPath, tag);
        }
        if (result == 0) result = r;
    }
    if (replica) {
        int r = rgy_getuuid_from_entry(entry, RGY_KEY_REPLICA_UUID, replica);
        if (r != 0) {
            *replica = TBS_UUID_NULL;
            if (r == 1002) imsg_print(kError, table(), kMissingKey, tag, region, r);
        }
        if (result == 0) result = r;
    }
    return result;
}

extern "C" int mntrpc_check_tag_collision(const char*, const char*, const char*, const char*, int* collides) {
    if (collides) *collides = 0;
    return 0;
}

namespace {
// Tests availability by opening the view root. Success with a zero handle counts as unavailable,
// and a handle that was opened is closed at once, so repeated checks hold nothing open.
int hodra_available(int silent) {
    hodra_handle_t handle = 0;
    if (hodra_view_root_open_sil(&handle, silent) != 0 || handle == 0) return 0;
    hodra_view_root_close(handle);
    return 1;
}
}  // namespace

extern "C" int mntrpc_is_hodra_avail(void) { return hodra_available(0); }
extern "C" int mntrpc_is_hodra_avail_sil(void) { return hodra_available(1); }
