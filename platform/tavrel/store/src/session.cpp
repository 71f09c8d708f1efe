#include "tavrel/store/session.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <thread>

#include "sqlite_util.h"
#include "tavrel/store/credentials.h"
#include "tavrel/store/error.h"
#include "values.h"

namespace tavrel {
namespace {

// Drops a session whose process is gone: its locks, the new records it had not
// committed, and the session itself. Runs inside the caller's transaction.
void drop_session(sqlite3* db, const std::string& session_id) {
    // Has to come before the locks are deleted, since the new records are found through them.
    sql::Statement news(db, "DELETE FROM records WHERE committed = 0 AND dbid IN "
                            "(SELECT dbid FROM edit_locks WHERE session_id = ?)");
    news.bind(1, session_id).run();
    sql::Statement locks(db, "DELETE FROM edit_locks WHERE session_id = ?");
    locks.bind(1, session_id).run();
    sql::Statement s(db, "DELETE FROM sessions WHERE id = ?");
    s.bind(1, session_id).run();
}

// The system reuses process ids, so the pid alone proves nothing: the start recorded when the
// session opened must also equal that of the process now running under the pid. If another process
// has taken over the number, its start differs and the session counts as dead. The login is filled
// in for a dead session too, but not when the row is missing.
bool session_alive(sqlite3* db, const std::string& session_id, std::string* login) {
    sql::Statement s(db, "SELECT login, pid, process_start FROM sessions WHERE id = ?");
    s.bind(1, session_id);
    if (!s.step()) return false;
    if (login) *login = s.text(0);
    std::string start = detail::process_start(static_cast<long>(s.integer(1)));
    return !start.empty() && start == s.text(2);
}

void sweep_dead_sessions(sqlite3* db) {
    std::vector<std::string> dead;
    {
        sql::Statement s(db, "SELECT id FROM sessions");
        while (s.step()) dead.push_back(s.text(0));
    }
    // Takes the living sessions out of the list, so only the dead ones are left to drop.
    std::erase_if(dead, [&](const std::string& id) { return session_alive(db, id, nullptr); });
    for (const auto& id : dead) drop_session(db, id);
}

}  // namespace

Session::Session(std::shared_ptr<Database> database, const UserInfo& user)
    : database_(std::move(database)), user_(user), id_(random_hex(16)) {}

std::shared_ptr<Session> Session::open(std::shared_ptr<Database> database, const UserInfo& user) {
    std::shared_ptr<Session> session(new Session(std::move(database), user));
    sqlite3* db = session->database_->handle();
    // Declared after the session: if a step throws, this rolls back first, and the session's
    // destructor can then begin a transaction of its own.
    sql::Transaction txn(db);
    sweep_dead_sessions(db);
    sql::Statement s(db, "INSERT INTO sessions(id, login, pid, process_start, started) VALUES(?, ?, ?, ?, ?)");
    s.bind(1, session->id_).bind(2, user.login).bind(3, static_cast<std::int64_t>(getpid()));
    s.bind(4, detail::process_start(getpid())).bind(5, static_cast<std::int64_t>(std::time(nullptr))).run();
    txn.commit();
    return session;
}

Session::~Session() {
    try {
        end();
    } catch (const std::exception& e) {
        // Nothing can be thrown from here; the next session's sweep removes what is left.
        std::fprintf(stderr, "tavrel: ending a session failed: %s\n", e.what());
    }
}

void Session::end() {
    if (ended_) return;
    // Set before the database work, so the destructor does not try again after a failed end. Rows
    // left behind by a failure stay until the process is found to be gone.
    ended_ = true;
    sqlite3* db = database_->handle();
    sql::Transaction txn(db);
    drop_session(db, id_);
    txn.commit();
    edits_.clear();
}

void Session::check_open() const {
    if (ended_) throw StoreError("the Tavrel session has ended");
}

std::uint64_t Session::edit_events(std::int64_t dbid) const {
    auto it = edit_events_.find(dbid);
    return it == edit_events_.end() ? 0 : it->second;
}

// The result points into edits_ and must not be used after the entry is erased.
Session::PendingEdit* Session::pending(std::int64_t dbid) {
    auto it = edits_.find(dbid);
    return it == edits_.end() ? nullptr : &it->second;
}

std::shared_ptr<Record> Session::new_record(const std::string& type) {
    check_open();
    const RecordTypeDef& def = database_->schema().require_type(type);
    sqlite3* db = database_->handle();
    sql::Transaction txn(db);
    std::string display;
    if (def.kind == RecordTypeKind::Request) {
        sql::Statement n(db, "SELECT value FROM meta WHERE key = 'next_request_number'");
        n.step();
        long long number = std::stoll(n.text(0));
        char buf[32];
        std::snprintf(buf, sizeof buf, "%08lld", number);
        display = database_->id_prefix() + buf;
        sql::Statement u(db, "UPDATE meta SET value = ? WHERE key = 'next_request_number'");
        u.bind(1, std::to_string(number + 1)).run();
    }
    sql::Statement ins(db, "INSERT INTO records(record_type, display_name, committed) VALUES(?, ?, 0)");
    ins.bind(1, type).bind(2, display.empty() ? "new-" + random_hex(8) : display).run();
    std::int64_t dbid = sqlite3_last_insert_rowid(db);
    if (display.empty()) {
        display = std::to_string(dbid);
        sql::Statement u(db, "UPDATE records SET display_name = ? WHERE dbid = ?");
        u.bind(1, display).bind(2, dbid).run();
    }
    sql::Statement lock(db, "INSERT INTO edit_locks(dbid, session_id, action) VALUES(?, ?, 'submit')");
    lock.bind(1, dbid).bind(2, id_).run();
    txn.commit();
    edits_[dbid] = PendingEdit{"submit", true, {}};
    count_edit_event(dbid);
    return std::shared_ptr<Record>(
        new Record(shared_from_this(), dbid, type, display, Record::Held{edit_events(dbid), {}}));
}

std::shared_ptr<Record> Session::get_record(const std::string& type, const std::string& display_name) {
    check_open();
    const RecordTypeDef& def = database_->schema().require_type(type);
    // The record is found and its one-value fields read in one statement: a
    // row per stored value, or one without a value when it has none.
    sql::Statement s(database_->handle(),
                     "SELECT r.dbid, r.committed, v.field, v.value FROM records r "
                     "LEFT JOIN field_values v ON v.dbid = r.dbid WHERE r.record_type = ? AND r.display_name = ?");
    s.bind(1, type).bind(2, display_name);
    if (!s.step() || (s.integer(1) == 0 && !pending(s.integer(0))))
        throw RecordNotFound("there is no " + type + " record '" + display_name + "' in the Tavrel database '" +
                             database_->name() + "'");
    std::int64_t dbid = s.integer(0);
    Record::Values values;
    do {
        detail::add_field_row(values, def, s, 2);
    } while (s.step());
    return std::shared_ptr<Record>(
        new Record(shared_from_this(), dbid, type, display_name, Record::Held{edit_events(dbid), std::move(values)}));
}

void Session::edit(Record& record, const std::string& action) {
    check_open();
    if (record.session_.get() != this) throw StoreError("the record belongs to another Tavrel session");
    const RecordTypeDef& def = database_->schema().require_type(record.type());
    if (!def.has_action(action))
        throw StoreError("the action '" + action + "' is not defined for the record type '" + record.type() + "'");
    if (pending(record.dbid()))
        throw StoreError("the record " + record.display_name() + " is already being edited in this session");
    sqlite3* db = database_->handle();
    // Another live session's edit is waited for, with growing pauses, up to
    // the database's edit wait; a dead session's lock is swept at once.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(database_->edit_wait_ms());
    std::chrono::microseconds pause(500);
    for (;;) {
        std::string holder;
        {
            sql::Transaction txn(db);
            sql::Statement lock(db, "SELECT session_id FROM edit_locks WHERE dbid = ?");
            lock.bind(1, record.dbid());
            if (lock.step()) {
                std::string owner = lock.text(0), login;
                if (session_alive(db, owner, &login)) holder = login.empty() ? "another user" : login;
                else drop_session(db, owner);
            }
            if (holder.empty()) {
                sql::Statement ins(db, "INSERT INTO edit_locks(dbid, session_id, action) VALUES(?, ?, ?)");
                ins.bind(1, record.dbid()).bind(2, id_).bind(3, action).run();
                txn.commit();
                break;
            }
            txn.commit();  // keeps a sweep of a dead holder made on the way
        }
        Clock::time_point now = Clock::now();
        if (now >= deadline)
            throw StoreError("the record " + record.display_name() + " is being edited by " + holder +
                             " in another session");
        // A little spread keeps waiting sessions from retrying in step.
        static thread_local std::minstd_rand spread_source(static_cast<unsigned>(getpid()));
        auto spread = std::chrono::microseconds(static_cast<long>(spread_source() % 512) * pause.count() / 512);
        auto sleep = std::min<Clock::duration>(pause + spread, deadline - now);
        std::this_thread::sleep_for(sleep);
        pause = std::min(pause * 2, std::chrono::microseconds(50000));
    }
    edits_[record.dbid()] = PendingEdit{action, false, {}};
    count_edit_event(record.dbid());
}

void Session::release_lock(std::int64_t dbid, bool discard_new) {
    sqlite3* db = database_->handle();
    sql::Transaction txn(db);
    if (discard_new) {
        sql::Statement d(db, "DELETE FROM records WHERE dbid = ? AND committed = 0");
        d.bind(1, dbid).run();
    }
    sql::Statement s(db, "DELETE FROM edit_locks WHERE dbid = ? AND session_id = ?");
    s.bind(1, dbid).bind(2, id_).run();
    txn.commit();
    edits_.erase(dbid);
    count_edit_event(dbid);
}

QueryDef Session::public_query(const std::string& path) {
    check_open();
    sql::Statement s(database_->handle(), "SELECT definition FROM public_queries WHERE path = ?");
    s.bind(1, path);
    if (!s.step()) throw StoreError("the workspace has no query '" + path + "'");
    QueryDef def = parse_query(s.text(0));
    // Fails early if the schema lacks the record type; columns and conditions are checked when the
    // query runs.
    database_->schema().require_type(def.record_type);
    return def;
}

void Session::save_public_query(const std::string& path, const QueryDef& def) {
    check_open();
    database_->schema().require_type(def.record_type);
    sql::Statement s(database_->handle(), "INSERT OR REPLACE INTO public_queries(path, definition) VALUES(?, ?)");
    s.bind(1, path).bind(2, serialize_query(def)).run();
}

}  // namespace tavrel
