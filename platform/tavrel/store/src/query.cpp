#include "tavrel/store/query.h"

#include <sqlite3.h>

#include <sstream>

#include "sqlite_util.h"
#include "tavrel/store/error.h"
#include "tavrel/store/schema.h"
#include "tavrel/store/session.h"
#include "values.h"

namespace tavrel {
namespace {

// A column path resolved against the schema.
struct ColumnPath {
    std::string field;         // "id", "dbid" or a field of the record type
    std::string sub;           // after the dot, or empty
    // Stays null for "id" and "dbid", which are not schema fields. Otherwise it points into the
    // schema, which must outlive this path.
    const FieldDef* def = nullptr;
};

// Splits at the first dot, so "owner.fullname" gives the field "owner" and the sub "fullname";
// without a dot the whole path is the field. The rest after that dot is looked up as one name, so
// a path follows at most one reference. A reference list takes no sub field, as it has no single
// target.
ColumnPath resolve_path(const Schema& schema, const std::string& type, const std::string& path) {
    ColumnPath c;
    auto dot = path.find('.');
    c.field = path.substr(0, dot);
    if (dot != std::string::npos) c.sub = path.substr(dot + 1);
    auto bad = [&]() -> ColumnPath {
        throw StoreError("'" + path + "' is not a field path of the record type '" + type + "'");
    };
    if (c.field == kIdField || c.field == kDbidField) {
        if (!c.sub.empty()) bad();
        return c;
    }
    c.def = schema.require_type(type).field(c.field);
    if (!c.def) bad();
    if (c.sub.empty()) return c;
    if (c.def->kind == FieldKind::User) {
        if (c.sub != "login_name" && c.sub != "fullname") bad();
    } else if (c.def->kind == FieldKind::Reference) {
        const RecordTypeDef& target = schema.require_type(c.def->ref_type);
        if (c.sub != kIdField && c.sub != kDbidField && !target.field(c.sub)) bad();
    } else {
        bad();
    }
    return c;
}

// Tabs and newlines separate parts and lines in the stored text, so they may not appear inside a
// value. The backslash is doubled too, or a value holding a backslash and an n would come back as
// a newline.
std::string escape(const std::string& s) {
    std::string out;
    for (char ch : s) {
        if (ch == '\\') out += "\\\\";
        else if (ch == '\n') out += "\\n";
        else if (ch == '\t') out += "\\t";
        else out += ch;
    }
    return out;
}

// Reads left to right and consumes each pair at once, so two backslashes and an n give one
// backslash and an n, not a newline. A backslash at the very end is kept.
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Gives an empty text when the value is unset, the user is not found or the reference has no
// committed target. References are stored by display name, hence the lookup by type and name.
std::string column_text(Session& session, std::int64_t dbid, const std::string& display, const ColumnPath& c) {
    sqlite3* db = session.database().handle();
    if (c.field == kIdField) return display;
    if (c.field == kDbidField) return std::to_string(dbid);
    std::string value = detail::as_text(detail::read_value(db, dbid, *c.def));
    if (c.sub.empty() || value.empty()) return value;
    if (c.def->kind == FieldKind::User) {
        if (c.sub == "login_name") return value;
        auto user = session.database().find_user(value);
        return user ? user->fullname : std::string();
    }
    sql::Statement s(db, "SELECT dbid FROM records WHERE record_type = ? AND display_name = ? AND committed = 1");
    s.bind(1, c.def->ref_type).bind(2, value);
    if (!s.step()) return {};
    std::int64_t target = s.integer(0);
    if (c.sub == kIdField) return value;
    if (c.sub == kDbidField) return std::to_string(target);
    // resolve_path has already matched this name against the same record type, so the lookup finds
    // it.
    const FieldDef* sub = session.database().schema().record_type(c.def->ref_type)->field(c.sub);
    return detail::as_text(detail::read_value(db, target, *sub));
}

}  // namespace

void QueryDef::add_column(const Schema& schema, const std::string& path) {
    // Called for its exception: a bad path throws before the columns change. The path is kept as
    // text and resolved again on each run.
    resolve_path(schema, record_type, path);
    columns.push_back(path);
}

void QueryDef::check_condition(const Schema& schema, const std::string& type, const QueryCondition& c) {
    if (c.comparison != kCompareEqual)
        throw StoreError("the comparison code " + std::to_string(c.comparison) + " is not supported (1: equal)");
    ColumnPath p = resolve_path(schema, type, c.field);
    if (!p.sub.empty()) throw StoreError("conditions take a field of the record type, not '" + c.field + "'");
}

void QueryDef::check_operator(int op) {
    if (op != kOperatorAnd && op != kOperatorOr)
        throw StoreError("the filter operator " + std::to_string(op) + " is not supported (1: and, 2: or)");
}

// The order of the lines carries meaning: a condition belongs to the nearest filter line above it.
std::string serialize_query(const QueryDef& def) {
    std::string out = "type\t" + escape(def.record_type) + "\n";
    for (const auto& c : def.columns) out += "column\t" + escape(c) + "\n";
    for (const auto& f : def.filters) {
        out += "filter\t" + std::to_string(f.op) + "\n";
        for (const auto& c : f.conditions)
            out += "condition\t" + escape(c.field) + "\t" + std::to_string(c.comparison) + "\t" + escape(c.value) + "\n";
    }
    return out;
}

// Checks the form of the text only; operators, comparison codes and field names are checked when
// the query runs. A condition before the first filter is an error, and empty lines are skipped.
QueryDef parse_query(const std::string& text) {
    QueryDef def;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        // Splits before unescaping, because a tab inside a value is still a backslash and a t
        // here. The piece after the last tab is added below the loop, so parts[0] exists even for
        // an empty line.
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            parts.push_back(unescape(line.substr(start, tab - start)));
        parts.push_back(unescape(line.substr(start)));
        try {
            if (parts[0] == "type" && parts.size() == 2) def.record_type = parts[1];
            else if (parts[0] == "column" && parts.size() == 2) def.columns.push_back(parts[1]);
            else if (parts[0] == "filter" && parts.size() == 2) def.filters.push_back({std::stoi(parts[1]), {}});
            else if (parts[0] == "condition" && parts.size() == 4 && !def.filters.empty())
                def.filters.back().conditions.push_back({parts[1], std::stoi(parts[2]), parts[3]});
            else if (!line.empty()) throw StoreError("bad line");
        } catch (const std::exception&) {
            throw StoreError("a saved query is malformed: '" + line + "'");
        }
    }
    return def;
}

QueryResult Session::run(const QueryDef& def) {
    check_open();
    const Schema& schema = database_->schema();
    schema.require_type(def.record_type);
    std::vector<ColumnPath> columns;
    for (const auto& c : def.columns) columns.push_back(resolve_path(schema, def.record_type, c));

    // The records are found from the first condition that every result must
    // meet on a field's value, when there is one: a lookup by value, instead of
    // reading every record of the type (a type such as the version records
    // gains one with every association, and most share their VOB's UUID).
    // Every other condition is then checked on each record found.
    const QueryCondition* driver = nullptr;
    bool by_name = false;
    for (const auto& filter : def.filters) {
        QueryDef::check_operator(filter.op);
        bool each_holds = filter.op == kOperatorAnd || filter.conditions.size() == 1;
        for (const QueryCondition& c : filter.conditions) {
            QueryDef::check_condition(schema, def.record_type, c);
            if (!each_holds) continue;
            if (c.field == kIdField) by_name = true;
            else if (!driver && c.field != kDbidField && !c.value.empty()) driver = &c;
        }
    }
    if (by_name) driver = nullptr;  // the index by type and name finds the record at once
    auto is_list = [&](const QueryCondition& c) {
        return schema.require_field(def.record_type, c.field).kind == FieldKind::ReferenceList;
    };
    auto values_table = [&](const QueryCondition& c) { return std::string(is_list(c) ? "list_values" : "field_values"); };

    // The SQL text is built only from fixed fragments; names and values are bound.
    std::string text = "SELECT r.dbid, r.display_name FROM ";
    std::vector<std::string> params;
    if (driver) {
        text += "(SELECT DISTINCT dbid FROM " + values_table(*driver) +
                " WHERE field = ? AND value = ?) AS d CROSS JOIN records r ON r.dbid = d.dbid";
        params = {driver->field, driver->value};
    } else {
        text += "records r";
    }
    text += " WHERE r.record_type = ? AND r.committed = 1";
    params.push_back(def.record_type);
    for (const auto& filter : def.filters) {
        if (filter.conditions.empty()) continue;
        text += " AND (";
        for (std::size_t i = 0; i < filter.conditions.size(); ++i) {
            const QueryCondition& c = filter.conditions[i];
            if (i) text += filter.op == kOperatorAnd ? " AND " : " OR ";
            if (c.field == kIdField) {
                text += "r.display_name = ?";
                params.push_back(c.value);
            } else if (c.field == kDbidField) {
                text += "CAST(r.dbid AS TEXT) = ?";
                params.push_back(c.value);
            } else if (is_list(c) || !c.value.empty()) {
                // Records found from a value are checked one by one through
                // the values' key; otherwise those having the value are listed once.
                std::string table = values_table(c);
                text += driver ? "EXISTS (SELECT 1 FROM " + table + " WHERE dbid = r.dbid AND field = ? AND value = ?)"
                               : "r.dbid IN (SELECT dbid FROM " + table + " WHERE field = ? AND value = ?)";
                params.push_back(c.field);
                params.push_back(c.value);
            } else {
                text += "r.dbid NOT IN (SELECT dbid FROM field_values WHERE field = ? AND value <> '')";
                params.push_back(c.field);
            }
        }
        text += ")";
    }
    text += " ORDER BY r.dbid";

    QueryResult result;
    result.columns = def.columns;
    sql::Statement s(database_->handle(), text.c_str());
    for (std::size_t i = 0; i < params.size(); ++i) s.bind(static_cast<int>(i + 1), params[i]);
    std::vector<std::pair<std::int64_t, std::string>> rows;
    while (s.step()) rows.emplace_back(s.integer(0), s.text(1));
    for (const auto& [dbid, display] : rows) {
        result.dbids.push_back(dbid);
        result.ids.push_back(display);
        std::vector<std::string> row;
        for (const auto& c : columns) row.push_back(column_text(*this, dbid, display, c));
        result.rows.push_back(std::move(row));
    }
    return result;
}

}  // namespace tavrel
