// The type library TVMXINT 1.0: five dual interfaces and their coclasses.
#include "assocserver/tvmxint.h"
#include "com/typeinfo.h"

namespace {

using com::MemberDesc;
using com::ParamDesc;

// Spelled out only where an interface id follows, because positional initialisation cannot skip
// the flags field; the other inputs leave the flags to the default of ParamDesc.
constexpr USHORT kIn = PARAMFLAG_FIN;
// Marks the parameter that a late-bound caller receives as the result of the call. Automation
// expects it last, and it is the last row wherever it is used here.
constexpr USHORT kRetval = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;

const ParamDesc kRequestSetParams[] = {{u"Version", VT_UNKNOWN}, {u"pRequestSet", VT_DISPATCH, kRetval}};
const ParamDesc kChangeSetParams[] = {
    {u"RequestId", VT_UNKNOWN}, {u"ViewTag", VT_BSTR}, {u"pChangeSet", VT_DISPATCH, kRetval}};
// Each row gives the name, DISPID, invoke kind, vtable slot, parameters and help text. Slots start
// at 7 because IUnknown's three methods and IDispatch's four take 0 to 6, so rows must keep the
// order of the interface's methods. The ids must agree with the tvmxint::kDisp constants that
// callers bind with.
const MemberDesc kIntegrationMembers[] = {
    {u"RequestSet", 1000, INVOKE_PROPERTYGET, 7, kRequestSetParams, u"property RequestSet"},
    {u"ChangeSet", 1001, INVOKE_PROPERTYGET, 8, kChangeSetParams, u"property ChangeSet"},
};

const ParamDesc kRequestListParams[] = {{u"Session", VT_UNKNOWN}, {u"pRequestList", VT_VARIANT, kRetval}};
// No row is marked kRetval, so a late-bound AddRequest yields no result, only success or an error.
const ParamDesc kAddRequestParams[] = {{u"RequestId", VT_UNKNOWN}, {u"verName", VT_BSTR}, {u"ViewTag", VT_BSTR}};
const ParamDesc kRemoveRequestParams[] = {{u"RequestId", VT_UNKNOWN}, {u"ViewTag", VT_BSTR}};
const MemberDesc kRequestSetMembers[] = {
    {u"RequestList", 1, INVOKE_PROPERTYGET, 7, kRequestListParams, u"property RequestList"},
    {u"AddRequest", 2, INVOKE_FUNC, 8, kAddRequestParams, u"method AddRequest"},
    {u"RemoveRequest", 3, INVOKE_FUNC, 9, kRemoveRequestParams, u"method RemoveRequest"},
};

const ParamDesc kVersionsParams[] = {{u"pVersions", VT_DISPATCH, kRetval}};
const MemberDesc kChangeSetMembers[] = {
    {u"Versions", 1, INVOKE_PROPERTYGET, 7, kVersionsParams, u"Gets the collection of versions in this change set"},
};

const ParamDesc kItemParams[] = {{u"index", VT_I4}, {u"pItem", VT_DISPATCH, kRetval, &IID_ITVMXChangeSet}};
const ParamDesc kAddParams[] = {{u"pChangeSet", VT_DISPATCH, kIn, &IID_ITVMXChangeSet}};
const ParamDesc kCountParams[] = {{u"pCount", VT_I4, kRetval}};
// Declared as plain IUnknown; a caller has to query the result for IEnumVARIANT before walking it.
const ParamDesc kNewEnumParams[] = {{u"pEnum", VT_UNKNOWN, kRetval}};
// DISPID 0 makes Item the default member of the collection, and -4 is the standard DISPID_NEWENUM
// that For Each style loops look for, so neither can be renumbered freely.
const MemberDesc kChangeSetsMembers[] = {
    {u"Item", 0, INVOKE_PROPERTYGET, 7, kItemParams, u"Gets a particular change set in the collection"},
    {u"Add", 1, INVOKE_FUNC, 8, kAddParams, u"Adds a change set to the collection"},
    {u"Count", 2, INVOKE_PROPERTYGET, 9, kCountParams, u"Gets the number of change sets in the collection"},
    {u"_NewEnum", -4, INVOKE_PROPERTYGET, 10, kNewEnumParams, nullptr},
};

const ParamDesc kChangeSetsParams[] = {
    {u"Version", VT_DISPATCH}, {u"ViewTag", VT_BSTR}, {u"pChangeSets", VT_DISPATCH, kRetval, &IID_ITVMXChangeSets}};
const MemberDesc kProviderMembers[] = {
    {u"ChangeSets", 0, INVOKE_PROPERTYGET, 7, kChangeSetsParams,
     u"Gets the collection of change sets associated with a version"},
};

// Callable through the vtable as well as through IDispatch, with parameter types limited to those
// that automation can marshal.
constexpr WORD kDual = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;
// Also keeps the interface out of object browsers and declares that it gains no members at run
// time beyond those described.
constexpr WORD kHiddenDual = kDual | TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE;

const com::InterfaceDesc kInterfaces[] = {
    {&IID_ITVMXIntegration, u"ITVMXIntegration", kDual, &IID_IDispatch, kIntegrationMembers,
     u"ITVMXIntegration Interface"},
    {&IID_ICrmRequestSet, u"ICrmRequestSet", kDual, &IID_IDispatch, kRequestSetMembers, u"ICrmRequestSet Interface"},
    {&IID_ITVMXChangeSet, u"ITVMXChangeSet", kHiddenDual, &IID_IDispatch, kChangeSetMembers,
     u"Interface to a change set"},
    {&IID_ITVMXChangeSets, u"ITVMXChangeSets", kHiddenDual, &IID_IDispatch, kChangeSetsMembers,
     u"Interface to a collection of change sets"},
    {&IID_ITVMXChangeSetProvider, u"ITVMXChangeSetProvider", kHiddenDual, &IID_IDispatch, kProviderMembers,
     u"Interface to a change set provider"},
};

// Only the default interface is declared here. The test client also queries the same object for
// ITVMXChangeSetProvider, which is listed under a coclass of its own.
const com::ImplTypeDesc kIntegrationImpl[] = {{&IID_ITVMXIntegration, IMPLTYPEFLAG_FDEFAULT}};
const com::ImplTypeDesc kRequestSetImpl[] = {{&IID_ICrmRequestSet, IMPLTYPEFLAG_FDEFAULT}};
const com::ImplTypeDesc kChangeSetImpl[] = {{&IID_ITVMXChangeSet, IMPLTYPEFLAG_FDEFAULT}};
const com::ImplTypeDesc kChangeSetsImpl[] = {{&IID_ITVMXChangeSets, IMPLTYPEFLAG_FDEFAULT}};
const com::ImplTypeDesc kProviderImpl[] = {{&IID_ITVMXChangeSetProvider, IMPLTYPEFLAG_FDEFAULT}};

// Only TVMXIntegration is flagged as creatable; the other classes are described without that flag,
// and the client reaches change sets and request sets through members of the integration object.
const com::CoclassDesc kCoclasses[] = {
    {&CLSID_TVMXIntegration, u"TVMXIntegration", TYPEFLAG_FCANCREATE, kIntegrationImpl, u"TVMXIntegration Class"},
    {&CLSID_CrmRequestSet, u"CrmRequestSet", 0, kRequestSetImpl, u"CrmRequestSet Class"},
    {&CLSID_TVMXChangeSet, u"TVMXChangeSet", 0, kChangeSetImpl, u"Change set class"},
    {&CLSID_TVMXChangeSets, u"TVMXChangeSets", 0, kChangeSetsImpl, u"Collection of change sets"},
    {&CLSID_TVMXChangeSetProvider, u"TVMXChangeSetProvider", 0, kProviderImpl, u"Change set provider class"},
};

// Refers to the tables above by address, so they need static storage. The two numbers after the
// name are the major and minor version, 1.0.
const com::TypeLibDesc kTypeLibrary = {
    &LIBID_TVMXINT, u"TVMXINT", 1, 0, 1033, u"Morvex/Tavrel Integration", kInterfaces, kCoclasses,
};

}  // namespace

TVMX_TYPE_LIBRARY(kTypeLibrary);
