// Tag-registry calls over the registry store.
#include "morvex/rgy.h"

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "morvex/api_support.h"
#include "morvex/store/registry.h"
#include "morvex/store/uuid.h"

// Offers the tag registry to C callers as entries, each a kind, a region and a map from key
// numbers to text. A caller fills an entry with the set calls and passes it to add, replace or
// remove, which turn it into a store record; replace and remove first look up the stored record
// with the same identifying key. The listing calls all go through list_step, which keeps the query
// in a cursor and returns new entries that the caller must release with rgy_delete_entry. UUIDs
// are held as text, so searching by UUID is a text search.
struct rgy_entry_s {
    int kind = 0;
    std::string region;
    std::map<int, std::string> keys;
};

namespace {

using morvex::fail;
using morvex::kFailed;
using morvex::kNotFound;

// The query as the first listing call gave it, plus the position in `after` from which the next
// page is read. Later calls take the query from here and not from their own arguments.
struct RegistryCursor : morvex::api::Cursor {
    int kind = 0;
    std::string region;
    bool by_key = false;
    int key = 0;
    std::string value;
    std::int64_t after = 0;
};

// A range test: it holds only while the valid kinds are numbered without gaps between these two
// ends.
bool valid_kind(int kind) { return kind >= RGY_KIND_VIEW_OBJECT && kind <= RGY_KIND_VOB_TAG; }
bool tag_kind(int kind) { return kind == RGY_KIND_VIEW_TAG || kind == RGY_KIND_VOB_TAG; }

// Gives a text a lifetime independent of its source, so that a plain pointer can be handed to C
// callers. Equal texts share one copy.
const char* intern(const std::string& text) {
    static std::mutex mutex;
    static auto* texts = new std::set<std::string>;
    std::lock_guard lock(mutex);
    // Set nodes do not move when others are inserted, and none is erased, so the pointer stays
    // valid.
    return texts->insert(text).first->c_str();
}

// Both storing and searching by UUID format it here, so the two texts agree.
std::string uuid_text(const tbs_uuid_t* id) {
    morvex::Uuid u;
    std::memcpy(u.bytes.data(), id->bytes, 16);
    return u.to_string();
}

// One listing step shared by the three listing calls.
int list_step(const char* name, int kind, const char* region, bool by_key, int key, const std::string& value,
              rgy_cursor_t* cursor, int max, rgy_entry_t** entries, int* count) {
    // Cleared before the guarded part, so a failed call reports no entries.
    if (count) *count = 0;
    return morvex::api::guarded(name, [&] {
        if (!cursor || !entries || !count || max < 1) fail(kFailed, std::string(name) + ": bad arguments");
        RegistryCursor fresh;
        RegistryCursor* c = &fresh;
        // A nonzero cursor continues an open listing; zero starts a new one, and only then are
        // kind, region, key and value read.
        if (*cursor != 0) {
            c = morvex::api::find_cursor<RegistryCursor>(*cursor);
            if (!c) fail(kFailed, std::string(name) + ": the cursor is not open");
        } else {
            if (!valid_kind(kind)) fail(kFailed, "Registry kind " + std::to_string(kind) + " does not exist");
            fresh.kind = kind;
            // Only tag kinds carry a region; for the object kinds the argument is dropped, just as
            // to_store leaves their region empty.
            fresh.region = (region && tag_kind(kind)) ? region : "";
            fresh.by_key = by_key;
            fresh.key = key;
            fresh.value = value;
        }
        auto& registry = morvex::api::store().registry();
        auto page = c->by_key ? registry.find(c->kind, c->region, c->key, c->value, c->after, max)
                              : registry.list(c->kind, c->region, c->after, max);
        // An empty page, not a short one, ends the listing. With 5 entries and max 3 the calls
        // give 3, 2 and then 0, and the last one closes the cursor and zeroes it.
        if (page.entries.empty()) {
            if (*cursor != 0) morvex::api::close_cursor(*cursor);
            *cursor = 0;
            return;
        }
        int n = 0;
        for (auto& e : page.entries) {
            // Each entry is a separate allocation owned by the caller; closing the cursor does not
            // free it.
            auto* out = new rgy_entry_t;
            out->kind = e.kind;
            out->region = e.region;
            out->keys = std::move(e.keys);
            entries[n++] = out;
        }
        *count = n;
        // For a continued listing this updates the open cursor in place. For a new one it updates
        // `fresh`, so it must come before the copy made on the next line.
        c->after = page.next;
        if (*cursor == 0) *cursor = morvex::api::open_cursor(std::make_unique<RegistryCursor>(fresh));
    });
}

// Builds the store's record without an id; rgy_replace_entry fills that in from the stored record.
morvex::RegistryEntry to_store(const rgy_entry_t* e, const char* region) {
    morvex::RegistryEntry r;
    r.kind = e->kind;
    r.keys = e->keys;
    // A null or empty region means the default region, but only for tag kinds.
    if (tag_kind(e->kind)) r.region = region && *region ? region : morvex::api::store().registry().default_region();
    return r;
}

// The key that tells entries of a kind apart: the view UUID, the replica UUID, or for both tag
// kinds the tag name.
int identity_key(int kind) {
    switch (kind) {
    case RGY_KIND_VIEW_OBJECT: return RGY_KEY_VIEW_UUID;
    case RGY_KIND_VOB_OBJECT: return RGY_KEY_REPLICA_UUID;
    default: return RGY_KEY_TAG_NAME;
    }
}

// The stored entry with the same identity as e; kNotFound when none.
morvex::RegistryEntry stored_twin(const rgy_entry_t* e, const std::string& region) {
    // Only the identifying key has to be set in e; its other keys play no part in the search.
    int key = identity_key(e->kind);
    auto it = e->keys.find(key);
    if (it == e->keys.end()) fail(kFailed, "The entry has no key " + std::to_string(key) + " to identify it");
    // Starts at position 0 and asks for one entry, so the first match is taken.
    auto page = morvex::api::store().registry().find(e->kind, region, key, it->second, 0, 1);
    if (page.entries.empty()) fail(kNotFound, "No registry entry for \"" + region + ":" + it->second + "\"");
    return page.entries.front();
}

}  // namespace

extern "C" {

int rgy_get_default_region(const char** region) {
    return morvex::api::guarded("rgy_get_default_region", [&] {
        // On success the caller gets an interned text, which must not be freed.
        if (!region) fail(kFailed, "rgy_get_default_region: no out pointer");
        *region = intern(morvex::api::store().registry().default_region());
    });
}

// The new entry has a kind but no keys or region, and belongs to the caller until
// rgy_delete_entry. The second argument is ignored.
int rgy_create_entry(int kind, int, rgy_entry_t** entry) {
    if (int fault = morvex::api::enter_call("rgy_create_entry")) return fault;
    if (!entry || !valid_kind(kind)) return TBS_ST_ERROR;
    *entry = new rgy_entry_t;
    (*entry)->kind = kind;
    return 0;
}

int rgy_delete_entry(rgy_entry_t* entry) {
    if (int fault = morvex::api::enter_call("rgy_delete_entry")) return fault;
    // Deleting null does nothing. Texts obtained through rgy_getstring_from_entry_const die with
    // the entry.
    delete entry;
    return 0;
}

// A null entry gives -1.
int rgy_entry_kind(const rgy_entry_t* entry) { return entry ? entry->kind : -1; }

// Lends the entry's own text without copying: the pointer lasts until that key is set again or
// unset, or the entry is deleted.
int rgy_getstring_from_entry_const(const rgy_entry_t* entry, int key, const char** text) {
    if (int fault = morvex::api::enter_call("rgy_getstring_from_entry_const")) return fault;
    if (!entry || !text) return TBS_ST_ERROR;
    auto it = entry->keys.find(key);
    if (it == entry->keys.end()) return TBS_ST_NOT_FOUND;
    *text = it->second.c_str();
    return 0;
}

int rgy_getstring_from_entry(const rgy_entry_t* entry, int key, std::size_t size, char* buffer) {
    if (int fault = morvex::api::enter_call("rgy_getstring_from_entry")) return fault;
    if (!entry || !buffer || size == 0) return TBS_ST_ERROR;
    // The buffer is emptied first, so a missing key or a text that does not fit leaves an empty
    // string, never a cut one.
    buffer[0] = '\0';
    auto it = entry->keys.find(key);
    if (it == entry->keys.end()) return TBS_ST_NOT_FOUND;
    // The NUL counts too: a text of 7 characters needs a size of 8.
    if (it->second.size() + 1 > size) return TBS_ST_ERROR;
    std::memcpy(buffer, it->second.c_str(), it->second.size() + 1);
    return 0;
}

int rgy_setstring_in_entry(rgy_entry_t* entry, int key, const char* text) {
    if (int fault = morvex::api::enter_call("rgy_setstring_in_entry")) return fault;
    // Keys run from 1 to 63; anything else is refused before the map is touched.
    if (!entry || !text || key < 1 || key > 63) return TBS_ST_ERROR;
    entry->keys[key] = text;
    return 0;
}

int rgy_unset_in_entry(rgy_entry_t* entry, int key) {
    if (!entry) return TBS_ST_ERROR;
    // erase returns the number of keys removed, so unsetting an absent key gives TBS_ST_NOT_FOUND.
    return entry->keys.erase(key) ? 0 : TBS_ST_NOT_FOUND;
}

int rgy_getuuid_from_entry(const rgy_entry_t* entry, int key, tbs_uuid_t* out) {
    if (int fault = morvex::api::enter_call("rgy_getuuid_from_entry")) return fault;
    if (!entry || !out) return TBS_ST_ERROR;
    // A missing key leaves an all-zero UUID along with TBS_ST_NOT_FOUND.
    std::memset(out->bytes, 0, 16);
    auto it = entry->keys.find(key);
    if (it == entry->keys.end()) return TBS_ST_NOT_FOUND;
    return tbs_str_to_uuid(it->second.c_str(), out);
}

// Takes the same steps as rgy_getuuid_from_entry and gives the same results.
int rgy_getuuid_from_entry_fast(const rgy_entry_t* entry, int key, tbs_uuid_t* out) {
    if (int fault = morvex::api::enter_call("rgy_getuuid_from_entry_fast")) return fault;
    if (!entry || !out) return TBS_ST_ERROR;
    std::memset(out->bytes, 0, 16);
    auto it = entry->keys.find(key);
    if (it == entry->keys.end()) return TBS_ST_NOT_FOUND;
    return tbs_str_to_uuid(it->second.c_str(), out);
}

int rgy_setuuid_in_entry(rgy_entry_t* entry, int key, const tbs_uuid_t* value) {
    // Only the value is checked here, since it is read before the call below; entry and key are
    // checked by rgy_setstring_in_entry.
    if (!value) return TBS_ST_ERROR;
    return rgy_setstring_in_entry(entry, key, uuid_text(value).c_str());
}

int rgy_add_entry(const rgy_entry_t* entry, const char* region) {
    return morvex::api::guarded("rgy_add_entry", [&] {
        if (!entry) fail(kFailed, "rgy_add_entry: no entry");
        // The store gets its own copy of the keys, so the caller still owns the entry afterwards.
        morvex::api::store().registry().add(to_store(entry, region));
    });
}

int rgy_replace_entry(const rgy_entry_t* entry, const char* region) {
    return morvex::api::guarded("rgy_replace_entry", [&] {
        if (!entry) fail(kFailed, "rgy_replace_entry: no entry");
        auto wanted = to_store(entry, region);
        auto old = stored_twin(entry, wanted.region);
        // The id ties the new content to the record already stored; without it the store could not
        // tell which one to replace.
        wanted.id = old.id;
        morvex::api::store().registry().replace(wanted);
    });
}

int rgy_remove_entry(const rgy_entry_t* entry, const char* region) {
    return morvex::api::guarded("rgy_remove_entry", [&] {
        if (!entry) fail(kFailed, "rgy_remove_entry: no entry");
        // Used here only to settle the region: a tag entry given no region is looked for in the
        // default one.
        auto wanted = to_store(entry, region);
        morvex::api::store().registry().remove(stored_twin(entry, wanted.region).id);
    });
}

int rgy_get_entry(int kind, int, const char* region, rgy_cursor_t* cursor, int max, rgy_entry_t** entries,
                  int* count) {
    return list_step("rgy_get_entry", kind, region, false, 0, {}, cursor, max, entries, count);
}

int rgy_findbystring_entry(int kind, int, const char* region, int key, const char* value, rgy_cursor_t* cursor,
                           int max, rgy_entry_t** entries, int* count) {
    // The value is needed only to start a search. When a cursor is open the search text comes from
    // it, so null is accepted.
    if (!value && cursor && *cursor == 0) {
        if (count) *count = 0;
        return TBS_ST_ERROR;
    }
    return list_step("rgy_findbystring_entry", kind, region, true, key, value ? value : "", cursor, max, entries,
                     count);
}

int rgy_findbyuuid_entry(int kind, int, const char* region, int key, const tbs_uuid_t* value, rgy_cursor_t* cursor,
                         int max, rgy_entry_t** entries, int* count) {
    // As in the string search, a null UUID is refused only at the start of a listing.
    if (!value && cursor && *cursor == 0) {
        if (count) *count = 0;
        return TBS_ST_ERROR;
    }
    return list_step("rgy_findbyuuid_entry", kind, region, true, key, value ? uuid_text(value) : "", cursor, max,
                     entries, count);
}

int rgy_close_cursor(rgy_cursor_t cursor) {
    if (int fault = morvex::api::enter_call("rgy_close_cursor")) return fault;
    // A listing that ran to its end has set its cursor to 0, so closing it again succeeds.
    if (cursor == 0) return 0;
    return morvex::api::close_cursor(cursor) ? 0 : TBS_ST_ERROR;
}

int rgy_getinfo_by_uuid(int kind, int, const char* region, int key, const tbs_uuid_t* value, int host_size,
                        char* host, int path_size, char* path, void*, void*, void*, void*) {
    // Both texts are emptied before the search, so they read as empty when no entry is found.
    if (host && host_size > 0) host[0] = '\0';
    if (path && path_size > 0) path[0] = '\0';
    return morvex::api::guarded("rgy_getinfo_by_uuid", [&] {
        if (!value || !valid_kind(kind)) fail(kFailed, "rgy_getinfo_by_uuid: bad arguments");
        auto page = morvex::api::store().registry().find(kind, (region && tag_kind(kind)) ? region : "", key,
                                                        uuid_text(value), 0, 1);
        if (page.entries.empty()) fail(kNotFound, "No registry entry for UUID " + uuid_text(value));
        const auto& e = page.entries.front();
        // Skips a buffer that is null or has no size, so a caller may ask for only one of the two
        // texts. A key the entry lacks is copied as an empty string and is not an error.
        auto copy = [&](int k, int size, char* buffer) {
            if (!buffer || size <= 0) return;
            const std::string* v = e.find(k);
            std::string text = v ? *v : "";
            if (text.size() + 1 > static_cast<std::size_t>(size))
                fail(kFailed, "Registry key " + std::to_string(k) + " does not fit the buffer");
            std::memcpy(buffer, text.c_str(), text.size() + 1);
        };
        copy(RGY_KEY_HOST, host_size, host);
        copy(RGY_KEY_STORAGE_PATH, path_size, path);
    });
}

int rgy_getuuid_by_uuid(int kind, int, const char* region, int key, const tbs_uuid_t* value, int want_key,
                        tbs_uuid_t* out, void*) {
    if (out) std::memset(out->bytes, 0, 16);
    return morvex::api::guarded("rgy_getuuid_by_uuid", [&] {
        if (!value || !out || !valid_kind(kind)) fail(kFailed, "rgy_getuuid_by_uuid: bad arguments");
        auto page = morvex::api::store().registry().find(kind, (region && tag_kind(kind)) ? region : "", key,
                                                        uuid_text(value), 0, 1);
        if (page.entries.empty()) fail(kNotFound, "No registry entry for UUID " + uuid_text(value));
        // `key` finds the entry and `want_key` chooses which of its UUIDs is returned, for
        // instance a replica UUID used to reach another key of the same entry.
        const std::string* v = page.entries.front().find(want_key);
        if (!v) fail(kNotFound, "The registry entry has no key " + std::to_string(want_key));
        // Text that does not parse as a UUID is reported as kBadName, apart from the kNotFound of
        // a missing key.
        if (tbs_str_to_uuid(v->c_str(), out) != 0) fail(morvex::kBadName, "Registry key " + std::to_string(want_key) + " holds no UUID");
    });
}

}
