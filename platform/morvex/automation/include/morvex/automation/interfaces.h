#pragma once
// The Morvex automation interfaces: dual interfaces (IDispatch in slots 0-6)
// whose functions are declared in vtable-slot order, so a caller may use them
// by slot, by DISPID (the DISPIDs below) or by member name (any case) through
// IDispatch.
//
// Classes: Morvex.Application (CLSID_MxApplication) and Morvex.TriggerContext
// (CLSID_MxTriggerContext), in-process, in the module tvmx_morvex_automation
// (registered with `regsvr`). Everything else is handed out by them.
//
// Conventions of every member:
//  - [out] pointers carry one reference (interfaces) or are new BSTRs /
//    VARIANTs that the caller frees; null out pointers give E_POINTER.
//  - A failure returns a failing HRESULT (E_FAIL for "not found" and other
//    platform refusals, E_INVALIDARG for bad arguments, E_OUTOFMEMORY) and
//    sets the thread's error info (description, source "Morvex.Application"
//    or "Morvex.TriggerContext"); through IDispatch::Invoke the same failure
//    arrives as DISP_E_EXCEPTION with that description in EXCEPINFO.
//  - Texts in and out are the platform's texts (paths, VOB tags "\proj",
//    version ids "\main\3") as UTF-16.
//  - Identity texts: object ids and VOB family UUIDs are the canonical
//    36-character UUID texts; they are stable across processes, so
//    IMxApplication::VersionFromIdentity (slot 30) takes them back.
//  - Lists of names come as a VARIANT holding a one-dimensional SAFEARRAY of
//    BSTR with lower bound 0 (VT_ARRAY|VT_BSTR), empty when there is none.
#include "com/dispatch.h"
#include "com/guid.h"

struct IMxApplication;
struct IMxHyperlink;
struct IMxHyperlinks;
struct IMxHyperlinkType;
struct IMxVersion;
struct IMxVersions;
struct IMxView;
struct IMxVob;

inline constexpr GUID LIBID_MorvexAutomation = com::guid("27903145-B459-422C-8466-51257DF9EFB9");
inline constexpr CLSID CLSID_MxApplication = com::guid("4BB2D733-E8B5-4B1F-9544-3662ACC1AB0A");
inline constexpr CLSID CLSID_MxTriggerContext = com::guid("61744F7D-36D9-4415-84B6-ED9BE1B4D02C");
inline constexpr const char16_t* kMxApplicationProgId = u"Morvex.Application";
inline constexpr const char16_t* kMxTriggerContextProgId = u"Morvex.TriggerContext";

// Common members of every VOB object (version, VOB, hyperlink type, hyperlink).
TVMX_DECLARE_INTERFACE(IMxObject, "8C555D78-83D8-45A6-A5FE-24355F5FEADA");
struct IMxObject : IDispatch {
    virtual HRESULT get_Comment(BSTR* comment) = 0;                 // 7, DISPID 101: comment of the creating event
    virtual HRESULT get_CreatedBy(BSTR* user) = 0;                  // 8, 102: user of the creating event
    virtual HRESULT get_CreatedDate(BSTR* date) = 0;                // 9, 103: "YYYY-MM-DDTHH:MM:SSZ"
    virtual HRESULT get_Owner(BSTR* owner) = 0;                     // 10, 104
    virtual HRESULT get_Group(BSTR* group) = 0;                     // 11, 105
    virtual HRESULT get_IsLocked(VARIANT_BOOL* locked) = 0;         // 12, 106: locked for the current user
    // 13, 107: a snapshot of the hyperlinks of type `typeName` whose from-end
    // is this object (an empty collection when the VOB has no such type).
    virtual HRESULT get_Hyperlinks(BSTR typeName, IMxHyperlinks** links) = 0;
    virtual HRESULT get_OID(BSTR* oid) = 0;                         // 14, 108: object id
    virtual HRESULT get_VOBFamilyUUID(BSTR* uuid) = 0;              // 15, 109: the object's VOB family

protected:
    ~IMxObject() = default;
};

// A file-system object as a view sees it (the version interface's second base).
TVMX_DECLARE_INTERFACE(IMxFileSystemItem, "D58CD7CA-913B-40DA-A9E5-6999BDF9E872");
struct IMxFileSystemItem : IMxObject {
    virtual HRESULT get_Path(BSTR* path) = 0;                       // 16, 201: pathname in the view (the name)
    virtual HRESULT get_ExtendedPath(BSTR* path) = 0;               // 17, 202: path@@version
    virtual HRESULT get_IsCheckedOut(VARIANT_BOOL* checkedOut) = 0; // 18, 203
    virtual HRESULT get_IsDirectory(VARIANT_BOOL* directory) = 0;   // 19, 204
    virtual HRESULT get_CheckedOutBy(BSTR* user) = 0;               // 20, 205: "" unless checked out
    virtual HRESULT get_View(IMxView** view) = 0;                   // 21, 206: the view it is seen in
    virtual HRESULT get_VOB(IMxVob** vob) = 0;                      // 22, 207

protected:
    ~IMxFileSystemItem() = default;
};

TVMX_DECLARE_INTERFACE(IMxVersion, "59572F19-238E-4128-9962-29F9A5F62A62");
struct IMxVersion : IMxFileSystemItem {
    virtual HRESULT get_Identifier(BSTR* id) = 0;                   // 23, 301: "\main\3", "\main\CHECKEDOUT"
    virtual HRESULT get_BranchPath(BSTR* path) = 0;                 // 24, 302: "\main"
    virtual HRESULT get_VersionNumber(LONG* number) = 0;            // 25, 303: -1 while checked out
    virtual HRESULT get_Predecessor(IMxVersion** version) = 0;      // 26, 304: null for \main\0

protected:
    ~IMxVersion() = default;
};

// An ordered list of versions that the caller fills.
TVMX_DECLARE_INTERFACE(IMxVersions, "54919EA3-56F8-4336-A2FD-5EAADA407396");
struct IMxVersions : IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;                     // 7, DISPID 1
    virtual HRESULT Add(IMxVersion* version) = 0;                   // 8, 2: appends (E_INVALIDARG for null)
    virtual HRESULT get_Item(LONG index, IMxVersion** version) = 0; // 9, DISPID 0: index from 1
    virtual HRESULT get__NewEnum(IUnknown** enumerator) = 0;        // 10, -4: IEnumVARIANT over a snapshot
    virtual HRESULT Remove(LONG index) = 0;                         // 11, 3: index from 1

protected:
    ~IMxVersions() = default;
};

TVMX_DECLARE_INTERFACE(IMxVob, "6FF6D396-E748-40A6-BBA0-FE2411E7D67A");
struct IMxVob : IMxObject {
    virtual HRESULT get_TagName(BSTR* tag) = 0;                     // 16, 401: "\proj" (the VOB's name)
    virtual HRESULT get_StoragePath(BSTR* path) = 0;                // 17, 402
    virtual HRESULT get_Host(BSTR* host) = 0;                       // 18, 403
    virtual HRESULT get_ReplicaUUID(BSTR* uuid) = 0;                // 19, 404
    virtual HRESULT get_ReplicaName(BSTR* name) = 0;                // 20, 405
    virtual HRESULT get_IsPublic(VARIANT_BOOL* isPublic) = 0;       // 21, 406
    virtual HRESULT get_MountOptions(BSTR* options) = 0;            // 22, 407
    virtual HRESULT get_TagComment(BSTR* comment) = 0;              // 23, 408
    virtual HRESULT get_ElementTypes(VARIANT* names) = 0;           // 24, 409
    virtual HRESULT get_BranchTypes(VARIANT* names) = 0;            // 25, 410
    virtual HRESULT get_LabelTypes(VARIANT* names) = 0;             // 26, 411
    virtual HRESULT get_AttributeTypes(VARIANT* names) = 0;         // 27, 412
    virtual HRESULT get_HyperlinkTypes(VARIANT* names) = 0;         // 28, 413
    virtual HRESULT get_TriggerTypes(VARIANT* names) = 0;           // 29, 414
    virtual HRESULT get_ElementCount(LONG* count) = 0;              // 30, 415
    virtual HRESULT get_Elements(VARIANT* paths) = 0;               // 31, 416: VOB-relative paths
    virtual HRESULT get_CheckedOutElements(VARIANT* paths) = 0;     // 32, 417
    // 33, 418: the hyperlink type `name`; E_FAIL when the VOB has none. `local`
    // is accepted for callers that pass it (0).
    virtual HRESULT get_HyperlinkType(BSTR name, LONG local, IMxHyperlinkType** type) = 0;

protected:
    ~IMxVob() = default;
};

TVMX_DECLARE_INTERFACE(IMxView, "1BEFB73C-F96A-4C74-80D8-ADCA8AD9C764");
struct IMxView : IDispatch {
    virtual HRESULT get_TagName(BSTR* tag) = 0;                     // 7, DISPID 501
    virtual HRESULT get_Root(BSTR* path) = 0;                       // 8, 502: "" when the view is not registered
    virtual HRESULT get_IsSnapshot(VARIANT_BOOL* snapshot) = 0;     // 9, 503
    virtual HRESULT get_ConfigSpec(BSTR* text) = 0;                 // 10, 504
    virtual HRESULT get_UUID(BSTR* uuid) = 0;                       // 11, 505
    virtual HRESULT get_Host(BSTR* host) = 0;                       // 12, 506
    virtual HRESULT get_Owner(BSTR* owner) = 0;                     // 13, 507

protected:
    ~IMxView() = default;
};

TVMX_DECLARE_INTERFACE(IMxHyperlinkType, "89A71A65-05EE-4700-B3E3-6AABB591D143");
struct IMxHyperlinkType : IMxObject {
    virtual HRESULT get_Name(BSTR* name) = 0;                       // 16, 601
    // 17, 602: a new hyperlink of this type from `from` (a version or other
    // object of this server; required) to `to` (an object, or null/missing for
    // a link that ends in `toText`), with the two texts and the event comment.
    // `unidirectional` is 1 for a one-way link. The new link comes back in
    // *link (which may be null when the caller does not want it).
    virtual HRESULT CreateHyperlink(IDispatch* from, BSTR fromText, IDispatch* to, BSTR toText,
                                    LONG unidirectional, BSTR comment, IMxHyperlink** link) = 0;
    virtual HRESULT get_IsShared(VARIANT_BOOL* shared) = 0;         // 18, 603

protected:
    ~IMxHyperlinkType() = default;
};

// A snapshot of hyperlinks taken when the collection was made: links removed
// afterwards stay in it, links made afterwards do not appear.
TVMX_DECLARE_INTERFACE(IMxHyperlinks, "A134EE30-66B0-4B3F-8EB8-CEE16A178E44");
struct IMxHyperlinks : IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;                     // 7, DISPID 1
    virtual HRESULT get_Item(LONG index, IMxHyperlink** link) = 0;  // 8, DISPID 0: index from 1
    virtual HRESULT get_TypeName(BSTR* name) = 0;                   // 9, 2
    virtual HRESULT get_ToTexts(VARIANT* texts) = 0;                // 10, 3
    virtual HRESULT get__NewEnum(IUnknown** enumerator) = 0;        // 11, -4: IEnumVARIANT of VT_DISPATCH links

protected:
    ~IMxHyperlinks() = default;
};

TVMX_DECLARE_INTERFACE(IMxHyperlink, "CF09B272-F627-4483-8ABD-231DF5A27D81");
struct IMxHyperlink : IMxObject {
    virtual HRESULT get_Name(BSTR* name) = 0;                       // 16, 701: "<type>@<number>@<VOB tag>"
    virtual HRESULT get_Type(IMxHyperlinkType** type) = 0;          // 17, 702
    virtual HRESULT get_FromText(BSTR* text) = 0;                   // 18, 703
    virtual HRESULT get_From(IDispatch** object) = 0;               // 19, 704: null when none
    virtual HRESULT get_To(IDispatch** object) = 0;                 // 20, 705: null when none
    virtual HRESULT get_TypeName(BSTR* name) = 0;                   // 21, 706
    virtual HRESULT Remove(BSTR comment) = 0;                       // 22, 707: E_FAIL when gone already
    virtual HRESULT get_FromOID(BSTR* oid) = 0;                     // 23, 708
    virtual HRESULT get_ToOID(BSTR* oid) = 0;                       // 24, 709: "" when none
    virtual HRESULT get_VOB(IMxVob** vob) = 0;                      // 25, 710
    virtual HRESULT get_HasToObject(VARIANT_BOOL* has) = 0;         // 26, 711
    virtual HRESULT get_ToText(BSTR* text) = 0;                     // 27, 712

protected:
    ~IMxHyperlink() = default;
};

TVMX_DECLARE_INTERFACE(IMxApplication, "F4C17277-CBC6-4214-9460-A4BEF3B410E6");
struct IMxApplication : IDispatch {
    // 7, DISPID 1: the version that `path` names (an element's pathname in a
    // view: the version the view selects; or path@@version). E_FAIL when the
    // path is not in a VOB or names no version.
    virtual HRESULT get_Version(BSTR path, IMxVersion** version) = 0;
    virtual HRESULT get_VOB(BSTR tag, IMxVob** vob) = 0;            // 8, 2: by tag
    virtual HRESULT get_View(BSTR tag, IMxView** view) = 0;         // 9, 3: E_FAIL for an unknown tag
    virtual HRESULT get_VOBTags(VARIANT* tags) = 0;                 // 10, 4
    virtual HRESULT get_ViewTags(VARIANT* tags) = 0;                // 11, 5
    virtual HRESULT get_HostName(BSTR* name) = 0;                   // 12, 6
    virtual HRESULT get_Name(BSTR* name) = 0;                       // 13, 7: "Morvex"
    virtual HRESULT get_ProductVersion(BSTR* version) = 0;          // 14, 8
    virtual HRESULT get_CurrentUser(BSTR* user) = 0;                // 15, 9
    virtual HRESULT get_HostRoot(BSTR* path) = 0;                   // 16, 10: the host folder
    virtual HRESULT get_Region(BSTR* region) = 0;                   // 17, 11: default region
    virtual HRESULT get_IsVersionControlled(BSTR path, VARIANT_BOOL* controlled) = 0;  // 18, 12
    virtual HRESULT get_ExtendedPath(BSTR path, BSTR* extended) = 0;                   // 19, 13
    virtual HRESULT get_HyperlinkType(BSTR name, BSTR vobTag, IMxHyperlinkType** type) = 0;  // 20, 14
    virtual HRESULT get_VOBFromPath(BSTR path, IMxVob** vob) = 0;   // 21, 15
    virtual HRESULT get_ViewFromPath(BSTR path, IMxView** view) = 0;  // 22, 16
    virtual HRESULT get_CheckedOutFiles(BSTR viewTag, VARIANT* paths) = 0;  // 23, 17: pathnames in the view
    virtual HRESULT get_TriggerTypeNames(BSTR vobTag, VARIANT* names) = 0;    // 24, 18
    virtual HRESULT get_HyperlinkTypeNames(BSTR vobTag, VARIANT* names) = 0;  // 25, 19
    virtual HRESULT get_LabelTypeNames(BSTR vobTag, VARIANT* names) = 0;      // 26, 20
    virtual HRESULT get_BranchTypeNames(BSTR vobTag, VARIANT* names) = 0;     // 27, 21
    virtual HRESULT get_ElementTypeNames(BSTR vobTag, VARIANT* names) = 0;    // 28, 22
    virtual HRESULT get_ReplicaUUID(BSTR vobTag, BSTR* uuid) = 0;             // 29, 23
    // 30, 24: the version with a stored identity: `identity` holds a
    // VT_ARRAY|VT_BSTR of three texts (lower bound 0): VOB family UUID, object
    // id, view tag. The version is seen in that view (its path is empty when
    // the view is not registered). E_INVALIDARG for another shape; E_FAIL
    // (never DISP_E_EXCEPTION) when no such version exists.
    virtual HRESULT get_VersionFromIdentity(VARIANT* identity, IMxVersion** version) = 0;
    virtual HRESULT CreateVersionsObject(IMxVersions** versions) = 0;         // 31, 25: new, empty
    virtual HRESULT get_VOBTagFromFamily(BSTR familyUuid, BSTR* tag) = 0;     // 32, 26
    virtual HRESULT get_ViewFromUUID(BSTR viewUuid, IMxView** view) = 0;      // 33, 27
    virtual HRESULT get_Elements(BSTR vobTag, VARIANT* paths) = 0;            // 34, 28
    virtual HRESULT get_VOBFromFamily(BSTR familyUuid, IMxVob** vob) = 0;     // 35, 29: E_FAIL when unknown

protected:
    ~IMxApplication() = default;
};

// The context of the trigger that started this process (see
// morvex/ops/trigger_env.h). Every member fails with E_FAIL when the process
// does not run inside a trigger.
TVMX_DECLARE_INTERFACE(IMxTriggerContext, "ACD4BDF1-1836-4706-A9CB-F78E265F79FB");
struct IMxTriggerContext : IDispatch {
    virtual HRESULT get_Pathname(BSTR* path) = 0;                   // 7, DISPID 1
    virtual HRESULT get_ExtendedPathname(BSTR* path) = 0;           // 8, 2
    virtual HRESULT get_ViewTag(BSTR* tag) = 0;                     // 9, 3 (also as "viewtag")
    virtual HRESULT get_OpKind(BSTR* kind) = 0;                     // 10, 4: "checkout", "checkin", "uncheckout"
    virtual HRESULT get_TriggerTypeName(BSTR* name) = 0;            // 11, 5
    virtual HRESULT get_Version(IMxVersion** version) = 0;          // 12, 6: the version of ExtendedPathname

protected:
    ~IMxTriggerContext() = default;
};
