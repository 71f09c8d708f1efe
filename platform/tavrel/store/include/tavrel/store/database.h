#pragma once
// One tracker database: <host>/tavrel/<name>.db (SQLite, WAL, busy timeout).
// Holds the schema, records and their history, users, login tickets, edit locks
// and the workspace's public queries. Every operation is one transaction, so
// several processes can use one database at once.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tavrel/store/schema.h"

struct sqlite3;

namespace tavrel {

// The base schema of a new database: "older" has only the tracker's own types
// (defect with its form); "newer" also has the integration's package.
enum class SchemaLevel { Older, Newer };

struct UserInfo {
    std::string login;
    std::string fullname;
    bool admin = false;
};

class Database {
public:
    // Makes a new database with the base schema of `level`. Throws StoreError when
    // the name is invalid or the database exists already.
    static void create(const std::string& name, SchemaLevel level);
    static bool exists(const std::string& name);

    // Opens an existing database. Throws StoreError when it does not exist or is
    // not a tracker database.
    explicit Database(const std::string& name);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::string& name() const { return name_; }
    const Schema& schema() const { return schema_; }
    // The first part of request ids: the database name's letters and digits,
    // upper case, at most five (padded with 'X'): "SAMPL" for "sampl".
    const std::string& id_prefix() const { return id_prefix_; }
    sqlite3* handle() const { return db_; }

    // Users. The password is stored only as a salted hash.
    // Throws StoreError when the login is malformed or exists already.
    void add_user(const UserInfo& user, const std::string& password);
    void set_password(const std::string& login, const std::string& password);
    std::optional<UserInfo> find_user(const std::string& login) const;
    std::vector<UserInfo> users() const;
    // Throws StoreError "wrong user name or password" when the check fails.
    UserInfo authenticate(const std::string& login, const std::string& password) const;

    // Login tickets: a random token for (login, operating-system uid), valid for
    // `lifetime_seconds`; only its hash is stored. Returns the token.
    std::string issue_ticket(const std::string& login, std::uint32_t uid, std::int64_t lifetime_seconds);
    // The user of a valid ticket. Throws StoreError when the token is unknown,
    // expired or belongs to another operating-system user.
    UserInfo check_ticket(const std::string& token, std::uint32_t uid) const;
    // Removes every ticket of `uid` for `login`.
    void revoke_tickets(const std::string& login, std::uint32_t uid);

    // Applies a schema package for the request type and form given: all of it or,
    // on any error (unknown type or form, a name that exists already, a package
    // installed before), nothing. Throws StoreError with the reason.
    void apply_package(const SchemaPackage& package, const std::string& request_type,
                       const std::string& form);

    // Public queries of the workspace, stored by path ("Public Queries/MX Integration").
    std::vector<std::string> query_paths() const;

    // How long an edit waits for a record that another live session edits
    // before it is refused: TAVREL_EDIT_WAIT_MS when set (0: no wait), else
    // kDefaultEditWaitMs. Other sessions' edits last milliseconds; a person
    // holding a record longer is still refused after a few seconds.
    static constexpr int kDefaultEditWaitMs = 5000;
    int edit_wait_ms() const { return edit_wait_ms_; }
    void set_edit_wait_ms(int ms) { edit_wait_ms_ = ms < 0 ? 0 : ms; }

private:
    void load_schema();

    std::string name_;
    std::string id_prefix_;
    sqlite3* db_ = nullptr;
    Schema schema_;
    int edit_wait_ms_ = kDefaultEditWaitMs;
};

}  // namespace tavrel
