#pragma once
// The server's calls of the two products' automation servers: Morvex by
// vtable slot, Tavrel by DISPID (log-on by slot). Every failure raises
// com::AutomationError carrying the callee's HRESULT and error info (a
// Tavrel exception arrives as DISP_E_EXCEPTION with its description).
// Every call is counted (PlatformCalls), for the benchmarks.
#include <string>
#include <string_view>
#include <utility>

#include "com/automation_error.h"
#include "com/variant_value.h"

namespace tvmxint {

// Calls made so far by this process (Morvex slots, enumerator fetches, Tavrel DISPIDs).
long long& PlatformCalls();

// A Morvex call by slot: com::call_slot, counted.
template <class I, class C, class... Params, class... Args>
void MxCall(I* object, HRESULT (C::*method)(Params...), Args&&... args) {
    ++PlatformCalls();
    com::call_slot(object, method, std::forward<Args>(args)...);
}

// Tavrel operations by DISPID. Objects are passed as IDispatch*; results
// carry one reference; a null object raises E_POINTER.
namespace tavrel {

std::u16string RecordType(IDispatch* record);                             // record 3
std::u16string DisplayName(IDispatch* record);                            // record 11
com::Ptr<IDispatch> RecordSession(IDispatch* record);                     // record 20
com::Ptr<IDispatch> Field(IDispatch* record, std::u16string_view name);   // record 29
std::u16string FieldText(IDispatch* field);                               // field 7
com::Variant FieldVariant(IDispatch* field);                              // field 8
// The three field-value operations (9 set, 27 add to list, 28 delete from
// list): the tracker's refusal text, empty when done.
std::u16string SetFieldValue(IDispatch* record, std::u16string_view field, const com::Variant& value);
std::u16string AddFieldValue(IDispatch* record, std::u16string_view field, const com::Variant& value);
std::u16string DeleteFieldValue(IDispatch* record, std::u16string_view field, const com::Variant& value);
std::u16string Validate(IDispatch* record);                               // record 26
std::u16string Commit(IDispatch* record);                                 // record 25
void Revert(IDispatch* record);                                           // record 6

com::Ptr<IDispatch> GetEntity(IDispatch* session, std::u16string_view type, std::u16string_view name);  // 12
com::Ptr<IDispatch> BuildEntity(IDispatch* session, std::u16string_view type);                          // 8
void EditEntity(IDispatch* session, IDispatch* record, std::u16string_view action);                     // 9
std::u16string DatabaseName(IDispatch* session);                          // session 31, database 1

com::Ptr<IDispatch> BuildQuery(IDispatch* session, std::u16string_view type);   // session 30
void BuildField(IDispatch* query, std::u16string_view path);                     // query 9
com::Ptr<IDispatch> BuildFilterOperator(IDispatch* query, LONG op);              // query 10
void BuildFilter(IDispatch* node, std::u16string_view field, LONG comparison, const com::Variant& value);  // node 2
com::Ptr<IDispatch> BuildResultSet(IDispatch* session, IDispatch* query);        // session 10
void Execute(IDispatch* results);                                                // result set 6
LONG MoveNext(IDispatch* results);                                               // result set 5
com::Variant ColumnValue(IDispatch* results, LONG column);                       // result set 4

}  // namespace tavrel
}  // namespace tvmxint
