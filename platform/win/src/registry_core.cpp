#include "registry_core.h"

#include <memory>
#include <unordered_map>

#include "sqlite_util.h"
#include "win/host.h"

// The address of this object is the HKEY the caller holds. resolve() looks that address up in
// live_handles() before reading through it, so a value not in the map gives ERROR_INVALID_HANDLE.
struct RegKeyHandle {
    win::reg::KeyId id;
    REGSAM access;
    std::uint64_t generation;
};

namespace win::reg {
namespace {

// with_key() asks for at least one common bit, not all of them, so either right is enough for
// query_info().
constexpr REGSAM kReadRights = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

// The map has no lock of its own; hold the store's mutex around every use.
std::unordered_map<HKEY, std::unique_ptr<RegKeyHandle>>& live_handles() {
    static auto* handles = new std::unordered_map<HKEY, std::unique_ptr<RegKeyHandle>>();
    return *handles;
}

bool is_predefined(HKEY key) {
    auto v = reinterpret_cast<ULONG_PTR>(key);
    return v >= 0x80000000u && v <= 0x80000003u;
}

struct Resolved {
    KeyId id = 0;
    REGSAM access = 0;
};

// Creates the chain `parts` below `root` when missing; in its own transaction.
LONG ensure_path(sqlite3* db, KeyId root, const std::vector<std::string>& parts, KeyId& id) {
    {
        // The first pass only reads, so the usual case of an existing chain takes no write lock.
        Keys keys(db);
        KeyId at = root;
        bool found = true;
        for (const auto& part : parts) {
            auto next = keys.child(at, part);
            if (!next) {
                found = false;
                break;
            }
            at = *next;
        }
        // A failed read also ends the walk with `found` false, so it must be ruled out before the
        // chain is taken as missing.
        if (keys.failed()) return ERROR_CANTREAD;
        if (found) {
            id = at;
            return ERROR_SUCCESS;
        }
    }
    // The walk starts again from the root, because another process may have added or removed
    // levels since the first pass.
    sql::Transaction txn(db, true);
    if (!txn.begun()) return ERROR_CANTWRITE;
    Keys keys(db);
    KeyId at = root;
    for (const auto& part : parts) {
        bool created = false;
        auto next = keys.create_child(at, part, created);
        if (!next) return ERROR_CANTWRITE;
        at = *next;
    }
    // The id is handed out only after the commit, so the caller never gets the id of a key that
    // was not kept.
    if (!txn.commit()) return ERROR_CANTWRITE;
    id = at;
    return ERROR_SUCCESS;
}

// The key that HKEY_CLASSES_ROOT stands for, once found on the current
// connection: nearly every COM call starts there, and finding it again is two
// reads of the store each time. Forgotten with the connection, or when the key
// turns out to be gone (it is then found or made again).
struct ClassesRoot {
    std::uint64_t generation = 0;
    KeyId id = 0;
};

ClassesRoot& classes_root() {
    static auto* root = new ClassesRoot();
    return *root;
}

// True when `key` was resolved from a remembered id, which is now forgotten.
bool forget_remembered(HKEY key) {
    ClassesRoot& root = classes_root();
    if (key != HKEY_CLASSES_ROOT || !root.id) return false;
    root.id = 0;
    return true;
}

// Must be called with no transaction open on `db`, since ensure_path() may begin its own.
// Predefined keys get full access; other handles get the access recorded when they were opened.
LONG resolve(sqlite3* db, HKEY key, Resolved& out) {
    if (is_predefined(key)) {
        out.access = KEY_ALL_ACCESS;
        if (key == HKEY_LOCAL_MACHINE) {
            out.id = kLocalMachine;
            return ERROR_SUCCESS;
        }
        if (key == HKEY_USERS) {
            out.id = kUsers;
            return ERROR_SUCCESS;
        }
        if (key == HKEY_CLASSES_ROOT) {
            ClassesRoot& root = classes_root();
            std::uint64_t generation = Store::instance().generation();
            // A remembered id means something only in the database it was read from, and a new
            // generation may be another file.
            if (root.generation == generation && root.id) {
                out.id = root.id;
                return ERROR_SUCCESS;
            }
            LONG rc = ensure_path(db, kLocalMachine, {"Software", "Classes"}, out.id);
            root = rc == ERROR_SUCCESS ? ClassesRoot{generation, out.id} : ClassesRoot{};
            return rc;
        }
        // What remains is HKEY_CURRENT_USER, kept as a child of HKEY_USERS named after the current
        // user and looked up on each use.
        return ensure_path(db, kUsers, {current_user_name()}, out.id);
    }
    auto& handles = live_handles();
    auto it = handles.find(key);
    if (!key || it == handles.end() || it->second->generation != Store::instance().generation())
        return ERROR_INVALID_HANDLE;
    out.id = it->second->id;
    out.access = it->second->access;
    return ERROR_SUCCESS;
}

// Runs `body(keys, resolved)` inside one transaction on the resolved key.
template <typename Body>
LONG with_key(HKEY key, bool write, REGSAM needed, Body body) {
    Store& store = Store::instance();
    std::lock_guard lock(store.mutex());
    sqlite3* db = store.db();
    if (!db) return ERROR_CANTOPEN;
    for (bool retried = false;; retried = true) {
        Resolved r;
        if (LONG rc = resolve(db, key, r); rc != ERROR_SUCCESS) return rc;
        if (needed && !(r.access & needed)) return ERROR_ACCESS_DENIED;
        sql::Transaction txn(db, write);
        if (!txn.begun()) {
            store.set_error(sqlite3_errmsg(db));
            return write ? ERROR_CANTWRITE : ERROR_CANTREAD;
        }
        Keys keys(db);
        if (!keys.exists(r.id)) {
            if (keys.failed()) return ERROR_CANTREAD;
            if (!retried && forget_remembered(key)) continue;  // found (or made) again, as on a first use
            return ERROR_KEY_DELETED;
        }
        LONG rc = body(keys, r);
        if (keys.failed()) {
            store.set_error(sqlite3_errmsg(db));
            return write ? ERROR_CANTWRITE : ERROR_CANTREAD;
        }
        if (rc != ERROR_SUCCESS) return rc;
        if (!txn.commit()) {
            store.set_error(sqlite3_errmsg(db));
            return write ? ERROR_CANTWRITE : ERROR_CANTREAD;
        }
        return ERROR_SUCCESS;
    }
}

}  // namespace

bool is_string_type(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Brings string data to whole 16-bit units with closing NULs. The single byte 61 becomes 61 00 and
// then 61 00 00 00; as REG_MULTI_SZ it gains one more NUL and ends at six bytes. Empty data
// becomes one NUL, two bytes, for all three string types.
std::string normalise_string_data(DWORD type, std::string data) {
    if (!is_string_type(type)) return data;
    if (data.size() % 2) data.push_back('\0');
    auto ends_with_nuls = [&](std::size_t n) {
        if (data.size() < 2 * n) return false;
        for (std::size_t i = data.size() - 2 * n; i < data.size(); ++i)
            if (data[i] != '\0') return false;
        return true;
    };
    if (!ends_with_nuls(1)) data.append(2, '\0');
    // A list ends with an empty string: two NULs, unless the whole list is empty.
    if (type == REG_MULTI_SZ && data.size() > 2 && !ends_with_nuls(2)) data.append(2, '\0');
    return data;
}

void store_filetime(std::int64_t value, FILETIME* out) {
    if (!out) return;
    // The value is made unsigned first so that the shift below brings in zeros; 0x100000005 is
    // stored as low 5, high 1.
    out->dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(value) & 0xFFFFFFFFu);
    out->dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(value) >> 32);
}

LONG open_key(HKEY base, std::string_view subKey, REGSAM access, bool create, HKEY* result,
              DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    KeyId found = 0;
    bool created_any = false;
    auto parts = split_path(subKey);
    // Creating with an empty path changes nothing, so it runs as a plain read and needs no right
    // on the base key.
    LONG rc = with_key(base, create && !parts.empty(), create && !parts.empty() ? KEY_CREATE_SUB_KEY : 0,
                       [&](Keys& keys, const Resolved& r) -> LONG {
                           KeyId at = r.id;
                           for (const auto& part : parts) {
                               std::optional<KeyId> next;
                               if (create) {
                                   bool created = false;
                                   next = keys.create_child(at, part, created);
                                   // One new level anywhere on the path is enough to report
                                   // REG_CREATED_NEW_KEY.
                                   created_any = created_any || created;
                               } else {
                                   next = keys.child(at, part);
                               }
                               if (!next) return keys.failed() ? ERROR_CANTREAD : ERROR_FILE_NOT_FOUND;
                               at = *next;
                           }
                           found = at;
                           return ERROR_SUCCESS;
                       });
    if (rc != ERROR_SUCCESS) return rc;
    Store& store = Store::instance();
    // with_key() has released the mutex by now, and the handle map needs it again.
    std::lock_guard lock(store.mutex());
    auto handle = std::make_unique<RegKeyHandle>(RegKeyHandle{found, access, store.generation()});
    // Taken before the move below, after which `handle` is empty.
    HKEY h = handle.get();
    live_handles().emplace(h, std::move(handle));
    *result = h;
    if (disposition) *disposition = created_any ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG close_key(HKEY key) {
    if (is_predefined(key)) return ERROR_SUCCESS;
    std::lock_guard lock(Store::instance().mutex());
    // The generation is not compared, so a handle from an earlier connection can still be closed
    // and its memory freed.
    return live_handles().erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG query_value(HKEY key, std::string_view name, ValueRow& out) {
    return with_key(key, false, KEY_QUERY_VALUE, [&](Keys& keys, const Resolved& r) -> LONG {
        auto row = keys.value(r.id, name);
        if (!row) return ERROR_FILE_NOT_FOUND;
        out = std::move(*row);
        return ERROR_SUCCESS;
    });
}

LONG set_value(HKEY key, const ValueRow& row) {
    return with_key(key, true, KEY_SET_VALUE, [&](Keys& keys, const Resolved& r) -> LONG {
        // Stored strings therefore end in NUL even when the caller's data did not, and readers get
        // sizes that include it.
        ValueRow stored{row.name, row.type, normalise_string_data(row.type, row.data)};
        keys.set_value(r.id, stored);
        return ERROR_SUCCESS;
    });
}

// The index counts subkeys in folded name order, so it stays steady only while no subkey is added
// or removed between calls.
LONG enum_key(HKEY key, DWORD index, std::string& name, std::int64_t& modified) {
    return with_key(key, false, KEY_ENUMERATE_SUB_KEYS, [&](Keys& keys, const Resolved& r) -> LONG {
        auto child = keys.child_at(r.id, index);
        if (!child) return ERROR_NO_MORE_ITEMS;
        name = child->second;
        modified = keys.modified(child->first);
        return ERROR_SUCCESS;
    });
}

LONG enum_value(HKEY key, DWORD index, ValueRow& out) {
    return with_key(key, false, KEY_QUERY_VALUE, [&](Keys& keys, const Resolved& r) -> LONG {
        auto row = keys.value_at(r.id, index);
        if (!row) return ERROR_NO_MORE_ITEMS;
        out = std::move(*row);
        return ERROR_SUCCESS;
    });
}

LONG delete_key(HKEY key, std::string_view subKey, bool tree) {
    auto parts = split_path(subKey);
    return with_key(key, true, 0, [&](Keys& keys, const Resolved& r) -> LONG {
        if (!(r.access & (kWriteRights | DELETE))) return ERROR_ACCESS_DENIED;
        KeyId at = r.id;
        for (const auto& part : parts) {
            auto next = keys.child(at, part);
            if (!next) return ERROR_FILE_NOT_FOUND;
            at = *next;
        }
        if (tree) {
            // Without a subkey only the contents go; the key itself stays.
            if (at == kLocalMachine || at == kUsers) {
                // The two roots may be emptied only through their predefined handles; a handle
                // opened on a root is refused.
                if (!parts.empty() || !is_predefined(key)) return ERROR_ACCESS_DENIED;
            }
            keys.delete_tree(at, parts.empty());
            return ERROR_SUCCESS;
        }
        // With an empty path the key itself would go, which no predefined key allows,
        // HKEY_CLASSES_ROOT and HKEY_CURRENT_USER included.
        if (at == kLocalMachine || at == kUsers || (parts.empty() && is_predefined(key)))
            return ERROR_ACCESS_DENIED;
        if (keys.has_children(at)) return ERROR_ACCESS_DENIED;
        keys.delete_tree(at, false);
        return ERROR_SUCCESS;
    });
}

LONG delete_value(HKEY key, std::string_view name) {
    return with_key(key, true, KEY_SET_VALUE, [&](Keys& keys, const Resolved& r) -> LONG {
        // A failed statement also returns false here, but with_key() then replaces the result with
        // ERROR_CANTWRITE.
        return keys.delete_value(r.id, name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LONG query_info(HKEY key, KeyInfo& info) {
    return with_key(key, false, kReadRights, [&](Keys& keys, const Resolved& r) -> LONG {
        info = keys.info(r.id);
        return ERROR_SUCCESS;
    });
}

namespace {

// The key `parts` names below `at`, if there is one.
std::optional<KeyId> walk(Keys& keys, KeyId at, const std::vector<std::string>& parts) {
    for (const auto& part : parts) {
        auto next = keys.child(at, part);
        if (!next) return std::nullopt;
        at = *next;
    }
    return at;
}

}  // namespace

LONG query_value_below(HKEY base, std::string_view subKey, std::string_view name, ValueRow& out) {
    auto parts = split_path(subKey);
    return with_key(base, false, 0, [&](Keys& keys, const Resolved& r) -> LONG {
        auto at = walk(keys, r.id, parts);
        if (!at) return ERROR_FILE_NOT_FOUND;
        auto row = keys.value(*at, name);
        if (!row) return ERROR_FILE_NOT_FOUND;
        out = std::move(*row);
        return ERROR_SUCCESS;
    });
}

LONG subkey_names_below(HKEY base, std::string_view subKey, std::vector<std::string>& out) {
    auto parts = split_path(subKey);
    return with_key(base, false, 0, [&](Keys& keys, const Resolved& r) -> LONG {
        auto at = walk(keys, r.id, parts);
        if (!at) return ERROR_FILE_NOT_FOUND;
        std::vector<std::string> names;
        for (auto& [id, name] : keys.children(*at)) names.push_back(std::move(name));
        out = std::move(names);
        return ERROR_SUCCESS;
    });
}

LONG flush(HKEY key) {
    // Writes are committed before their calls return, so what is left is to check that the key
    // resolves and still exists.
    return with_key(key, false, 0, [](Keys&, const Resolved&) -> LONG { return ERROR_SUCCESS; });
}

}  // namespace win::reg

void win::UniqueHKey::reset(HKEY key) {
    // The old key is closed before the new one is stored, so do not pass the key already held.
    if (key_) RegCloseKey(key_);
    key_ = key;
}
