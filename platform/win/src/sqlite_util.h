#pragma once
// A thin layer over SQLite for the registry store: prepared statements with
// bound parameters, and transactions that roll back unless committed.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace win::sql {

class Statement {
public:
    Statement(sqlite3* db, std::string_view text);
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
};

// Runs a statement without results; true on success.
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
