#pragma once
// The tag registry: entries of four kinds (0 view objects, 1 view tags, 2 VOB
// objects, 3 VOB tags), each a set of numbered keys holding texts (UUID keys
// hold the canonical UUID text). Tag entries live in a region.
//
// Listing protocol (rgy_get_entry, rgy_find*_entry): the cursor is 0 to
// start; a call that delivers entries leaves a non-zero cursor, even when no
// more entries follow; the end is a call that returns 0 entries and cursor 0.
// A non-zero cursor continues its listing (the other selection arguments are
// then ignored); a cursor left open is closed with rgy_close_cursor, and
// closing cursor 0 does nothing. Entries are delivered in a stable order.
// Every delivered entry belongs to the caller, who frees it with
// rgy_delete_entry. Texts from the _const call point into the entry and stay
// valid until the entry is deleted or that key is set again.
#include <cstddef>
#include <cstdint>

#include "morvex/tbs.h"

extern "C" {

enum { RGY_KIND_VIEW_OBJECT = 0, RGY_KIND_VIEW_TAG = 1, RGY_KIND_VOB_OBJECT = 2, RGY_KIND_VOB_TAG = 3 };
enum {
    RGY_KEY_GLOBAL_PATH = 2,
    RGY_KEY_HOST = 3,
    RGY_KEY_STORAGE_PATH = 5,
    RGY_KEY_ACCESS = 6,
    RGY_KEY_MOUNT_OPTIONS = 7,
    RGY_KEY_REGION = 9,
    RGY_KEY_TAG_NAME = 10,
    RGY_KEY_COMMENT = 11,
    RGY_KEY_VIEW_UUID = 14,
    RGY_KEY_FAMILY_UUID = 15,
    RGY_KEY_REPLICA_UUID = 16,
    RGY_KEY_STRING_LIST = 18,
};
#define RGY_NO_GPATH "<no-gpath>"

typedef struct rgy_entry_s rgy_entry_t;
typedef std::uintptr_t rgy_cursor_t;

// The default region's name (process-lifetime text). 0 on success.
int rgy_get_default_region(const char** region);

// A new empty entry of a kind (0-3) for the caller; `flag` is ignored.
// TBS_ST_ERROR for a bad kind or a null out pointer.
int rgy_create_entry(int kind, int flag, rgy_entry_t** entry);
// Frees an entry (NULL does nothing). 0.
int rgy_delete_entry(rgy_entry_t* entry);
int rgy_entry_kind(const rgy_entry_t* entry);

// Key access. Absent key: TBS_ST_NOT_FOUND. Bad arguments: TBS_ST_ERROR.
int rgy_getstring_from_entry_const(const rgy_entry_t* entry, int key, const char** text);
// Copies into buffer (size bytes); TBS_ST_ERROR when it does not fit (buffer "").
int rgy_getstring_from_entry(const rgy_entry_t* entry, int key, std::size_t size, char* buffer);
// Sets or replaces a key; a NULL text or a key outside 1-63 gives TBS_ST_ERROR.
int rgy_setstring_in_entry(rgy_entry_t* entry, int key, const char* text);
int rgy_unset_in_entry(rgy_entry_t* entry, int key);
// UUID keys. A key that holds no valid UUID text gives TBS_ST_BAD_NAME.
int rgy_getuuid_from_entry(const rgy_entry_t* entry, int key, tbs_uuid_t* out);
int rgy_getuuid_from_entry_fast(const rgy_entry_t* entry, int key, tbs_uuid_t* out);
int rgy_setuuid_in_entry(rgy_entry_t* entry, int key, const tbs_uuid_t* value);

// Writes an entry into the registry: tag entries (kinds 1, 3) into `region`
// (NULL: the default region; key 9 is set to it), object entries with no
// region. TBS_ST_DUPLICATE when a tag of that name exists in the region, or an
// object entry with the same UUID key (14 for kind 0, 16 for kind 2).
int rgy_add_entry(const rgy_entry_t* entry, const char* region);
// Replaces the stored entry found by the entry's identity (tag name and region,
// or the UUID key); TBS_ST_NOT_FOUND when there is none.
int rgy_replace_entry(const rgy_entry_t* entry, const char* region);
// Removes the stored entry with that identity; TBS_ST_NOT_FOUND.
int rgy_remove_entry(const rgy_entry_t* entry, const char* region);

// Listings. `region` NULL or "" means every region (kinds 0 and 2 have none).
// `entries` is an array of at least `max` pointers (max >= 1).
int rgy_get_entry(int kind, int flag, const char* region, rgy_cursor_t* cursor, int max,
                  rgy_entry_t** entries, int* count);
// Entries whose key equals the text exactly (case-sensitive).
int rgy_findbystring_entry(int kind, int flag, const char* region, int key, const char* value,
                           rgy_cursor_t* cursor, int max, rgy_entry_t** entries, int* count);
int rgy_findbyuuid_entry(int kind, int flag, const char* region, int key, const tbs_uuid_t* value,
                         rgy_cursor_t* cursor, int max, rgy_entry_t** entries, int* count);
// Ends an open listing; 0 does nothing. 0, or TBS_ST_ERROR for a cursor that
// is not open.
int rgy_close_cursor(rgy_cursor_t cursor);

// Host and storage path (key 3 and key 5) of the first entry whose UUID key
// matches; a size of 0 (or a NULL buffer) skips that text. A missing key
// gives "" for that text. TBS_ST_NOT_FOUND when no entry matches, TBS_ST_ERROR
// when a text does not fit. The last four arguments are ignored.
int rgy_getinfo_by_uuid(int kind, int flag, const char* region, int key, const tbs_uuid_t* value,
                        int host_size, char* host, int path_size, char* path, void*, void*, void*, void*);
// The UUID in `want_key` of the first entry whose `key` matches `value`.
int rgy_getuuid_by_uuid(int kind, int flag, const char* region, int key, const tbs_uuid_t* value, int want_key,
                        tbs_uuid_t* out, void* reserved);

}
