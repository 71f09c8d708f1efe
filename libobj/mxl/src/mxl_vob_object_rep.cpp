// Objects of a VOB: resolving, identity, locks, events and comments, owner
// and group, applying update requests, selectors and printing.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/indent.h"
#include "morvex/imsg.h"
#include "morvex/strutl.h"
#include "morvex/vob_obj.h"
#include "morvex/vob_object.h"
#include "morvex/vob_type.h"
#include "morvex/vob_utl.h"
#include "mxl/mxl_info_stg.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_nil_body.h"
#include "mxl/mxl_vob_cursor.h"
#include "mxl_lock_users.h"
#include "mxl/mxl_vob_object.h"

namespace {

// Finds an object by selector, by id or by VOB and dbid, and then answers queries and makes
// changes through platform calls keyed by that pair. The body caches its object id, meta type and
// selector: resolving fills some of them, and later calls fill the object id and the selector on
// demand. Locking and protecting send along an event built from the comment, and the view tag that
// goes with it is read from the cached selector. Update requests run through the same protect and
// change_comment steps as the single setters.
enum { kMsgNoCreationComments = 1 };

const msg_table* main_table() { return _mxl_mxl_msg_table_adr(); }

// The selector of an object of no VOB: name "0", kind 3, no VOB context.
const MXL_ObjSelector& nil_selector() {
    // Built once and never deleted, so references to it stay valid until the process ends.
    static MXL_ObjSelector* nil = [] {
        GCL_Status own;
        GCL_ImsgCapture capture(own);
        return new MXL_ObjSelector(own, GCL_String("0"), MXL_ObjSelKind(3).str(), GCL_String(""));
    }();
    return *nil;
}

// Lock and unlock pass a null pointer when there is no view tag.
const char* or_null(const GCL_String& text) { return text.length() ? text.c_str() : nullptr; }

}  // namespace

// ---- construction and resolving

MXL_VobObjectRep::MXL_VobObjectRep(GCL_Status& status, const MXL_Vob& object_vob, const dbid_t& object_dbid)
    : vob(object_vob), dbid(object_dbid) {
    status.clear();
}

MXL_VobObjectRep::MXL_VobObjectRep(GCL_Status& status, const MXL_Vob& object_vob, const int& expected_meta_type,
                                   const dbid_t& object_dbid)
    : vob(object_vob), dbid(object_dbid) {
    if (expected_meta_type == 0) return;
    int found = 0;
    meta_type(status, found);
    if (status.failed()) return;
    if (found != expected_meta_type)
        status.set(MXL_ST_WRONG_SELECTOR_KIND);
    else
        status.clear();
}

// Takes the VOB handle, the dbid and the meta type from one platform call, then caches the type
// and the selector in the new body, so that later queries for them need not ask again. A failure
// returns the nil body with the reason in status.
MXL_VobObjectRep* MXL_VobObjectRep::resolve(GCL_Status& status, const MXL_ObjSelector& selector) {
    GCL_ImsgCapture capture(status);
    vob_t handle = 0;
    dbid_t object = 0;
    int mtype = 0;
    int rc = vob_resolve_general(selector.selector().c_str(), selector.kind(), 0, 0, &handle, &object, nullptr, &mtype,
                                 nullptr, nullptr, nullptr);
    if (rc != 0) {
        status.set(rc);
        return mxl_nil_body<MXL_VobObjectRep>();
    }
    MXL_Vob object_vob(status, handle);
    if (status.failed()) return mxl_nil_body<MXL_VobObjectRep>();
    auto* body = new MXL_VobObjectRep(status, object_vob, object);
    body->cached_selector_ = selector;
    body->meta_type_ = mtype;
    return body;
}

// Turns an id selector into a dbid: kind 2 carries an object id as its name, kind 3 the dbid
// itself as a number. The members are assigned last, after the checks, so a failure leaves the
// object as it was.
void MXL_VobObjectRep::resolve_by_id(GCL_Status& status, const MXL_ObjSelector& selector) {
    GCL_ImsgCapture capture(status);
    if (selector.kind() != 2 && selector.kind() != 3) return status.set(MXL_ST_WRONG_SELECTOR_KIND);
    MXL_ObjSelector context(status, selector.context());
    if (status.failed()) return;
    MXL_Vob object_vob(status, context);
    if (status.failed()) return;
    MXL_Oid id;
    dbid_t object = 0;
    if (selector.kind() == 2) {
        id = MXL_Oid(status, selector.name());
        if (status.failed()) return;
        int rc = vob_obj_oid_to_dbid(object_vob.vob_handle(), &id.raw(), &object);
        if (rc != 0) return status.set(rc);
    } else {
        long number = 0;
        // A name of "1234" gives dbid 1234; text that is no number, zero and negative numbers are
        // refused.
        if (strutl_strtol(selector.name().c_str(), 0, &number) != 0 || number <= 0)
            return status.set(MXL_ST_BAD_VALUE);
        object = number;
    }
    int spare = 0;
    // A well-formed number may name nothing in this VOB, so the platform is asked before the
    // object is taken over.
    int rc = vob_obj_exists(object_vob.vob_handle(), object, &spare);
    if (rc != 0) return status.set(rc);
    vob = object_vob;
    // Null for kind 3; oid() then fetches it on demand.
    oid_ = id;
    dbid = object;
    cached_selector_ = selector;
}

void MXL_VobObjectRep::init(GCL_Status& status, const MXL_Vob& object_vob, const dbid_t& object_dbid) {
    vob = object_vob;
    dbid = object_dbid;
    status.clear();
}

void MXL_VobObjectRep::reset() {
    vob = MXL_Vob();
    dbid = 0;
    oid_ = MXL_Oid();
    meta_type_ = 0;
}

// The same dbid can occur in two VOBs, so both must match. A null or a body of another type fails
// the cast and is unequal.
bool MXL_VobObjectRep::is_equal(const GCL_Body* other) const {
    const auto* object = dynamic_cast<const MXL_VobObjectRep*>(other);
    return object && dbid == object->dbid && vob == object->vob;
}

// ---- identity

MXL_Oid MXL_VobObjectRep::oid() {
    // Looked up at the first demand and kept. A failed lookup reaches the caller only as a null
    // id, and the next call tries again.
    if (oid_.is_null()) {
        GCL_Status own;
        GCL_ImsgCapture capture(own);
        tbs_oid_t found{};
        if (vob_obj_get_oid(vob.vob_handle(), dbid, &found) == 0) oid_ = MXL_Oid(found);
    }
    return oid_;
}

void MXL_VobObjectRep::meta_type(GCL_Status& status, int& out) const {
    // Zero means not known yet. The method is const and does not keep what the platform answers,
    // so such a body asks at each call.
    if (meta_type_ != 0) {
        out = meta_type_;
        return status.clear();
    }
    GCL_ImsgCapture capture(status);
    status.set(vob_obj_get_mtype(vob.vob_handle(), dbid, &out));
}

// ---- locks

void MXL_VobObjectRep::lock_info(GCL_Status& status, MXL_LockInfo& out) const {
    GCL_ImsgCapture capture(status);
    int mtype = 0;
    int rc = vob_obj_get_mtype(vob.vob_handle(), dbid, &mtype);
    if (rc != 0) return status.set(rc);
    MXL_InfoStg<vob_lock_info_t> lock(vob);
    rc = vob_obj_get_lock(vob.vob_handle(), dbid, 0, lock.record_area(), &lock.info());
    if (rc == TBS_ST_NOT_FOUND) {
        out = MXL_LockInfo();
        return status.clear();
    }
    if (rc != 0) return status.set(rc);
    vob_eventh_t event = 0;
    vob_t event_vob = vob.vob_handle();
    rc = vob_obj_find_eventh(event_vob, dbid, 5, &event);
    if (rc == TBS_ST_NOT_FOUND) {
        // A local copy of a global type is locked through its global
        // definition, whose VOB holds the lock event.
        dbid_t global_type = 0;
        rc = vob_type_find_gtype(vob.vob_handle(), dbid, &event_vob, &global_type);
        if (rc == 0) rc = vob_obj_find_eventh(event_vob, global_type, 5, &event);
    }
    if (rc != 0) return status.set(rc);
    out = MXL_LockInfo(lock.info(), MXL_Event(event_vob, event), true);
    status.clear();
}

void MXL_VobObjectRep::lock(GCL_Status& status, const MXL_LockInfo& info, bool flag) const {
    GCL_ImsgCapture capture(status);
    MXL_EventInfo event(info.comment(), vob);
    MXL_LockUserTexts users(info.users());
    GCL_String view = view_tag_text();
    status.set(vob_obj_lock(vob.vob_handle(), dbid, info.obsolete() ? 1 : 0, flag ? 1 : 0, users.array(),
                            users.count(), or_null(view), &event.record()));
}

void MXL_VobObjectRep::unlock(GCL_Status& status, const GCL_String& comment) const {
    GCL_ImsgCapture capture(status);
    GCL_String view = view_tag_text();
    MXL_EventInfo event(comment, vob);
    status.set(vob_obj_unlock(vob.vob_handle(), dbid, or_null(view), &event.record()));
}

// ---- yes-or-no queries

bool MXL_VobObjectRep::is_guarded(GCL_Status& status) const {
    // True needs two things: the guard flag, and a hyperlink of the type that the VOB holds as
    // well-known object 26. A flag of 0 answers without the further calls. False also comes with a
    // failure, so status must be read first.
    GCL_ImsgCapture capture(status);
    int guard = 0;
    int rc = vob_obj_get_guard_flag(vob.vob_handle(), dbid, &guard);
    if (rc != 0) {
        status.set(rc);
        return false;
    }
    if (guard == 0) {
        status.clear();
        return false;
    }
    dbid_t type = 0;
    rc = vob_ob_get_wk_obj(vob.vob_handle(), 26, &type);
    if (rc != 0) {
        status.set(rc);
        return false;
    }
    int has = 0;
    rc = vob_obj_has_hlink(vob.vob_handle(), dbid, type, 0, &has);
    status.set(rc);
    return rc == 0 && has != 0;
}

bool MXL_VobObjectRep::is_predefined(GCL_Status& status) const {
    GCL_ImsgCapture capture(status);
    int flag = 0;
    int rc = vob_obj_is_predefined(vob.vob_handle(), dbid, &flag);
    status.set(rc);
    return rc == 0 && flag != 0;
}

bool MXL_VobObjectRep::is_obsolete(GCL_Status& status) const {
    GCL_ImsgCapture capture(status);
    int flag = 0;
    int rc = vob_obj_get_obsolete(vob.vob_handle(), dbid, 0, &flag);
    status.set(rc);
    return rc == 0 && flag != 0;
}

// ---- events and comments

void MXL_VobObjectRep::event(GCL_Status& status, int kind, MXL_Event& out) const {
    GCL_ImsgCapture capture(status);
    vob_eventh_t found = 0;
    int rc = vob_obj_find_eventh(vob.vob_handle(), dbid, kind, &found);
    if (rc != 0) {
        status.set(rc);
        imsg_print(MXL_CLASS_ERROR, main_table(), kMsgNoCreationComments);
        out = MXL_Event();
        return;
    }
    out = MXL_Event(vob.vob_handle(), found);
    status.clear();
}

void MXL_VobObjectRep::creation_comment(GCL_Status& status, GCL_String& out) const {
    // out is written only when the event and its info could both be read.
    MXL_Event creation;
    event(status, creation_event_kind(), creation);
    if (status.failed()) return;
    const MXL_EventInfo* info = creation.info(status);
    if (status.ok()) out = info->comment();
}

void MXL_VobObjectRep::change_comment(GCL_Status& status, const GCL_String& comment) const {
    GCL_ImsgCapture capture(status);
    vob_eventh_t found = 0;
    // Asks the platform directly and not through event(), so a missing event sets the status
    // without printing a message.
    int rc = vob_obj_find_eventh(vob.vob_handle(), dbid, creation_event_kind(), &found);
    if (rc != 0) return status.set(rc);
    MXL_Event(vob.vob_handle(), found).change_comment(status, comment, view_tag_text(), 3);
}

void MXL_VobObjectRep::events(GCL_Status& status, NX_TCollection<MXL_Event>& out, unsigned max, bool flag) const {
    GCL_ImsgCapture capture(status);
    // Its destructor closes the listing if the loop leaves it open, for instance after an error.
    MXL_VobCursor cursor(vob);
    out.Clear();
    while (out.Length() < max) {
        int batch = max < 32 ? static_cast<int>(max) : 32;
        std::vector<vob_eventh_t> found(static_cast<std::size_t>(batch));
        int count = 0;
        int rc = vob_obj_next_evenths(vob.vob_handle(), dbid, flag ? 1 : 0, cursor.cursor_address(), batch,
                                      found.data(), &count);
        status.set(rc);
        // Status is set before this test, so the last code stands. The call that ends the cursor
        // adds nothing to out.
        if (rc != 0 || cursor.at_end()) break;
        for (int i = 0; i < count; ++i) out.Append(MXL_Event(vob.vob_handle(), found[static_cast<std::size_t>(i)]));
    }
}

// ---- owner and group

void MXL_VobObjectRep::owner(GCL_Status& status, GCL_OSUser& out) const {
    GCL_ImsgCapture capture(status);
    vob_obj_fstat_db_t record;
    int rc = vob_obj_get_fstat_db(vob.vob_handle(), dbid, 0, &record);
    if (rc != 0) return status.set(rc);
    out = GCL_OSUser(status, &record.owner);
}

void MXL_VobObjectRep::group(GCL_Status& status, GCL_OSGroup& out) const {
    GCL_ImsgCapture capture(status);
    vob_obj_fstat_db_t record;
    int rc = vob_obj_get_fstat_db(vob.vob_handle(), dbid, 0, &record);
    if (rc != 0) return status.set(rc);
    out = GCL_OSGroup(status, &record.group);
}

// The caller supplies the capture and the event. CREDUTL_SID_DONTCARE on one side stands for the
// part that is not being changed.
void MXL_VobObjectRep::protect(GCL_Status& status, const sysutl_sid_t& owner_sid, const sysutl_sid_t& group_sid,
                               const MXL_EventInfo& event) const {
    status.set(vob_obj_protect_sid(vob.vob_handle(), dbid, 0, 0, 0, &owner_sid, &group_sid, -1, -1,
                                   view_tag_text().c_str(), &event.record()));
}

void MXL_VobObjectRep::set_owner(GCL_Status& status, const GCL_OSUser& user, const GCL_String& comment) const {
    GCL_ImsgCapture capture(status);
    MXL_EventInfo event(comment, vob);
    sysutl_sid_t owner_sid{};
    user.to_sid(&owner_sid, status);
    if (status.failed()) return;
    protect(status, owner_sid, CREDUTL_SID_DONTCARE, event);
}

void MXL_VobObjectRep::set_group(GCL_Status& status, const GCL_OSGroup& new_group, const GCL_String& comment) const {
    GCL_ImsgCapture capture(status);
    MXL_EventInfo event(comment, vob);
    sysutl_sid_t group_sid{};
    new_group.to_sid(&group_sid, status);
    if (status.failed()) return;
    protect(status, CREDUTL_SID_DONTCARE, group_sid, event);
}

// ---- update requests

void MXL_VobObjectRep::apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) {
    GCL_ImsgCapture capture(status);
    if (!update.is_a(1)) return status.set(MXL_ST_WRONG_UPDATE_KIND);
    MXL_EventInfo event(comment, vob);
    MXL_VobObjectUpdate request(update);
    if (request.has_owner() || request.has_group()) {
        // Both identifiers are looked up before the one protect call: if the group fails, the
        // owner has not been changed either.
        sysutl_sid_t owner_sid = CREDUTL_SID_DONTCARE, group_sid = CREDUTL_SID_DONTCARE;
        if (request.has_owner()) {
            request.owner().to_sid(&owner_sid, status);
            if (status.failed()) return;
        }
        if (request.has_group()) {
            request.group().to_sid(&group_sid, status);
            if (status.failed()) return;
        }
        protect(status, owner_sid, group_sid, event);
        if (status.failed()) return;
    }
    // Comes last. If it fails, a new owner or group set above stays in force while status reports
    // the failure.
    if (request.has_comment()) {
        change_comment(status, request.comment());
        if (status.ok()) status.clear();
        return;
    }
    status.clear();
}

int MXL_VobObjectRep::dump(bool flag) const { return vob_obj_dump(vob.vob_handle(), dbid, flag ? 1 : 0); }

// ---- selectors

void MXL_VobObjectRep::make_selector(GCL_Status& status, const MXL_ViewTag&, MXL_ObjSelector& out) const {
    // Dbid 1234 gives the name "1234" of kind 3 with the VOB's own selector as context, the form
    // that resolve_by_id reads back. The view tag has no part in it.
    out = MXL_ObjSelector(status, GCL_String(std::to_string(dbid).c_str()), MXL_ObjSelKind(3).str(),
                          vob.selector().selector());
}

void MXL_VobObjectRep::selector(GCL_Status& status, const MXL_ViewTag& view_tag, MXL_ObjSelector& out) {
    if (is_null()) {
        status.clear();
        out = nil_selector();
        return;
    }
    // An empty text marks a selector not made yet. It is kept only on success, so a failure is
    // tried again at the next call.
    if (cached_selector_.selector().length() == 0) {
        make_selector(status, view_tag, out);
        if (status.ok()) cached_selector_ = out;
        return;
    }
    out = cached_selector_;
    status.clear();
}

// Returns a reference into this body, so it holds only as long as the body does. The other
// overload is called for its effect on the cache; if that fails, the result is the selector still
// empty in the cache.
const MXL_ObjSelector& MXL_VobObjectRep::selector() {
    GCL_Status own;
    MXL_ViewTag view;
    {
        GCL_ImsgCollector quiet;
        MXL_ViewTag::current_view(own, view);
        if (own.failed()) view = MXL_ViewTag();
    }
    MXL_ObjSelector scratch;
    selector(own, view, scratch);
    return is_null() ? nil_selector() : cached_selector_;
}

// Reads the cache but does not fill it, so the answer depends on whether a selector has been set
// or made before.
GCL_String MXL_VobObjectRep::view_tag_text() const { return MXL_ViewTag::selector_view_tag(cached_selector_); }

// ---- printing

std::ostream& MXL_VobObjectRep::print(std::ostream& out) const {
    GCL_IndentBlock block("Vob Object");
    GCL_Body::print(out);
    const char* at = GCL_IndentBlock::indent();
    out << at << "Vob that contains this object:" << vob;
    GCL_Status own;
    MXL_Event creation;
    {
        GCL_ImsgCapture capture(own);
        event(own, 1, creation);
    }
    if (own.ok())
        out << at << "Creation Event:" << creation;
    else
        out << at << "Could not get creation event.\n";
    out << at << "OID:  " << const_cast<MXL_VobObjectRep*>(this)->oid().to_str().c_str() << "\n";
    out << at << "DBID: " << static_cast<unsigned long long>(dbid) << "\n";
    return out;
}

// ---- MXL_VobObject

MXL_VobObjectRep* MXL_VobObject::held() const { return mxl_held_body(rep()); }

MXL_VobObject::MXL_VobObject() : GCL_Handle<MXL_VobObjectRep>(mxl_nil_body<MXL_VobObjectRep>()) {}

// A failed resolve leaves the handle on the nil body.
MXL_VobObject::MXL_VobObject(GCL_Status& status, const MXL_ObjSelector& selector)
    : GCL_Handle<MXL_VobObjectRep>(MXL_VobObjectRep::resolve(status, selector)) {}

// No platform call is made, so a dbid that does not exist shows only in later calls.
MXL_VobObject::MXL_VobObject(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
    : GCL_Handle<MXL_VobObjectRep>(new MXL_VobObjectRep(status, vob, dbid)) {}
