/*
 * Turns command-line words into record edits or query definitions and runs them through a session
 * opened from the login ticket. For an edit, the record comes from the session either new or
 * opened under a named action; one shared helper then applies the parsed assignments and commits.
 * Queries are built against the database's schema, so their options are parsed after logon, while
 * assignments are parsed before it. Errors leave these functions as exceptions, UsageError for a
 * bad command line and StoreError for a refused change, and the caller has to report them.
 */
#include <iostream>

#include "commands.h"
#include "tavrel/store/error.h"
#include "tavrel/store/logon.h"
#include "tavrel/store/session.h"

namespace tv {
namespace {

using tavrel::StoreError;

// One "<field>=<value>", "<field>+=<value>" or "<field>-=<value>" word.
struct Assignment {
    std::string field;
    char op;  // '=', '+', '-'
    std::string value;
};

// Splits at the first '=', so the value may itself contain one: "note+=a=b" gives field "note", op
// '+' and value "a=b". An empty value is accepted, as in "owner=".
Assignment parse_assignment(const std::string& word) {
    auto eq = word.find('=');
    // Refusing a leading '=' here also guarantees that the field is not empty when back() is
    // called on it below.
    if (eq == std::string::npos || eq == 0) throw UsageError("expected <field>=<value>, not '" + word + "'");
    Assignment a{word.substr(0, eq), '=', word.substr(eq + 1)};
    char last = a.field.back();
    if (last == '+' || last == '-') {
        a.op = last;
        a.field.pop_back();
    }
    // A word such as "+=x" passes the first check with the field "+", which becomes empty once the
    // sign is removed.
    if (a.field.empty()) throw UsageError("expected <field>=<value>, not '" + word + "'");
    return a;
}

// The record's calls report a refusal as a text and success as an empty string. Turning the text
// into an exception lets one catch block handle refusals and thrown errors alike.
void apply(tavrel::Record& record, const Assignment& a) {
    std::string why = a.op == '=' ? record.set_field(a.field, {false, a.value, {}})
                    : a.op == '+' ? record.add_to_field(a.field, a.value)
                                  : record.delete_from_field(a.field, a.value);
    if (!why.empty()) throw StoreError(why);
}

// Applies the assignments and commits; any refusal reverts the edit first.
void apply_and_commit(tavrel::Record& record, const std::vector<Assignment>& assignments) {
    try {
        for (const auto& a : assignments) apply(record, a);
        std::string why = record.commit();
        if (!why.empty()) throw StoreError(why);
    } catch (...) {
        // The edit may already be over when the exception arrives, so revert is called just while
        // the record still reports one. The bare throw passes on the original exception with its
        // type intact.
        if (record.editing()) record.revert();
        throw;
    }
}

// Reads the options from index `from` on. The caller must have set q.record_type, because
// conditions are checked against it. Repeated --columns options add up, and the conditions of
// repeated --where options all go into one filter.
void parse_query_options(const tavrel::Schema& schema, const Args& args, std::size_t from, tavrel::QueryDef& q) {
    tavrel::QueryFilter filter;
    for (std::size_t i = from; i < args.size(); ++i) {
        // The bound check makes a trailing --columns without a value fall through to the
        // "unexpected" error instead of reading past the end.
        if (args[i] == "--columns" && i + 1 < args.size()) {
            std::string list = args[++i];
            std::size_t start = 0;
            // With "id,headline" (11 characters), the first pass finds the comma at 2 and adds
            // "id"; the second starts at 3, finds none, takes 11 as the end and adds "headline";
            // start is then 12 and the loop ends.
            for (std::size_t comma; start <= list.size(); start = comma + 1) {
                comma = list.find(',', start);
                if (comma == std::string::npos) comma = list.size();
                q.add_column(schema, list.substr(start, comma - start));
            }
        } else if (args[i] == "--where" && i + 1 < args.size()) {
            Assignment a = parse_assignment(args[++i]);
            if (a.op != '=') throw UsageError("--where takes <field>=<value>");
            tavrel::QueryCondition c{a.field, tavrel::kCompareEqual, a.value};
            tavrel::QueryDef::check_condition(schema, q.record_type, c);
            filter.conditions.push_back(c);
        } else {
            throw UsageError("unexpected '" + args[i] + "'");
        }
    }
    // A query without chosen columns lists the ids.
    if (q.columns.empty()) q.add_column(schema, "id");
    if (!filter.conditions.empty()) q.filters.push_back(filter);
}

void print_rows(const tavrel::QueryResult& r) {
    for (const auto& row : r.rows) {
        for (std::size_t i = 0; i < row.size(); ++i) std::cout << (i ? "\t" : "") << row[i];
        std::cout << "\n";
    }
}

}  // namespace

int cmd_create(const Args& args) {
    if (args.empty()) throw UsageError("missing record type");
    std::vector<Assignment> assignments;
    // All words are parsed before logon, so a malformed one is reported without a session. "+=" is
    // allowed on a new record, but "-=" is not.
    for (std::size_t i = 1; i < args.size(); ++i) {
        assignments.push_back(parse_assignment(args[i]));
        if (assignments.back().op == '-') throw UsageError("a new record has nothing to delete");
    }
    auto session = tavrel::logon_with_ticket();
    auto record = session->new_record(args[0]);
    apply_and_commit(*record, assignments);
    std::cout << record->display_name() << "\n";
    return 0;
}

int cmd_show(const Args& args) {
    if (args.size() < 2) throw UsageError("missing record type and id");
    bool history = args.size() == 3 && args[2] == "--history";
    if (args.size() > 3 || (args.size() == 3 && !history)) throw UsageError("unexpected arguments");
    auto session = tavrel::logon_with_ticket();
    auto record = session->get_record(args[0], args[1]);
    std::cout << "id: " << record->display_name() << "\ndbid: " << record->dbid() << "\n";
    // Fields are printed in the schema's order; list items share one line, separated by spaces.
    for (const auto& f : session->database().schema().require_type(args[0]).fields) {
        tavrel::FieldValue v = record->value(f.name);
        if (!v.is_list) {
            std::cout << f.name << ": " << v.text << "\n";
            continue;
        }
        std::cout << f.name << ":";
        for (const auto& item : v.items) std::cout << " " << item;
        std::cout << "\n";
    }
    if (history)
        for (const auto& h : record->history())
            std::cout << "history: " << h.time << " " << h.login << " " << h.action << "\n";
    return 0;
}

int cmd_modify(const Args& args) {
    if (args.size() < 3) throw UsageError("missing record type, id and action");
    std::vector<Assignment> assignments;
    // Assignments start at index 3, after type, id and action. With none given, the action is
    // still opened and committed.
    for (std::size_t i = 3; i < args.size(); ++i) assignments.push_back(parse_assignment(args[i]));
    auto session = tavrel::logon_with_ticket();
    auto record = session->get_record(args[0], args[1]);
    session->edit(*record, args[2]);
    apply_and_commit(*record, assignments);
    std::cout << "modified " << record->display_name() << "\n";
    return 0;
}

int cmd_changeset(const Args& args) {
    if (args.size() != 2) throw UsageError("changeset takes a record type and an id");
    auto session = tavrel::logon_with_ticket();
    auto request = session->get_record(args[0], args[1]);
    std::string name = request->text("mx_change_set");
    // A request without a change set is not an error: nothing is printed and the exit code is 0.
    if (name.empty()) return 0;
    auto change_set = session->get_record("mx_change_set", name);
    std::cout << "change set " << name << "\n";
    for (const auto& entry : change_set->value("objects").items) {
        auto v = session->get_record("mx_vob_object", entry);
        std::cout << entry << "\t" << v->text("vob_family_uuid") << "\t" << v->text("object_oid") << "\t"
                  << v->text("name") << "\n";
    }
    return 0;
}

int cmd_query(const Args& args) {
    if (args.empty()) throw UsageError("missing record type");
    auto session = tavrel::logon_with_ticket();
    tavrel::QueryDef q;
    if (args[0] == "--public") {
        if (args.size() != 2) throw UsageError("--public takes a query path");
        q = session->public_query(args[1]);
    } else {
        q.record_type = args[0];
        // The returned type is unused; the call is there to check the name before any option is
        // looked at.
        session->database().schema().require_type(q.record_type);
        parse_query_options(session->database().schema(), args, 1, q);
    }
    print_rows(session->run(q));
    return 0;
}

int cmd_savequery(const Args& args) {
    if (args.size() < 2) throw UsageError("missing query path and record type");
    auto session = tavrel::logon_with_ticket();
    tavrel::QueryDef q;
    q.record_type = args[1];
    session->database().schema().require_type(q.record_type);
    // The path comes first and the type second, so options start at index 2, not 1 as in
    // cmd_query. The query is stored without being run.
    parse_query_options(session->database().schema(), args, 2, q);
    session->save_public_query(args[0], q);
    std::cout << "saved query '" << args[0] << "'\n";
    return 0;
}

}  // namespace tv
