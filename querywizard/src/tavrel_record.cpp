#include "tavrel_record.h"

#include "com/automation_error.h"
#include "com/late_bound.h"
#include "com/variant_value.h"
#include "messages.h"
#include "resource_ids.h"

namespace tvquery {

namespace {

// Dispatch numbers of the tracker's automation objects.
constexpr DISPID kGetSession = 2;     // application
constexpr DISPID kEktSession = 3;     // session wrapper, property
constexpr DISPID kGetEntity = 12;     // session
constexpr DISPID kField = 29;         // record
// A field object offers its value as text or as a raw variant; lists need the latter.
constexpr DISPID kValueText = 7;      // field
constexpr DISPID kValueVariant = 8;   // field

com::Ptr<IDispatch> g_session;
bool g_failed = false;   // the last attempt failed and was announced

com::Variant text(const std::string& value) { return com::Variant(com::Bstr::from_utf8(value)); }

com::Ptr<IDispatch> entity(IDispatch* session, const std::string& type, const std::string& name) {
    com::Ptr<IDispatch> record = com::call(session, kGetEntity, {text(type), text(name)}).as_object<IDispatch>();
    // A null object is reported like a failed call, so callers need just one catch.
    if (!record) throw com::AutomationError(E_POINTER);
    return record;
}

com::Variant field_value(IDispatch* record, const std::string& field, DISPID how) {
    com::Ptr<IDispatch> object = com::call(record, kField, {text(field)}).as_object<IDispatch>();
    if (!object) throw com::AutomationError(E_POINTER);
    return com::call(object, how);
}

}  // namespace

IDispatch* AcquireTrackerSession() {
    if (g_session) return g_session.get();
    if (g_failed) return nullptr;
    com::Ptr<IDispatch> application;
    try {
        application = com::create_object(u"Tavrel.Application2");
    } catch (const com::AutomationError&) {
    }
    if (!application) {
        g_failed = true;
        show_message(IDS_NO_TRACKER_OBJECT);
        return nullptr;
    }
    // An automation error of the log-on itself counts as a refused log-on, so
    // the search goes on with the records found so far.
    com::Ptr<IDispatch> wrapper;
    try {
        com::Variant args[8];
        args[0] = text("TVQuery");
        wrapper = com::invoke(application, kGetSession, DISPATCH_METHOD, args).as_object<IDispatch>();
        if (wrapper) g_session = com::get(wrapper, kEktSession).as_object<IDispatch>();
    } catch (const com::AutomationError&) {
        g_session = nullptr;
    }
    if (!g_session) {
        g_failed = true;
        show_message(IDS_NO_TRACKER_SESSION);
        return nullptr;
    }
    return g_session.get();
}

void AllowTrackerRetry() { g_failed = false; }

void ReleaseTrackerSession() {
    g_session = nullptr;
    g_failed = false;
}

CTavrelRecord::CTavrelRecord(const std::string& record_type, const std::string& id)
    : record_type_(record_type), id_(id) {
    // Creating a record thus calls the tracker, and may show a message box when there is no
    // session.
    change_set_size = CountChangeSetVersions();
}

int CTavrelRecord::CountChangeSetVersions() {
    int size = -1;
    IDispatch* session = AcquireTrackerSession();
    if (!session) return size;
    try {
        entity_ = entity(session, record_type_, id_);
        std::string change_set = field_value(entity_, "mx_change_set", kValueText).as_bstr().utf8();
        if (change_set.empty()) return 0;
        com::Ptr<IDispatch> set = entity(session, "mx_change_set", change_set);
        com::Variant list = field_value(set, "objects", kValueVariant);
        if (list.is_empty()) return 0;
        VARTYPE element = list.vt & VT_TYPEMASK;
        if ((list.vt & VT_ARRAY) && (element & 4) && (element & 8)) {
            SAFEARRAY* array = (list.vt & VT_BYREF) ? *list.pparray : list.parray;
            LONG lower = 0, upper = -1;
            if (array && SafeArrayGetDim(array) == 1 && SUCCEEDED(SafeArrayGetLBound(array, 1, &lower)) &&
                SUCCEEDED(SafeArrayGetUBound(array, 1, &upper)))
                size = int(upper - lower + 1);
        }
    } catch (const com::AutomationError&) {
    }
    return size;
}

std::string CTavrelRecord::GetFieldText(const std::string& field) const {
    try {
        if (entity_) return field_value(entity_, field, kValueText).as_bstr().utf8();
        IDispatch* session = AcquireTrackerSession();
        if (!session) return {};
        return field_value(entity(session, record_type_, id_), field, kValueText).as_bstr().utf8();
    } catch (const com::AutomationError&) {
        return {};
    }
}

}  // namespace tvquery
