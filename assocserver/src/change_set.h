#pragma once
// CChangeSet (ITVMXChangeSet): the change set of one Tavrel record in one
// view; CTVMXChangeSets (ITVMXChangeSets): an ordered collection of them.
#include <vector>

#include "assocserver/tvmxint.h"
#include "com/dual_dispatch.h"
#include "com/errorinfo.h"
#include "com/object.h"
#include "com/ptr.h"

namespace tvmxint {

class CChangeSet : public com::ObjectRoot,
                   public com::DualDispatch<ITVMXChangeSet, LIBID_TVMXINT>,
                   public ISupportErrorInfo {
public:
    // A new change set of `record` (null allowed: Versions then fails) with
    // one reference; nothing is read yet. Raises com::AutomationError with
    // the framework's HRESULT when it cannot be made.
    static com::Ptr<ITVMXChangeSet> CreateChangeSet(IDispatch* record, std::u16string view_tag);
    void Init(IDispatch* record, std::u16string view_tag);

    HRESULT InternalQueryInterface(REFIID riid, void** ppv);
    void TraceAddRef(ULONG count);
    void TraceRelease(ULONG count);

    HRESULT get_Versions(IDispatch** pVersions) override;
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

private:
    com::Ptr<IDispatch> record_;
    std::u16string view_tag_;
};

class CTVMXChangeSets : public com::ObjectRoot,
                        public com::DualDispatch<ITVMXChangeSets, LIBID_TVMXINT>,
                        public ISupportErrorInfo {
public:
    ~CTVMXChangeSets();

    HRESULT InternalQueryInterface(REFIID riid, void** ppv);
    void TraceAddRef(ULONG count);
    void TraceRelease(ULONG count);

    HRESULT get_Item(LONG index, ITVMXChangeSet** pItem) override;
    HRESULT Add(ITVMXChangeSet* pChangeSet) override;
    HRESULT get_Count(LONG* pCount) override;
    HRESULT get__NewEnum(IUnknown** pEnum) override;
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

private:
    std::vector<VARIANT> items_;  // VT_DISPATCH, one reference each
};

}  // namespace tvmxint
