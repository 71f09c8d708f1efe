#pragma once
// Reading stored field values and checking new ones against their field's kind.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tavrel/store/schema.h"
#include "tavrel/store/session.h"

namespace tavrel::detail {

// The committed value of a field of a record.
FieldValue read_value(sqlite3* db, std::int64_t dbid, const FieldDef& field);
std::string as_text(const FieldValue& value);

// Empty when `value` is acceptable as (one item of) the field, otherwise why not.
std::string check_value(const Database& database, const FieldDef& field, const std::string& value);

// "YYYY-MM-DD HH:MM:SS" in UTC.
std::string now_text();

// The process start time of `pid` as the kernel gives it ("" when there is no such process):
// with the pid it names one process even after the pid is reused.
std::string process_start(long pid);

}  // namespace tavrel::detail
