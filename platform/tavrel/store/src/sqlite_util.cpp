#include "sqlite_util.h"

#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "win/commit_faults.h"

namespace tavrel::sql {

namespace {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
struct TextEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};
// Idle statements by their text. A text keeps its entry once it was
// prepared, so taking and giving back a statement copies and allocates nothing.
struct IdleStatements {
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>, TextHash, TextEqual> by_text;
    std::size_t count = 0;
};

constexpr std::size_t kMaxIdlePerConnection = 64;

struct StatementCache {
    std::mutex mutex;
    std::unordered_map<sqlite3*, IdleStatements> idle;
};

StatementCache& cache() {
    static StatementCache* c = new StatementCache;   // used until the last connection closes
    return *c;
}

sqlite3_stmt* take_idle(sqlite3* db, std::string_view text) {
    auto& c = cache();
    std::lock_guard lock(c.mutex);
    auto connection = c.idle.find(db);
    if (connection == c.idle.end()) return nullptr;
    auto it = connection->second.by_text.find(text);
    if (it == connection->second.by_text.end() || it->second.empty()) return nullptr;
    sqlite3_stmt* stmt = it->second.back();
    it->second.pop_back();
    --connection->second.count;
    return stmt;
}

void give_back(sqlite3* db, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    auto& c = cache();
    std::unique_lock lock(c.mutex);
    IdleStatements& idle = c.idle[db];
    if (idle.count >= kMaxIdlePerConnection) {
        lock.unlock();
        sqlite3_finalize(stmt);
        return;
    }
    std::string_view text = sqlite3_sql(stmt);
    auto it = idle.by_text.find(text);
    if (it == idle.by_text.end()) it = idle.by_text.emplace(std::string(text), std::vector<sqlite3_stmt*>()).first;
    it->second.push_back(stmt);
    ++idle.count;
}

}  // namespace

void release_statements(sqlite3* db) {
    IdleStatements doomed;
    {
        auto& c = cache();
        std::lock_guard lock(c.mutex);
        auto it = c.idle.find(db);
        if (it == c.idle.end()) return;
        doomed = std::move(it->second);
        c.idle.erase(it);
    }
    for (auto& [text, stmts] : doomed.by_text)
        for (sqlite3_stmt* stmt : stmts) sqlite3_finalize(stmt);
}

void fail(sqlite3* db, const std::string& what) {
    throw StoreError(what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

Statement::Statement(sqlite3* db, const char* text) : db_(db) {
    stmt_ = take_idle(db, text);
    if (stmt_) return;
    if (sqlite3_prepare_v3(db, text, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        fail(db, "tracker store query failed");
    }
}

Statement::~Statement() {
    if (stmt_) give_back(db_, stmt_);
}

Statement& Statement::bind(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so callers may bind a temporary string.
    if (sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "tracker store bind failed");
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, "tracker store bind failed");
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "tracker store access failed");
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    // A reset alone keeps the old bindings.
    sqlite3_clear_bindings(stmt_);
}

std::string Statement::text(int column) const {
    const unsigned char* p = sqlite3_column_text(stmt_, column);
    if (!p) return {};
    // Taking the length from SQLite keeps text with embedded zero bytes whole.
    return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

// IMMEDIATE takes the write lock at the start, so what a caller reads inside the transaction
// cannot be changed by another connection before it writes.
Transaction::Transaction(sqlite3* db) : db_(db) { exec(db, "BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    if (win::commit_fault("tavrel") == win::kCommitFull)
        throw StoreError("tracker store access failed: database or disk is full");
    exec(db_, "COMMIT");
    done_ = true;
}

void exec(sqlite3* db, const char* text) {
    char* message = nullptr;
    if (sqlite3_exec(db, text, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string m = message ? message : "unknown error";
        sqlite3_free(message);
        throw StoreError("tracker store access failed: " + m);
    }
}

}  // namespace tavrel::sql
