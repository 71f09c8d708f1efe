#pragma once
// A thin layer over SQLite for the registry store: prepared statements with
// bound parameters, and transactions that roll back unless committed.
//
// Prepared statements are kept per connection and reused: preparing is most
// of the cost of a registry call, and a program makes many. One is kept per
// distinct text, so texts must be fixed (values are bound, never written into
// the text). A connection's kept statements must be dropped
// (drop_statements) before it is closed.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace win::sql {

class Statement {
public:
    // A kept statement of `db` for `text` when one is free, else a newly
    // prepared one; either way reset, with no bindings.
    Statement(sqlite3* db, std::string_view text);
    // Resets the statement and gives it back for reuse (or finalizes it).
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view text);
    Statement& bind_blob(int index, std::string_view bytes);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    std::int64_t column_int(int index) const;
    std::string column_text(int index) const;
    std::string column_blob(int index) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool kept_ = false;  // belongs to the connection's kept statements
};

// Forgets the kept statements of `db`: finalized when `finalize`, else (a
// connection inherited over fork, which is not ours to touch) only forgotten.
void drop_statements(sqlite3* db, bool finalize);

// Runs statements without results; true on success.
bool exec(sqlite3* db, const char* text);

class Transaction {
public:
    // write: BEGIN IMMEDIATE (takes the write lock at once, so two writers
    // never deadlock on an upgrade); otherwise BEGIN (a read snapshot).
    Transaction(sqlite3* db, bool write);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool begun() const { return begun_; }
    bool commit();

private:
    sqlite3* db_;
    bool begun_ = false;
    bool done_ = false;
};

}  // namespace win::sql
