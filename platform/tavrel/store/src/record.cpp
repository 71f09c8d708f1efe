#include <sqlite3.h>

#include <algorithm>
#include <cstdint>

#include "sqlite_util.h"
#include "tavrel/store/error.h"
#include "tavrel/store/session.h"
#include "values.h"

namespace tavrel {

bool Record::editing() const { return session_->pending(dbid_) != nullptr; }

FieldValue Record::value(const std::string& field) const {
    session_->check_open();
    if (field == kIdField) return FieldValue{false, display_name_, {}};
    if (field == kDbidField) return FieldValue{false, std::to_string(dbid_), {}};
    const FieldDef& def = session_->database().schema().require_field(type_, field);
    if (auto* edit = session_->pending(dbid_)) {
        auto it = edit->values.find(field);
        if (it != edit->values.end()) return it->second;
    }
    Values& held = held_values();
    auto it = held.find(field);
    if (it != held.end()) return it->second;
    if (def.kind != FieldKind::ReferenceList) return FieldValue{};
    // A list is read the first time it is asked for: it may have many rows,
    // and most handles never need it.
    return held.emplace(field, detail::read_value(session_->database().handle(), dbid_, def)).first->second;
}

Record::Values& Record::held_values() const {
    std::uint64_t events = session_->edit_events(dbid_);
    if (!held_ || held_->edit_events != events) {
        const Database& database = session_->database();
        held_ = Held{events,
                     detail::read_field_values(database.handle(), dbid_, database.schema().require_type(type_))};
    }
    return held_->values;
}

std::string Record::text(const std::string& field) const { return detail::as_text(value(field)); }

namespace {

// The field a field operation may change, or the reason why there is none.
struct EditTarget {
    // Null when the change is refused; error then holds the reason.
    const FieldDef* def = nullptr;
    std::string error;
};

}  // namespace

// Tests the session before the edit because ending a session clears its pending edits: in the
// other order the caller would hear only that the record is not being edited.
static EditTarget edit_target(const Record& record, bool editing, const std::string& field,
                              const Database& database) {
    if (record.session()->ended()) return {nullptr, "the Tavrel session has ended"};
    if (!editing) return {nullptr, "the record " + record.display_name() + " is not being edited"};
    const RecordTypeDef* type = database.schema().record_type(record.type());
    const FieldDef* def = type ? type->field(field) : nullptr;
    if (!def) return {nullptr, "the record type '" + record.type() + "' has no field '" + field + "'"};
    return {def, {}};
}

// Replaces the value in the pending edit. For a list field a single text counts as a list of one
// item, and an empty text as an empty list, which clears the field. The new value is built apart
// and stored only after the checks pass, so a refusal leaves the edit as it was.
std::string Record::set_field(const std::string& field, const FieldValue& value) {
    auto* edit = session_->pending(dbid_);
    EditTarget target = edit_target(*this, edit != nullptr, field, session_->database());
    if (!target.def) return target.error;
    const FieldDef& def = *target.def;
    FieldValue stored;
    if (def.kind == FieldKind::ReferenceList) {
        stored.is_list = true;
        stored.items = value.is_list ? value.items : std::vector<std::string>();
        if (!value.is_list && !value.text.empty()) stored.items.push_back(value.text);
        for (const auto& item : stored.items)
            if (auto why = detail::check_value(session_->database(), def, item); !why.empty()) return why;
    } else {
        if (value.is_list) return "the field '" + field + "' takes one value, not a list";
        if (auto why = detail::check_value(session_->database(), def, value.text); !why.empty()) return why;
        stored.text = value.text;
    }
    // The edit cannot be null here, since edit_target gives no field without one.
    edit->values[field] = std::move(stored);
    return {};
}

std::string Record::add_to_field(const std::string& field, const std::string& item) {
    auto* edit = session_->pending(dbid_);
    EditTarget target = edit_target(*this, edit != nullptr, field, session_->database());
    if (!target.def) return target.error;
    if (target.def->kind != FieldKind::ReferenceList) return "the field '" + field + "' is not a list field";
    if (auto why = detail::check_value(session_->database(), *target.def, item); !why.empty()) return why;
    // Starts from the pending list if there is one, otherwise from the stored list, so repeated
    // additions build on each other. The edit then holds the complete list, as commit needs.
    FieldValue current = value(field);
    current.items.push_back(item);
    edit->values[field] = std::move(current);
    return {};
}

std::string Record::delete_from_field(const std::string& field, const std::string& item) {
    auto* edit = session_->pending(dbid_);
    EditTarget target = edit_target(*this, edit != nullptr, field, session_->database());
    if (!target.def) return target.error;
    if (target.def->kind != FieldKind::ReferenceList) return "the field '" + field + "' is not a list field";
    FieldValue current = value(field);
    // Removes the first match only: taking "a" from a, b, a leaves b, a. The item is not checked
    // against the database, only looked for in the list.
    auto it = std::find(current.items.begin(), current.items.end(), item);
    if (it == current.items.end())
        return "'" + item + "' is not in the field '" + field + "' of the record " + display_name_;
    current.items.erase(it);
    edit->values[field] = std::move(current);
    return {};
}

// Looks at required fields and reports the first that is empty. Values are read through the
// pending edit, so a field stored earlier counts unless this edit clears it.
std::string Record::validate() const {
    if (session_->ended()) return "the Tavrel session has ended";
    if (!session_->pending(dbid_)) return "the record " + display_name_ + " is not being edited";
    const RecordTypeDef* type = session_->database().schema().record_type(type_);
    if (!type) return "unknown record type '" + type_ + "'";
    for (const auto& def : type->fields) {
        if (!def.required) continue;
        FieldValue v = value(def.name);
        if (v.is_list ? v.items.empty() : v.text.empty()) return "the field '" + def.name + "' must have a value";
    }
    return {};
}

std::string Record::commit() {
    std::string why = validate();
    if (!why.empty()) return why;
    Session::PendingEdit& edit = *session_->pending(dbid_);
    sqlite3* db = session_->database().handle();
    try {
        sql::Transaction txn(db);
        sql::Statement lock(db, "SELECT session_id FROM edit_locks WHERE dbid = ?");
        lock.bind(1, dbid_);
        if (!lock.step() || lock.text(0) != session_->id())
            return "the edit of the record " + display_name_ + " was lost (its session was taken for ended)";
        std::string changes;
        sql::Statement del_scalar(db, "DELETE FROM field_values WHERE dbid = ? AND field = ?");
        sql::Statement del_list(db, "DELETE FROM list_values WHERE dbid = ? AND field = ?");
        sql::Statement put_scalar(db, "INSERT INTO field_values(dbid, field, value) VALUES(?, ?, ?)");
        sql::Statement put_list(db, "INSERT INTO list_values(dbid, field, position, value) VALUES(?, ?, ?, ?)");
        sql::Statement get_list(db, "SELECT value FROM list_values WHERE dbid = ? AND field = ? ORDER BY position");
        for (const auto& [field, v] : edit.values) {
            if (v.is_list) {
                // Most edits of a list only append to it (a change set gains an
                // entry): the stored rows that the new list begins with stay, and
                // only the rows after them are written. Any other edit rewrites
                // the list. Either way the rows are those of the new list.
                std::size_t kept = 0;
                get_list.bind(1, dbid_).bind(2, field);
                while (get_list.step()) {
                    if (kept == v.items.size() || get_list.text(0) != v.items[kept]) {
                        kept = SIZE_MAX;
                        break;
                    }
                    ++kept;
                }
                get_list.reset();
                if (kept == SIZE_MAX) {
                    kept = 0;
                    del_list.bind(1, dbid_).bind(2, field).run();
                    del_list.reset();
                }
                for (std::size_t i = kept; i < v.items.size(); ++i) {
                    put_list.bind(1, dbid_).bind(2, field).bind(3, static_cast<std::int64_t>(i)).bind(4, v.items[i]);
                    put_list.run();
                    put_list.reset();
                }
            } else {
                del_scalar.bind(1, dbid_).bind(2, field).run();
                del_scalar.reset();
                put_scalar.bind(1, dbid_).bind(2, field).bind(3, v.text).run();
                put_scalar.reset();
            }
            changes += field + "=" + detail::as_text(v) + "\n";
        }
        sql::Statement mark(db, "UPDATE records SET committed = 1 WHERE dbid = ?");
        mark.bind(1, dbid_).run();
        sql::Statement hist(db, "INSERT INTO history(dbid, action, login, time, changes) VALUES(?, ?, ?, ?, ?)");
        hist.bind(1, dbid_).bind(2, edit.action).bind(3, session_->user().login).bind(4, detail::now_text());
        hist.bind(5, changes).run();
        sql::Statement unlock(db, "DELETE FROM edit_locks WHERE dbid = ?");
        unlock.bind(1, dbid_).run();
        txn.commit();
    } catch (const StoreError& e) {
        return e.what();
    }
    session_->edits_.erase(dbid_);
    session_->count_edit_event(dbid_);
    return {};
}

void Record::revert() {
    session_->check_open();
    auto* edit = session_->pending(dbid_);
    if (!edit) throw StoreError("the record " + display_name_ + " is not being edited");
    // For a record that was never committed this deletes its row as well as its lock.
    session_->release_lock(dbid_, edit->is_new);
}

std::vector<HistoryEntry> Record::history() const {
    session_->check_open();
    std::vector<HistoryEntry> out;
    sql::Statement s(session_->database().handle(),
                     "SELECT action, login, time, changes FROM history WHERE dbid = ? ORDER BY seq");
    s.bind(1, dbid_);
    while (s.step()) out.push_back({s.text(0), s.text(1), s.text(2), s.text(3)});
    return out;
}

}  // namespace tavrel
