#pragma once
// Reading stored field values and checking new ones against their field's kind.
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sqlite_util.h"
#include "tavrel/store/schema.h"
#include "tavrel/store/session.h"

namespace tavrel::detail {

// The committed value of a field of a record.
FieldValue read_value(sqlite3* db, std::int64_t dbid, const FieldDef& field);

// Adds to `values` the row of a one-value field of a record of `type`, in
// columns (field, value) from `first` on. A NULL field (no row joined), a
// field the type does not have and a list field add nothing.
void add_field_row(std::map<std::string, FieldValue>& values, const RecordTypeDef& type, const sql::Statement& s,
                   int first);
// The committed values of a record's one-value fields (fields with none stored are left out).
std::map<std::string, FieldValue> read_field_values(sqlite3* db, std::int64_t dbid, const RecordTypeDef& type);

std::string as_text(const FieldValue& value);

// Empty when `value` is acceptable as (one item of) the field, otherwise why not.
std::string check_value(const Database& database, const FieldDef& field, const std::string& value);

// "YYYY-MM-DD HH:MM:SS" in UTC.
std::string now_text();

// The process start time of `pid` as the kernel gives it ("" when there is no such process):
// with the pid it names one process even after the pid is reused.
std::string process_start(long pid);

}  // namespace tavrel::detail
