#pragma once
// CCrmRequestSet: the request set of one Morvex version (ICrmRequestSet).
// It holds the version and reads both products afresh on every call.
#include "assocserver/tvmxint.h"
#include "com/dual_dispatch.h"
#include "com/errorinfo.h"
#include "com/object.h"
#include "com/ptr.h"
#include "morvex/automation/interfaces.h"

namespace tvmxint {

// The type name of the association hyperlinks.
inline constexpr const char16_t* kCrmRequestTypeName = u"CrmRequest";

class CCrmRequestSet : public com::ObjectRoot,
                       public com::DualDispatch<ICrmRequestSet, LIBID_TVMXINT>,
                       public ISupportErrorInfo {
public:
    // A new request set of `version` with one reference. Raises
    // com::AutomationError with the framework's HRESULT when it cannot be made.
    static com::Ptr<ICrmRequestSet> CreateCrmRequestSet(IMxVersion* version);
    void Init(IMxVersion* version) { version_ = version; }

    HRESULT InternalQueryInterface(REFIID riid, void** ppv);
    void TraceAddRef(ULONG count);
    void TraceRelease(ULONG count);

    HRESULT get_RequestList(IUnknown* Session, VARIANT* pRequestList) override;
    HRESULT AddRequest(IUnknown* RequestId, BSTR verName, BSTR ViewTag) override;
    HRESULT RemoveRequest(IUnknown* RequestId, BSTR ViewTag) override;
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // The record's texts, each read from Tavrel once per operation.
    class RecordTexts {
    public:
        explicit RecordTexts(IDispatch* record) : record_(record) {}
        const std::u16string& DisplayName();
        const std::u16string& TypeName();
        IDispatch* Record() const { return record_; }

    private:
        IDispatch* record_;
        std::u16string display_name_, type_name_;
        bool have_display_name_ = false, have_type_name_ = false;
    };

    // Whether `hyperlink` names the record (to-text = display name, then
    // from-text = type name, both exact). Read failures raise com::AutomationError.
    static bool IsAssociated(RecordTexts& record, IMxHyperlink* hyperlink);
    // Whether some CrmRequest hyperlink of the version names the record (111, 113).
    bool HasAssociation(RecordTexts& record);
    // Creates the CrmRequest hyperlink unless an equal one exists (110).
    void AssociateRequest(RecordTexts& record);
    // Removes every CrmRequest hyperlink of the version that names the record (111, 112, 113, 118).
    void RemoveAssociatedHlinks(RecordTexts& record);
    // The Tavrel record that a CrmRequest hyperlink names (113, 101); null when
    // the tracker says it has no such record (it was deleted).
    static com::Ptr<IDispatch> GetRequestFromHyperlink(IMxHyperlink* hyperlink, IDispatch* session);

protected:
    std::u16string VersionName();
    // The version's CrmRequest hyperlinks; failure: 111.
    com::Ptr<IMxHyperlinks> Hyperlinks();

    com::Ptr<IMxVersion> version_;
};

}  // namespace tvmxint
