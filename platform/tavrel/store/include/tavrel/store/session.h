#pragma once
// A logged-on user's session with a database, and the records read through it.
//
// Edits: `edit` (or `new_record`) puts a record under edit; from then on no other
// session, in this process or another, can edit it until this one commits or
// reverts. Changes live in the session until `commit` writes them in one
// transaction, visible at once to every process. A revert, or a session that
// ends (explicitly, by its last reference going away, or by its process dying),
// leaves nothing of the edit.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tavrel/store/database.h"
#include "tavrel/store/query.h"

namespace tavrel {

// A field's value: a text, or for a reference list the list of texts.
struct FieldValue {
    bool is_list = false;
    std::string text;
    std::vector<std::string> items;
};

struct HistoryEntry {
    std::string action;
    std::string login;
    std::string time;     // "YYYY-MM-DD HH:MM:SS", UTC
    std::string changes;  // "field=value" lines
};

class Record;

class Session : public std::enable_shared_from_this<Session> {
public:
    // Opens a session of `user` (already authenticated) on `database`.
    // Throws StoreError when the session cannot be registered.
    static std::shared_ptr<Session> open(std::shared_ptr<Database> database, const UserInfo& user);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reverts every edit of the session and unregisters it; later calls throw.
    void end();
    bool ended() const { return ended_; }

    Database& database() const { return *database_; }
    const UserInfo& user() const { return user_; }
    const std::string& id() const { return id_; }

    // A new record of `type`, under edit (action "submit") and not yet committed;
    // its dbid and display name are fixed at once. Throws StoreError for an unknown type.
    std::shared_ptr<Record> new_record(const std::string& type);
    // The committed record of `type` with `display_name` (or one this session created).
    // Throws StoreError when the type is unknown, RecordNotFound when the record is.
    std::shared_ptr<Record> get_record(const std::string& type, const std::string& display_name);
    // Puts the record under edit with `action`. Throws StoreError when the action is
    // not defined for its type, the record is already under edit in this session,
    // or another session edits it.
    void edit(Record& record, const std::string& action);
    // Runs a query over committed records. Throws StoreError on a bad definition.
    QueryResult run(const QueryDef& def);

    // Public queries of the workspace. Throws StoreError when the path is missing.
    QueryDef public_query(const std::string& path);
    void save_public_query(const std::string& path, const QueryDef& def);

private:
    friend class Record;
    struct PendingEdit {
        std::string action;
        bool is_new = false;
        std::map<std::string, FieldValue> values;  // changed fields, whole values
    };
    Session(std::shared_ptr<Database> database, const UserInfo& user);
    void check_open() const;
    void release_lock(std::int64_t dbid, bool discard_new);
    PendingEdit* pending(std::int64_t dbid);

    std::shared_ptr<Database> database_;
    UserInfo user_;
    std::string id_;
    bool ended_ = false;
    std::map<std::int64_t, PendingEdit> edits_;
    // Edits begun and ended, by record: values read before the last one may
    // be older than what the record's edit starts from or left behind.
    std::unordered_map<std::int64_t, std::uint64_t> edit_events_;
    void count_edit_event(std::int64_t dbid) { ++edit_events_[dbid]; }
    std::uint64_t edit_events(std::int64_t dbid) const;
};

// A handle to one record; it keeps its session alive.
//
// A handle reads its record's values once and answers later reads from them
// (the one-value fields all at once, a list field when first asked for):
// another session's commit shows only once they are read again, which
// happens when this session puts the record under edit (under the edit lock,
// so the values an edit starts from are current), commits or reverts.
class Record {
public:
    std::int64_t dbid() const { return dbid_; }
    const std::string& type() const { return type_; }
    const std::string& display_name() const { return display_name_; }
    const std::shared_ptr<Session>& session() const { return session_; }
    bool editing() const;

    // The value as read (the edited one while under edit). Throws StoreError for an
    // unknown field or an ended session.
    FieldValue value(const std::string& field) const;
    // The value as text; a list's items joined by "\n".
    std::string text(const std::string& field) const;

    // Field operations return an error text: empty when done, otherwise why not
    // (not under edit, unknown field, a value of the wrong kind, a reference to a
    // record that does not exist, a value not in the list).
    std::string set_field(const std::string& field, const FieldValue& value);
    std::string add_to_field(const std::string& field, const std::string& value);
    std::string delete_from_field(const std::string& field, const std::string& value);

    // Empty when the edited values are acceptable, otherwise the reason.
    std::string validate() const;
    // Writes the edit in one transaction and ends it: empty when done, otherwise the
    // reason (the record then stays under edit).
    std::string commit();
    // Drops the edit; a new record disappears. Throws StoreError when not under edit.
    void revert();

    std::vector<HistoryEntry> history() const;

private:
    friend class Session;
    // The values read, by field (a one-value field with no stored value has no entry).
    using Values = std::map<std::string, FieldValue>;
    struct Held {
        std::uint64_t edit_events = 0;  // the session's count for the record when they were read
        Values values;
    };
    Record(std::shared_ptr<Session> session, std::int64_t dbid, std::string type, std::string display_name,
           std::optional<Held> held = std::nullopt)
        : session_(std::move(session)), dbid_(dbid), type_(std::move(type)), display_name_(std::move(display_name)),
          held_(std::move(held)) {}
    // The values read; read again when this session began or ended an edit of the record since.
    Values& held_values() const;

    std::shared_ptr<Session> session_;
    std::int64_t dbid_;
    std::string type_;
    std::string display_name_;
    mutable std::optional<Held> held_;
};

}  // namespace tavrel
