// The type library of the Morvex automation server: every interface with
// its members, DISPIDs and vtable slots (interfaces list their inherited
// members too, so each describes its whole vtable).
#include <array>

#include "morvex/automation/interfaces.h"
#include "typelib.h"

namespace morvex::automation {

namespace {

// Describes the automation interfaces as constant tables that nest: parameter lists go into member
// lists, these into kInterfaces, and that with kCoclasses into kMorvexTypeLibrary. A member row
// holds name, DISPID, kind of call, vtable slot and parameters. Slots count from zero: three
// IUnknown and four IDispatch methods take 0 to 6, so an interface's first member stands at 7.
// Each row has to agree with the C++ declaration, since IDispatch calls are driven by it.
constexpr USHORT kIn = PARAMFLAG_FIN;
constexpr USHORT kOptIn = PARAMFLAG_FIN | PARAMFLAG_FOPT;
// Marks the C++ method's last out pointer, which automation callers see as the value of the call;
// in the lists below it therefore comes last.
constexpr USHORT kRet = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;

// Parameter lists, one per shape.
constexpr com::ParamDesc kShape1[] = {{u"result", VT_BSTR, kRet, nullptr}};
constexpr com::ParamDesc kShape2[] = {{u"result", VT_BOOL, kRet, nullptr}};
// The IID beside VT_DISPATCH names the interface behind the pointer, so early-bound callers get an
// IMxHyperlinks and not a bare IDispatch.
constexpr com::ParamDesc kShape3[] = {{u"typeName", VT_BSTR, kIn, nullptr}, {u"result", VT_DISPATCH, kRet, &IID_IMxHyperlinks}};
constexpr com::ParamDesc kShape4[] = {{u"result", VT_DISPATCH, kRet, &IID_IMxView}};
constexpr com::ParamDesc kShape5[] = {{u"result", VT_DISPATCH, kRet, &IID_IMxVob}};
constexpr com::ParamDesc kShape6[] = {{u"result", VT_I4, kRet, nullptr}};
constexpr com::ParamDesc kShape7[] = {{u"result", VT_DISPATCH, kRet, &IID_IMxVersion}};
constexpr com::ParamDesc kShape8[] = {{u"version", VT_DISPATCH, kIn, &IID_IMxVersion}};
constexpr com::ParamDesc kShape9[] = {{u"index", VT_I4, kIn, nullptr}, {u"result", VT_DISPATCH, kRet, &IID_IMxVersion}};
// get__NewEnum hands out an IUnknown, which the caller then asks for IEnumVARIANT.
constexpr com::ParamDesc kShape10[] = {{u"result", VT_UNKNOWN, kRet, nullptr}};
constexpr com::ParamDesc kShape11[] = {{u"index", VT_I4, kIn, nullptr}};
constexpr com::ParamDesc kShape12[] = {{u"result", VT_VARIANT, kRet, nullptr}};
constexpr com::ParamDesc kShape13[] = {{u"name", VT_BSTR, kIn, nullptr}, {u"local", VT_I4, kIn, nullptr}, {u"result", VT_DISPATCH, kRet, &IID_IMxHyperlinkType}};
// Follows the order of CreateHyperlink's C++ parameters. from and to carry no IID, as the method
// accepts different kinds of object and identifies them through IMxIdentity. Without the optional
// to, the hyperlink has no to-object.
constexpr com::ParamDesc kShape14[] = {{u"from", VT_DISPATCH, kIn, nullptr}, {u"fromText", VT_BSTR, kIn, nullptr}, {u"to", VT_DISPATCH, kOptIn, nullptr}, {u"toText", VT_BSTR, kIn, nullptr}, {u"unidirectional", VT_I4, kIn, nullptr}, {u"comment", VT_BSTR, kIn, nullptr}, {u"result", VT_DISPATCH, kRet, &IID_IMxHyperlink}};
constexpr com::ParamDesc kShape15[] = {{u"index", VT_I4, kIn, nullptr}, {u"result", VT_DISPATCH, kRet, &IID_IMxHyperlink}};
constexpr com::ParamDesc kShape16[] = {{u"result", VT_DISPATCH, kRet, &IID_IMxHyperlinkType}};
// No IID, because the ends of a hyperlink differ in kind: end_object returns a version, a VOB or a
// hyperlink type.
constexpr com::ParamDesc kShape17[] = {{u"result", VT_DISPATCH, kRet, nullptr}};
constexpr com::ParamDesc kShape18[] = {{u"comment", VT_BSTR, kIn, nullptr}};
constexpr com::ParamDesc kShape19[] = {{u"path", VT_BSTR, kIn, nullptr}, {u"result", VT_DISPATCH, kRet, &IID_IMxVersion}};
constexpr com::ParamDesc kShape20[] = {{u"tag", VT_BSTR, kIn, nullptr}, {u"result", VT_DISPATCH, kRet, &IID_IMxVob}};
constexpr com::ParamDesc kShape21[] = {{u"tag", VT_BSTR, kIn, nullptr}, {u"result", VT_DISPATCH, kRet, &IID_IMxView}};
constexpr com::ParamDesc kShape22[] = {{u"path", VT_BSTR, kIn, nullptr}, {u"result", VT_BOOL, kRet, nullptr}};
constexpr com::ParamDesc kShape23[] = {{u"path", VT_BSTR, kIn, nullptr}, {u"result", VT_BSTR, kRet, nullptr}};
constexpr com::ParamDesc kShape24[] = {{u"name", VT_BSTR, kIn, nullptr}, {u"vobTag", VT_BSTR, kIn, nullptr}, {u"result", VT_DISPATCH, kRet, &IID_IMxHyperlinkType}};
constexpr com::ParamDesc kShape25[] = {{u"path", VT_BSTR, kIn, nullptr}, {u"result", VT_DISPATCH, kRet, &IID_IMxVob}};
constexpr com::ParamDesc kShape26[] = {{u"path", VT_BSTR, kIn, nullptr}, {u"result", VT_DISPATCH, kRet, &IID_IMxView}};
constexpr com::ParamDesc kShape27[] = {{u"viewTag", VT_BSTR, kIn, nullptr}, {u"result", VT_VARIANT, kRet, nullptr}};
constexpr com::ParamDesc kShape28[] = {{u"vobTag", VT_BSTR, kIn, nullptr}, {u"result", VT_VARIANT, kRet, nullptr}};
constexpr com::ParamDesc kShape29[] = {{u"vobTag", VT_BSTR, kIn, nullptr}, {u"result", VT_BSTR, kRet, nullptr}};
// VT_BYREF makes the argument a pointer to a VARIANT. Combining the two enumerators yields an int,
// hence the cast back.
constexpr com::ParamDesc kShape30[] = {{u"identity", VARTYPE(VT_VARIANT | VT_BYREF), kIn, nullptr}, {u"result", VT_DISPATCH, kRet, &IID_IMxVersion}};
constexpr com::ParamDesc kShape31[] = {{u"result", VT_DISPATCH, kRet, &IID_IMxVersions}};
constexpr com::ParamDesc kShape32[] = {{u"familyUuid", VT_BSTR, kIn, nullptr}, {u"result", VT_BSTR, kRet, nullptr}};
constexpr com::ParamDesc kShape33[] = {{u"viewUuid", VT_BSTR, kIn, nullptr}, {u"result", VT_DISPATCH, kRet, &IID_IMxView}};
constexpr com::ParamDesc kShape34[] = {{u"familyUuid", VT_BSTR, kIn, nullptr}, {u"result", VT_DISPATCH, kRet, &IID_IMxVob}};

// The members of an interface: those of its base interface (same DISPIDs and
// slots), then its own.
template <std::size_t Inherited, std::size_t Own>
constexpr std::array<com::MemberDesc, Inherited + Own> inherit(const std::array<com::MemberDesc, Inherited>& base,
                                                               const com::MemberDesc (&own)[Own]) {
    // The sizes add up, so the two loops fill the array without a gap. For kVersionMembers, 16
    // base rows are copied to 0 to 15 and 4 own rows go to 16 to 19.
    std::array<com::MemberDesc, Inherited + Own> members{};
    for (std::size_t i = 0; i < Inherited; ++i) members[i] = base[i];
    // Slots are copied as written and not renumbered, so own rows have to continue by hand where
    // the base ends.
    for (std::size_t i = 0; i < Own; ++i) members[Inherited + i] = own[i];
    return members;
}

// Nine members in slots 7 to 15. A tenth would take slot 16, which the lists built on this one
// already use for their first own member.
constexpr auto kObjectMembers = std::to_array<com::MemberDesc>({
    {u"Comment", 101, INVOKE_PROPERTYGET, 7, kShape1},
    {u"CreatedBy", 102, INVOKE_PROPERTYGET, 8, kShape1},
    {u"CreatedDate", 103, INVOKE_PROPERTYGET, 9, kShape1},
    {u"Owner", 104, INVOKE_PROPERTYGET, 10, kShape1},
    {u"Group", 105, INVOKE_PROPERTYGET, 11, kShape1},
    {u"IsLocked", 106, INVOKE_PROPERTYGET, 12, kShape2},
    {u"Hyperlinks", 107, INVOKE_PROPERTYGET, 13, kShape3},
    {u"OID", 108, INVOKE_PROPERTYGET, 14, kShape1},
    {u"VOBFamilyUUID", 109, INVOKE_PROPERTYGET, 15, kShape1},
});

// Slots 16 to 22 follow the inherited ones. DISPIDs start at 201 to stay clear of 101 to 109, as
// they have to be unique within an interface.
constexpr auto kFileSystemItemMembers = inherit(kObjectMembers, {
    {u"Path", 201, INVOKE_PROPERTYGET, 16, kShape1},
    {u"ExtendedPath", 202, INVOKE_PROPERTYGET, 17, kShape1},
    {u"IsCheckedOut", 203, INVOKE_PROPERTYGET, 18, kShape2},
    {u"IsDirectory", 204, INVOKE_PROPERTYGET, 19, kShape2},
    {u"CheckedOutBy", 205, INVOKE_PROPERTYGET, 20, kShape1},
    {u"View", 206, INVOKE_PROPERTYGET, 21, kShape4},
    {u"VOB", 207, INVOKE_PROPERTYGET, 22, kShape5},
});

// Flattens two levels: 9 object members, 7 file system item members and 4 own ones make 20 rows in
// slots 7 to 26.
constexpr auto kVersionMembers = inherit(kFileSystemItemMembers, {
    {u"Identifier", 301, INVOKE_PROPERTYGET, 23, kShape1},
    {u"BranchPath", 302, INVOKE_PROPERTYGET, 24, kShape1},
    {u"VersionNumber", 303, INVOKE_PROPERTYGET, 25, kShape6},
    {u"Predecessor", 304, INVOKE_PROPERTYGET, 26, kShape7},
});

// DISPID 0 makes Item the default member, so a script can write versions(1), and -4 is the one For
// Each uses to get the enumerator. DISPIDs and slots are independent: Item has DISPID 0 but slot
// 9.
constexpr com::MemberDesc kVersionsMembers[] = {
    {u"Count", 1, INVOKE_PROPERTYGET, 7, kShape6},
    {u"Add", 2, INVOKE_FUNC, 8, kShape8},
    {u"Item", 0, INVOKE_PROPERTYGET, 9, kShape9},
    {u"_NewEnum", -4, INVOKE_PROPERTYGET, 10, kShape10},
    {u"Remove", 3, INVOKE_FUNC, 11, kShape11},
};

// Nine inherited and 18 own members fill slots 7 to 33. Slot 16 is TagName here but Path in a file
// system item, as both branch off from the object members.
constexpr auto kVobMembers = inherit(kObjectMembers, {
    {u"TagName", 401, INVOKE_PROPERTYGET, 16, kShape1},
    {u"StoragePath", 402, INVOKE_PROPERTYGET, 17, kShape1},
    {u"Host", 403, INVOKE_PROPERTYGET, 18, kShape1},
    {u"ReplicaUUID", 404, INVOKE_PROPERTYGET, 19, kShape1},
    {u"ReplicaName", 405, INVOKE_PROPERTYGET, 20, kShape1},
    {u"IsPublic", 406, INVOKE_PROPERTYGET, 21, kShape2},
    {u"MountOptions", 407, INVOKE_PROPERTYGET, 22, kShape1},
    {u"TagComment", 408, INVOKE_PROPERTYGET, 23, kShape1},
    {u"ElementTypes", 409, INVOKE_PROPERTYGET, 24, kShape12},
    {u"BranchTypes", 410, INVOKE_PROPERTYGET, 25, kShape12},
    {u"LabelTypes", 411, INVOKE_PROPERTYGET, 26, kShape12},
    {u"AttributeTypes", 412, INVOKE_PROPERTYGET, 27, kShape12},
    {u"HyperlinkTypes", 413, INVOKE_PROPERTYGET, 28, kShape12},
    {u"TriggerTypes", 414, INVOKE_PROPERTYGET, 29, kShape12},
    {u"ElementCount", 415, INVOKE_PROPERTYGET, 30, kShape6},
    {u"Elements", 416, INVOKE_PROPERTYGET, 31, kShape12},
    {u"CheckedOutElements", 417, INVOKE_PROPERTYGET, 32, kShape12},
    {u"HyperlinkType", 418, INVOKE_PROPERTYGET, 33, kShape13},
});

// Views do not build on kObjectMembers, so their members start at slot 7. TagName is 501 here and
// 401 for a VOB: a DISPID has meaning only together with its interface.
constexpr com::MemberDesc kViewMembers[] = {
    {u"TagName", 501, INVOKE_PROPERTYGET, 7, kShape1},
    {u"Root", 502, INVOKE_PROPERTYGET, 8, kShape1},
    {u"IsSnapshot", 503, INVOKE_PROPERTYGET, 9, kShape2},
    {u"ConfigSpec", 504, INVOKE_PROPERTYGET, 10, kShape1},
    {u"UUID", 505, INVOKE_PROPERTYGET, 11, kShape1},
    {u"Host", 506, INVOKE_PROPERTYGET, 12, kShape1},
    {u"Owner", 507, INVOKE_PROPERTYGET, 13, kShape1},
};

// INVOKE_FUNC sets CreateHyperlink apart from the two property reads, since late-bound callers
// tell Invoke which kind of access they want.
constexpr auto kHyperlinkTypeMembers = inherit(kObjectMembers, {
    {u"Name", 601, INVOKE_PROPERTYGET, 16, kShape1},
    {u"CreateHyperlink", 602, INVOKE_FUNC, 17, kShape14},
    {u"IsShared", 603, INVOKE_PROPERTYGET, 18, kShape2},
});

// Has no Add or Remove, as the collection is a fixed snapshot. Item stands in slot 8, not in 9 as
// for versions.
constexpr com::MemberDesc kHyperlinksMembers[] = {
    {u"Count", 1, INVOKE_PROPERTYGET, 7, kShape6},
    {u"Item", 0, INVOKE_PROPERTYGET, 8, kShape15},
    {u"TypeName", 2, INVOKE_PROPERTYGET, 9, kShape1},
    {u"ToTexts", 3, INVOKE_PROPERTYGET, 10, kShape12},
    {u"_NewEnum", -4, INVOKE_PROPERTYGET, 11, kShape10},
};

// Compiled clients call by slot number, so a new member belongs after ToText in slot 27; inserting
// a row further up would make them call the wrong method.
constexpr auto kHyperlinkMembers = inherit(kObjectMembers, {
    {u"Name", 701, INVOKE_PROPERTYGET, 16, kShape1},
    {u"Type", 702, INVOKE_PROPERTYGET, 17, kShape16},
    {u"FromText", 703, INVOKE_PROPERTYGET, 18, kShape1},
    {u"From", 704, INVOKE_PROPERTYGET, 19, kShape17},
    {u"To", 705, INVOKE_PROPERTYGET, 20, kShape17},
    {u"TypeName", 706, INVOKE_PROPERTYGET, 21, kShape1},
    {u"Remove", 707, INVOKE_FUNC, 22, kShape18},
    {u"FromOID", 708, INVOKE_PROPERTYGET, 23, kShape1},
    {u"ToOID", 709, INVOKE_PROPERTYGET, 24, kShape1},
    {u"VOB", 710, INVOKE_PROPERTYGET, 25, kShape5},
    {u"HasToObject", 711, INVOKE_PROPERTYGET, 26, kShape2},
    {u"ToText", 712, INVOKE_PROPERTYGET, 27, kShape1},
});

// Properties may take arguments, so a script reads app.Version(path). The 29 rows fill slots 7 to
// 35, which leaves DISPID 30 and slot 36 for a further member.
constexpr com::MemberDesc kApplicationMembers[] = {
    {u"Version", 1, INVOKE_PROPERTYGET, 7, kShape19},
    {u"VOB", 2, INVOKE_PROPERTYGET, 8, kShape20},
    {u"View", 3, INVOKE_PROPERTYGET, 9, kShape21},
    {u"VOBTags", 4, INVOKE_PROPERTYGET, 10, kShape12},
    {u"ViewTags", 5, INVOKE_PROPERTYGET, 11, kShape12},
    {u"HostName", 6, INVOKE_PROPERTYGET, 12, kShape1},
    {u"Name", 7, INVOKE_PROPERTYGET, 13, kShape1},
    {u"ProductVersion", 8, INVOKE_PROPERTYGET, 14, kShape1},
    {u"CurrentUser", 9, INVOKE_PROPERTYGET, 15, kShape1},
    {u"HostRoot", 10, INVOKE_PROPERTYGET, 16, kShape1},
    {u"Region", 11, INVOKE_PROPERTYGET, 17, kShape1},
    {u"IsVersionControlled", 12, INVOKE_PROPERTYGET, 18, kShape22},
    {u"ExtendedPath", 13, INVOKE_PROPERTYGET, 19, kShape23},
    {u"HyperlinkType", 14, INVOKE_PROPERTYGET, 20, kShape24},
    {u"VOBFromPath", 15, INVOKE_PROPERTYGET, 21, kShape25},
    {u"ViewFromPath", 16, INVOKE_PROPERTYGET, 22, kShape26},
    {u"CheckedOutFiles", 17, INVOKE_PROPERTYGET, 23, kShape27},
    {u"TriggerTypeNames", 18, INVOKE_PROPERTYGET, 24, kShape28},
    {u"HyperlinkTypeNames", 19, INVOKE_PROPERTYGET, 25, kShape28},
    {u"LabelTypeNames", 20, INVOKE_PROPERTYGET, 26, kShape28},
    {u"BranchTypeNames", 21, INVOKE_PROPERTYGET, 27, kShape28},
    {u"ElementTypeNames", 22, INVOKE_PROPERTYGET, 28, kShape28},
    {u"ReplicaUUID", 23, INVOKE_PROPERTYGET, 29, kShape29},
    {u"VersionFromIdentity", 24, INVOKE_PROPERTYGET, 30, kShape30},
    {u"CreateVersionsObject", 25, INVOKE_FUNC, 31, kShape31},
    {u"VOBTagFromFamily", 26, INVOKE_PROPERTYGET, 32, kShape32},
    {u"ViewFromUUID", 27, INVOKE_PROPERTYGET, 33, kShape33},
    {u"Elements", 28, INVOKE_PROPERTYGET, 34, kShape28},
    {u"VOBFromFamily", 29, INVOKE_PROPERTYGET, 35, kShape34},
};

// Five string properties and one object, all without arguments, in slots 7 to 12.
constexpr com::MemberDesc kTriggerContextMembers[] = {
    {u"Pathname", 1, INVOKE_PROPERTYGET, 7, kShape1},
    {u"ExtendedPathname", 2, INVOKE_PROPERTYGET, 8, kShape1},
    {u"ViewTag", 3, INVOKE_PROPERTYGET, 9, kShape1},
    {u"OpKind", 4, INVOKE_PROPERTYGET, 10, kShape1},
    {u"TriggerTypeName", 5, INVOKE_PROPERTYGET, 11, kShape1},
    {u"Version", 6, INVOKE_PROPERTYGET, 12, kShape7},
};

// A dual interface can be called through the vtable as well as through Invoke. The automation flag
// promises parameter types that automation can marshal, which binds new members too.
constexpr WORD kDual = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;

// IDispatch is given as the base even where the C++ interface derives from another one: the member
// lists already hold the inherited members, and naming that base would count them twice.
constexpr com::InterfaceDesc kInterfaces[] = {
    {&IID_IMxObject, u"IMxObject", kDual, &IID_IDispatch, kObjectMembers},
    {&IID_IMxFileSystemItem, u"IMxFileSystemItem", kDual, &IID_IDispatch, kFileSystemItemMembers},
    {&IID_IMxVersion, u"IMxVersion", kDual, &IID_IDispatch, kVersionMembers},
    {&IID_IMxVersions, u"IMxVersions", kDual, &IID_IDispatch, kVersionsMembers},
    {&IID_IMxVob, u"IMxVob", kDual, &IID_IDispatch, kVobMembers},
    {&IID_IMxView, u"IMxView", kDual, &IID_IDispatch, kViewMembers},
    {&IID_IMxHyperlinkType, u"IMxHyperlinkType", kDual, &IID_IDispatch, kHyperlinkTypeMembers},
    {&IID_IMxHyperlinks, u"IMxHyperlinks", kDual, &IID_IDispatch, kHyperlinksMembers},
    {&IID_IMxHyperlink, u"IMxHyperlink", kDual, &IID_IDispatch, kHyperlinkMembers},
    {&IID_IMxApplication, u"IMxApplication", kDual, &IID_IDispatch, kApplicationMembers},
    {&IID_IMxTriggerContext, u"IMxTriggerContext", kDual, &IID_IDispatch, kTriggerContextMembers},
};

constexpr com::ImplTypeDesc kApplicationImpl[] = {{&IID_IMxApplication, IMPLTYPEFLAG_FDEFAULT}};
constexpr com::ImplTypeDesc kTriggerContextImpl[] = {{&IID_IMxTriggerContext, IMPLTYPEFLAG_FDEFAULT}};
// These two are the classes a client can create, and they match kClasses in module.cpp. A class
// added only here would fail to be created with CLASS_E_CLASSNOTAVAILABLE.
constexpr com::CoclassDesc kCoclasses[] = {
    {&CLSID_MxApplication, u"Application", TYPEFLAG_FCANCREATE, kApplicationImpl},
    {&CLSID_MxTriggerContext, u"TriggerContext", TYPEFLAG_FCANCREATE, kTriggerContextImpl},
};

}  // namespace

// DllUnregisterServer passes the same LIBID with 1, 0, 0, so a change of these numbers has to be
// made there too, or the registered library is not found.
const com::TypeLibDesc kMorvexTypeLibrary{
    &LIBID_MorvexAutomation, u"MorvexAutomation", 1, 0, 0, u"Morvex automation",
    kInterfaces, kCoclasses,
};

}  // namespace morvex::automation

// Stands outside the namespace, hence the qualified name.
TVMX_TYPE_LIBRARY(morvex::automation::kMorvexTypeLibrary)
