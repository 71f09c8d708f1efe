/*
 * Exposes the COM entry points that lead from a Morvex version to its requests and their change
 * sets. Each getter clears its out-parameter, checks its arguments and then works inside
 * RunMethodBody, which is given the message for an unexpected failure. get_ChangeSets combines the
 * steps: it calls get_RequestSet, reads the request list from the result and makes a change set
 * per element with the same factory that get_ChangeSet uses.
 */
#include "integration.h"

#include "change_set.h"
#include "com/variant_value.h"
#include "method_frame.h"
#include "morvex/automation/interfaces.h"
#include "request_set.h"
#include "tavrel/automation/interfaces.h"
#include "trace.h"

namespace tvmxint {

// IDispatch is tied explicitly to the ITVMXIntegration base, so that late-bound callers reach that
// interface's members.
HRESULT CTVMXIntegration::InternalQueryInterface(REFIID riid, void** ppv) {
    return com::find_interface(riid, ppv,
                               {com::entry<ITVMXIntegration>(this),
                                {&IID_IDispatch, static_cast<ITVMXIntegration*>(this)},
                                com::entry<ITVMXChangeSetProvider>(this),
                                com::entry<ISupportErrorInfo>(this)});
}

void CTVMXIntegration::TraceAddRef(ULONG count) { tvmxint::TraceAddRef("CTVMXIntegration", this, count); }
void CTVMXIntegration::TraceRelease(ULONG count) { tvmxint::TraceRelease("CTVMXIntegration", this, count); }

// Only the two custom interfaces answer S_OK; for others, IDispatch included, S_FALSE tells the
// client not to rely on error info.
HRESULT CTVMXIntegration::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_ITVMXIntegration || riid == IID_ITVMXChangeSetProvider ? S_OK : S_FALSE;
}

HRESULT CTVMXIntegration::get_RequestSet(IUnknown* Version, IDispatch** pRequestSet) {
    MethodTrace trace("CTVMXIntegration::get_RequestSet", this);
    // Cleared before any check, so that a refused call leaves the caller with null and not with an
    // old pointer.
    if (pRequestSet) *pRequestSet = nullptr;
    if (!pRequestSet || !Version) return ArgumentError(E_POINTER);
    // Asking up front reports an object of the wrong kind as E_INVALIDARG, not as an unexpected
    // failure from inside the body.
    if (!SupportsInterface(Version, IID_IMxVersion)) return ArgumentError(E_INVALIDARG);
    return RunMethodBody(kMsgUnexpectedRequestSet, [&] {
        com::Ptr<IMxVersion> version(Version);
        *pRequestSet = CCrmRequestSet::CreateCrmRequestSet(version.get()).Detach();
    });
}

HRESULT CTVMXIntegration::get_ChangeSet(IUnknown* RequestId, BSTR ViewTag, IDispatch** pChangeSet) {
    MethodTrace trace("CTVMXIntegration::get_ChangeSet", this);
    if (pChangeSet) *pChangeSet = nullptr;
    if (!pChangeSet || !RequestId) return ArgumentError(E_POINTER);
    // A null tag is refused even though COM commonly treats a null BSTR as empty text; an
    // allocated BSTR of length zero passes.
    if (!ViewTag || !SupportsInterface(RequestId, IID_EktEntity)) return ArgumentError(E_INVALIDARG);
    return RunMethodBody(kMsgUnexpectedChangeSet, [&] {
        com::Ptr<EktEntity> record(RequestId);
        *pChangeSet = CChangeSet::CreateChangeSet(record.get(), std::u16string(ViewTag, SysStringLen(ViewTag)))
                          .Detach();
    });
}

HRESULT CTVMXIntegration::get_ChangeSets(IDispatch* Version, BSTR ViewTag, ITVMXChangeSets** pChangeSets) {
    MethodTrace trace("CTVMXIntegration::get_ChangeSets", this);
    if (pChangeSets) *pChangeSets = nullptr;
    if (!pChangeSets || !Version) return ArgumentError(E_POINTER);
    if (!ViewTag || !SupportsInterface(Version, IID_IMxVersion)) return ArgumentError(E_INVALIDARG);
    // Two results are kept apart: result holds what the called members return, while frame reports
    // an exception that ended the body. A return inside the lambda leaves only the lambda.
    HRESULT result = S_OK;
    HRESULT frame = RunMethodBody(kMsgUnexpectedChangeSets, [&] {
        // The object's own members, with their frames: their results and
        // error info are handed on as they stand.
        com::Ptr<IDispatch> request_set;
        result = get_RequestSet(Version, request_set.put());
        if (FAILED(result)) return;
        com::Ptr<ICrmRequestSet> requests(request_set.get());
        com::Variant list;
        result = requests->get_RequestList(nullptr, list.put());
        if (FAILED(result)) return;

        com::Object<CTVMXChangeSets>* collection = nullptr;
        result = com::CreateObject(&collection);
        if (FAILED(result)) return;
        com::Ptr<ITVMXChangeSets> holder(static_cast<ITVMXChangeSets*>(collection));
        // The holder has its own reference by now, so the one from creation is dropped and an
        // early exit frees the collection.
        collection->Release();

        std::u16string view_tag(ViewTag, SysStringLen(ViewTag));
        // A list of any other type, an empty variant included, skips the loop, and the caller gets
        // an empty collection with no error.
        if (list.vt == (VT_ARRAY | VT_VARIANT) && list.parray) {
            // The starting values describe an empty range. The upper bound is inclusive, so bounds
            // 0 and 2 give three passes.
            LONG lower = 0, upper = -1;
            SafeArrayGetLBound(list.parray, 1, &lower);
            SafeArrayGetUBound(list.parray, 1, &upper);
            for (LONG i = lower; i <= upper; ++i) {
                com::Variant element;
                HRESULT hr = SafeArrayGetElement(list.parray, &i, element.put());
                if (FAILED(hr)) com::raise_error(hr);
                com::Ptr<EktEntity> record(element.vt == VT_DISPATCH ? element.pdispVal : nullptr);
                com::Ptr<ITVMXChangeSet> change_set = CChangeSet::CreateChangeSet(record.get(), view_tag);
                holder->Add(change_set.get());
            }
        }
        // The out-parameter is filled only once the collection is complete, and the reference
        // gained here keeps it alive after holder goes.
        result = holder->QueryInterface(IID_ITVMXChangeSets, reinterpret_cast<void**>(pChangeSets));
    });
    // The frame's failure comes first because result may still hold success from an earlier step,
    // as when reading an array element raises.
    return FAILED(frame) ? frame : result;
}

}  // namespace tvmxint
