#pragma once
// Query definitions and their results. Field paths and conditions are checked
// against the schema when they are added; values stay data (bound parameters).
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel {

class Schema;

// Comparison codes of conditions and operator codes of filter nodes.
inline constexpr int kCompareEqual = 1;  // equal (for a list field: the list holds the value)
inline constexpr int kOperatorAnd = 1;   // every condition holds
inline constexpr int kOperatorOr = 2;    // at least one condition holds

struct QueryCondition {
    std::string field;
    int comparison = kCompareEqual;
    std::string value;
};

struct QueryFilter {
    int op = kOperatorAnd;
    std::vector<QueryCondition> conditions;
};

struct QueryDef {
    std::string record_type;
    std::vector<std::string> columns;   // field paths: "id", "dbid", "headline", "owner.login_name"
    std::vector<QueryFilter> filters;   // all of them must hold

    // Checks and adds; throws StoreError naming the path or code when it is not usable.
    void add_column(const Schema& schema, const std::string& path);
    static void check_condition(const Schema& schema, const std::string& type, const QueryCondition& c);
    static void check_operator(int op);
};

// A snapshot of the rows, ordered by dbid; values are texts (list fields joined by "\n").
struct QueryResult {
    std::vector<std::string> columns;
    std::vector<std::int64_t> dbids;
    std::vector<std::string> ids;  // display names, one per row
    std::vector<std::vector<std::string>> rows;
};

// Saved form of a definition (one line per item), for the workspace's public queries.
std::string serialize_query(const QueryDef& def);
QueryDef parse_query(const std::string& text);

}  // namespace tavrel
