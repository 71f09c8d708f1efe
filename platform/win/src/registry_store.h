#pragma once
// The registry's store: registry.db in the host, shared by every process of
// the host. Keys form a tree of rows (parent, name); names are UTF-8 and
// looked up by their case-folded form. Key ids are never reused, so a handle
// to a deleted key can tell it was deleted.
#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace win::reg {

using KeyId = std::int64_t;

// Fixed ids of the two real roots (created with the store).
constexpr KeyId kLocalMachine = 1;
constexpr KeyId kUsers = 2;

struct ValueRow {
    std::string name;   // UTF-8; empty for the default value
    DWORD type = 0;
    std::string data;   // raw bytes; strings as UTF-16LE with their NUL(s)
};

struct KeyInfo {
    DWORD subkeys = 0, max_subkey_len = 0, values = 0, max_value_name_len = 0, max_value_len = 0;
    std::int64_t modified = 0;  // FILETIME units
};

// One process-wide connection to the current host's store, reopened when the
// host (TVMX_HOST) changes or after fork. Every public call of the registry
// takes `mutex()` for its whole length.
class Store {
public:
    static Store& instance();

    std::recursive_mutex& mutex() { return mutex_; }
    // Opens the store of the current host when needed; nullptr when it cannot
    // be opened (the reason is in last_error()).
    sqlite3* db();
    // Changes each time the connection is (re)opened; handles from an older
    // generation are invalid.
    std::uint64_t generation() const { return generation_; }
    const std::string& last_error() const { return last_error_; }
    void set_error(std::string text) { last_error_ = std::move(text); }

private:
    Store() = default;
    bool open(const std::string& path);

    std::recursive_mutex mutex_;
    sqlite3* db_ = nullptr;
    std::string path_;
    int pid_ = 0;
    std::uint64_t generation_ = 0;
    std::string last_error_;
};

// Operations on an open store; call inside a transaction. SQL failures set
// `failed` (a store error, reported as ERROR_CANTREAD/ERROR_CANTWRITE).
class Keys {
public:
    explicit Keys(sqlite3* db) : db_(db) {}
    bool failed() const { return failed_; }

    bool exists(KeyId id);
    std::optional<KeyId> child(KeyId parent, std::string_view name);
    // Finds or creates; `created` says which.
    std::optional<KeyId> create_child(KeyId parent, std::string_view name, bool& created);
    std::vector<std::pair<KeyId, std::string>> children(KeyId parent);  // in enumeration order
    // The index-th subkey / value in enumeration order, without reading the others.
    std::optional<std::pair<KeyId, std::string>> child_at(KeyId parent, std::int64_t index);
    std::optional<ValueRow> value_at(KeyId key, std::int64_t index);
    bool has_children(KeyId parent);
    std::int64_t modified(KeyId key);
    std::optional<ValueRow> value(KeyId key, std::string_view name);
    std::vector<ValueRow> values(KeyId key);                             // in enumeration order
    bool set_value(KeyId key, const ValueRow& row);
    bool delete_value(KeyId key, std::string_view name);                // false when missing
    void delete_tree(KeyId key, bool keep_key);
    KeyInfo info(KeyId key);
    void touch(KeyId key);

private:
    sqlite3* db_;
    bool failed_ = false;
};

// Splits "a\b\c" into its components, skipping empty ones (a leading,
// trailing or doubled backslash).
std::vector<std::string> split_path(std::string_view path);

std::int64_t now_filetime();

}  // namespace win::reg
