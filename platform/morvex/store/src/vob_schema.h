#pragma once
// The VOB store's schema and the small helpers its source files share.
#include <iterator>
#include <string>

#include "morvex/store/objects.h"
#include "morvex/store/sqlite.h"

namespace morvex::vob_detail {

inline constexpr int kVobSchema = 4;

inline constexpr const char* kVobTables = R"(
CREATE TABLE info(name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE objects(
  dbid INTEGER PRIMARY KEY AUTOINCREMENT,
  oid TEXT NOT NULL UNIQUE,
  mtype INTEGER NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  owner TEXT NOT NULL DEFAULT '',
  grp TEXT NOT NULL DEFAULT '',
  mode INTEGER NOT NULL DEFAULT 420,
  obsolete INTEGER NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX objects_named ON objects(mtype, name) WHERE mtype IN (13, 14, 15, 16, 17, 20);
CREATE INDEX objects_mtype ON objects(mtype, dbid);
CREATE TABLE wellknown(number INTEGER PRIMARY KEY, dbid INTEGER NOT NULL);
CREATE TABLE types(
  dbid INTEGER PRIMARY KEY REFERENCES objects(dbid) ON DELETE CASCADE,
  occurs INTEGER NOT NULL, globalness INTEGER NOT NULL, master_kind INTEGER NOT NULL,
  comment TEXT NOT NULL,
  manager TEXT NOT NULL, supertype INTEGER NOT NULL, ptime INTEGER NOT NULL, merge_type INTEGER NOT NULL,
  from_occurs INTEGER NOT NULL, to_occurs INTEGER NOT NULL,
  value_kind INTEGER NOT NULL, default_value TEXT, lower TEXT, lower_exclusive INTEGER NOT NULL,
  upper TEXT, upper_exclusive INTEGER NOT NULL,
  first_flag INTEGER NOT NULL, second_flag INTEGER NOT NULL,
  first_value INTEGER NOT NULL, second_value INTEGER NOT NULL);
CREATE TABLE type_lists(
  type INTEGER NOT NULL REFERENCES objects(dbid) ON DELETE CASCADE,
  list TEXT NOT NULL, pos INTEGER NOT NULL, num INTEGER NOT NULL, text TEXT NOT NULL,
  PRIMARY KEY(type, list, pos));
CREATE TABLE elements(
  dbid INTEGER PRIMARY KEY REFERENCES objects(dbid) ON DELETE CASCADE,
  parent INTEGER NOT NULL, path TEXT NOT NULL UNIQUE, directory INTEGER NOT NULL,
  eltype INTEGER NOT NULL, main_branch INTEGER NOT NULL);
CREATE INDEX elements_parent ON elements(parent);
CREATE TABLE branches(
  dbid INTEGER PRIMARY KEY REFERENCES objects(dbid) ON DELETE CASCADE,
  element INTEGER NOT NULL, brtype INTEGER NOT NULL, from_version INTEGER NOT NULL, path TEXT NOT NULL,
  UNIQUE(element, path));
CREATE TABLE versions(
  dbid INTEGER PRIMARY KEY REFERENCES objects(dbid) ON DELETE CASCADE,
  element INTEGER NOT NULL, branch INTEGER NOT NULL, number INTEGER NOT NULL, predecessor INTEGER NOT NULL,
  checkout_view TEXT NOT NULL, checkout_user TEXT NOT NULL, reserved INTEGER NOT NULL, content BLOB NOT NULL);
CREATE INDEX versions_branch ON versions(branch, number);
CREATE INDEX versions_element ON versions(element);
CREATE TABLE labels(
  version INTEGER NOT NULL REFERENCES objects(dbid) ON DELETE CASCADE,
  lbtype INTEGER NOT NULL, element INTEGER NOT NULL,
  PRIMARY KEY(version, lbtype));
CREATE UNIQUE INDEX labels_element ON labels(element, lbtype);
CREATE TABLE attributes(
  object INTEGER NOT NULL REFERENCES objects(dbid) ON DELETE CASCADE,
  attype INTEGER NOT NULL, kind INTEGER NOT NULL, value TEXT NOT NULL,
  PRIMARY KEY(object, attype));
CREATE TABLE hyperlinks(
  dbid INTEGER PRIMARY KEY REFERENCES objects(dbid) ON DELETE CASCADE,
  type INTEGER NOT NULL, from_vob TEXT NOT NULL, from_obj INTEGER NOT NULL,
  to_vob TEXT NOT NULL, to_obj INTEGER NOT NULL, from_text TEXT NOT NULL, to_text TEXT NOT NULL);
CREATE INDEX hyperlinks_type ON hyperlinks(type, dbid);
CREATE INDEX hyperlinks_from ON hyperlinks(from_obj, dbid);
CREATE INDEX hyperlinks_to ON hyperlinks(to_obj, dbid);
CREATE TABLE incoming(hl_vob TEXT NOT NULL, hl_dbid INTEGER NOT NULL, to_obj INTEGER NOT NULL,
  PRIMARY KEY(hl_vob, hl_dbid));
CREATE INDEX incoming_to ON incoming(to_obj);
CREATE TABLE triggers(object INTEGER NOT NULL, trtype INTEGER NOT NULL, PRIMARY KEY(object, trtype));
CREATE TABLE locks(object INTEGER PRIMARY KEY, obsolete INTEGER NOT NULL, exempt TEXT NOT NULL, event INTEGER NOT NULL);
CREATE TABLE events(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  object INTEGER NOT NULL, kind INTEGER NOT NULL, operation TEXT NOT NULL, time INTEGER NOT NULL,
  user TEXT NOT NULL, grp TEXT NOT NULL, host TEXT NOT NULL, comment TEXT NOT NULL);
CREATE INDEX events_object ON events(object, id);
)";

// What each schema version adds to the one before it; a new store runs them
// all, an older store the ones it lacks (kVobUpgrades[n] takes n+1 to n+2).
//
// 2: a hyperlink kept in another VOB that ends here is an object of this VOB
//    too (same object id, meta-type hyperlink) with a copy of its record, so
//    it can be found and read from here. VOB ids of the ends are absolute.
//    The info row "arrows_pending" says incoming rows of an older store still
//    lack that object.
// 3: a version made by a checkout and its checkin has the checkin as its
//    creation event (kind 1); older stores recorded it as a checkin event
//    (kind 4) only.
// 4: the element index of versions holds each version's predecessor, in
//    dbid order, so a walk of an element's versions reads the index alone.
inline constexpr const char* kVobUpgrades[] = {
    R"(
CREATE TABLE arrows(
  dbid INTEGER PRIMARY KEY REFERENCES objects(dbid) ON DELETE CASCADE,
  hl_vob TEXT NOT NULL, hl_dbid INTEGER NOT NULL, type INTEGER NOT NULL,
  from_vob TEXT NOT NULL, from_obj INTEGER NOT NULL, to_vob TEXT NOT NULL, to_obj INTEGER NOT NULL,
  from_text TEXT NOT NULL, to_text TEXT NOT NULL,
  UNIQUE(hl_vob, hl_dbid));
)",
    R"(
UPDATE events SET kind = 1 WHERE kind = 4 AND NOT EXISTS (
  SELECT 1 FROM events made WHERE made.object = events.object AND made.kind = 1);
)",
    R"(
DROP INDEX versions_element;
CREATE INDEX versions_element ON versions(element, dbid, predecessor);
)",
};
static_assert(std::size(kVobUpgrades) == kVobSchema - 1);

// Inserts an object row with a new oid, owned by the event's user and group.
Dbid insert_object(sql::Db& db, int mtype, const std::string& name, const EventInfo& event);
std::int64_t insert_event(sql::Db& db, Dbid object, int kind, const std::string& operation, const EventInfo& event);
std::string dbid_text(Dbid dbid);
// Records from a query's row, their columns starting at `first`:
// objects: dbid, oid, mtype, name, owner, grp, mode, obsolete;
// elements: dbid, parent, path, directory, eltype, main_branch;
// versions: dbid, element, branch, number, predecessor, branch path, checkout view, checkout user, reserved;
// events: id, object, kind, operation, time, user, grp, host, comment;
// hyperlinks: dbid, oid, type, type name, from VOB, from object, to VOB, to object, from text, to text.
ObjectRecord object_from_row(const sql::Stmt& s, int first = 0);
ElementRecord read_element(const sql::Stmt& s, int first = 0);
VersionRecord read_version(const sql::Stmt& s, int first = 0);
EventRecord event_from_row(const sql::Stmt& s, int first = 0);
HyperlinkRecord hyperlink_from_row(const sql::Stmt& s, int first);
// A hyperlink's rows keep the ends in this VOB without a VOB id; its record
// names the VOB (`replica`) at every end that is an object.
void name_own_ends(HyperlinkRecord& r, const Uuid& replica);

}  // namespace morvex::vob_detail
