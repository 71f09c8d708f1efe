/*
 * Holds the two texts from which Database::create builds a new database: the SQL for the tables,
 * then a schema package that parse_schema_package reads. The SQL has to run first, because
 * applying the package inserts rows into the tables it makes. Record types, fields, actions and
 * forms are themselves rows, so a later package extends the schema without altering a table.
 */
#pragma once
// Table layout and the tracker's own base schema of a new database.
namespace tavrel::detail {

// Values are kept apart from their records: field_values has one row per record and field,
// list_values one per list item with its position, and both can be searched by field and value.
// With dbid as its primary key, edit_locks can hold one lock per record, whichever session took
// it. The format '1' is what the Database constructor insists on. schema_revision starts at 0 and
// goes up by 1 with each package, so the base package leaves it at 1. sqlite_sequence exists once
// an AUTOINCREMENT table does, so its row must follow the records table.
inline constexpr const char* kTables = R"SQL(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE packages(name TEXT PRIMARY KEY, revision INTEGER NOT NULL);
CREATE TABLE record_types(name TEXT PRIMARY KEY, kind TEXT NOT NULL, position INTEGER NOT NULL);
CREATE TABLE fields(record_type TEXT NOT NULL, name TEXT NOT NULL, kind TEXT NOT NULL,
  ref_type TEXT NOT NULL DEFAULT '', required INTEGER NOT NULL DEFAULT 0, position INTEGER NOT NULL,
  PRIMARY KEY(record_type, name));
CREATE TABLE actions(record_type TEXT NOT NULL, name TEXT NOT NULL, position INTEGER NOT NULL,
  PRIMARY KEY(record_type, name));
CREATE TABLE forms(record_type TEXT NOT NULL, form TEXT NOT NULL, field TEXT NOT NULL, position INTEGER NOT NULL,
  PRIMARY KEY(record_type, form, field));
CREATE TABLE records(dbid INTEGER PRIMARY KEY AUTOINCREMENT, record_type TEXT NOT NULL, display_name TEXT NOT NULL,
  committed INTEGER NOT NULL DEFAULT 0, UNIQUE(record_type, display_name));
CREATE TABLE field_values(dbid INTEGER NOT NULL, field TEXT NOT NULL, value TEXT NOT NULL,
  PRIMARY KEY(dbid, field)) WITHOUT ROWID;
CREATE INDEX field_values_by_value ON field_values(field, value);
CREATE TABLE list_values(dbid INTEGER NOT NULL, field TEXT NOT NULL, position INTEGER NOT NULL, value TEXT NOT NULL,
  PRIMARY KEY(dbid, field, position)) WITHOUT ROWID;
CREATE INDEX list_values_by_value ON list_values(field, value);
CREATE TABLE history(seq INTEGER PRIMARY KEY, dbid INTEGER NOT NULL, action TEXT NOT NULL, login TEXT NOT NULL,
  time TEXT NOT NULL, changes TEXT NOT NULL);
CREATE INDEX history_by_record ON history(dbid);
CREATE TABLE users(login TEXT PRIMARY KEY, fullname TEXT NOT NULL, password_hash TEXT NOT NULL, admin INTEGER NOT NULL);
CREATE TABLE tickets(token_hash TEXT PRIMARY KEY, login TEXT NOT NULL, uid INTEGER NOT NULL, expires INTEGER NOT NULL);
CREATE TABLE sessions(id TEXT PRIMARY KEY, login TEXT NOT NULL, pid INTEGER NOT NULL, process_start TEXT NOT NULL,
  started INTEGER NOT NULL);
CREATE TABLE edit_locks(dbid INTEGER PRIMARY KEY, session_id TEXT NOT NULL, action TEXT NOT NULL);
CREATE INDEX edit_locks_by_session ON edit_locks(session_id);
CREATE TABLE public_queries(path TEXT PRIMARY KEY, definition TEXT NOT NULL);
INSERT INTO meta VALUES('format', '1');
INSERT INTO meta VALUES('next_request_number', '1');
INSERT INTO meta VALUES('schema_revision', '0');
INSERT INTO sqlite_sequence(name, seq) VALUES('records', 33554432);
)SQL";

// Record dbids start at 33554433, so every auxiliary id has eight digits
// and no id is a prefix of another.
inline constexpr const char* kBaseSchema = R"(
package tracker 1
recordtype defect request
field defect headline short_text required
field defect description long_text
field defect severity short_text
field defect owner user
field defect assign_to user
field defect submit_date date
action defect modify
form defect defect headline
form defect defect description
form defect defect severity
form defect defect owner
form defect defect assign_to
)";

}  // namespace tavrel::detail
