#include "tavrel/store/database.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>

#include "base_schema.h"
#include "sqlite_util.h"
#include "tavrel/store/credentials.h"
#include "tavrel/store/error.h"
#include "tavrel/store/host.h"
#include "win/host_files.h"

namespace tavrel {
namespace {

sqlite3* open_connection(const std::filesystem::path& path, int flags) {
    sqlite3* db = nullptr;
    // Even a failed open usually leaves a handle, which holds the message and must be closed.
    // SQLITE_OPEN_NOMUTEX leaves out the lock on the connection, so two threads must not use it at
    // once.
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw StoreError("cannot open the Tavrel database " + path.string() + ": " + message);
    }
    // Wait up to 10 seconds for another process's lock before a statement fails as busy.
    sqlite3_busy_timeout(db, 10000);
    return db;
}

void close_connection(sqlite3* db) {
    sql::release_statements(db);
    sqlite3_close(db);
}

bool is_valid_login(const std::string& login) {
    if (login.empty() || login.size() > 64) return false;
    for (char c : login)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '@')) return false;
    return true;
}

// As '$' is not allowed, a placeholder that was not replaced is refused as a name, and so is one
// replaced by an empty text.
bool is_valid_schema_name(const std::string& name) {
    if (name.empty() || name.size() > 64 || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// Five characters exactly: 'ab-1' gives AB1XX and 'tracker_main' gives TRACK. Different names can
// share a prefix.
std::string make_prefix(const std::string& name) {
    std::string prefix;
    for (char c : name) {
        if (prefix.size() == 5) break;
        if (std::isalnum(static_cast<unsigned char>(c)))
            prefix.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    while (prefix.size() < 5) prefix.push_back('X');
    return prefix;
}

// Applies one package inside an open transaction; throws on the first problem.
void apply_package_lines(sqlite3* db, const Schema& schema, const SchemaPackage& package,
                         const std::string& request_type, const std::string& form) {
    if (schema.packages().count(package.name))
        throw StoreError("the schema package '" + package.name + "' is installed already (revision " +
                         std::to_string(schema.packages().at(package.name)) + ")");
    // known_types grows with the lines, so a line can use a type that an earlier line of the
    // package added. new_types remembers which ones are the package's own, since those may be
    // given new forms.
    std::set<std::string> new_types;
    std::set<std::string> known_types;
    for (const auto& t : schema.record_types()) known_types.insert(t.name);
    auto subst = [&](const std::string& word) {
        if (word == "$RECORDTYPE") return request_type;
        if (word == "$FORM") return form;
        return word;
    };
    auto count = [&](const char* text, const std::string& a, const std::string& b = {}, const std::string& c = {}) {
        sql::Statement s(db, text);
        s.bind(1, a);
        if (!b.empty()) s.bind(2, b);
        if (!c.empty()) s.bind(3, c);
        s.step();
        return s.integer(0);
    };
    for (const auto& line : package.lines) {
        std::vector<std::string> w;
        for (const auto& word : line.words) w.push_back(subst(word));
        // Leaves by exception from the middle of the package; the caller's transaction then stays
        // uncommitted, so no part of the package is kept.
        auto fail = [&](const std::string& why) {
            throw StoreError("schema description line " + std::to_string(line.number) + ": " + why);
        };
        auto require_type = [&](const std::string& type) {
            if (!known_types.count(type)) fail("unknown record type '" + type + "'");
        };
        const std::string& verb = w[0];
        if (verb == "recordtype") {
            if (!is_valid_schema_name(w[1])) fail("'" + w[1] + "' is not a valid record type name");
            if (known_types.count(w[1])) fail("the record type '" + w[1] + "' exists already");
            // The position is the number of rows so far: the first type gets 0, the next 1.
            // read_schema sorts by it, which keeps the order of the lines.
            sql::Statement s(db, "INSERT INTO record_types(name, kind, position) "
                                 "VALUES(?, ?, (SELECT COUNT(*) FROM record_types))");
            s.bind(1, w[1]).bind(2, w[2]).run();
            known_types.insert(w[1]);
            new_types.insert(w[1]);
        } else if (verb == "field") {
            require_type(w[1]);
            if (!is_valid_schema_name(w[2]) || w[2] == kIdField || w[2] == kDbidField)
                fail("'" + w[2] + "' is not a valid field name");
            if (count("SELECT COUNT(*) FROM fields WHERE record_type = ? AND name = ?", w[1], w[2]))
                fail("the record type '" + w[1] + "' has a field '" + w[2] + "' already");
            FieldKind kind = *field_kind_from_name(w[3]);
            bool ref = kind == FieldKind::Reference || kind == FieldKind::ReferenceList;
            std::string ref_type = ref ? w[4] : "";
            if (ref) require_type(ref_type);
            // Taken from the last word because its place varies: w[4] after a plain kind, w[5]
            // after a reference kind and its type.
            bool required = w.back() == "required";
            // ?1 in the subquery is the first parameter again, the record type, so positions are
            // counted for each type by itself.
            sql::Statement s(db, "INSERT INTO fields(record_type, name, kind, ref_type, required, position) VALUES"
                                 "(?, ?, ?, ?, ?, (SELECT COUNT(*) FROM fields WHERE record_type = ?1))");
            s.bind(1, w[1]).bind(2, w[2]).bind(3, w[3]).bind(4, ref_type).bind(5, required ? 1 : 0).run();
        } else if (verb == "action") {
            require_type(w[1]);
            if (!is_valid_schema_name(w[2])) fail("'" + w[2] + "' is not a valid action name");
            // An action the type has already is kept: request types usually have "modify".
            sql::Statement s(db, "INSERT OR IGNORE INTO actions(record_type, name, position) VALUES"
                                 "(?, ?, (SELECT COUNT(*) FROM actions WHERE record_type = ?1))");
            s.bind(1, w[1]).bind(2, w[2]).run();
        } else if (verb == "form") {
            require_type(w[1]);
            // A package may add fields to a form that exists, but make a new form just for a type
            // of its own. A new form starts with its first field line; there is no separate row
            // for it.
            bool form_exists = count("SELECT COUNT(*) FROM forms WHERE record_type = ? AND form = ?", w[1], w[2]) > 0;
            if (!form_exists && !new_types.count(w[1]))
                fail("the record type '" + w[1] + "' has no form '" + w[2] + "'");
            if (!count("SELECT COUNT(*) FROM fields WHERE record_type = ? AND name = ?", w[1], w[3]))
                fail("the record type '" + w[1] + "' has no field '" + w[3] + "'");
            // A field that the form shows already keeps its position.
            sql::Statement s(db, "INSERT OR IGNORE INTO forms(record_type, form, field, position) VALUES"
                                 "(?, ?, ?, (SELECT COUNT(*) FROM forms WHERE record_type = ?1 AND form = ?2))");
            s.bind(1, w[1]).bind(2, w[2]).bind(3, w[3]).run();
        }
    }
    sql::Statement s(db, "INSERT INTO packages(name, revision) VALUES(?, ?)");
    s.bind(1, package.name).bind(2, package.revision).run();
    // schema must have been read in this same transaction, or an increment made by another process
    // could be lost. The base package takes 0 to 1, the integration package after it 1 to 2.
    sql::Statement r(db, "INSERT OR REPLACE INTO meta(key, value) VALUES('schema_revision', ?)");
    r.bind(1, std::to_string(schema.revision() + 1)).run();
}

Schema read_schema(sqlite3* db) {
    Schema schema;
    {
        sql::Statement s(db, "SELECT name, kind FROM record_types ORDER BY position");
        while (s.step()) {
            RecordTypeDef t;
            t.name = s.text(0);
            t.kind = s.text(1) == "auxiliary" ? RecordTypeKind::Auxiliary : RecordTypeKind::Request;
            schema.types_.push_back(std::move(t));
        }
    }
    for (auto& t : schema.types_) {
        sql::Statement f(db, "SELECT name, kind, ref_type, required FROM fields WHERE record_type = ? ORDER BY position");
        f.bind(1, t.name);
        while (f.step()) {
            FieldDef def;
            def.name = f.text(0);
            auto kind = field_kind_from_name(f.text(1));
            if (!kind) throw StoreError("the Tavrel schema holds an unknown field kind '" + f.text(1) + "'");
            def.kind = *kind;
            def.ref_type = f.text(2);
            def.required = f.integer(3) != 0;
            t.fields.push_back(std::move(def));
        }
        sql::Statement a(db, "SELECT name FROM actions WHERE record_type = ? ORDER BY position");
        a.bind(1, t.name);
        while (a.step()) t.actions.push_back(a.text(0));
        // Rows come by position over all forms of the type, and each is appended to its own form,
        // so the order within a form is right.
        sql::Statement fm(db, "SELECT form, field FROM forms WHERE record_type = ? ORDER BY position");
        fm.bind(1, t.name);
        while (fm.step()) t.forms[fm.text(0)].push_back(fm.text(1));
    }
    sql::Statement p(db, "SELECT name, revision FROM packages");
    while (p.step()) schema.packages_[p.text(0)] = static_cast<int>(p.integer(1));
    sql::Statement r(db, "SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'schema_revision'");
    // A database made before revisions were kept: one per installed package.
    schema.revision_ = r.step() ? static_cast<int>(r.integer(0)) : static_cast<int>(schema.packages_.size());
    return schema;
}

}  // namespace

void Database::create(const std::string& name, SchemaLevel level) {
    std::filesystem::path path = database_path(name);
    if (std::filesystem::exists(path)) throw StoreError("the Tavrel database '" + name + "' exists already");
    std::filesystem::path tmp = path.string() + ".new-" + random_hex(6);
    win::prepare_store_file(tmp);
    sqlite3* db = open_connection(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    try {
        sql::Transaction txn(db);
        sql::exec(db, detail::kTables);
        {
            sql::Statement s(db, "INSERT INTO meta VALUES('name', ?)");
            s.bind(1, name).run();
        }
        apply_package_lines(db, read_schema(db), parse_schema_package(detail::kBaseSchema), "", "");
        if (level == SchemaLevel::Newer)
            apply_package_lines(db, read_schema(db), parse_schema_package(integration_schema_text()), "defect",
                                "defect");
        txn.commit();
    } catch (...) {
        close_connection(db);
        std::filesystem::remove(tmp);
        throw;
    }
    close_connection(db);
    // A log left by a database of the same name that was deleted by hand would
    // be replayed into the new one.
    if (!std::filesystem::exists(path))
        for (const char* suffix : {"-wal", "-shm"}) {
            std::error_code ec;
            std::filesystem::remove(path.string() + suffix, ec);
            if (ec) {
                std::filesystem::remove(tmp);
                throw StoreError("cannot remove the old " + path.string() + suffix + ": " + ec.message());
            }
        }
    // link() fails when another process made the database meanwhile: never replace one.
    int rc = link(tmp.c_str(), path.c_str());
    std::filesystem::remove(tmp);
    if (rc != 0) throw StoreError("the Tavrel database '" + name + "' exists already");
}

bool Database::exists(const std::string& name) { return std::filesystem::exists(database_path(name)); }

Database::Database(const std::string& name) : name_(name) {
    std::filesystem::path path = database_path(name);
    if (!std::filesystem::exists(path)) throw StoreError("there is no Tavrel database '" + name + "'");
    db_ = open_connection(path, SQLITE_OPEN_READWRITE);
    try {
        sql::exec(db_, "PRAGMA journal_mode=WAL");
        sql::exec(db_, "PRAGMA synchronous=NORMAL");
        // A trigger opens the database once per element of a series: closing the
        // last connection must not checkpoint (two syncs of the disk) each time.
        // The log stays beside the database and is checkpointed as it grows. The
        // first connection of a process reads all of it (a few microseconds a
        // page), while each checkpoint syncs the disk three times; an association
        // writes some thirty pages, and at 200 a checkin pays least for both.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sql::exec(db_, "PRAGMA wal_autocheckpoint=200");
        sql::Statement s(db_, "SELECT value FROM meta WHERE key = 'format'");
        if (!s.step() || s.text(0) != "1") throw StoreError(path.string() + " is not a Tavrel database");
    } catch (const StoreError&) {
        close_connection(db_);
        throw;
    }
    id_prefix_ = make_prefix(name);
    if (const char* wait = std::getenv("TAVREL_EDIT_WAIT_MS"); wait && *wait) {
        char* end = nullptr;
        long ms = std::strtol(wait, &end, 10);
        if (end && *end == '\0') set_edit_wait_ms(ms > 600000 ? 600000 : static_cast<int>(ms));
    }
    load_schema();
}

Database::~Database() { close_connection(db_); }

void Database::load_schema() { schema_ = read_schema(db_); }

void Database::apply_package(const SchemaPackage& package, const std::string& request_type, const std::string& form) {
    sql::Transaction txn(db_);
    // Read inside the transaction and not taken from schema_, as another process may have
    // installed a package since that was loaded. The cached copy is renewed after the commit.
    Schema current = read_schema(db_);
    const RecordTypeDef* type = current.record_type(request_type);
    if (!type) throw StoreError("the Tavrel schema '" + name_ + "' has no record type '" + request_type + "'");
    if (type->kind != RecordTypeKind::Request)
        throw StoreError("'" + request_type + "' is not a request record type");
    if (!type->forms.count(form))
        throw StoreError("the record type '" + request_type + "' has no form '" + form + "'");
    apply_package_lines(db_, current, package, request_type, form);
    txn.commit();
    load_schema();
}

void Database::add_user(const UserInfo& user, const std::string& password) {
    if (!is_valid_login(user.login))
        throw StoreError("'" + user.login + "' is not a valid login name (letters, digits, '_', '-', '.', '@')");
    // Hashing is slow by design, so it is done before the transaction opens.
    std::string hash = hash_password(password);
    sql::Transaction txn(db_);
    sql::Statement check(db_, "SELECT COUNT(*) FROM users WHERE login = ?");
    check.bind(1, user.login).step();
    if (check.integer(0)) throw StoreError("the user '" + user.login + "' exists already");
    sql::Statement s(db_, "INSERT INTO users(login, fullname, password_hash, admin) VALUES(?, ?, ?, ?)");
    s.bind(1, user.login).bind(2, user.fullname).bind(3, hash).bind(4, user.admin ? 1 : 0).run();
    txn.commit();
}

void Database::set_password(const std::string& login, const std::string& password) {
    std::string hash = hash_password(password);
    sql::Statement s(db_, "UPDATE users SET password_hash = ? WHERE login = ?");
    s.bind(1, hash).bind(2, login).run();
    // No row changed means that the login does not exist.
    if (sqlite3_changes(db_) == 0) throw StoreError("there is no user '" + login + "'");
}

std::optional<UserInfo> Database::find_user(const std::string& login) const {
    sql::Statement s(db_, "SELECT login, fullname, admin FROM users WHERE login = ?");
    s.bind(1, login);
    if (!s.step()) return std::nullopt;
    return UserInfo{s.text(0), s.text(1), s.integer(2) != 0};
}

std::vector<UserInfo> Database::users() const {
    std::vector<UserInfo> out;
    sql::Statement s(db_, "SELECT login, fullname, admin FROM users ORDER BY login");
    while (s.step()) out.push_back({s.text(0), s.text(1), s.integer(2) != 0});
    return out;
}

UserInfo Database::authenticate(const std::string& login, const std::string& password) const {
    sql::Statement s(db_, "SELECT login, fullname, admin, password_hash FROM users WHERE login = ?");
    s.bind(1, login);
    bool found = s.step();
    // Hash even for an unknown user, so the answer takes as long either way.
    static const std::string unknown_user_hash = hash_password(random_hex(16));
    std::string hash = found ? s.text(3) : unknown_user_hash;
    // verify_password has to stand left of &&, or it would be skipped for an unknown user and the
    // timing would tell.
    bool ok = verify_password(password, hash) && found;
    if (!ok) throw StoreError("Tavrel log-on to '" + name_ + "' failed: wrong user name or password");
    return UserInfo{s.text(0), s.text(1), s.integer(2) != 0};
}

std::string Database::issue_ticket(const std::string& login, std::uint32_t uid, std::int64_t lifetime_seconds) {
    if (!find_user(login)) throw StoreError("there is no user '" + login + "'");
    // The token leaves through the return value, and the table gets its hash, so the database
    // alone does not give it away.
    std::string token = random_hex(32);
    std::int64_t now = std::time(nullptr);
    sql::Transaction txn(db_);
    sql::Statement purge(db_, "DELETE FROM tickets WHERE expires <= ?");
    purge.bind(1, now).run();
    sql::Statement s(db_, "INSERT INTO tickets(token_hash, login, uid, expires) VALUES(?, ?, ?, ?)");
    s.bind(1, sha256_hex(token)).bind(2, login).bind(3, static_cast<std::int64_t>(uid)).bind(4, now + lifetime_seconds);
    s.run();
    txn.commit();
    return token;
}

UserInfo Database::check_ticket(const std::string& token, std::uint32_t uid) const {
    // The join drops tickets whose user is no longer in the table, and takes the full name and
    // admin flag as they are now, not as they were at issue.
    sql::Statement s(db_, "SELECT t.login, t.uid, t.expires, u.fullname, u.admin FROM tickets t "
                          "JOIN users u ON u.login = t.login WHERE t.token_hash = ?");
    s.bind(1, sha256_hex(token));
    if (!s.step()) throw StoreError("the Tavrel login ticket is not valid for '" + name_ + "'; run 'tv login' again");
    if (s.integer(1) != static_cast<std::int64_t>(uid))
        throw StoreError("the Tavrel login ticket belongs to another user");
    // The second of expiry is already too late: a ticket issued at 1000 for 60 seconds works up to
    // 1059. issue_ticket purges by the same rule.
    if (s.integer(2) <= std::time(nullptr)) throw StoreError("the Tavrel login ticket has expired; run 'tv login' again");
    return UserInfo{s.text(0), s.text(3), s.integer(4) != 0};
}

void Database::revoke_tickets(const std::string& login, std::uint32_t uid) {
    // Tickets that other uids hold for the same login stay valid, and finding none is no error.
    sql::Statement s(db_, "DELETE FROM tickets WHERE login = ? AND uid = ?");
    s.bind(1, login).bind(2, static_cast<std::int64_t>(uid)).run();
}

std::vector<std::string> Database::query_paths() const {
    std::vector<std::string> out;
    sql::Statement s(db_, "SELECT path FROM public_queries ORDER BY path");
    while (s.step()) out.push_back(s.text(0));
    return out;
}

}  // namespace tavrel
