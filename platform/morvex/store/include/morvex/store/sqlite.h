#pragma once
// A small SQLite layer for the stores: one connection per store object, WAL
// mode and a busy timeout, statements with bound parameters only, and a
// transaction guard (one transaction per platform operation).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace morvex::sql {

class Db;

// A prepared statement (reused from its Db's cache when the same text was
// prepared before; a Stmt must not outlive its Db). bind() indexes start at 1. step() returns true while a
// row is available. Every failure throws morvex::Error (kStoreDamaged, or
// kBusy when another process holds the store too long; constraint violations
// give kDuplicate).
class Stmt {
public:
    Stmt(Db& db, std::string_view sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    Stmt(Stmt&&) noexcept;

    Stmt& bind(int index, std::int64_t value);
    Stmt& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Stmt& bind(int index, std::string_view text);
    Stmt& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Stmt& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Stmt& bind_blob(int index, const void* data, std::size_t size);
    Stmt& bind_null(int index);

    bool step();
    void run();   // step to the end, for statements without rows
    void reset();

    std::int64_t int64(int column) const;
    int integer(int column) const { return static_cast<int>(int64(column)); }
    std::string text(int column) const;
    // The same text without a copy, for reading it at once: valid until the
    // next step() or reset().
    std::string_view text_view(int column) const;
    std::vector<std::uint8_t> blob(int column) const;
    bool is_null(int column) const;

private:
    Db* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class Db {
public:
    // Opens (create = true: creates) the database file. A file that is not a
    // database, or a missing file with create = false, throws kStoreDamaged.
    Db(const std::filesystem::path& file, bool create);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    void exec(std::string_view sql);           // statements without parameters (schema)
    std::int64_t last_insert_id() const;
    int changes() const;
    const std::filesystem::path& file() const { return file_; }
    sqlite3* handle() const { return db_; }

    // Schema version kept in table schema_version; 0 for a new database.
    int schema_version();
    void set_schema_version(int version);

    [[noreturn]] void raise(int rc, std::string_view what) const;

    // The shared read transaction open under a ReadScope now, as a number
    // never given to another; 0 when none is open. Records read under one
    // snapshot stay true for as long as it is open.
    std::uint64_t snapshot() const { return read_open_ ? snapshot_ : 0; }
    // Whether reads now happen under a ReadScope (outside any write transaction).
    bool in_read_scope() const { return read_scopes_ > 0 && transaction_depth_ == 0; }

private:
    friend class Transaction;
    friend class Stmt;
    friend class ReadScope;
    // The shared read transaction of the open ReadScopes: begun before the
    // first query that reads under a scope, ended when the last scope goes,
    // and ended before anything writes, so a write is committed exactly as
    // it would be without a scope.
    void read_before(sqlite3_stmt* stmt);
    void end_read();
    int read_scopes_ = 0;
    bool read_open_ = false;
    std::uint64_t snapshot_ = 0;
    std::shared_ptr<Db*> self_ = std::make_shared<Db*>(this);   // ReadScopes see when the Db is gone
    // Found by the text without copying it: most lookups are of cached statements.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    struct TextEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a == b; }
    };
    // Prepared statements are kept for reuse once their Stmt is gone, so a
    // listing that runs one query per page prepares it once.
    sqlite3_stmt* take_prepared(std::string_view sql);
    void give_back(sqlite3_stmt* stmt);
    // Idle statements by text; a text keeps its entry once it was prepared.
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>, TextHash, TextEqual> idle_;
    std::size_t idle_count_ = 0;
    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
    int transaction_depth_ = 0;   // open Transaction guards on this connection
};

// BEGIN IMMEDIATE on construction; commit() makes the changes durable; a guard
// destroyed without commit() rolls back, so a failed operation leaves nothing.
// Nested guards on one Db join the outer transaction.
class Transaction {
public:
    explicit Transaction(Db& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Db& db_;
    bool outer_;
    bool done_ = false;
};

// While a ReadScope of a Db lives, the queries that read from it share one
// read transaction (one snapshot of the store) instead of taking the store's
// locks once per query: a listing of many rows, or one made in batches over
// several calls, holds one for as long as it runs. Writes are not affected:
// anything that writes ends the shared read transaction first, and the next
// read under the scope begins a new one. A scope may outlive its Db (it then
// does nothing).
class ReadScope {
public:
    explicit ReadScope(Db& db);
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    std::weak_ptr<Db*> db_;
};

}  // namespace morvex::sql
