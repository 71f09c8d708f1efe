// VOB store: attributes, hyperlinks, attached triggers, locks and events.
#include <algorithm>
#include <sstream>

#include "morvex/store/sqlite.h"
#include "morvex/store/status.h"
#include "morvex/store/vob.h"
#include "vob_schema.h"

namespace morvex {

using namespace vob_detail;

namespace {

// Puts a newline between items but none at the end, so {"ann", "bob"} becomes "ann\nbob". An empty
// list gives empty text, which split_lines turns back into an empty list. An item must not contain
// a newline itself, or split_lines would return it as two.
std::string join_lines(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& i : items) {
        if (!out.empty()) out += '\n';
        out += i;
    }
    return out;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string uuid_text(const Uuid& id) { return id.is_null() ? std::string() : id.to_string(); }
Uuid uuid_from(std::string_view text) { return text.empty() ? Uuid{} : Uuid::parse(text).value_or(Uuid{}); }

}  // namespace

namespace vob_detail {

HyperlinkRecord hyperlink_from_row(const sql::Stmt& s, int first) {
    HyperlinkRecord r;
    r.dbid = s.int64(first);
    r.oid = uuid_from(s.text_view(first + 1));
    r.type = s.int64(first + 2);
    r.type_name = s.text(first + 3);
    r.from = {uuid_from(s.text_view(first + 4)), s.int64(first + 5)};
    r.to = {uuid_from(s.text_view(first + 6)), s.int64(first + 7)};
    r.from_text = s.text(first + 8);
    r.to_text = s.text(first + 9);
    return r;
}

void name_own_ends(HyperlinkRecord& r, const Uuid& replica) {
    if (r.from.dbid && r.from.vob.is_null()) r.from.vob = replica;
    if (r.to.dbid && r.to.vob.is_null()) r.to.vob = replica;
}

}  // namespace vob_detail

namespace {

// A value must fit its kind; texts of strings and opaque values are free.
void check_value(const AttributeValue& value, const TypeRecord& t) {
    // The kind is checked first, because the parsing below is chosen by the value's own kind.
    if (value.kind != t.attribute.value_kind)
        fail(kFailed, "Attribute type \"" + t.name() + "\" takes values of kind " + std::to_string(t.attribute.value_kind) +
                          ", not " + std::to_string(value.kind));
    if (value.kind == kValInteger) {
        try {
            // Base 0 lets the prefix choose the base: "0x1F" is accepted as hexadecimal and "010"
            // is read as octal. The number itself is dropped, since the value is stored as text.
            std::size_t used = 0;
            (void)std::stoll(value.text, &used, 0);
            // stoll stops quietly at the first character it cannot use: for "12ab" used is 2 while
            // the size is 4. The throw joins that case with stoll's own exceptions for text
            // without a number and for overflow, so the handler reports them alike.
            if (used != value.text.size()) throw std::invalid_argument("rest");
        } catch (const std::exception&) {
            fail(kFailed, "\"" + value.text + "\" is not an integer");
        }
    } else if (value.kind == kValReal) {
        try {
            std::size_t used = 0;
            (void)std::stod(value.text, &used);
            if (used != value.text.size()) throw std::invalid_argument("rest");
        } catch (const std::exception&) {
            fail(kFailed, "\"" + value.text + "\" is not a real number");
        }
    }
    // An empty list means the type is not restricted to listed values. Otherwise the texts must
    // match exactly: "0x10" does not match a listed "16", though both are the same integer.
    const auto& enums = t.attribute.enum_values;
    if (!enums.empty() && std::find(enums.begin(), enums.end(), value.text) == enums.end())
        fail(kFailed, "\"" + value.text + "\" is not one of the values of attribute type \"" + t.name() + "\"");
}

}  // namespace

// --- attributes ---

void Vob::set_attribute(Dbid object_dbid, Dbid attype, const AttributeValue& value, const EventInfo& event) {
    sql::Transaction tx(*db_);
    require_object(object_dbid);
    // The type is looked up by dbid among types of all kinds, hence the check of mtype as well.
    // The code after this relies on fail not returning, as it dereferences t.
    auto t = type(attype);
    if (!t || t->object.mtype != kMtAttributeType) fail(kNotFound, "Attribute type " + std::to_string(attype) + " does not exist");
    check_value(value, *t);
    // OR REPLACE makes a row that conflicts on a unique key give way, so setting an attribute
    // again overwrites its value instead of failing.
    sql::Stmt(*db_, "INSERT OR REPLACE INTO attributes(object, attype, kind, value) VALUES(?, ?, ?, ?)")
        .bind(1, object_dbid)
        .bind(2, attype)
        .bind(3, value.kind)
        .bind(4, value.text)
        .run();
    insert_event(*db_, object_dbid, kEvAttribute, "mkattr", event);
    tx.commit();
}

void Vob::remove_attribute(Dbid object_dbid, Dbid attype, const EventInfo& event) {
    sql::Transaction tx(*db_);
    sql::Stmt(*db_, "DELETE FROM attributes WHERE object = ? AND attype = ?").bind(1, object_dbid).bind(2, attype).run();
    // changes() counts the rows of the latest write, so it must be read before insert_event writes
    // its own row. Failing here leaves the method before the commit, and no event is recorded for
    // a removal that did nothing.
    if (db_->changes() == 0) fail(kNotFound, "Object " + std::to_string(object_dbid) + " has no such attribute");
    insert_event(*db_, object_dbid, kEvAttribute, "rmattr", event);
    tx.commit();
}

std::vector<std::pair<Dbid, AttributeValue>> Vob::attributes(Dbid object_dbid) {
    std::vector<std::pair<Dbid, AttributeValue>> out;
    sql::Stmt s(*db_, "SELECT attype, kind, value FROM attributes WHERE object = ? ORDER BY attype");
    s.bind(1, object_dbid);
    while (s.step()) out.push_back({s.int64(0), AttributeValue{s.integer(1), s.text(2)}});
    return out;
}

// --- hyperlinks ---

Dbid Vob::create_hyperlink(Dbid type_dbid, const ObjectRef& from, const ObjectRef& to, const std::string& from_text,
                           const std::string& to_text, const EventInfo& event) {
    sql::Transaction tx(*db_);
    auto t = type(type_dbid);
    if (!t || t->object.mtype != kMtHyperlinkType)
        fail(kNotFound, "Hyperlink type " + std::to_string(type_dbid) + " does not exist in VOB " + info_.created_tag);
    // An object number of 0 marks an end without an object, so such an end can carry only its
    // text.
    if (from.dbid == 0 && to.dbid == 0 && from_text.empty() && to_text.empty())
        fail(kFailed, "A hyperlink needs an object or a text at one end at least");
    // Ends in this VOB must exist; ends in other VOBs are the caller's to check.
    for (const ObjectRef* end : {&from, &to})
        if (end->dbid && (end->vob.is_null() || end->vob == info_.replica)) require_object(end->dbid);
    // The object comes first because its dbid is also the key of the row in hyperlinks.
    Dbid h = insert_object(*db_, kMtHyperlink, t->name(), event);
    sql::Stmt(*db_,
              "INSERT INTO hyperlinks(dbid, type, from_vob, from_obj, to_vob, to_obj, from_text, to_text) "
              "VALUES(?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, h)
        .bind(2, type_dbid)
        .bind(3, uuid_text(from.vob == info_.replica ? Uuid{} : from.vob))
        .bind(4, from.dbid)
        .bind(5, uuid_text(to.vob == info_.replica ? Uuid{} : to.vob))
        .bind(6, to.dbid)
        .bind(7, from_text)
        .bind(8, to_text)
        .run();
    insert_event(*db_, h, kEvCreate, "mkhlink", event);
    tx.commit();
    return h;
}

Dbid Vob::create_hyperlink_once(Dbid type_dbid, const ObjectRef& from, const ObjectRef& to,
                                const std::string& from_text, const std::string& to_text, const EventInfo& event) {
    sql::Transaction tx(*db_);
    // Searched from the end that is an object: nearly every hyperlink is of
    // one type, and one to a text (a tracker record) has no object at its
    // other end, so either of those indexes lists a VOB's every association.
    sql::Stmt equal(*db_, from.dbid ? "SELECT dbid FROM hyperlinks WHERE +type = ? AND from_vob = ? AND from_obj = ? "
                                      "AND to_vob = ? AND +to_obj = ? AND from_text = ? AND to_text = ? "
                                      "ORDER BY dbid LIMIT 1"
                                    : "SELECT dbid FROM hyperlinks WHERE +type = ? AND from_vob = ? AND +from_obj = ? "
                                      "AND to_vob = ? AND to_obj = ? AND from_text = ? AND to_text = ? "
                                      "ORDER BY dbid LIMIT 1");
    equal.bind(1, type_dbid)
        .bind(2, uuid_text(from.vob == info_.replica ? Uuid{} : from.vob))
        .bind(3, from.dbid)
        .bind(4, uuid_text(to.vob == info_.replica ? Uuid{} : to.vob))
        .bind(5, to.dbid)
        .bind(6, from_text)
        .bind(7, to_text);
    if (equal.step()) return equal.int64(0);
    Dbid made = create_hyperlink(type_dbid, from, to, from_text, to_text, event);
    tx.commit();
    return made;
}

std::optional<HyperlinkRecord> Vob::hyperlink(Dbid dbid) {
    if (const HyperlinkRecord* known = hyperlinks_read_.find(db_->snapshot(), dbid)) return *known;
    sql::Stmt s(*db_,
                "SELECT h.dbid, o.oid, h.type, t.name, h.from_vob, h.from_obj, h.to_vob, h.to_obj, h.from_text, "
                "h.to_text FROM hyperlinks h JOIN objects o ON o.dbid = h.dbid JOIN objects t ON t.dbid = h.type "
                "WHERE h.dbid = ?");
    s.bind(1, dbid);
    if (!s.step()) return std::nullopt;
    HyperlinkRecord r = hyperlink_from_row(s, 0);
    name_own_ends(r, info_.replica);
    hyperlinks_read_.put(db_->snapshot(), dbid, r);
    return r;
}

void Vob::remove_hyperlink(Dbid dbid, const EventInfo& event) {
    sql::Transaction tx(*db_);
    // The lookup does more than give a clear error. The objects table holds other kinds of objects
    // too, so the DELETE below would remove one of those if the dbid were not first shown to be a
    // hyperlink.
    auto h = hyperlink(dbid);
    if (!h) fail(kNotFound, "Hyperlink " + std::to_string(dbid) + " does not exist");
    sql::Stmt(*db_, "DELETE FROM objects WHERE dbid = ?").bind(1, dbid).run();
    insert_event(*db_, dbid, kEvRemove, "rmhlink", event);
    tx.commit();
}

IdPage Vob::hyperlinks_of_type(Dbid type_dbid, Dbid after, int max) {
    IdPage page;
    if (max < 1) return page;
    if (auto read = window_page(type_dbid, after, max)) return *read;
    sql::Stmt s(*db_, "SELECT dbid FROM hyperlinks WHERE type = ? AND dbid > ? ORDER BY dbid LIMIT ?");
    s.bind(1, type_dbid).bind(2, after).bind(3, max);
    while (s.step()) page.ids.push_back(s.int64(0));
    if (!page.ids.empty()) page.next = page.ids.back();
    return page;
}

// Pages through the hyperlinks with one end on this object, in the same way as hyperlinks_of_type.
// Side 2 selects the to end and any other value the from end; a type_filter of 0 admits hyperlinks
// of every type.
IdPage Vob::hyperlinks_at(Dbid object_dbid, int side, Dbid type_filter, Dbid after, int max) {
    IdPage page;
    if (max < 1) return page;
    // Ends of this VOB have an empty VOB column.
    std::string column = side == 2 ? "to" : "from";
    // A column name cannot be bound as a parameter, so it is built into the text from the two
    // literals above. The parameters are numbered because ?2 is used twice but bound once.
    sql::Stmt s(*db_, "SELECT dbid FROM hyperlinks WHERE " + column + "_obj = ?1 AND " + column +
                          "_vob = '' AND (?2 = 0 OR type = ?2) AND dbid > ?3 ORDER BY dbid LIMIT ?4");
    s.bind(1, object_dbid).bind(2, type_filter).bind(3, after).bind(4, max);
    while (s.step()) page.ids.push_back(s.int64(0));
    if (!page.ids.empty()) page.next = page.ids.back();
    return page;
}

std::vector<HyperlinkRecord> Vob::hyperlink_records_at(Dbid object_dbid, int side, Dbid type_filter) {
    if (side != 2)
        if (const auto* known = links_from_read_.find(db_->snapshot(), object_dbid)) {
            std::vector<HyperlinkRecord> records;
            for (const HyperlinkRecord& r : *known)
                if (type_filter == 0 || r.type == type_filter) records.push_back(r);
            return records;
        }
    const char* sql = side == 2 ? "SELECT h.dbid, '', h.type, t.name, h.from_vob, h.from_obj, h.to_vob, h.to_obj, "
                                  "h.from_text, h.to_text FROM hyperlinks h "
                                  "JOIN objects t ON t.dbid = h.type WHERE h.to_obj = ?1 AND h.to_vob = '' "
                                  "AND (?2 = 0 OR h.type = ?2) ORDER BY h.dbid"
                                : "SELECT h.dbid, '', h.type, t.name, h.from_vob, h.from_obj, h.to_vob, h.to_obj, "
                                  "h.from_text, h.to_text FROM hyperlinks h "
                                  "JOIN objects t ON t.dbid = h.type WHERE h.from_obj = ?1 AND h.from_vob = '' "
                                  "AND (?2 = 0 OR h.type = ?2) ORDER BY h.dbid";
    sql::Stmt s(*db_, sql);
    s.bind(1, object_dbid).bind(2, type_filter);
    std::vector<HyperlinkRecord> records;
    while (s.step()) {
        HyperlinkRecord r = hyperlink_from_row(s, 0);
        name_own_ends(r, info_.replica);
        records.push_back(std::move(r));
    }
    return records;
}

IdPage Vob::arrows_to(Dbid object_dbid, Dbid after, int max) {
    IdPage page;
    if (max < 1) return page;
    // Through the incoming rows (indexed by to-object); an arrow of a link
    // this VOB keeps itself would list it twice, so none is taken.
    sql::Stmt s(*db_,
                "SELECT a.dbid FROM incoming i JOIN arrows a ON a.hl_vob = i.hl_vob AND a.hl_dbid = i.hl_dbid "
                "WHERE i.to_obj = ?1 AND i.hl_vob <> ?2 AND a.dbid > ?3 ORDER BY a.dbid LIMIT ?4");
    s.bind(1, object_dbid).bind(2, info_.replica.to_string()).bind(3, after).bind(4, max);
    while (s.step()) page.ids.push_back(s.int64(0));
    if (!page.ids.empty()) page.next = page.ids.back();
    return page;
}

// Records that a hyperlink kept in another VOB points at an object here, and returns the dbid of
// the arrow, the local object standing for that hyperlink. The incoming row and the arrow are
// written in one transaction, so neither is left without the other by this method.
Dbid Vob::add_incoming(const Uuid& hyperlink_vob, const HyperlinkRecord& hyperlink, Dbid to_object) {
    sql::Transaction tx(*db_);
    require_object(to_object);
    sql::Stmt(*db_, "INSERT OR REPLACE INTO incoming(hl_vob, hl_dbid, to_obj) VALUES(?, ?, ?)")
        .bind(1, hyperlink_vob.to_string())
        .bind(2, hyperlink.dbid)
        .bind(3, to_object)
        .run();
    // A repeated call returns the arrow made earlier and leaves its stored ends and texts as they
    // are; only the incoming row is written again.
    sql::Stmt known(*db_, "SELECT dbid FROM arrows WHERE hl_vob = ? AND hl_dbid = ?");
    known.bind(1, hyperlink_vob.to_string()).bind(2, hyperlink.dbid);
    if (known.step()) {
        Dbid existing = known.int64(0);
        tx.commit();
        return existing;
    }
    EventInfo owner = EventInfo::current();
    sql::Stmt(*db_, "INSERT INTO objects(oid, mtype, name, owner, grp) VALUES(?, ?, ?, ?, ?)")
        .bind(1, hyperlink.oid.to_string())
        .bind(2, kMtHyperlink)
        .bind(3, hyperlink.type_name)
        .bind(4, owner.user)
        .bind(5, owner.group)
        .run();
    // Must be read before the insert into arrows, which would be the next to set the last insert
    // id.
    Dbid arrow = db_->last_insert_id();
    // Ends are stored with their VOB: a null VOB means the keeping VOB there.
    auto end_vob = [&](const ObjectRef& end) {
        // Here empty text means that the end has no object, unlike in the hyperlinks table, where
        // it marks a local end. An end {null, 7} of a hyperlink kept in VOB X is stored as X and
        // 7.
        return end.dbid == 0 ? std::string() : uuid_text(end.vob.is_null() ? hyperlink_vob : end.vob);
    };
    sql::Stmt(*db_,
              "INSERT INTO arrows(dbid, hl_vob, hl_dbid, type, from_vob, from_obj, to_vob, to_obj, from_text, "
              "to_text) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, arrow)
        .bind(2, hyperlink_vob.to_string())
        .bind(3, hyperlink.dbid)
        .bind(4, hyperlink.type)
        .bind(5, end_vob(hyperlink.from))
        .bind(6, hyperlink.from.dbid)
        .bind(7, end_vob(hyperlink.to))
        .bind(8, hyperlink.to.dbid)
        .bind(9, hyperlink.from_text)
        .bind(10, hyperlink.to_text)
        .run();
    tx.commit();
    return arrow;
}

// Undoes add_incoming. Nothing fails when the hyperlink is unknown, so the call may be repeated.
void Vob::remove_incoming(const Uuid& hyperlink_vob, Dbid hyperlink_dbid) {
    sql::Transaction tx(*db_);
    sql::Stmt known(*db_, "SELECT dbid FROM arrows WHERE hl_vob = ? AND hl_dbid = ?");
    known.bind(1, hyperlink_vob.to_string()).bind(2, hyperlink_dbid);
    if (known.step()) {
        Dbid arrow = known.int64(0);
        sql::Stmt(*db_, "DELETE FROM arrows WHERE dbid = ?").bind(1, arrow).run();
        sql::Stmt(*db_, "DELETE FROM objects WHERE dbid = ?").bind(1, arrow).run();
    }
    // Stands outside the branch because an incoming row can exist without an arrow, as
    // incoming_without_object reports.
    sql::Stmt(*db_, "DELETE FROM incoming WHERE hl_vob = ? AND hl_dbid = ?")
        .bind(1, hyperlink_vob.to_string())
        .bind(2, hyperlink_dbid)
        .run();
    tx.commit();
}

// The references name the hyperlinks themselves, by the VOB that keeps them and their dbid there,
// not the local arrows.
std::vector<ObjectRef> Vob::incoming(Dbid to_object) {
    std::vector<ObjectRef> out;
    sql::Stmt s(*db_, "SELECT hl_vob, hl_dbid FROM incoming WHERE to_obj = ? ORDER BY hl_vob, hl_dbid");
    s.bind(1, to_object);
    while (s.step()) out.push_back({uuid_from(s.text(0)), s.int64(1)});
    return out;
}

std::optional<ArrowRecord> Vob::arrow(Dbid dbid) {
    sql::Stmt s(*db_,
                "SELECT a.hl_vob, a.hl_dbid, o.oid, a.type, o.name, a.from_vob, a.from_obj, a.to_vob, a.to_obj, "
                "a.from_text, a.to_text FROM arrows a JOIN objects o ON o.dbid = a.dbid WHERE a.dbid = ?");
    s.bind(1, dbid);
    if (!s.step()) return std::nullopt;
    ArrowRecord r;
    r.dbid = dbid;
    r.hyperlink_vob = uuid_from(s.text(0));
    // Column 0 is the keeping VOB, so the record starts at column 1. Its dbid is the hyperlink's
    // number in that VOB: arrow 40 for hyperlink 12 gives r.dbid 40 and r.hyperlink.dbid 12.
    r.hyperlink = hyperlink_from_row(s, 1);
    return r;
}

std::vector<ObjectRef> Vob::incoming_without_object() {
    std::vector<ObjectRef> out;
    // The flag spares the search once settle_arrows has found nothing left to do. While it is set,
    // calling add_incoming for a reference listed here creates the arrow it lacks.
    if (!info_.arrows_pending) return out;
    sql::Stmt s(*db_,
                "SELECT i.hl_vob, i.hl_dbid FROM incoming i WHERE NOT EXISTS (SELECT 1 FROM arrows a WHERE "
                "a.hl_vob = i.hl_vob AND a.hl_dbid = i.hl_dbid) ORDER BY i.hl_vob, i.hl_dbid");
    while (s.step()) out.push_back({uuid_from(s.text(0)), s.int64(1)});
    return out;
}

void Vob::settle_arrows() {
    if (!info_.arrows_pending) return;
    sql::Transaction tx(*db_);
    // One incoming row without an arrow is enough to keep the flag, so the query stops at the
    // first. The call can be made at any stage of the work and clears the flag only when none is
    // left.
    if (!sql::Stmt(*db_, "SELECT 1 FROM incoming i WHERE NOT EXISTS (SELECT 1 FROM arrows a WHERE "
                         "a.hl_vob = i.hl_vob AND a.hl_dbid = i.hl_dbid) LIMIT 1")
             .step()) {
        // The flag lives both in the info table and in info_, and the two are cleared together so
        // that this open Vob and later readers of the table agree.
        sql::Stmt(*db_, "DELETE FROM info WHERE name = 'arrows_pending'").run();
        info_.arrows_pending = false;
    }
    tx.commit();
}

// --- attached triggers ---

void Vob::attach_trigger(Dbid object_dbid, Dbid trtype, const EventInfo& event) {
    sql::Transaction tx(*db_);
    require_object(object_dbid);
    auto t = type(trtype);
    if (!t || t->object.mtype != kMtTriggerType) fail(kNotFound, "Trigger type " + std::to_string(trtype) + " does not exist");
    // A trigger that is attached already is left alone without an error, but the event below is
    // recorded even then.
    sql::Stmt(*db_, "INSERT OR IGNORE INTO triggers(object, trtype) VALUES(?, ?)").bind(1, object_dbid).bind(2, trtype).run();
    insert_event(*db_, object_dbid, kEvModify, "mktrigger", event);
    tx.commit();
}

void Vob::detach_trigger(Dbid object_dbid, Dbid trtype, const EventInfo& event) {
    sql::Transaction tx(*db_);
    sql::Stmt(*db_, "DELETE FROM triggers WHERE object = ? AND trtype = ?").bind(1, object_dbid).bind(2, trtype).run();
    // Detaching is stricter than attaching: a trigger that is not there is an error, and no event
    // is recorded.
    if (db_->changes() == 0) fail(kNotFound, "Object " + std::to_string(object_dbid) + " has no such trigger");
    insert_event(*db_, object_dbid, kEvModify, "rmtrigger", event);
    tx.commit();
}

std::vector<Dbid> Vob::attached_triggers(Dbid object_dbid) {
    std::vector<Dbid> out;
    sql::Stmt s(*db_, "SELECT trtype FROM triggers WHERE object = ? ORDER BY trtype");
    s.bind(1, object_dbid);
    while (s.step()) out.push_back(s.int64(0));
    return out;
}

// --- locks ---

void Vob::lock(Dbid object_dbid, bool obsolete, const std::vector<std::string>& exempt, const EventInfo& event) {
    sql::Transaction tx(*db_);
    auto o = require_object(object_dbid);
    // An object has one lock at most. To change the exempt users or the obsolete mark, the caller
    // has to unlock and lock again.
    if (lock_of(object_dbid)) fail(kLocked, "Object " + std::to_string(object_dbid) + " is locked already");
    // The event is written before the lock because the lock's row stores the event's id.
    std::int64_t ev = insert_event(*db_, object_dbid, kEvLock, "lock", event);
    sql::Stmt(*db_, "INSERT INTO locks(object, obsolete, exempt, event) VALUES(?, ?, ?, ?)")
        .bind(1, object_dbid)
        .bind(2, obsolete ? 1 : 0)
        .bind(3, join_lines(exempt))
        .bind(4, ev)
        .run();
    // The obsolete mark is kept on the object as well as on its lock; unlock has to clear it
    // again.
    if (obsolete) sql::Stmt(*db_, "UPDATE objects SET obsolete = 1 WHERE dbid = ?").bind(1, object_dbid).run();
    tx.commit();
}

void Vob::unlock(Dbid object_dbid, const EventInfo& event) {
    sql::Transaction tx(*db_);
    // Read before the DELETE, since the obsolete mark is needed afterwards to decide whether the
    // object's own mark must be reset.
    auto l = lock_of(object_dbid);
    if (!l) fail(kNotFound, "Object " + std::to_string(object_dbid) + " is not locked");
    sql::Stmt(*db_, "DELETE FROM locks WHERE object = ?").bind(1, object_dbid).run();
    if (l->obsolete) sql::Stmt(*db_, "UPDATE objects SET obsolete = 0 WHERE dbid = ?").bind(1, object_dbid).run();
    insert_event(*db_, object_dbid, kEvUnlock, "unlock", event);
    tx.commit();
}

std::optional<LockRecord> Vob::lock_of(Dbid object_dbid) {
    sql::Stmt s(*db_, "SELECT object, obsolete, exempt, event FROM locks WHERE object = ?");
    s.bind(1, object_dbid);
    if (!s.step()) return std::nullopt;
    return LockRecord{s.int64(0), s.integer(1) != 0, split_lines(s.text(2)), s.int64(3)};
}

bool Vob::locked_for(Dbid object_dbid, const std::string& user) {
    // A lock on the VOB object covers the objects in it, so both locks are looked at, each with
    // its own exempt users. If ann is exempt from the object's lock but not from one on the VOB,
    // the result is true. A lock with no exempt users holds for everyone.
    for (Dbid id : {object_dbid, info_.vob_object}) {
        auto l = lock_of(id);
        if (!l) continue;
        if (std::find(l->exempt_users.begin(), l->exempt_users.end(), user) == l->exempt_users.end()) return true;
    }
    return false;
}

// --- events ---

std::int64_t Vob::add_event(Dbid object_dbid, int kind, const std::string& operation, const EventInfo& event) {
    sql::Transaction tx(*db_);
    // Refuses an event for an object that does not exist before anything is written.
    require_object(object_dbid);
    std::int64_t id = insert_event(*db_, object_dbid, kind, operation, event);
    tx.commit();
    return id;
}

namespace vob_detail {

EventRecord event_from_row(const sql::Stmt& s, int first) {
    EventRecord r;
    r.id = s.int64(first);
    r.object = s.int64(first + 1);
    r.kind = s.integer(first + 2);
    r.operation = s.text(first + 3);
    r.info.time = s.int64(first + 4);
    r.info.user = s.text(first + 5);
    r.info.group = s.text(first + 6);
    r.info.host = s.text(first + 7);
    r.info.comment = s.text(first + 8);
    return r;
}

}  // namespace vob_detail

std::optional<EventRecord> Vob::event(std::int64_t id) {
    sql::Stmt s(*db_, "SELECT id, object, kind, operation, time, user, grp, host, comment FROM events WHERE id = ?");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return event_from_row(s);
}

// Pages by event id as hyperlinks_of_type does by dbid, so the order is that of the ids and not of
// the recorded times.
IdPage Vob::events_of(Dbid object_dbid, std::int64_t after, int max) {
    IdPage page;
    if (max < 1) return page;
    sql::Stmt s(*db_, "SELECT id FROM events WHERE object = ? AND id > ? ORDER BY id LIMIT ?");
    s.bind(1, object_dbid).bind(2, after).bind(3, max);
    while (s.step()) page.ids.push_back(s.int64(0));
    if (!page.ids.empty()) page.next = page.ids.back();
    return page;
}

std::optional<EventRecord> Vob::find_event(Dbid object_dbid, int kind) {
    if (kind == kEvCreate)
        if (const auto* known = creations_read_.find(db_->snapshot(), object_dbid)) return *known;
    sql::Stmt s(*db_,
                "SELECT id, object, kind, operation, time, user, grp, host, comment FROM events "
                "WHERE object = ? AND kind = ? ORDER BY id DESC LIMIT 1");
    s.bind(1, object_dbid).bind(2, kind);
    if (!s.step()) return std::nullopt;
    return event_from_row(s);
}

std::optional<EventRecord> Vob::stored_event(Dbid object_dbid) {
    if (const auto* known = creations_read_.find(db_->snapshot(), object_dbid); known && *known) return *known;
    sql::Stmt s(*db_,
                "SELECT id, object, kind, operation, time, user, grp, host, comment FROM events WHERE object = ?1 "
                "ORDER BY kind = ?2 DESC, CASE WHEN kind = ?2 THEN -id ELSE id END LIMIT 1");
    s.bind(1, object_dbid).bind(2, kEvCreate);
    if (!s.step()) return std::nullopt;
    return event_from_row(s);
}

void Vob::read_ahead_element(Dbid element) {
    if (!db_->in_read_scope()) return;
    // One query: each version, then each hyperlink from it (none when the
    // version has none), as hyperlink_records_at() gives them: without the
    // hyperlinks' own oids. The versions' objects are not read either: a
    // search asks only that they exist, which their rows answer. The order is
    // the indexes' own, so it costs no sort: a version's rows come together,
    // its hyperlinks in dbid order.
    sql::Stmt s(*db_,
                "SELECT v.dbid, h.dbid, '', h.type, '', h.from_vob, h.from_obj, h.to_vob, h.to_obj, h.from_text, "
                "h.to_text FROM versions v LEFT JOIN hyperlinks h ON h.from_obj = v.dbid AND h.from_vob = '' "
                "WHERE v.element = ?1 ORDER BY v.dbid, h.dbid");
    s.bind(1, element);
    // The few types' names are looked up once each rather than joined to every row.
    std::unordered_map<Dbid, std::string> type_names;
    Dbid version = 0;
    std::vector<HyperlinkRecord> links;
    auto keep_links = [&] {
        if (version) links_from_read_.put(db_->snapshot(), version, std::move(links));
        links.clear();
    };
    while (s.step()) {
        if (Dbid row_version = s.int64(0); row_version != version) {
            keep_links();
            version = row_version;
        }
        if (s.is_null(1)) continue;   // no hyperlink
        HyperlinkRecord r = hyperlink_from_row(s, 1);
        auto name = type_names.find(r.type);
        if (name == type_names.end()) {
            auto type = object(r.type);
            if (!type) continue;   // as a join with the type would leave the row out
            name = type_names.emplace(r.type, type->name).first;
        }
        r.type_name = name->second;
        name_own_ends(r, info_.replica);
        links.push_back(std::move(r));
    }
    keep_links();
}

void Vob::change_comment(std::int64_t id, const std::string& comment) {
    sql::Transaction tx(*db_);
    // Only the comment changes; the user, time and host of the event stay, and no event is
    // recorded for the change itself.
    sql::Stmt(*db_, "UPDATE events SET comment = ? WHERE id = ?").bind(1, comment).bind(2, id).run();
    // SQLite counts a matched row as changed even if the text is the same, so writing an identical
    // comment does not fail here.
    if (db_->changes() == 0) fail(kNotFound, "Event " + std::to_string(id) + " does not exist");
    tx.commit();
}

}  // namespace morvex
