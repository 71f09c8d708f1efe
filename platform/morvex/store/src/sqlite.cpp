#include "morvex/store/sqlite.h"

#include <sqlite3.h>

#include "morvex/store/status.h"
#include "win/host_files.h"
#ifdef TVMX_HAVE_WIN_HOST
#include "win/commit_faults.h"
#endif

namespace morvex::sql {

Db::Db(const std::filesystem::path& file, bool create) : file_(file) {
    if (!create && !std::filesystem::exists(file))
        fail(kStoreDamaged, "Store file " + file.string() + " is missing");
    if (create) win::prepare_store_file(file);
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string why = db_ ? sqlite3_errmsg(db_) : "cannot open";
        sqlite3_close(db_);
        db_ = nullptr;
        fail(kStoreDamaged, "Cannot open store " + file.string() + ": " + why);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 10000);
    try {
        // Reading the schema here finds a file that is not a database at once.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA foreign_keys=ON");
        exec("PRAGMA synchronous=NORMAL");
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

Db::~Db() {
    self_.reset();
    for (auto& [sql, stmts] : idle_)
        for (sqlite3_stmt* stmt : stmts) sqlite3_finalize(stmt);
    if (db_) sqlite3_close(db_);
}

namespace {
constexpr std::size_t kMaxIdleStatements = 128;
}

sqlite3_stmt* Db::take_prepared(std::string_view sql) {
    auto it = idle_.find(sql);
    if (it != idle_.end() && !it->second.empty()) {
        sqlite3_stmt* stmt = it->second.back();
        it->second.pop_back();
        --idle_count_;
        return stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        raise(rc, "Preparing a store query");
    }
    return stmt;
}

void Db::give_back(sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (idle_count_ >= kMaxIdleStatements) {
        sqlite3_finalize(stmt);
        return;
    }
    std::string_view text = sqlite3_sql(stmt);
    auto it = idle_.find(text);
    if (it == idle_.end()) it = idle_.emplace(std::string(text), std::vector<sqlite3_stmt*>()).first;
    it->second.push_back(stmt);
    ++idle_count_;
}

void Db::raise(int rc, std::string_view what) const {
    std::string message = std::string(what) + " (" + file_.filename().string() + "): " +
                          (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    // Extended codes keep the primary one in the low byte: SQLITE_CONSTRAINT_UNIQUE is 2067, and
    // 2067 & 0xFF is 19, SQLITE_CONSTRAINT.
    int primary = rc & 0xFF;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) fail(kBusy, message);
    if (primary == SQLITE_CONSTRAINT) fail(kDuplicate, message);
    fail(kStoreDamaged, message);
}

void Db::read_before(sqlite3_stmt* stmt) {
    if (transaction_depth_ > 0) return;
    if (!sqlite3_stmt_readonly(stmt)) {
        end_read();
        return;
    }
    if (read_scopes_ > 0 && !read_open_ && sqlite3_get_autocommit(db_)) {
        exec("BEGIN");
        read_open_ = true;
        ++snapshot_;
    }
}

void Db::end_read() {
    if (!read_open_) return;
    read_open_ = false;
    // A read transaction has nothing to lose; should COMMIT fail, ROLLBACK
    // ends it all the same.
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Db::exec(std::string_view sql) {
    end_read();
    std::string text(sql);
    char* error = nullptr;
    int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string why = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        int primary = rc & 0xFF;
        std::string message = "Store " + file_.filename().string() + ": " + why;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) fail(kBusy, message);
        if (primary == SQLITE_CONSTRAINT) fail(kDuplicate, message);
        fail(kStoreDamaged, message);
    }
}

std::int64_t Db::last_insert_id() const { return sqlite3_last_insert_rowid(db_); }
int Db::changes() const { return sqlite3_changes(db_); }

// Creates the table first, so that a new file gives 0 and not a query error.
int Db::schema_version() {
    exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
    Stmt s(*this, "SELECT version FROM schema_version");
    return s.step() ? s.integer(0) : 0;
}

// Deletes before inserting to keep a single row; the caller's transaction makes the two steps one.
void Db::set_schema_version(int version) {
    exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
    exec("DELETE FROM schema_version");
    Stmt(*this, "INSERT INTO schema_version(version) VALUES(?)").bind(1, version).run();
}

Stmt::Stmt(Db& db, std::string_view sql) : db_(&db), stmt_(db.take_prepared(sql)) {}

Stmt::Stmt(Stmt&& other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }

Stmt::~Stmt() {
    if (stmt_) db_->give_back(stmt_);
}

Stmt& Stmt::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Stmt& Stmt::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so callers may pass a temporary such as
    // "host-os:" + name.
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Stmt& Stmt::bind_blob(int index, const void* data, std::size_t size) {
    sqlite3_bind_blob(stmt_, index, data, static_cast<int>(size), SQLITE_TRANSIENT);
    return *this;
}

Stmt& Stmt::bind_null(int index) {
    sqlite3_bind_null(stmt_, index);
    return *this;
}

bool Stmt::step() {
    db_->read_before(stmt_);
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    db_->raise(rc, "Store query");
}

void Stmt::run() {
    while (step()) {
    }
}

void Stmt::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::int64_t Stmt::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Stmt::text(int column) const {
    // The text is fetched before its size, because the fetch may convert the value. NULL comes
    // back as an empty string; is_null tells them apart.
    const unsigned char* p = sqlite3_column_text(stmt_, column);
    int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

std::string_view Stmt::text_view(int column) const {
    const unsigned char* p = sqlite3_column_text(stmt_, column);
    int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string_view();
}

std::vector<std::uint8_t> Stmt::blob(int column) const {
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>();
}

bool Stmt::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Transaction::Transaction(Db& db) : db_(db), outer_(db.transaction_depth_ == 0) {
    if (outer_) db_.exec("BEGIN IMMEDIATE");   // ends a shared read transaction first
    ++db_.transaction_depth_;
}

// An inner scope does not roll back by itself: its exception has to reach the outer scope, or the
// outer commit keeps the partial work.
Transaction::~Transaction() {
    --db_.transaction_depth_;
    if (outer_ && !done_) {
        try {
            db_.exec("ROLLBACK");
        } catch (...) {
            // Nothing more can be done: SQLite rolls back on close as well.
        }
    }
}

void Transaction::commit() {
    if (outer_ && !done_) {
#ifdef TVMX_HAVE_WIN_HOST
        if (win::commit_fault("morvex") == win::kCommitFull)
            fail(kStoreDamaged, "COMMIT (" + db_.file().filename().string() + "): " + sqlite3_errstr(SQLITE_FULL));
#endif
        db_.exec("COMMIT");
    }
    done_ = true;
}

}  // namespace morvex::sql

namespace morvex::sql {

ReadScope::ReadScope(Db& db) : db_(db.self_) { ++db.read_scopes_; }

ReadScope::~ReadScope() {
    auto db = db_.lock();
    if (!db) return;
    Db& d = **db;
    if (--d.read_scopes_ == 0) d.end_read();
}

}  // namespace morvex::sql
