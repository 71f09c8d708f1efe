#include "sqlite_util.h"

#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace win::sql {

namespace {

// The kept statements of every open connection, by connection and SQL text.
// A statement is lent to one Statement at a time; a second user of the same
// text while it is lent (a nested query) gets a statement of its own.
struct Kept {
    sqlite3_stmt* stmt = nullptr;
    bool lent = false;
};

// Keys are (connection, SQL text); looked up by a view of the text, without a copy.
struct KeyLess {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
        if (a.first != b.first) return std::less<sqlite3*>()(a.first, b.first);
        return std::string_view(a.second) < std::string_view(b.second);
    }
};

class Cache {
public:
    sqlite3_stmt* borrow(sqlite3* db, std::string_view text, bool& kept) {
        std::lock_guard lock(mutex_);
        auto it = kept_.find(View(db, text));
        if (it != kept_.end() && !it->second.lent) {
            it->second.lent = true;
            kept = true;
            return it->second.stmt;
        }
        sqlite3_stmt* stmt = prepare(db, text);
        kept = stmt && it == kept_.end();
        if (kept) kept_.emplace(std::pair(db, std::string(text)), Kept{stmt, true});
        return stmt;
    }

    void give_back(sqlite3_stmt* stmt) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        std::lock_guard lock(mutex_);
        const char* text = sqlite3_sql(stmt);
        auto it = kept_.find(View(sqlite3_db_handle(stmt), text ? text : ""));
        if (it != kept_.end() && it->second.stmt == stmt)
            it->second.lent = false;
        else
            sqlite3_finalize(stmt);  // its connection's statements were dropped meanwhile
    }

    void drop(sqlite3* db, bool finalize) {
        std::lock_guard lock(mutex_);
        auto it = kept_.lower_bound(View(db, std::string_view()));
        while (it != kept_.end() && it->first.first == db) {
            // A lent statement is finalized by its user when it gives it back.
            if (finalize && !it->second.lent) sqlite3_finalize(it->second.stmt);
            it = kept_.erase(it);
        }
    }

private:
    using View = std::pair<sqlite3*, std::string_view>;

    static sqlite3_stmt* prepare(sqlite3* db, std::string_view text) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, text.data(), static_cast<int>(text.size()), &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return nullptr;
        }
        return stmt;
    }

    std::mutex mutex_;
    std::map<std::pair<sqlite3*, std::string>, Kept, KeyLess> kept_;
};

Cache& cache() {
    static Cache* c = new Cache;  // used by the registry from static destructors
    return *c;
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view text) { stmt_ = cache().borrow(db, text, kept_); }

Statement::~Statement() {
    if (!stmt_) return;
    if (kept_)
        cache().give_back(stmt_);
    else
        sqlite3_finalize(stmt_);
}

void drop_statements(sqlite3* db, bool finalize) { cache().drop(db, finalize); }

Statement& Statement::bind(int index, std::int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    if (stmt_) sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind_blob(int index, std::string_view bytes) {
    if (stmt_) sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
}

int Statement::step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }

std::int64_t Statement::column_int(int index) const { return sqlite3_column_int64(stmt_, index); }

std::string Statement::column_text(int index) const {
    const unsigned char* t = sqlite3_column_text(stmt_, index);
    int n = sqlite3_column_bytes(stmt_, index);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(n)) : std::string();
}

std::string Statement::column_blob(int index) const {
    const void* b = sqlite3_column_blob(stmt_, index);
    int n = sqlite3_column_bytes(stmt_, index);
    return b ? std::string(static_cast<const char*>(b), static_cast<std::size_t>(n)) : std::string();
}

bool exec(sqlite3* db, const char* text) { return sqlite3_exec(db, text, nullptr, nullptr, nullptr) == SQLITE_OK; }

namespace {
// One statement without results, through the kept statements.
bool run(sqlite3* db, std::string_view text) {
    Statement s(db, text);
    return s.step() == SQLITE_DONE;
}
}  // namespace

Transaction::Transaction(sqlite3* db, bool write) : db_(db) { begun_ = run(db_, write ? "BEGIN IMMEDIATE" : "BEGIN"); }

Transaction::~Transaction() {
    if (begun_ && !done_) run(db_, "ROLLBACK");
}

bool Transaction::commit() {
    if (!begun_ || done_) return false;
    done_ = run(db_, "COMMIT");
    return done_;
}

}  // namespace win::sql
