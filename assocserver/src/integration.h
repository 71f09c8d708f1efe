/*
 * Declares the class through which a client enters the server: the object root supplies the
 * lifetime, the two dual bases the late-bound calls, and the getters hand out request sets and
 * change sets.
 */
#pragma once
// CTVMXIntegration: the creatable class (ITVMXIntegration, also answering
// IDispatch, and ITVMXChangeSetProvider); it keeps no state of its own.
#include "assocserver/tvmxint.h"
#include "com/dual_dispatch.h"
#include "com/errorinfo.h"
#include "com/object.h"
#include "com/ptr.h"

namespace tvmxint {

class CTVMXIntegration : public com::ObjectRoot,
                         public com::DualDispatch<ITVMXIntegration, LIBID_TVMXINT>,
                         public com::DualDispatch<ITVMXChangeSetProvider, LIBID_TVMXINT>,
                         public ISupportErrorInfo {
public:
    // Both dual bases derive from IDispatch, so the answer for IID_IDispatch has to name one of
    // them.
    HRESULT InternalQueryInterface(REFIID riid, void** ppv);
    void TraceAddRef(ULONG count);
    void TraceRelease(ULONG count);

    HRESULT get_RequestSet(IUnknown* Version, IDispatch** pRequestSet) override;
    HRESULT get_ChangeSet(IUnknown* RequestId, BSTR ViewTag, IDispatch** pChangeSet) override;
    HRESULT get_ChangeSets(IDispatch* Version, BSTR ViewTag, ITVMXChangeSets** pChangeSets) override;
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
};

}  // namespace tvmxint
