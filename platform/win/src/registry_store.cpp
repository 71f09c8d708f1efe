#include "registry_store.h"

#include "win/commit_faults.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "sqlite_util.h"
#include "text_internal.h"
#include "win/host.h"
#include "win/host_files.h"
#include "win/text.h"

namespace win::reg {
namespace {

// A file with a higher number is refused instead of being read with the wrong layout.
constexpr int kSchemaVersion = 1;

// UNIQUE (parent, folded) allows one key per name whatever its case. AUTOINCREMENT keeps SQLite
// from reusing the id of a deleted key, so an old handle finds nothing instead of some newer key.
// IF NOT EXISTS lets the script run on a file that another process has just set up.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS keys (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER NOT NULL,
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    modified INTEGER NOT NULL,
    UNIQUE (parent, folded)
);
CREATE TABLE IF NOT EXISTS reg_values (
    key INTEGER NOT NULL,
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY (key, folded)
);
)sql";

}  // namespace

std::int64_t now_filetime() {
    // 100 ns units since 1601-01-01.
    constexpr std::int64_t kEpochDelta = 116444736000000000LL;
    auto since_1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    // Nanoseconds become 100 ns units: one second after 1970 gives 10000000 units on top of the
    // delta.
    return kEpochDelta + since_1970 / 100;
}

Store& Store::instance() {
    // Never destroyed: handles may be closed from static destructors.
    static Store* store = new Store();
    return *store;
}

// The path is worked out on each call, so a changed host root leads to a reopen. The result is
// null when opening fails, and the next call tries again.
sqlite3* Store::db() {
    std::string path = (host_root() / "registry.db").string();
    if (db_ && path == path_ && pid_ == getpid()) return db_;
    if (db_ && pid_ == getpid()) {
        sql::drop_statements(db_, true);
        sqlite3_close_v2(db_);
    } else if (db_) {
        // After fork the parent's connection is not ours to use or close.
        sql::drop_statements(db_, false);
    }
    // Cleared before opening, so a failure cannot leave the old connection in use.
    db_ = nullptr;
    if (!open(path)) return nullptr;
    return db_;
}

bool Store::open(const std::string& path) {
    ++generation_;
    if (win::commit_fault("registry-open") == win::kCommitFull) {
        last_error_ = "cannot open " + path + ": database or disk is full";
        return false;
    }
    std::error_code ec;
    make_host_folders(std::filesystem::path(path).parent_path(), ec);
    if (ec) {
        last_error_ = "cannot create the host folder: " + ec.message();
        return false;
    }
    prepare_store_file(path);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        last_error_ = std::string("cannot open ") + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_timeout(db, 10000);
    // journal_mode needs a moment without other writers; the busy timeout covers it.
    sql::exec(db, "PRAGMA journal_mode=WAL");
    sql::exec(db, "PRAGMA synchronous=NORMAL");
    // No connection stays open long, so SQLite's default of 1000 pages would
    // let the log grow for ever, and every process's first read pays for it.
    sql::exec(db, "PRAGMA wal_autocheckpoint=100");
    bool ok = false;
    // A store already set up is only read here: most processes never write,
    // and a write lock per start would queue them behind every writer.
    std::int64_t stored = 0;
    {
        sql::Statement version(db, "SELECT version FROM schema_version");
        if (version.step() == SQLITE_ROW) stored = version.column_int(0);
    }
    if (stored == kSchemaVersion) {
        ok = true;
    } else if (stored > kSchemaVersion) {
        last_error_ = path + " was written by a newer version";
    } else {
        sql::Transaction txn(db, true);
        if (txn.begun() && sql::exec(db, kSchema)) {
            sql::Statement version(db, "SELECT version FROM schema_version");
            int step = version.step();
            if (step == SQLITE_DONE) {
                std::int64_t now = now_filetime();
                sql::Statement v(db, "INSERT INTO schema_version (version) VALUES (?1)");
                v.bind(1, kSchemaVersion);
                sql::Statement roots(db,
                                     "INSERT INTO keys (id, parent, name, folded, modified) VALUES "
                                     "(1, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine', ?1), "
                                     "(2, 0, 'HKEY_USERS', 'hkey_users', ?1)");
                roots.bind(1, now);
                ok = v.step() == SQLITE_DONE && roots.step() == SQLITE_DONE;
            } else if (step == SQLITE_ROW) {
                ok = version.column_int(0) <= kSchemaVersion;
                if (!ok) last_error_ = path + " was written by a newer version";
            }
            if (ok) ok = txn.commit();
        }
    }
    if (!ok) {
        if (last_error_.empty()) last_error_ = std::string("cannot set up ") + path + ": " + sqlite3_errmsg(db);
        sql::drop_statements(db, true);
        sqlite3_close_v2(db);
        return false;
    }
    db_ = db;
    path_ = path;
    pid_ = getpid();
    return true;
}

bool Keys::exists(KeyId id) {
    if (id == kLocalMachine || id == kUsers) return true;
    sql::Statement s(db_, "SELECT 1 FROM keys WHERE id = ?1");
    s.bind(1, id);
    int rc = s.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) failed_ = true;
    return rc == SQLITE_ROW;
}

// An empty result means either no such key or a failed read; failed_ tells them apart.
std::optional<KeyId> Keys::child(KeyId parent, std::string_view name) {
    sql::Statement s(db_, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
    s.bind(1, parent).bind(2, fold_utf8(name));
    int rc = s.step();
    if (rc == SQLITE_ROW) return s.column_int(0);
    if (rc != SQLITE_DONE) failed_ = true;
    return std::nullopt;
}

// Needs a write transaction around it, so that no other process can add the same name between the
// lookup and the insert. An existing key is returned with its stored spelling unchanged.
std::optional<KeyId> Keys::create_child(KeyId parent, std::string_view name, bool& created) {
    created = false;
    if (auto id = child(parent, name)) return id;
    // Without this test a failed lookup would pass for a missing key and lead to an insert.
    if (failed_) return std::nullopt;
    sql::Statement s(db_, "INSERT INTO keys (parent, name, folded, modified) VALUES (?1, ?2, ?3, ?4)");
    s.bind(1, parent).bind(2, name).bind(3, fold_utf8(name)).bind(4, now_filetime());
    if (s.step() != SQLITE_DONE) {
        failed_ = true;
        return std::nullopt;
    }
    created = true;
    touch(parent);
    // touch() runs an UPDATE, which leaves the last inserted rowid alone, so this is still the new
    // key.
    return sqlite3_last_insert_rowid(db_);
}

std::vector<std::pair<KeyId, std::string>> Keys::children(KeyId parent) {
    std::vector<std::pair<KeyId, std::string>> out;
    sql::Statement s(db_, "SELECT id, name FROM keys WHERE parent = ?1 ORDER BY folded, name");
    s.bind(1, parent);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) out.emplace_back(s.column_int(0), s.column_text(1));
    if (rc != SQLITE_DONE) failed_ = true;
    return out;
}

// The index starts at 0. With two subkeys, index 2 skips both and finds no row, which is the
// normal end of a listing and does not set failed_.
std::optional<std::pair<KeyId, std::string>> Keys::child_at(KeyId parent, std::int64_t index) {
    sql::Statement s(db_, "SELECT id, name FROM keys WHERE parent = ?1 ORDER BY folded, name LIMIT 1 OFFSET ?2");
    s.bind(1, parent).bind(2, index);
    int rc = s.step();
    if (rc == SQLITE_ROW) return std::make_pair(s.column_int(0), s.column_text(1));
    if (rc != SQLITE_DONE) failed_ = true;
    return std::nullopt;
}

std::optional<ValueRow> Keys::value_at(KeyId key, std::int64_t index) {
    sql::Statement s(db_,
                     "SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY folded, name LIMIT 1 OFFSET ?2");
    s.bind(1, key).bind(2, index);
    int rc = s.step();
    if (rc == SQLITE_ROW) return ValueRow{s.column_text(0), static_cast<DWORD>(s.column_int(1)), s.column_blob(2)};
    if (rc != SQLITE_DONE) failed_ = true;
    return std::nullopt;
}

bool Keys::has_children(KeyId parent) {
    sql::Statement s(db_, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    s.bind(1, parent);
    int rc = s.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) failed_ = true;
    return rc == SQLITE_ROW;
}

std::int64_t Keys::modified(KeyId key) {
    sql::Statement s(db_, "SELECT modified FROM keys WHERE id = ?1");
    s.bind(1, key);
    int rc = s.step();
    if (rc == SQLITE_ROW) return s.column_int(0);
    if (rc != SQLITE_DONE) failed_ = true;
    // A key without a row has time 0, which is not treated as a failure.
    return 0;
}

std::optional<ValueRow> Keys::value(KeyId key, std::string_view name) {
    sql::Statement s(db_, "SELECT name, type, data FROM reg_values WHERE key = ?1 AND folded = ?2");
    s.bind(1, key).bind(2, fold_utf8(name));
    int rc = s.step();
    if (rc == SQLITE_ROW) {
        return ValueRow{s.column_text(0), static_cast<DWORD>(s.column_int(1)), s.column_blob(2)};
    }
    if (rc != SQLITE_DONE) failed_ = true;
    return std::nullopt;
}

std::vector<ValueRow> Keys::values(KeyId key) {
    std::vector<ValueRow> out;
    sql::Statement s(db_, "SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY folded, name");
    s.bind(1, key);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        out.push_back(ValueRow{s.column_text(0), static_cast<DWORD>(s.column_int(1)), s.column_blob(2)});
    if (rc != SQLITE_DONE) failed_ = true;
    return out;
}

bool Keys::set_value(KeyId key, const ValueRow& row) {
    // A new spelling of an existing name replaces it (names are case-insensitive).
    sql::Statement s(db_,
                     "INSERT INTO reg_values (key, name, folded, type, data) VALUES (?1, ?2, ?3, ?4, ?5) "
                     "ON CONFLICT (key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    s.bind(1, key).bind(2, row.name).bind(3, fold_utf8(row.name)).bind(4, row.type).bind_blob(5, row.data);
    if (s.step() != SQLITE_DONE) {
        failed_ = true;
        return false;
    }
    // Writing a value also renews the key's own modification time, even if the data is the same.
    touch(key);
    return true;
}

bool Keys::delete_value(KeyId key, std::string_view name) {
    sql::Statement s(db_, "DELETE FROM reg_values WHERE key = ?1 AND folded = ?2");
    s.bind(1, key).bind(2, fold_utf8(name));
    if (s.step() != SQLITE_DONE) {
        failed_ = true;
        return false;
    }
    // Read before touch(), whose UPDATE would replace the count.
    bool deleted = sqlite3_changes(db_) > 0;
    if (deleted) touch(key);
    return deleted;
}

void Keys::delete_tree(KeyId key, bool keep_key) {
    // Starts with the key itself and keeps adding children. If 5 holds 6 and 6 holds 7, the set is
    // 5, 6, 7; with keep_key the rows of 6 and 7 go, while the values of all three do.
    constexpr const char* kTree =
        "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN tree ON k.parent = tree.id) ";
    std::string values_sql = std::string(kTree) + "DELETE FROM reg_values WHERE key IN (SELECT id FROM tree)";
    std::string keys_sql = std::string(kTree) + "DELETE FROM keys WHERE id IN (SELECT id FROM tree)" +
                           (keep_key ? " AND id <> ?1" : "");
    sql::Statement parent(db_, "SELECT parent FROM keys WHERE id = ?1");
    parent.bind(1, key);
    // Looked up before the delete, after which the row that names the parent is gone.
    KeyId parent_id = parent.step() == SQLITE_ROW ? parent.column_int(0) : 0;
    sql::Statement v(db_, values_sql);
    v.bind(1, key);
    sql::Statement k(db_, keys_sql);
    k.bind(1, key);
    // Values go first: both statements find the tree through the keys table, and once those rows
    // are deleted the values below could no longer be reached.
    if (v.step() != SQLITE_DONE || k.step() != SQLITE_DONE) {
        failed_ = true;
        return;
    }
    touch(keep_key ? key : parent_id);
}

KeyInfo Keys::info(KeyId key) {
    KeyInfo info;
    for (const auto& [id, name] : children(key)) {
        ++info.subkeys;
        // Lengths are in UTF-16 units without the NUL, as Windows callers size their buffers; "é"
        // takes two bytes in the store but counts as 1. Value data is measured in bytes.
        info.max_subkey_len = std::max<DWORD>(info.max_subkey_len, static_cast<DWORD>(utf8_to_utf16(name).size()));
    }
    for (const auto& row : values(key)) {
        ++info.values;
        info.max_value_name_len =
            std::max<DWORD>(info.max_value_name_len, static_cast<DWORD>(utf8_to_utf16(row.name).size()));
        info.max_value_len = std::max<DWORD>(info.max_value_len, static_cast<DWORD>(row.data.size()));
    }
    info.modified = modified(key);
    return info;
}

void Keys::touch(KeyId key) {
    // The roots have parent 0, so deletions that find no parent key end here without a statement.
    if (key <= 0) return;
    sql::Statement s(db_, "UPDATE keys SET modified = ?2 WHERE id = ?1");
    s.bind(1, key).bind(2, now_filetime());
    if (s.step() != SQLITE_DONE) failed_ = true;
}

// Empty pieces are dropped, so "\Software\\Classes" gives Software and Classes, and an empty path
// gives no parts, which callers take as the key itself.
std::vector<std::string> split_path(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        // Past the last piece this becomes size + 1 and ends the loop: for "a\b", size 3, start
        // goes 0, 2, 4.
        start = end + 1;
    }
    return parts;
}

}  // namespace win::reg

namespace win {

std::string registry_failure() {
    reg::Store& store = reg::Store::instance();
    std::lock_guard lock(store.mutex());
    return store.last_error();
}

}  // namespace win
