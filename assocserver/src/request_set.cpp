#include "request_set.h"

#include <optional>

#include "com/bstr_text.h"
#include "db_change_set.h"
#include "method_frame.h"
#include "platform_calls.h"
#include "tavrel/automation/interfaces.h"
#include "trace.h"
#include "variant_utils.h"

namespace tvmxint {

namespace {

constexpr ULONG kBatchSize = 50;

bool IsObjectItem(const VARIANT& item) { return item.vt == VT_DISPATCH || item.vt == VT_UNKNOWN; }

// Walks the hyperlinks of `links`, calling `visit` with each one (null when
// an item answers no hyperlink interface) until it returns false. VT_EMPTY
// items are skipped, any other kind of item raises 113.
template <class Visit>
void WalkHyperlinks(IMxHyperlinks* links, Visit&& visit) {
    com::Ptr<IUnknown> unknown;
    MxCall(links, &IMxHyperlinks::get__NewEnum, unknown.put());
    com::Ptr<IEnumVARIANT> enumerator(unknown.get());
    // The collection hands out a plain IUnknown; the pointer is null when that object does not
    // offer IEnumVARIANT.
    if (!enumerator) com::raise_error(E_NOINTERFACE);
    EnumVariantIterator it(enumerator.get(), kBatchSize);
    for (it.Begin(); !it.AtEnd(); it.Advance()) {
        const VARIANT& item = it.Current();
        if (item.vt == VT_EMPTY) continue;
        if (!IsObjectItem(item)) throw CExceptionMsg(kMsgMorvexUnexpected);
        // Reading punkVal serves both kinds of item, as VT_DISPATCH and VT_UNKNOWN pointers share
        // the union's storage and IDispatch derives from IUnknown.
        com::Ptr<IMxHyperlink> hyperlink(item.punkVal);
        if (!visit(hyperlink.get())) return;
    }
}

}  // namespace

com::Ptr<ICrmRequestSet> CCrmRequestSet::CreateCrmRequestSet(IMxVersion* version) {
    com::Object<CCrmRequestSet>* object = nullptr;
    HRESULT hr = com::CreateObject(&object);
    if (FAILED(hr)) com::raise_error(hr);
    object->Init(version);
    com::Ptr<ICrmRequestSet> result(static_cast<ICrmRequestSet*>(object));
    // Drops the creation reference only after result has taken its own: the count goes from 1 to 2
    // and back to 1. Releasing first would destroy the object.
    object->Release();
    return result;
}

// IDispatch is answered with the ICrmRequestSet pointer, since that dual interface derives from
// it.
HRESULT CCrmRequestSet::InternalQueryInterface(REFIID riid, void** ppv) {
    return com::find_interface(riid, ppv,
                               {com::entry<ICrmRequestSet>(this),
                                {&IID_IDispatch, static_cast<ICrmRequestSet*>(this)},
                                com::entry<ISupportErrorInfo>(this)});
}

void CCrmRequestSet::TraceAddRef(ULONG count) { tvmxint::TraceAddRef("CCrmRequestSet", this, count); }
void CCrmRequestSet::TraceRelease(ULONG count) { tvmxint::TraceRelease("CCrmRequestSet", this, count); }

HRESULT CCrmRequestSet::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_ICrmRequestSet ? S_OK : S_FALSE;
}

// Reads the path anew on each call and can raise. In the handlers below, such a new error leaves
// in place of the message being built.
std::u16string CCrmRequestSet::VersionName() {
    com::Bstr name;
    MxCall(version_.get(), &IMxVersion::get_Path, name.put());
    return name.str();
}

com::Ptr<IMxHyperlinks> CCrmRequestSet::Hyperlinks() {
    com::Ptr<IMxHyperlinks> links;
    try {
        com::Bstr type(kCrmRequestTypeName);
        MxCall(version_.get(), &IMxVersion::get_Hyperlinks, type.get(), links.put());
    } catch (const com::AutomationError& error) {
        throw CExceptionMsg(FailureOrOutOfMemory(error), kMsgEnumHyperlinks,
                            {kCrmRequestTypeName, VersionName(), ErrorText(error)});
    }
    return links;
}

// The flag, not an empty string, marks the text as read, so a record with an empty name is not
// asked again. If the read raises, the flag stays false and the next call tries again.
const std::u16string& CCrmRequestSet::RecordTexts::DisplayName() {
    if (!have_display_name_) {
        display_name_ = tavrel::DisplayName(record_);
        have_display_name_ = true;
    }
    return display_name_;
}

// Read separately from the display name, so a walk in which no to-text matches never asks for the
// type.
const std::u16string& CCrmRequestSet::RecordTexts::TypeName() {
    if (!have_type_name_) {
        type_name_ = tavrel::RecordType(record_);
        have_type_name_ = true;
    }
    return type_name_;
}

// --- RequestList -------------------------------------------------------------

com::Ptr<IDispatch> CCrmRequestSet::GetRequestFromHyperlink(IMxHyperlink* hyperlink, IDispatch* session) {
    com::Bstr to_text, from_text;
    try {
        MxCall(hyperlink, &IMxHyperlink::get_ToText, to_text.put());
        MxCall(hyperlink, &IMxHyperlink::get_FromText, from_text.put());
    } catch (const com::AutomationError& error) {
        if (error.Error() == E_OUTOFMEMORY) throw;
        throw CExceptionMsg(E_FAIL, kMsgMorvexUnexpected);
    }
    try {
        // The texts are data: they reach the tracker only as arguments.
        com::Ptr<EktEntity> record(tavrel::GetEntity(session, from_text.view(), to_text.view()).get());
        if (!record) com::raise_error(E_NOINTERFACE);
        return com::Ptr<IDispatch>(record.get());
    } catch (const com::AutomationError& error) {
        // A record the tracker has not (any more): the association went with
        // it, and the hyperlink names nothing to list. Left out, so that it
        // keeps no checkout, checkin or uncheckout of the version from going
        // on; a record that cannot be read for any other reason still fails.
        if (error.CalleeError() == TAVREL_E_NORECORD || error.Error() == TAVREL_E_NORECORD) return nullptr;
        throw CExceptionMsg(FailureOrOutOfMemory(error), kMsgEntityMissing,
                            {from_text.view(), to_text.view(), tavrel::DatabaseName(session), ErrorText(error)});
    }
}

HRESULT CCrmRequestSet::get_RequestList(IUnknown* Session, VARIANT* pRequestList) {
    MethodTrace trace("CCrmRequestSet::get_RequestList", this);
    if (!pRequestList) return ArgumentError(E_POINTER);
    VariantInit(pRequestList);
    if (Session && !SupportsInterface(Session, IID_EktSession)) return ArgumentError(E_INVALIDARG);
    return RunMethodBody(kMsgUnexpectedRequestList, [&] {
        com::Ptr<IMxHyperlinks> links = Hyperlinks();

        com::Ptr<ITvApplication> application;
        com::Ptr<ITvSessionWrapper> wrapper;
        com::Ptr<EktSession> session(Session);
        if (!Session) {
            ++PlatformCalls();
            if (FAILED(application.CreateInstance(CLSID_TavrelApplication, nullptr, CLSCTX_ALL)) || !application)
                throw CExceptionMsg(kMsgTavrelUnexpected);
            try {
                // No credentials of the server's own: the tracker logs on
                // with the calling user's own login.
                com::Variant missing = com::Variant::missing();
                MxCall(application.get(), &ITvApplication::GetSession, missing, missing, missing, missing, missing,
                       missing, missing, missing, wrapper.put());
                if (!wrapper) throw CExceptionMsg(kMsgLogonFailed);
                MxCall(wrapper.get(), &ITvSessionWrapper::get_EktSession, session.put());
                if (!session) com::raise_error(E_POINTER);
            } catch (const com::AutomationError& error) {
                if (error.Error() == E_OUTOFMEMORY || error.Error() == DISP_E_EXCEPTION) throw;
                throw CExceptionMsg(kMsgLogonFailed);
            }
        }

        VariantArrayBuilder builder(kBatchSize, 0);
        WalkHyperlinks(links.get(), [&](IMxHyperlink* hyperlink) {
            com::Ptr<IDispatch> record = GetRequestFromHyperlink(hyperlink, session.get());
            if (!record) return true;
            VARIANT element;
            element.vt = VT_DISPATCH;
            element.pdispVal = record.get();
            builder.Append(element);
            return true;
        });
        if (SAFEARRAY* array = builder.Detach()) {
            pRequestList->vt = VT_ARRAY | VT_VARIANT;
            pRequestList->parray = array;
        }
    });
}

// --- AddRequest / RemoveRequest ----------------------------------------------

bool CCrmRequestSet::IsAssociated(RecordTexts& record, IMxHyperlink* hyperlink) {
    MethodTrace trace("CCrmRequestSet::IsAssociated", nullptr);
    com::Bstr to_text;
    MxCall(hyperlink, &IMxHyperlink::get_ToText, to_text.put());
    // Comparing the name first spares the second read for links to other records. For record
    // "Defect" "D42", a link to "D42" from "Task" passes here and fails on the type.
    if (to_text.view() != record.DisplayName()) return false;
    com::Bstr from_text;
    MxCall(hyperlink, &IMxHyperlink::get_FromText, from_text.put());
    return from_text.view() == record.TypeName();
}

bool CCrmRequestSet::HasAssociation(RecordTexts& record) {
    MethodTrace trace("CCrmRequestSet::HasAssociation", this);
    try {
        com::Bstr type(kCrmRequestTypeName);
        com::Ptr<IMxHyperlinks> links;
        // Read here, not through Hyperlinks(), so that one handler covers both the read and the
        // walk.
        MxCall(version_.get(), &IMxVersion::get_Hyperlinks, type.get(), links.put());
        bool found = false;
        WalkHyperlinks(links.get(), [&](IMxHyperlink* hyperlink) {
            found = IsAssociated(record, hyperlink);
            // The visitor's result means "go on", so a match returns false and ends the walk.
            return !found;
        });
        return found;
    } catch (const com::AutomationError& error) {
        throw CExceptionMsg(FailureOrOutOfMemory(error), kMsgEnumHyperlinks,
                            {kCrmRequestTypeName, VersionName(), ErrorText(error)});
    }
}

void CCrmRequestSet::AssociateRequest(RecordTexts& record) {
    MethodTrace trace("CCrmRequestSet::AssociateRequest", this);
    try {
        com::Ptr<IMxVob> vob;
        MxCall(version_.get(), &IMxVersion::get_VOB, vob.put());
        com::Ptr<IMxHyperlinkType> type;
        com::Bstr type_name(kCrmRequestTypeName);
        // Fetched before the duplicate check, so a type that cannot be read gives 110 even when
        // the hyperlink already exists.
        MxCall(vob.get(), &IMxVob::get_HyperlinkType, type_name.get(), LONG(0), type.put());
        // Keeps repeated calls from adding a second hyperlink for the same record.
        if (!HasAssociation(record)) {
            com::Bstr from_text(record.TypeName()), to_text(record.DisplayName()), comment(u"");
            // The version is the from-object. The to-object is null because the record lives
            // outside Morvex and is named by text alone; the null last argument declines the new
            // link.
            MxCall(type.get(), &IMxHyperlinkType::CreateHyperlink, static_cast<IDispatch*>(version_.get()),
                   from_text.get(), static_cast<IDispatch*>(nullptr), to_text.get(), LONG(1), comment.get(),
                   static_cast<IMxHyperlink**>(nullptr));
        }
    } catch (const com::AutomationError& error) {
        throw CExceptionMsg(FailureOrOutOfMemory(error), kMsgAssociateFailed,
                            {record.DisplayName(), VersionName(), ErrorText(error)});
    }
}

void CCrmRequestSet::RemoveAssociatedHlinks(RecordTexts& record) {
    MethodTrace trace("CCrmRequestSet::RemoveAssociatedHlinks", this);
    com::Ptr<IMxHyperlinks> links = Hyperlinks();
    // A failed removal is stored and the walk stopped, because throwing it from the visitor would
    // land in the outer handler and be reported as 118 instead of 112.
    std::optional<com::AutomationError> remove_error;
    com::Ptr<IMxHyperlink> failed_link;
    try {
        WalkHyperlinks(links.get(), [&](IMxHyperlink* hyperlink) {
            // The walk goes on after a removal too, so duplicate hyperlinks for the record all go.
            if (!IsAssociated(record, hyperlink)) return true;
            try {
                com::Bstr comment(u"");
                MxCall(hyperlink, &IMxHyperlink::Remove, comment.get());
            } catch (const com::AutomationError& error) {
                remove_error = error;
                // Takes its own reference, as the walk releases its pointer when it returns and
                // the name is still needed below.
                failed_link = hyperlink;
                return false;
            }
            return true;
        });
    } catch (const com::AutomationError& error) {
        throw CExceptionMsg(FailureOrOutOfMemory(error), kMsgRemoveHyperlinks,
                            {record.DisplayName(), VersionName(), ErrorText(error)});
    }
    // Links removed before the failing one stay removed.
    if (remove_error) {
        com::Bstr name;
        MxCall(failed_link.get(), &IMxHyperlink::get_Name, name.put());
        throw CExceptionMsg(FailureOrOutOfMemory(*remove_error), kMsgRemoveHyperlink,
                            {name.view(), VersionName(), ErrorText(*remove_error)});
    }
}

HRESULT CCrmRequestSet::AddRequest(IUnknown* RequestId, BSTR verName, BSTR ViewTag) {
    MethodTrace trace("CCrmRequestSet::AddRequest", this);
    if (!RequestId) return ArgumentError(E_POINTER);
    // A null BSTR is refused here, although automation usually treats it as an empty string; an
    // allocated empty one passes.
    if (!ViewTag || !verName || !SupportsInterface(RequestId, IID_EktEntity)) return ArgumentError(E_INVALIDARG);
    return RunMethodBody(kMsgUnexpectedAdd, [&] {
        com::Ptr<EktEntity> request(RequestId);
        // Built before the hyperlink is made, so a failure here leaves the version untouched.
        // SysStringLen keeps embedded null characters.
        CDbChangeSet change_set(request.get(), std::u16string(ViewTag, SysStringLen(ViewTag)));
        // Keeps a bare pointer, so request must outlive it.
        RecordTexts record(request.get());
        AssociateRequest(record);
        CDbVOBObject identity(version_.get());
        // Runs after the hyperlink exists. If it fails, the hyperlink stays, and a repeated call
        // finds it and goes straight to this step.
        change_set.Add(identity, std::u16string_view(verName, SysStringLen(verName)));
    });
}

HRESULT CCrmRequestSet::RemoveRequest(IUnknown* RequestId, BSTR ViewTag) {
    MethodTrace trace("CCrmRequestSet::RemoveRequest", this);
    if (!RequestId || !ViewTag) return ArgumentError(E_POINTER);
    return RunMethodBody(kMsgUnexpectedRemove, [&] {
        // Not checked above: a RequestId that is no record fails at its first use.
        com::Ptr<EktEntity> request(RequestId);
        if (!request) com::raise_error(E_POINTER);
        CDbChangeSet change_set(request.get(), std::u16string(ViewTag, SysStringLen(ViewTag)));
        RecordTexts record(request.get());
        // The hyperlinks are what every later removal (a retry, an
        // uncheckout, a checkin deselecting the request) finds the
        // association by, so they go last: a failure before leaves them for
        // that retry to find, and it finishes the change set as well.
        CDbVOBObject identity(version_.get());
        change_set.Remove(identity);
        RemoveAssociatedHlinks(record);
    });
}

}  // namespace tvmxint
