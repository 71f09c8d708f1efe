// The type library of the tracker's automation server: every interface with
// its members' names, DISPIDs, slots and parameters (see interfaces.h).
#include "tavrel/automation/interfaces.h"

#include "com/typeinfo.h"

namespace {

using com::MemberDesc;
using com::ParamDesc;

// Describes the server's interfaces as constant tables. Parameter arrays are used by member
// arrays, these by kInterfaces, and that together with the coclass list by kTypeLibrary, which the
// macro at the end takes. Late-bound callers depend on the DISPIDs and early-bound callers on the
// slots, so a number that is changed or does not match interfaces.h sends calls to the wrong
// method. Slots start at 7 because IUnknown and IDispatch take 0 to 6.
constexpr USHORT kIn = PARAMFLAG_FIN;
// Optional parameters are declared as VT_VARIANT here, since only a VARIANT can carry the marker
// for a missing argument.
constexpr USHORT kOpt = PARAMFLAG_FIN | PARAMFLAG_FOPT;
// Marks the value a late-bound call returns as its result. In the C++ method it is the trailing
// out pointer, so it has to be the last entry of a parameter list.
constexpr USHORT kRet = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
// Dual means each interface can be called through its vtable and through Invoke. The
// non-extensible flag promises that there are no members at run time beyond those described.
constexpr WORD kDual = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE | TYPEFLAG_FNONEXTENSIBLE;

// Shared by the members whose only parameter is a returned text, whether they are property reads
// or methods.
constexpr ParamDesc kRetText[] = {{u"result", VT_BSTR, kRet}};
constexpr ParamDesc kRetLong[] = {{u"result", VT_I4, kRet}};

// Tavrel.Application2
constexpr ParamDesc kGetSession[] = {
    {u"application", VT_VARIANT, kOpt}, {u"login", VT_VARIANT, kOpt},     {u"password", VT_VARIANT, kOpt},
    {u"database", VT_VARIANT, kOpt},    {u"reserved5", VT_VARIANT, kOpt}, {u"reserved6", VT_VARIANT, kOpt},
    {u"reserved7", VT_VARIANT, kOpt},   {u"reserved8", VT_VARIANT, kOpt},
    {u"wrapper", VT_DISPATCH, kRet, &IID_ITvSessionWrapper}};
// GetSession takes eight optional arguments ahead of the returned wrapper. A caller using the
// vtable has to pass all eight, with missing-argument VARIANTs for those it leaves out.
constexpr MemberDesc kApplication[] = {
    {u"Version", 1, INVOKE_PROPERTYGET, 7, kRetText, u"The server's version."},
    {u"GetSession", 2, INVOKE_FUNC, 8, kGetSession, u"Logs on and returns the session wrapper."},
};

// Session wrapper
constexpr ParamDesc kRetSession[] = {{u"session", VT_DISPATCH, kRet, &IID_EktSession}};
constexpr ParamDesc kRetDialog[] = {{u"dialog", VT_DISPATCH, kRet, &IID_ITvAssociateDialog}};
// EktSession is a property here, so its vtable method is get_EktSession, in slot 9.
constexpr MemberDesc kWrapper[] = {
    {u"UserLoginName", 1, INVOKE_PROPERTYGET, 7, kRetText},
    {u"DatabaseName", 2, INVOKE_PROPERTYGET, 8, kRetText},
    {u"EktSession", 3, INVOKE_PROPERTYGET, 9, kRetSession},
    {u"CreateAssociateDialog", 4, INVOKE_FUNC, 10, kRetDialog},
    {u"Logoff", 5, INVOKE_FUNC, 11, {}},
};

// Session
constexpr ParamDesc kBuildEntity[] = {{u"record_type", VT_BSTR, kIn}, {u"record", VT_DISPATCH, kRet, &IID_EktEntity}};
// The IID on an object parameter names the interface expected, here a record.
constexpr ParamDesc kEditEntity[] = {{u"record", VT_DISPATCH, kIn, &IID_EktEntity}, {u"action", VT_BSTR, kIn}};
constexpr ParamDesc kBuildResultSet[] = {{u"query", VT_DISPATCH, kIn, &IID_ITvQueryDef},
                                         {u"result", VT_DISPATCH, kRet, &IID_ITvResultSet}};
constexpr ParamDesc kGetEntity[] = {{u"record_type", VT_BSTR, kIn},
                                    {u"display_name", VT_BSTR, kIn},
                                    {u"record", VT_DISPATCH, kRet, &IID_EktEntity}};
constexpr ParamDesc kBuildQuery[] = {{u"record_type", VT_BSTR, kIn}, {u"query", VT_DISPATCH, kRet, &IID_ITvQueryDef}};
constexpr ParamDesc kRetDatabase[] = {{u"database", VT_DISPATCH, kRet, &IID_ITvDatabase}};
constexpr ParamDesc kRetWorkspace[] = {{u"workspace", VT_DISPATCH, kRet, &IID_ITvWorkspace}};
// DISPIDs have gaps while slots run on without any: GetEntity is DISPID 12 but slot 11, and
// BuildQuery is DISPID 30 but slot 12. A new member needs the next free slot and an unused DISPID.
constexpr MemberDesc kSession[] = {
    {u"GetUserLoginName", 1, INVOKE_FUNC, 7, kRetText},
    {u"BuildEntity", 8, INVOKE_FUNC, 8, kBuildEntity, u"A new record, under edit."},
    {u"EditEntity", 9, INVOKE_FUNC, 9, kEditEntity, u"Puts a record under edit with an action."},
    {u"BuildResultSet", 10, INVOKE_FUNC, 10, kBuildResultSet},
    {u"GetEntity", 12, INVOKE_FUNC, 11, kGetEntity, u"The record of a type with a display name."},
    {u"BuildQuery", 30, INVOKE_FUNC, 12, kBuildQuery},
    {u"GetSessionDatabase", 31, INVOKE_FUNC, 13, kRetDatabase},
    {u"GetWorkSpace", 32, INVOKE_FUNC, 14, kRetWorkspace},
};

// Record
constexpr ParamDesc kFieldValue[] = {
    {u"field", VT_BSTR, kIn}, {u"value", VT_VARIANT, kIn}, {u"error", VT_BSTR, kRet}};
// Returns a field object, not the value itself; a client makes a second call on that object to
// read the text.
constexpr ParamDesc kGetFieldValue[] = {{u"field", VT_BSTR, kIn}, {u"value", VT_DISPATCH, kRet, &IID_ITvField}};
// DISPIDs count per interface: 9 is SetFieldValue here, EditEntity on the session and BuildField
// on a query. Slots follow the interface and not the order of methods in CEntity, where
// AddFieldValue stands right after SetFieldValue although its slot is 15.
constexpr MemberDesc kEntity[] = {
    {u"GetDbId", 1, INVOKE_FUNC, 7, kRetLong},
    {u"GetEntityDefName", 3, INVOKE_FUNC, 8, kRetText},
    {u"Revert", 6, INVOKE_FUNC, 9, {}},
    {u"SetFieldValue", 9, INVOKE_FUNC, 10, kFieldValue},
    {u"GetDisplayName", 11, INVOKE_FUNC, 11, kRetText},
    {u"GetSession", 20, INVOKE_FUNC, 12, kRetSession},
    {u"Commit", 25, INVOKE_FUNC, 13, kRetText},
    {u"Validate", 26, INVOKE_FUNC, 14, kRetText},
    {u"AddFieldValue", 27, INVOKE_FUNC, 15, kFieldValue},
    {u"DeleteFieldValue", 28, INVOKE_FUNC, 16, kFieldValue},
    {u"GetFieldValue", 29, INVOKE_FUNC, 17, kGetFieldValue},
};

// Field, database
constexpr ParamDesc kRetVariant[] = {{u"value", VT_VARIANT, kRet}};
// Slot and DISPID are easy to mix up here: 8 is the slot of GetValue but the DISPID of
// GetValueAsVariant.
constexpr MemberDesc kField[] = {
    {u"GetName", 1, INVOKE_FUNC, 7, kRetText},
    {u"GetValue", 7, INVOKE_FUNC, 8, kRetText},
    {u"GetValueAsVariant", 8, INVOKE_FUNC, 9, kRetVariant},
};
constexpr MemberDesc kDatabase[] = {{u"Name", 1, INVOKE_PROPERTYGET, 7, kRetText}};

// Queries
constexpr ParamDesc kBuildField[] = {{u"path", VT_BSTR, kIn}};
// The operator goes in as a number, and the node that comes back is where conditions are added.
constexpr ParamDesc kBuildFilterOperator[] = {{u"op", VT_I4, kIn}, {u"node", VT_DISPATCH, kRet, &IID_ITvFilterNode}};
constexpr MemberDesc kQueryDef[] = {
    {u"EntityDefName", 1, INVOKE_PROPERTYGET, 7, kRetText},
    {u"BuildField", 9, INVOKE_FUNC, 8, kBuildField},
    {u"BuildFilterOperator", 10, INVOKE_FUNC, 9, kBuildFilterOperator},
};
constexpr ParamDesc kBuildFilter[] = {
    {u"field", VT_BSTR, kIn}, {u"comparison", VT_I4, kIn}, {u"value", VT_VARIANT, kIn}};
// BuildFilter has no returned value, unlike the record's field operations with their error text,
// so a refusal can only show as a failed call.
constexpr MemberDesc kFilterNode[] = {{u"BuildFilter", 2, INVOKE_FUNC, 7, kBuildFilter}};
constexpr ParamDesc kColumnValue[] = {{u"column", VT_I4, kIn}, {u"value", VT_VARIANT, kRet}};
// MoveNext returns a long: 1 while there is a current row, 0 after the last. Execute has the
// highest slot although clients must call it before MoveNext.
constexpr MemberDesc kResultSet[] = {
    {u"GetNumberOfColumns", 1, INVOKE_FUNC, 7, kRetLong},
    {u"GetColumnValue", 4, INVOKE_FUNC, 8, kColumnValue},
    {u"MoveNext", 5, INVOKE_FUNC, 9, kRetLong},
    {u"Execute", 6, INVOKE_FUNC, 10, {}},
};
// VT_I2 corresponds to the SHORT parameter of GetQueryList, where other numbers in these tables
// are VT_I4. The widths must agree with the C++ signatures.
constexpr ParamDesc kGetQueryList[] = {{u"kind", VT_I2, kIn}, {u"paths", VT_VARIANT, kRet}};
constexpr ParamDesc kGetQueryDef[] = {{u"path", VT_BSTR, kIn}, {u"query", VT_DISPATCH, kRet, &IID_ITvQueryDef}};
constexpr MemberDesc kWorkspace[] = {
    {u"GetQueryList", 1, INVOKE_FUNC, 7, kGetQueryList},
    {u"GetQueryDef", 2, INVOKE_FUNC, 8, kGetQueryDef},
};

// Association dialog
constexpr ParamDesc kPutText[] = {{u"value", VT_BSTR, kIn}};
// Carries no IID, so the type library only says that some automation object is expected.
constexpr ParamDesc kPutObject[] = {{u"value", VT_DISPATCH, kIn}};
constexpr ParamDesc kPutVariant[] = {{u"value", VT_VARIANT, kIn}};
// Three VT_BOOL switches go in and a number comes out, because the outcome has three cases and a
// boolean could not hold them.
constexpr ParamDesc kStartDialog[] = {{u"offer_series", VT_BOOL, kIn},
                                      {u"read_only", VT_BOOL, kIn},
                                      {u"multiple", VT_BOOL, kIn},
                                      {u"result", VT_I4, kRet}};
constexpr ParamDesc kRetChosen[] = {{u"chosen", VT_DISPATCH, kRet, &IID_ITvAssociatedEntities}};
// The first eight members are property puts without a matching get, so a client can set them but
// not read them back. It sets them, calls StartDialog, and then reads AssociatedEntities.
constexpr MemberDesc kDialog[] = {
    {u"HelpRoot", 1, INVOKE_PROPERTYPUT, 7, kPutText},
    {u"HtmlHelp", 2, INVOKE_PROPERTYPUT, 8, kPutText},
    {u"EntityDefName", 3, INVOKE_PROPERTYPUT, 9, kPutText},
    {u"AssociateQueryDef", 4, INVOKE_PROPERTYPUT, 10, kPutObject},
    {u"QueryDef", 5, INVOKE_PROPERTYPUT, 11, kPutObject},
    {u"AssociatedDefectArray", 6, INVOKE_PROPERTYPUT, 12, kPutVariant},
    {u"AssociatedEntDefNames", 7, INVOKE_PROPERTYPUT, 13, kPutVariant},
    {u"Title", 8, INVOKE_PROPERTYPUT, 14, kPutText},
    {u"StartDialog", 9, INVOKE_FUNC, 15, kStartDialog, u"Shows the dialog: 0 accepted, 1 cancelled, 2 accepted for the series."},
    {u"AssociatedEntities", 10, INVOKE_PROPERTYGET, 16, kRetChosen},
};
constexpr ParamDesc kItem[] = {{u"index", VT_I4, kIn}, {u"item", VT_DISPATCH, kRet, &IID_ITvAssociatedEntity}};
// DISPID 0 makes Item the default member, so a script can write chosen(i) without naming it.
constexpr MemberDesc kChosen[] = {
    {u"Count", 1, INVOKE_PROPERTYGET, 7, kRetLong},
    {u"Item", 0, INVOKE_FUNC, 8, kItem},
};
constexpr ParamDesc kRetEntity[] = {{u"record", VT_DISPATCH, kRet, &IID_EktEntity}};
constexpr MemberDesc kChosenEntity[] = {
    {u"EktEntity", 1, INVOKE_PROPERTYGET, 7, kRetEntity},
    {u"Name", 2, INVOKE_PROPERTYGET, 8, kRetText},
};

// Every row names IDispatch as its base, which is what fixes the first own slot at 7. The
// interfaces that the parameter tables refer to by IID each have a row here; a new one needs a row
// as well, or its type cannot be resolved from the library.
constexpr com::InterfaceDesc kInterfaces[] = {
    {&IID_ITvApplication, u"ITvApplication", kDual, &IID_IDispatch, kApplication, u"Tavrel application"},
    {&IID_ITvSessionWrapper, u"ITvSessionWrapper", kDual, &IID_IDispatch, kWrapper, u"Session wrapper"},
    {&IID_EktSession, u"EktSession", kDual, &IID_IDispatch, kSession, u"Tavrel session"},
    {&IID_EktEntity, u"EktEntity", kDual, &IID_IDispatch, kEntity, u"Tavrel record"},
    {&IID_ITvField, u"ITvField", kDual, &IID_IDispatch, kField, u"Field of a record"},
    {&IID_ITvDatabase, u"ITvDatabase", kDual, &IID_IDispatch, kDatabase, u"Tavrel database"},
    {&IID_ITvQueryDef, u"ITvQueryDef", kDual, &IID_IDispatch, kQueryDef, u"Query definition"},
    {&IID_ITvFilterNode, u"ITvFilterNode", kDual, &IID_IDispatch, kFilterNode, u"Filter node of a query"},
    {&IID_ITvResultSet, u"ITvResultSet", kDual, &IID_IDispatch, kResultSet, u"Result set of a query"},
    {&IID_ITvWorkspace, u"ITvWorkspace", kDual, &IID_IDispatch, kWorkspace, u"Workspace of public queries"},
    {&IID_ITvAssociateDialog, u"ITvAssociateDialog", kDual, &IID_IDispatch, kDialog, u"Association dialog"},
    {&IID_ITvAssociatedEntities, u"ITvAssociatedEntities", kDual, &IID_IDispatch, kChosen, u"Chosen records"},
    {&IID_ITvAssociatedEntity, u"ITvAssociatedEntity", kDual, &IID_IDispatch, kChosenEntity, u"One chosen record"},
};

// The default flag picks the interface that clients get when they use the class without naming
// one.
constexpr com::ImplTypeDesc kApplicationInterfaces[] = {{&IID_ITvApplication, IMPLTYPEFLAG_FDEFAULT}};
// The only class clients can create; sessions, records and queries are reached through its
// methods. The name matches the second part of the ProgID in module.cpp.
constexpr com::CoclassDesc kCoclasses[] = {
    {&CLSID_TavrelApplication, u"Application2", TYPEFLAG_FCANCREATE, kApplicationInterfaces, u"Tavrel application"},
};

}  // namespace

namespace tavrel::automation {

// A const object at namespace scope would otherwise have internal linkage; this earlier
// declaration makes the table visible to other source files.
extern const com::TypeLibDesc kTypeLibrary;
// The numbers 1, 0, 0 have to agree with those given to UnRegisterTypeLib in module.cpp, or
// unregistering looks for a different library.
const com::TypeLibDesc kTypeLibrary{&LIBID_TavrelAutomation, u"TavrelAutomation", 1, 0, 0,
                                    u"Tavrel automation server", kInterfaces, kCoclasses};

}  // namespace tavrel::automation

TVMX_TYPE_LIBRARY(tavrel::automation::kTypeLibrary)
