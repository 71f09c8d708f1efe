#pragma once
// The association server TVMXInt: an in-process COM server (module
// TVMXInt.so, registered with `regsvr`) whose one creatable class,
// TVMXIntegration (ProgID "TVMXIntegration.TVMXIntegration"), lists, adds and
// removes the associations between a Morvex version and Tavrel records, and
// gives tracker-side clients the change sets of a version.
//
// Every interface is dual (IDispatch in slots 0-6) and described by the type
// library TVMXINT 1.0, so clients call by slot, by DISPID or by name.
//
// Conventions of the members that have a method frame (RequestSet,
// ChangeSet, ChangeSets, Versions, RequestList, AddRequest, RemoveRequest):
//  - argument errors return E_POINTER / E_INVALIDARG and set no error info;
//  - the server's own failures return their HRESULT (mostly
//    DISP_E_EXCEPTION, some E_FAIL or E_OUTOFMEMORY) with error info whose
//    source is "TVMXIntegration.TVMXIntegration";
//  - E_OUTOFMEMORY and DISP_E_EXCEPTION of a called object pass through
//    with the called object's error info;
//  - any other failure of a called object gives E_UNEXPECTED with the
//    member's own message.
// Out pointers carry one reference; a VARIANT result belongs to the caller.
#include "com/dispatch.h"
#include "com/guid.h"

inline constexpr GUID LIBID_TVMXINT = com::guid("03F62E26-EA49-41F2-B8FE-DD2DA513A5B1");
inline constexpr CLSID CLSID_TVMXIntegration = com::guid("4979E22C-E84D-40DB-AA9A-D0F23968C04C");
inline constexpr CLSID CLSID_CrmRequestSet = com::guid("CBA63A0A-F89D-4259-978A-C27A8B608A64");
inline constexpr CLSID CLSID_TVMXChangeSet = com::guid("808AF48C-9287-47D6-9BAD-49EDDEC914E6");
inline constexpr CLSID CLSID_TVMXChangeSets = com::guid("170AE838-8707-4E30-A00B-DB9211120A12");
inline constexpr CLSID CLSID_TVMXChangeSetProvider = com::guid("41BBFD50-193C-4A91-9442-41EF362D9649");
inline constexpr const char16_t* kTVMXIntegrationProgId = u"TVMXIntegration.TVMXIntegration";

struct ITVMXChangeSet;
struct ITVMXChangeSets;

TVMX_DECLARE_INTERFACE(ITVMXIntegration, "B678A592-4106-412E-8B94-0FDEBA2981F9");
struct ITVMXIntegration : IDispatch {
    // Slot 7, DISPID 1000: the request set (ICrmRequestSet) of `Version`, which
    // must answer the Morvex version interface.
    virtual HRESULT get_RequestSet(IUnknown* Version, IDispatch** pRequestSet) = 0;
    // Slot 8, DISPID 1001: the change set (ITVMXChangeSet) of the Tavrel record
    // `RequestId` (an EktEntity) seen in view `ViewTag`; reads nothing yet.
    virtual HRESULT get_ChangeSet(IUnknown* RequestId, BSTR ViewTag, IDispatch** pChangeSet) = 0;

protected:
    ~ITVMXIntegration() = default;
};

TVMX_DECLARE_INTERFACE(ICrmRequestSet, "ABF917C4-617A-4B0F-931E-DE61234B3FBD");
struct ICrmRequestSet : IDispatch {
    // Slot 7, DISPID 1: the Tavrel records named by the version's CrmRequest
    // hyperlinks: VT_EMPTY when none, else VT_ARRAY|VT_VARIANT (lower bound 0)
    // of VT_DISPATCH records in hyperlink order. `Session` (an EktSession) may
    // be null: the server then logs on with the user's own tracker login.
    virtual HRESULT get_RequestList(IUnknown* Session, VARIANT* pRequestList) = 0;
    // Slot 8, DISPID 2: associates the record with the version: the CrmRequest
    // hyperlink (unless an equal one exists) and the change-set entry, whose
    // last known name becomes `verName`.
    virtual HRESULT AddRequest(IUnknown* RequestId, BSTR verName, BSTR ViewTag) = 0;
    // Slot 9, DISPID 3: removes every CrmRequest hyperlink of the version that
    // names the record, then the version's entries of the record's change set.
    virtual HRESULT RemoveRequest(IUnknown* RequestId, BSTR ViewTag) = 0;

protected:
    ~ICrmRequestSet() = default;
};

TVMX_DECLARE_INTERFACE(ITVMXChangeSet, "75C6A27F-1B65-463E-9FB8-1458E10969B3");
struct ITVMXChangeSet : IDispatch {
    // Slot 7, DISPID 1: a new Morvex versions collection holding the versions
    // listed in the record's change set, in list order.
    virtual HRESULT get_Versions(IDispatch** pVersions) = 0;

protected:
    ~ITVMXChangeSet() = default;
};

TVMX_DECLARE_INTERFACE(ITVMXChangeSets, "02C1FEEA-FD01-4798-BF7E-CF07431BEC4A");
struct ITVMXChangeSets : IDispatch {
    // Slot 7, DISPID 0: the index-th change set (from 1); E_INVALIDARG with
    // error info out of range.
    virtual HRESULT get_Item(LONG index, ITVMXChangeSet** pItem) = 0;
    virtual HRESULT Add(ITVMXChangeSet* pChangeSet) = 0;      // slot 8, DISPID 1
    virtual HRESULT get_Count(LONG* pCount) = 0;              // slot 9, DISPID 2
    // Slot 10, DISPID -4: an IEnumVARIANT over the collection as it is now.
    virtual HRESULT get__NewEnum(IUnknown** pEnum) = 0;

protected:
    ~ITVMXChangeSets() = default;
};

TVMX_DECLARE_INTERFACE(ITVMXChangeSetProvider, "20354EC8-CB17-4A27-9ED7-CEA5DB835BDF");
struct ITVMXChangeSetProvider : IDispatch {
    // Slot 7, DISPID 0: the change sets of every record associated with the
    // version (logs on to Tavrel with the user's own login).
    virtual HRESULT get_ChangeSets(IDispatch* Version, BSTR ViewTag, ITVMXChangeSets** pChangeSets) = 0;

protected:
    ~ITVMXChangeSetProvider() = default;
};

// DISPIDs of the members, for late-bound callers.
namespace tvmxint {
constexpr DISPID kDispRequestSet = 1000;
constexpr DISPID kDispChangeSet = 1001;
constexpr DISPID kDispRequestList = 1;
constexpr DISPID kDispAddRequest = 2;
constexpr DISPID kDispRemoveRequest = 3;
constexpr DISPID kDispVersions = 1;
constexpr DISPID kDispItem = 0;
constexpr DISPID kDispAdd = 1;
constexpr DISPID kDispCount = 2;
constexpr DISPID kDispNewEnum = -4;
constexpr DISPID kDispChangeSets = 0;
}  // namespace tvmxint
