#pragma once
// Small RAII helpers over the SQLite C interface; every failure becomes a StoreError.
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "tavrel/store/error.h"

namespace tavrel::sql {

[[noreturn]] void fail(sqlite3* db, const std::string& what);

// A prepared statement. Statements are kept per connection once done with
// and reused for the same text, so a query run once per record is prepared
// once per connection; release_statements() drops them before the
// connection closes.
class Statement {
public:
    Statement(sqlite3* db, const char* text);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const std::string& value);
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    // True while a row is current.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    void reset();

    std::string text(int column) const;
    std::int64_t integer(int column) const;
    bool is_null(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE on construction, ROLLBACK unless commit() was called.
class Transaction {
public:
    explicit Transaction(sqlite3* db);
    ~Transaction();
    void commit();

private:
    sqlite3* db_;
    bool done_ = false;
};

void exec(sqlite3* db, const char* text);

// Finalizes the statements kept for the connection; called before it closes.
void release_statements(sqlite3* db);

}  // namespace tavrel::sql
