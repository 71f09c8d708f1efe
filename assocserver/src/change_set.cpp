/*
 * Turns the change set of a tracker record into a collection of Morvex versions, and keeps ordered
 * collections of such change sets for COM callers. CChangeSet only stores the record and view tag
 * when it is made; get_Versions then reads the entries through CDbChangeSet, resolves them one by
 * one and hands out the collection when all have succeeded. CTVMXChangeSets owns one reference per
 * stored item, taken in Add and dropped in its destructor, while get_Item and get__NewEnum give
 * the caller references of its own.
 */
#include "change_set.h"

#include "com/bstr_text.h"
#include "com/enum_variant.h"
#include "com/error_report.h"
#include "db_change_set.h"
#include "method_frame.h"
#include "morvex/automation/interfaces.h"
#include "platform_calls.h"
#include "trace.h"

namespace tvmxint {

// --- CChangeSet --------------------------------------------------------------

com::Ptr<ITVMXChangeSet> CChangeSet::CreateChangeSet(IDispatch* record, std::u16string view_tag) {
    MethodTrace trace("CChangeSet::CreateChangeSet", nullptr);
    com::Object<CChangeSet>* object = nullptr;
    HRESULT hr = com::CreateObject(&object);
    if (FAILED(hr)) com::raise_error(hr);
    object->Init(record, std::move(view_tag));
    // The smart pointer takes its reference before the one from creation is released; in the
    // opposite order the count could reach zero and destroy the object.
    com::Ptr<ITVMXChangeSet> result(static_cast<ITVMXChangeSet*>(object));
    object->Release();
    return result;
}

void CChangeSet::Init(IDispatch* record, std::u16string view_tag) {
    MethodTrace trace("CChangeSet::Init", this);
    record_ = record;
    view_tag_ = std::move(view_tag);
}

HRESULT CChangeSet::InternalQueryInterface(REFIID riid, void** ppv) {
    return com::find_interface(riid, ppv,
                               {com::entry<ITVMXChangeSet>(this),
                                {&IID_IDispatch, static_cast<ITVMXChangeSet*>(this)},
                                com::entry<ISupportErrorInfo>(this)});
}

void CChangeSet::TraceAddRef(ULONG count) { tvmxint::TraceAddRef("CChangeSet", this, count); }
void CChangeSet::TraceRelease(ULONG count) { tvmxint::TraceRelease("CChangeSet", this, count); }

HRESULT CChangeSet::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_ITVMXChangeSet ? S_OK : S_FALSE;
}

namespace {

// The call is counted before it is made, so a failed creation counts too. A success code with an
// empty pointer is raised as E_NOINTERFACE, which lets callers use the result without a test.
com::Ptr<IMxApplication> NewMorvexApplication() {
    com::Ptr<IMxApplication> application;
    ++PlatformCalls();
    HRESULT hr = application.CreateInstance(CLSID_MxApplication, nullptr, CLSCTX_ALL);
    if (FAILED(hr)) com::raise_error(hr);
    if (!application) com::raise_error(E_NOINTERFACE);
    return application;
}

// The VOB's name for message 109; its family UUID when the VOB cannot be found.
std::u16string VobNameForMessage(const std::u16string& family_uuid) {
    // This runs while another failure is being reported, so an error of its own must not take that
    // failure's place.
    try {
        com::Ptr<IMxApplication> application = NewMorvexApplication();
        com::Bstr uuid(family_uuid);
        com::Ptr<IMxVob> vob;
        MxCall(application.get(), &IMxApplication::get_VOBFromFamily, uuid.get(), vob.put());
        com::Bstr name;
        MxCall(vob.get(), &IMxVob::get_TagName, name.put());
        return name.str();
    } catch (const com::AutomationError&) {
        return family_uuid;
    }
}

}  // namespace

// Reads the list afresh on each call, so later edits to the change set show up. The out pointer
// stays null until the last step: one version that cannot be resolved fails the whole call, and no
// partial collection gets out.
HRESULT CChangeSet::get_Versions(IDispatch** pVersions) {
    MethodTrace trace("CChangeSet::get_Versions", this);
    if (!pVersions) return ArgumentError(E_POINTER);
    *pVersions = nullptr;
    return RunMethodBody(kMsgUnexpectedVersions, [&] {
        CDbChangeSet change_set(record_.get(), view_tag_);
        com::Ptr<IMxVersions> versions;
        try {
            com::Ptr<IMxApplication> application = NewMorvexApplication();
            MxCall(application.get(), &IMxApplication::CreateVersionsObject, versions.put());
        } catch (const com::AutomationError&) {
            throw CExceptionMsg(kMsgMorvexUnexpected);
        }
        for (size_t i = 0; i < change_set.Count(); ++i) {
            CDbVOBObject identity = change_set.Item(i);
            com::Ptr<IMxVersion> version;
            try {
                version = identity.GetMXVersionCoClass();
            } catch (const com::AutomationError& error) {
                // These two codes keep the called object's own error, as the interface's
                // conventions demand; other failures are reworded to name the record, the entry
                // and the VOB.
                if (error.Error() == E_OUTOFMEMORY || error.Error() == DISP_E_EXCEPTION) throw;
                std::u16string vob_name = VobNameForMessage(identity.vob_family_uuid);
                throw CExceptionMsg(kMsgVersionInaccessible,
                                    {tavrel::DisplayName(record_.get()), identity.name, identity.object_oid,
                                     vob_name, ErrorText(error)});
            }
            // Stands outside the inner try, so a failure to add is not reported as an inaccessible
            // version.
            MxCall(versions.get(), &IMxVersions::Add, version.get());
        }
        *pVersions = versions.Detach();
    });
}

// --- CTVMXChangeSets ---------------------------------------------------------

CTVMXChangeSets::~CTVMXChangeSets() {
    for (VARIANT& item : items_) VariantClear(&item);
}

HRESULT CTVMXChangeSets::InternalQueryInterface(REFIID riid, void** ppv) {
    return com::find_interface(riid, ppv,
                               {com::entry<ITVMXChangeSets>(this),
                                {&IID_IDispatch, static_cast<ITVMXChangeSets*>(this)},
                                com::entry<ISupportErrorInfo>(this)});
}

void CTVMXChangeSets::TraceAddRef(ULONG count) { tvmxint::TraceAddRef("CTVMXChangeSets", this, count); }
void CTVMXChangeSets::TraceRelease(ULONG count) { tvmxint::TraceRelease("CTVMXChangeSets", this, count); }

HRESULT CTVMXChangeSets::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_ITVMXChangeSets ? S_OK : S_FALSE;
}

HRESULT CTVMXChangeSets::get_Item(LONG index, ITVMXChangeSet** pItem) {
    if (!pItem) return E_POINTER;
    *pItem = nullptr;
    // The test for less than 1 comes first, because a negative index converted to size_t would
    // become huge. With three items, 0 and 4 are refused and 3 reads items_[2].
    if (index < 1 || size_t(index) > items_.size())
        return com::ReportError(CLSID_TVMXChangeSets, kMsgIndexOutOfRange, IID_ITVMXChangeSets, E_INVALIDARG);
    IDispatch* item = items_[size_t(index) - 1].pdispVal;
    // Items hold ITVMXChangeSet pointers (see Add).
    *pItem = static_cast<ITVMXChangeSet*>(item);
    if (*pItem) (*pItem)->AddRef();
    return S_OK;
}

HRESULT CTVMXChangeSets::Add(ITVMXChangeSet* pChangeSet) {
    if (!pChangeSet) return E_POINTER;
    VARIANT item;
    item.vt = VT_DISPATCH;
    item.pdispVal = pChangeSet;
    // The reference is taken before the item is stored and given back if the vector cannot grow.
    // VARIANT is a plain struct, so moving items on growth leaves the counts alone.
    pChangeSet->AddRef();
    try {
        items_.push_back(item);
    } catch (const std::bad_alloc&) {
        pChangeSet->Release();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CTVMXChangeSets::get_Count(LONG* pCount) {
    if (!pCount) return E_POINTER;
    *pCount = LONG(items_.size());
    return S_OK;
}

HRESULT CTVMXChangeSets::get__NewEnum(IUnknown** pEnum) {
    if (!pEnum) return E_POINTER;
    *pEnum = nullptr;
    IEnumVARIANT* enumerator = nullptr;
    HRESULT hr = com::CreateVariantEnumerator(items_, &enumerator);
    if (FAILED(hr)) return hr;
    IEnumVARIANT* answer = nullptr;
    hr = enumerator->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&answer));
    // Drops the creation reference whether or not the query succeeded: on success `answer` holds
    // its own, on failure the enumerator goes away here.
    enumerator->Release();
    if (SUCCEEDED(hr)) *pEnum = answer;
    return hr;
}

}  // namespace tvmxint
