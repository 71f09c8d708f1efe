#include "values.h"

#include <cctype>
#include <ctime>
#include <fstream>
#include <sstream>

namespace tavrel::detail {
namespace {

// The length test comes first, so the loop cannot index past the end. With n of 0 the answer is
// true, so a caller that needs at least one digit must check for it.
bool all_digits(const std::string& s, std::size_t from, std::size_t n) {
    if (s.size() < from + n) return false;
    for (std::size_t i = from; i < from + n; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

bool is_date(const std::string& v) {
    bool day = v.size() >= 10 && all_digits(v, 0, 4) && v[4] == '-' && all_digits(v, 5, 2) && v[7] == '-' &&
               all_digits(v, 8, 2);
    if (!day) return false;
    // The digits were checked above, so std::stoi cannot throw here. "2026-13-01" gets this far
    // and is refused for month 13.
    int month = std::stoi(v.substr(5, 2)), mday = std::stoi(v.substr(8, 2));
    if (month < 1 || month > 12 || mday < 1 || mday > 31) return false;
    if (v.size() == 10) return true;
    return v.size() == 19 && v[10] == ' ' && all_digits(v, 11, 2) && v[13] == ':' && all_digits(v, 14, 2) &&
           v[16] == ':' && all_digits(v, 17, 2) && std::stoi(v.substr(11, 2)) < 24 && std::stoi(v.substr(14, 2)) < 60 &&
           std::stoi(v.substr(17, 2)) < 60;
}

}  // namespace

// A field with no stored row gives an empty text or an empty list, not an error.
FieldValue read_value(sqlite3* db, std::int64_t dbid, const FieldDef& field) {
    FieldValue value;
    if (field.kind == FieldKind::ReferenceList) {
        value.is_list = true;
        sql::Statement s(db, "SELECT value FROM list_values WHERE dbid = ? AND field = ? ORDER BY position");
        s.bind(1, dbid).bind(2, field.name);
        while (s.step()) value.items.push_back(s.text(0));
        return value;
    }
    sql::Statement s(db, "SELECT value FROM field_values WHERE dbid = ? AND field = ?");
    s.bind(1, dbid).bind(2, field.name);
    if (s.step()) value.text = s.text(0);
    return value;
}

void add_field_row(std::map<std::string, FieldValue>& values, const RecordTypeDef& type, const sql::Statement& s,
                   int first) {
    if (s.is_null(first)) return;
    std::string field = s.text(first);
    const FieldDef* def = type.field(field);
    if (def && def->kind != FieldKind::ReferenceList) values[std::move(field)] = FieldValue{false, s.text(first + 1), {}};
}

std::map<std::string, FieldValue> read_field_values(sqlite3* db, std::int64_t dbid, const RecordTypeDef& type) {
    std::map<std::string, FieldValue> values;
    sql::Statement s(db, "SELECT field, value FROM field_values WHERE dbid = ?");
    s.bind(1, dbid);
    while (s.step()) add_field_row(values, type, s, 0);
    return values;
}

// The items "a" and "b" become "a\nb", with no newline after the last one.
std::string as_text(const FieldValue& value) {
    if (!value.is_list) return value.text;
    std::string out;
    for (std::size_t i = 0; i < value.items.size(); ++i) {
        if (i) out += "\n";
        out += value.items[i];
    }
    return out;
}

std::string check_value(const Database& database, const FieldDef& field, const std::string& value) {
    switch (field.kind) {
    case FieldKind::ShortText:
        if (value.size() > 254) return "the value of '" + field.name + "' is longer than 254 characters";
        if (value.find('\n') != std::string::npos) return "the value of '" + field.name + "' must be one line";
        return {};
    case FieldKind::LongText:
        return {};
    case FieldKind::Number: {
        if (value.empty()) return {};
        std::size_t start = value[0] == '-' ? 1 : 0;
        // A lone "-" has start 1 and size 1 and is refused here; all_digits would accept its zero
        // digits.
        if (value.size() == start || value.size() > 19 || !all_digits(value, start, value.size() - start))
            return "'" + value + "' is not a number (field '" + field.name + "')";
        return {};
    }
    case FieldKind::Date:
        if (value.empty() || is_date(value)) return {};
        return "'" + value + "' is not a date of the form YYYY-MM-DD [HH:MM:SS] (field '" + field.name + "')";
    case FieldKind::User:
        if (value.empty() || database.find_user(value)) return {};
        return "there is no user '" + value + "' (field '" + field.name + "')";
    case FieldKind::Reference:
    case FieldKind::ReferenceList: {
        if (value.empty())
            return field.kind == FieldKind::Reference ? std::string() : "an empty value cannot be listed in '" + field.name + "'";
        // COUNT(*) yields a row even when nothing matches, so the result of step() is not tested.
        // A record that is not committed yet cannot be referred to.
        sql::Statement s(database.handle(),
                         "SELECT COUNT(*) FROM records WHERE record_type = ? AND display_name = ? AND committed = 1");
        s.bind(1, field.ref_type).bind(2, value).step();
        if (s.integer(0) == 0)
            return "there is no " + field.ref_type + " record '" + value + "' (field '" + field.name + "')";
        return {};
    }
    }
    return "unknown field kind";
}

std::string now_text() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string process_start(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may itself hold spaces or ")", so the last ")"
    // marks its end. If the file cannot be read, the text is empty and so is the result.
    auto close = stat.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream fields(stat.substr(close + 2));
    std::string word;
    // Field 3 (state) is the first after the name; the start time is field 22.
    for (int i = 3; i <= 22 && fields >> word; ++i) {
        if (i == 3 && (word == "Z" || word == "X")) return {};  // a dead process waiting to be reaped
        if (i == 22) return word;
    }
    return {};
}

}  // namespace tavrel::detail
