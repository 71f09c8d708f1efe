#pragma once
// What every object of the automation server shares: the dual-object base,
// creation, error reporting, and conversions between automation values and
// the store's texts.
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "com/automation_error.h"
#include "com/dual_dispatch.h"
#include "com/errorinfo.h"
#include "com/object.h"
#include "tavrel/automation/interfaces.h"
#include "tavrel/store/error.h"
#include "tavrel/store/session.h"

// Private interfaces: how the server finds its own record and query objects
// behind the pointers a client hands back.
TVMX_DECLARE_INTERFACE(ITvRecordAccess, "3E7210F3-6B7A-44CD-9F7B-2DE68C8C6AC9");
struct ITvRecordAccess : IUnknown {
    virtual const std::shared_ptr<tavrel::Record>& record() = 0;

protected:
    ~ITvRecordAccess() = default;
};

namespace tavrel::automation {

// A query definition shared by its object and the filter nodes made from it.
struct QueryState {
    std::shared_ptr<Session> session;
    QueryDef def;
};

}  // namespace tavrel::automation

TVMX_DECLARE_INTERFACE(ITvQueryAccess, "9ED0D49E-9E61-4471-B888-1CC8DAA41844");
struct ITvQueryAccess : IUnknown {
    virtual const std::shared_ptr<tavrel::automation::QueryState>& query() = 0;

protected:
    ~ITvQueryAccess() = default;
};

namespace tavrel::automation {

std::string utf8(std::u16string_view text);
std::string utf8(BSTR text);  // null gives ""

// Publishes `description` as the thread's error info (source "Tavrel", the
// interface `iid`) and returns `hr`.
HRESULT report(REFIID iid, const std::string& description, HRESULT hr = E_FAIL);

// Runs `body` (which returns an HRESULT) and turns every exception into an
// HRESULT with error info.
template <class F>
HRESULT guarded(REFIID iid, F&& body) {
    try {
        return body();
    } catch (const RecordNotFound& e) {
        return report(iid, e.what(), TAVREL_E_NORECORD);
    } catch (const StoreError& e) {
        return report(iid, e.what());
    } catch (const com::AutomationError& e) {
        return report(iid, e.Description().empty() ? std::string(e.what()) : utf8(e.Description()), e.Error());
    } catch (const std::bad_alloc&) {
        return report(iid, "out of memory", E_OUTOFMEMORY);
    } catch (const std::exception& e) {
        return report(iid, e.what(), E_UNEXPECTED);
    }
}

// A new BSTR for a result; throws std::bad_alloc.
BSTR make_bstr(const std::string& text);
// Stores a new BSTR in *out (E_POINTER for null out).
HRESULT put_text(BSTR* out, const std::string& text);

// A VARIANT argument as a field value: texts, numbers and truth values as
// text, missing/empty/null as "", an array of texts as a list, one of our
// records as its display name. Returns false (and sets *why) otherwise.
bool field_value_of(const VARIANT& value, FieldValue* out, std::string* why);
// The VT_ARRAY|VT_VARIANT of VT_BSTR items (lower bound 0). Throws std::bad_alloc.
VARIANT text_array(const std::vector<std::string>& items);
// The texts of a one-dimensional array VARIANT (of VARIANT or BSTR elements);
// VT_EMPTY gives none. Throws StoreError for anything else.
std::vector<std::string> texts_of(const VARIANT& value, const char* what);

// One of our records behind a client's pointer; null when it is not ours.
std::shared_ptr<Record> record_of(IUnknown* object);
std::shared_ptr<QueryState> query_of(IUnknown* object);

// The base of every object: dual dispatch over the server's type library and
// error info for its one interface I.
template <class I>
class DualObject : public com::ObjectRoot,
                   public com::DualDispatch<I, LIBID_TavrelAutomation>,
                   public ISupportErrorInfo {
public:
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == com::iid_of<I>() ? S_OK : S_FALSE; }
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) {
        return com::find_interface(riid, ppv, {com::entry<I>(this), com::entry<IDispatch>(this),
                                               com::entry<ISupportErrorInfo>(this)});
    }

protected:
    template <class F>
    HRESULT guard(F&& body) {
        return guarded(com::iid_of<I>(), static_cast<F&&>(body));
    }
};

// A new object of class T (initialised with `args` through T::init) answered as I.
template <class T, class I, class... A>
HRESULT create(I** out, A&&... args) {
    if (!out) return E_POINTER;
    *out = nullptr;
    com::Object<T>* object = nullptr;
    HRESULT hr = com::CreateObject<T>(&object);
    if (FAILED(hr)) return hr;
    object->init(static_cast<A&&>(args)...);
    hr = object->QueryInterface(com::iid_of<I>(), reinterpret_cast<void**>(out));
    object->Release();
    return hr;
}

// The class factory of Tavrel.Application2 (for the module's class map).
HRESULT application_class_object(REFIID riid, void** ppv);

// Factories of the server's objects (each *out with one reference).
HRESULT make_wrapper(std::shared_ptr<Session> session, ITvSessionWrapper** out);
HRESULT make_session(std::shared_ptr<Session> session, EktSession** out);
HRESULT make_entity(std::shared_ptr<Record> record, EktEntity** out);
HRESULT make_field(std::shared_ptr<Record> record, std::string field, ITvField** out);
HRESULT make_database(std::string name, ITvDatabase** out);
HRESULT make_workspace(std::shared_ptr<Session> session, ITvWorkspace** out);
HRESULT make_query(std::shared_ptr<Session> session, QueryDef def, ITvQueryDef** out);
HRESULT make_result_set(std::shared_ptr<Session> session, QueryDef def, ITvResultSet** out);
HRESULT make_dialog(std::shared_ptr<Session> session, ITvAssociateDialog** out);

}  // namespace tavrel::automation
