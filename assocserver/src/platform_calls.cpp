/*
 * Wraps Tavrel operations as late-bound property reads and method calls by DISPID. Arguments are
 * packed as variants, sent through the local get or call, and the result is converted to text, an
 * object or a number. The counter rises before the request goes out, so failed calls count too.
 * Failures are not caught here and reach the caller as exceptions.
 */
#include "platform_calls.h"

#include "com/late_bound.h"

namespace tvmxint {

// Returns a reference so that MxCall, instantiated in other sources, and the helpers below raise
// the same counter.
long long& PlatformCalls() {
    static long long calls = 0;
    return calls;
}

namespace tavrel {
namespace {

com::Variant get(IDispatch* object, DISPID id, com::Args args = {}) {
    ++PlatformCalls();
    return com::get(object, id, args);
}

com::Variant call(IDispatch* object, DISPID id, com::Args args = {}) {
    ++PlatformCalls();
    return com::call(object, id, args);
}

// An empty variant becomes an empty string, so an operation that returns nothing reads the same as
// one that returns "": no refusal.
std::u16string text(const com::Variant& value) {
    if (value.is_empty()) return {};
    return value.as_bstr().str();
}

com::Ptr<IDispatch> object(const com::Variant& value) { return value.as_object<IDispatch>(); }

com::Variant wide(std::u16string_view text) { return com::Variant(text); }

}  // namespace

std::u16string RecordType(IDispatch* record) { return text(get(record, 3)); }
std::u16string DisplayName(IDispatch* record) { return text(get(record, 11)); }
com::Ptr<IDispatch> RecordSession(IDispatch* record) { return object(get(record, 20)); }
com::Ptr<IDispatch> Field(IDispatch* record, std::u16string_view name) { return object(get(record, 29, {wide(name)})); }
std::u16string FieldText(IDispatch* field) { return text(get(field, 7)); }
com::Variant FieldVariant(IDispatch* field) { return get(field, 8); }

// A DISPID has meaning only for the object it is sent to: 9 goes to a record here, to a session in
// EditEntity and to a query in BuildField.
std::u16string SetFieldValue(IDispatch* record, std::u16string_view field, const com::Variant& value) {
    return text(call(record, 9, {wide(field), value}));
}
std::u16string AddFieldValue(IDispatch* record, std::u16string_view field, const com::Variant& value) {
    return text(call(record, 27, {wide(field), value}));
}
std::u16string DeleteFieldValue(IDispatch* record, std::u16string_view field, const com::Variant& value) {
    return text(call(record, 28, {wide(field), value}));
}
std::u16string Validate(IDispatch* record) { return text(call(record, 26)); }
std::u16string Commit(IDispatch* record) { return text(call(record, 25)); }
// The returned value is dropped, so the caller learns of a failure only through an exception,
// unlike with Commit.
void Revert(IDispatch* record) { call(record, 6); }

com::Ptr<IDispatch> GetEntity(IDispatch* session, std::u16string_view type, std::u16string_view name) {
    return object(call(session, 12, {wide(type), wide(name)}));
}
com::Ptr<IDispatch> BuildEntity(IDispatch* session, std::u16string_view type) {
    return object(call(session, 8, {wide(type)}));
}
void EditEntity(IDispatch* session, IDispatch* record, std::u16string_view action) {
    call(session, 9, {com::Variant(record), wide(action)});
}
// Costs two counted calls; the local pointer keeps the database object alive for the second.
std::u16string DatabaseName(IDispatch* session) {
    com::Ptr<IDispatch> database = object(get(session, 31));
    return text(get(database.get(), 1));
}

com::Ptr<IDispatch> BuildQuery(IDispatch* session, std::u16string_view type) {
    return object(call(session, 30, {wide(type)}));
}
void BuildField(IDispatch* query, std::u16string_view path) { call(query, 9, {wide(path)}); }
// The cast selects the variant's int constructor whatever type LONG is.
com::Ptr<IDispatch> BuildFilterOperator(IDispatch* query, LONG op) {
    return object(call(query, 10, {com::Variant(int(op))}));
}
void BuildFilter(IDispatch* node, std::u16string_view field, LONG comparison, const com::Variant& value) {
    call(node, 2, {wide(field), com::Variant(int(comparison)), value});
}
com::Ptr<IDispatch> BuildResultSet(IDispatch* session, IDispatch* query) {
    return object(call(session, 10, {com::Variant(query)}));
}
void Execute(IDispatch* results) { call(results, 6); }
LONG MoveNext(IDispatch* results) { return call(results, 5).as_long(); }
com::Variant ColumnValue(IDispatch* results, LONG column) { return call(results, 4, {com::Variant(int(column))}); }

}  // namespace tavrel
}  // namespace tvmxint
