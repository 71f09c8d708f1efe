// VOBs: resolving a VOB, what belongs to it as a whole, and the observers.
#include <iostream>
#include <memory>
#include <vector>

#include "morvex/imsg.h"
#include "morvex/rgy.h"
#include "morvex/vob_obj.h"
#include "foundation/os_user.h"
#include "morvex/vob_ob.h"
#include "morvex/vob_object.h"
#include "mxl/mxl_event.h"
#include "mxl/mxl_info_stg.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_nil_body.h"
#include "mxl/mxl_registry_entry.h"
#include "mxl/mxl_view_tag.h"
#include "mxl/mxl_vob.h"
#include "mxl/mxl_vob_cursor.h"
#include "mxl_lock_users.h"
#include "mxl/mxl_vob_tag.h"

// Opens a VOB from a tag, selector, handle, id or registry entry and offers what concerns the VOB
// as a whole. The constructors get a platform handle into a new body, and initialise then reads
// its ids and builds the type managers, which the body owns; a failure on the way resets the body.
// Queries and changes then use that handle, many together with the dbid of the VOB's own object.
// Observers sit in one process-wide list of pointers; a lock, unlock or protect that succeeds
// tells them.
MXL_VobObserverList* mxl_vob_observer_list = nullptr;

namespace {

const msg_table* main_table() { return _mxl_mxl_msg_table_adr(); }

enum { kMsgNoVobForSelector = 28, kMsgNoWellKnownObject = 35, kMsgCursorCloseFailed = 38 };

// Takes the member by reference, so the replacement is stored in the body and freed with the other
// managers. The members are null after a reset; the message goes to stderr and the caller still
// gets a manager, never null.
template <class Manager>
Manager* manager_or_assert(Manager*& member, const char* name) {
    if (!member) {
        std::cerr << "MXL_VobRep::" << name << "_manager: Assertion failure: m_" << name << "_manager != 0"
                  << "\n";
        member = new Manager();
    }
    return member;
}

// The current view's tag without messages; null when there is none.
struct CurrentViewTag {
    GCL_String text = MXL_ViewTag::working_view_tag();
    const char* or_null() const { return text.length() ? text.c_str() : nullptr; }
};

void tell_observers(MXL_VobRep* rep, void (*tell)(const MXL_VobObserver*, const MXL_Vob&)) {
    if (!mxl_vob_observer_list) return;
    for (unsigned i = 0; i < mxl_vob_observer_list->Length(); ++i) tell((*mxl_vob_observer_list)[i], MXL_Vob(rep));
}

}  // namespace

// ---- managers

MXL_TypeManagerBase::MXL_TypeManagerBase(GCL_Status& status, const MXL_Vob& vob) : owner_(vob.rep()) {
    status.clear();
}

MXL_Vob MXL_TypeManagerBase::vob() const { return owner_ ? MXL_Vob(owner_) : MXL_Vob(); }

// ---- MXL_VobRep

MXL_VobRep::~MXL_VobRep() { delete_managers(); }

bool MXL_VobRep::is_equal(const GCL_Body* other) const {
    const auto* vob_rep = dynamic_cast<const MXL_VobRep*>(other);
    return vob_rep && *this == *vob_rep;
}

// Only the replica's id counts, so bodies opened through different tags or handles are equal when
// they stand for the same replica.
bool operator==(const MXL_VobRep& a, const MXL_VobRep& b) {
    return tbs_oid_eq(&a.replica_oid.raw(), &b.replica_oid.raw()) != 0;
}
bool operator!=(const MXL_VobRep& a, const MXL_VobRep& b) { return !(a == b); }

std::ostream& MXL_VobRep::print(std::ostream& out) const {
    return out << "VOB replica oid: " << replica_oid.to_str().c_str() << "\n";
}

// Each pointer is cleared after its delete because reset() runs this too, and the destructor then
// runs it a second time.
void MXL_VobRep::delete_managers() {
    delete m_attribute_manager;
    m_attribute_manager = nullptr;
    delete m_label_manager;
    m_label_manager = nullptr;
    delete m_branch_manager;
    m_branch_manager = nullptr;
    delete m_element_manager;
    m_element_manager = nullptr;
    delete m_hyperlink_manager;
    m_hyperlink_manager = nullptr;
}

void MXL_VobRep::reset() {
    vob = 0;
    vob_object = 0;
    replica_oid = MXL_Oid();
    is_pvob = false;
    delete_managers();
}

// Needs vob to be set. Each step runs only if those before it succeeded, and a failure resets the
// body, so that it is left either complete or empty.
void MXL_VobRep::initialise(GCL_Status& status) {
    int rc = vob_ob_get_wk_obj(vob, 1, &vob_object);
    if (rc == 0) rc = vob_ob_get_replica_oid(vob, &replica_oid.raw());
    int answer = 0;
    if (rc == 0) rc = vob_ob_is_pvob(vob, &answer);
    if (rc != 0) {
        status.set(rc);
        reset();
        return;
    }
    is_pvob = answer != 0;
    status.clear();
    // The managers ask for a handle on this body; this one is only lent for their construction.
    MXL_Vob self(this);
    m_attribute_manager = new MXL_AttributeTypeManager(status, self);
    if (status.ok()) m_label_manager = new MXL_LabelTypeManager(status, self);
    if (status.ok()) m_branch_manager = new MXL_BranchTypeManager(status, self);
    if (status.ok()) m_element_manager = new MXL_ElementTypeManager(status, self);
    if (status.ok()) m_hyperlink_manager = new MXL_HyperlinkManager(status, self);
    // If, say, the branch manager fails, the attribute and label managers made before it are
    // deleted again here.
    if (status.failed()) reset();
    // `self` lets go here; the caller's handle keeps the body.
    self.set_rep(nullptr);
}

MXL_AttributeTypeManager* MXL_VobRep::attribute_manager() {
    return manager_or_assert(m_attribute_manager, "attribute");
}
MXL_LabelTypeManager* MXL_VobRep::label_manager() { return manager_or_assert(m_label_manager, "label"); }
MXL_BranchTypeManager* MXL_VobRep::branch_manager() { return manager_or_assert(m_branch_manager, "branch"); }
MXL_ElementTypeManager* MXL_VobRep::element_manager() { return manager_or_assert(m_element_manager, "element"); }
MXL_HyperlinkManager* MXL_VobRep::hyperlink_manager() {
    return manager_or_assert(m_hyperlink_manager, "hyperlink");
}

// ---- MXL_Vob constructors

MXL_Vob::MXL_Vob() : GCL_Handle<MXL_VobRep>(mxl_nil_body<MXL_VobRep>()) {}

void MXL_Vob::finish_resolve(GCL_Status& status, int rc) {
    if (rc != 0) {
        status.set(rc);
        rep()->reset();
        return;
    }
    rep()->initialise(status);
}

void MXL_Vob::resolve_by_tag_name(GCL_Status& status, const GCL_String& tag_name) {
    finish_resolve(status, vob_resolve_vob(tag_name.c_str(), 0, &rep()->vob));
}

void MXL_Vob::resolve_replica(GCL_Status& status, const MXL_Oid& replica) {
    MXL_Uuid uuid(replica);
    finish_resolve(status, vob_ob_register_replica(&uuid.raw(), &TBS_UUID_NULL, nullptr, nullptr, 0, &rep()->vob));
}

namespace {

// A tag name means the same VOB in every region only by accident: a tag of
// another region than the host's default is found by that region's entry.
bool in_default_region(const GCL_String& region) {
    const char* default_region = nullptr;
    return region.length() == 0 ||
           (rgy_get_default_region(&default_region) == 0 && region.compare(GCL_String(default_region)) == 0);
}

}  // namespace

MXL_Vob::MXL_Vob(GCL_Status& status, const MXL_VobTag& tag) : GCL_Handle<MXL_VobRep>(new MXL_VobRep()) {
    GCL_ImsgCapture capture(status);
    GCL_String name, region;
    tag.tag_name(status, name);
    if (status.ok()) tag.region(status, region);
    if (status.failed()) {
        rep()->reset();
        return;
    }
    if (in_default_region(region)) {
        resolve_by_tag_name(status, name);
        return;
    }
    MXL_Oid replica;
    tag.replica_oid(status, replica);
    resolve_replica(status, replica);
}

MXL_Vob::MXL_Vob(GCL_Status& status, const MXL_ObjSelector& selector)
    : GCL_Handle<MXL_VobRep>(new MXL_VobRep()) {
    GCL_ImsgCapture capture(status);
    // Only kinds 1 and 4 are taken as naming a VOB; their name is used as a tag. The body is reset
    // on refusal, as on a failed lookup.
    if (selector.kind() != 1 && selector.kind() != 4) {
        status.set(MXL_ST_WRONG_SELECTOR_KIND);
        imsg_print(MXL_CLASS_ERROR, main_table(), kMsgNoVobForSelector, selector.selector().c_str());
        rep()->reset();
        return;
    }
    resolve_by_tag_name(status, selector.name());
}

MXL_Vob::MXL_Vob(GCL_Status& status, const vob_t& vob) : GCL_Handle<MXL_VobRep>(new MXL_VobRep()) {
    GCL_ImsgCapture capture(status);
    rep()->vob = vob;
    rep()->initialise(status);
}

MXL_Vob::MXL_Vob(GCL_Status& status, const MXL_Oid& id, bool is_replica)
    : GCL_Handle<MXL_VobRep>(new MXL_VobRep()) {
    GCL_ImsgCapture capture(status);
    if (is_replica) {
        resolve_replica(status, id);
        return;
    }
    int scratch = 0;
    finish_resolve(status, vob_ob_vob_oid_to_vobh(&id.raw(), &rep()->vob, &scratch));
}

MXL_Vob::MXL_Vob(GCL_Status& status, const MXL_RegistryEntryTag& entry)
    : GCL_Handle<MXL_VobRep>(new MXL_VobRep()) {
    GCL_ImsgCapture capture(status);
    GCL_String name, region;
    entry.tag_name(status, name);
    if (status.ok()) entry.region(status, region);
    if (status.failed()) {
        rep()->reset();
        return;
    }
    if (in_default_region(region)) {
        resolve_by_tag_name(status, name);
        return;
    }
    MXL_VobTag tag(status, name, region);
    if (status.failed()) {
        rep()->reset();
        return;
    }
    MXL_Oid replica;
    tag.replica_oid(status, replica);
    resolve_replica(status, replica);
}

// ---- accessors

MXL_VobRep* MXL_Vob::held() const { return mxl_held_body(rep()); }

const vob_t& MXL_Vob::vob_handle() const { return held()->vob; }
dbid_t MXL_Vob::vob_object() const { return held()->vob_object; }
const MXL_Oid& MXL_Vob::replica_oid() const { return held()->replica_oid; }
bool MXL_Vob::is_pvob() const { return held()->is_pvob; }

// ---- operations

void MXL_Vob::vob_tag(GCL_Status& status, MXL_VobTag& out) const { out = MXL_VobTag(status, held()->replica_oid); }

void MXL_Vob::mount_dir(GCL_Status& status, GCL_String& out) const {
    GCL_ImsgCapture capture(status);
    char buffer[1024] = {};
    int rc = vob_ob_get_mount_dir_pname(held()->vob, 0, 0, sizeof buffer, buffer);
    if (rc != 0) {
        status.set(rc);
        out = GCL_String("");
        return;
    }
    status.clear();
    out = GCL_String(buffer);
}

bool MXL_Vob::is_replicated(GCL_Status& status) const {
    GCL_ImsgCapture capture(status);
    int flag = 0;
    int rc = vob_ob_is_replicated(held()->vob, &flag);
    status.set(rc);
    return rc == 0 && flag != 0;
}

void MXL_Vob::lock_info(GCL_Status& status, MXL_LockInfo& out) const {
    GCL_ImsgCapture capture(status);
    int first = 0, second = 0;
    int rc = vob_ob_is_locked(held()->vob, 1, &first, &second);
    if (rc != 0) return status.set(rc);
    if (first == 0 && second == 0) return status.clear();
    MXL_InfoStg<vob_lock_info_t> lock(*this);
    rc = vob_obj_get_lock(held()->vob, held()->vob_object, 0, lock.record_area(), &lock.info());
    if (rc != 0) return status.set(rc);
    vob_eventh_t event = 0;
    rc = vob_obj_find_eventh(held()->vob, held()->vob_object, 5, &event);
    if (rc != 0) return status.set(rc);
    out = MXL_LockInfo(lock.info(), MXL_Event(held()->vob, event), first == 0);
    status.clear();
}

void MXL_Vob::lock(GCL_Status& status, const MXL_LockInfo& info, bool flag) const {
    GCL_ImsgCapture capture(status);
    MXL_EventInfo event(info.comment(), *this);
    MXL_LockUserTexts users(info.users());
    CurrentViewTag view;
    int rc = vob_obj_lock(held()->vob, held()->vob_object, info.obsolete() ? 1 : 0, flag ? 1 : 0, users.array(),
                          users.count(), view.or_null(), &event.record());
    if (rc == 0)
        tell_observers(held(), [](const MXL_VobObserver* o, const MXL_Vob& v) { o->vob_locked(v); });
    status.set(rc);
}

void MXL_Vob::unlock(GCL_Status& status, const GCL_String& comment) const {
    GCL_ImsgCapture capture(status);
    CurrentViewTag view;
    MXL_EventInfo event(comment, *this);
    int rc = vob_obj_unlock(held()->vob, held()->vob_object, view.or_null(), &event.record());
    if (rc == 0)
        tell_observers(held(), [](const MXL_VobObserver* o, const MXL_Vob& v) { o->vob_unlocked(v); });
    status.set(rc);
}

void MXL_Vob::owner(GCL_Status& status, GCL_OSCredentials& out) const {
    GCL_ImsgCapture capture(status);
    sysutl_credentials_t record{};
    int rc = vob_ob_get_vob_owner_sid(held()->vob, &record);
    if (rc != 0) return status.set(rc);
    out = GCL_OSCredentials(status, record);
}

namespace {

// Security identifiers of a group list, in list order; false on the first failed lookup.
bool group_sids(GCL_Status& status, GCL_OSGroupList& groups, std::vector<sysutl_sid_t>& out) {
    for (unsigned i = 0; i < groups.Length(); ++i) {
        sysutl_sid_t sid{};
        groups[i].to_sid(&sid, status);
        // Entries found before the failure stay in out; the callers return at once and do not use
        // them.
        if (status.failed()) return false;
        out.push_back(sid);
    }
    return true;
}

// Only a broken platform keeps asking for further scans; this many rounds
// are far more than any real change needs.
constexpr int kMaxProtectionScans = 1000;

}  // namespace

namespace {

// A protection scan's context, released when the change is not made: after a
// refusal (1068), a failed scan or too many rounds (the protection call ends
// the context it takes). The context is a platform cursor of the VOB: a
// failed release is logged as a failed cursor close; the caller's status
// already tells why the change was not made.
struct ScanContext {
    vob_t vob;
    vob_protect_context_t context = 0;
    ~ScanContext() {
        if (context == 0) return;
        GCL_Status own;
        GCL_ImsgCapture capture(own);
        int rc = vob_ob_protectvob_release(vob, &context);
        if (rc == 0) return;
        own.set(rc);
        mxl_log_internal(mxl_main_set_name, main_table(), kMsgCursorCloseFailed, "\\libobj\\mxl\\mxl_vob_rep",
                         __LINE__, rc, own);
    }
};

}  // namespace

void MXL_Vob::protect(GCL_Status& status, const GCL_OSCredentials& given) const {
    GCL_ImsgCapture capture(status);
    GCL_OSCredentials credentials(given);
    sysutl_sid_t owner_sid = CREDUTL_SID_DONTCARE, group_sid = CREDUTL_SID_DONTCARE;
    if (credentials.has_user() && credentials.user() != GCL_OSUser()) {
        credentials.user().to_sid(&owner_sid, status);
        if (status.failed()) return;
    }
    if (credentials.has_group() && credentials.group() != GCL_OSGroup()) {
        credentials.group().to_sid(&group_sid, status);
        if (status.failed()) return;
    }
    std::vector<sysutl_sid_t> new_groups, old_groups;
    if (credentials.has_groups() && credentials.groups().Length() > 0) {
        GCL_OSCredentials current;
        owner(status, current);
        if (status.failed()) return;
        if (current.has_groups() && !group_sids(status, current.groups(), old_groups)) return;
        if (!group_sids(status, credentials.groups(), new_groups)) return;
    }
    ScanContext scan{held()->vob};
    for (int round = 0;; ++round) {
        int allowed = 0, spare = 0, more = 0;
        int rc = vob_ob_protectvob_scan(held()->vob, &owner_sid, &group_sid, new_groups.empty() ? nullptr : new_groups.data(),
                                        static_cast<int>(new_groups.size()), old_groups.empty() ? nullptr : old_groups.data(),
                                        static_cast<int>(old_groups.size()), &allowed, &spare, &more, &scan.context);
        if (rc != 0) return status.set(rc);
        if (allowed == 0) return status.set(MXL_ST_PROTECT_SCAN);
        if (more == 0) break;
        if (round + 1 >= kMaxProtectionScans) return status.set(MXL_ST_BAD_VALUE);
    }
    int rc = vob_ob_protectvob(held()->vob, 0, 1, &scan.context);
    if (rc == 0 && mxl_vob_observer_list)
        for (unsigned i = 0; i < mxl_vob_observer_list->Length(); ++i)
            (*mxl_vob_observer_list)[i]->vob_protected(MXL_Vob(held()), given);
    status.set(rc);
}

void MXL_Vob::creation_event(GCL_Status& status, MXL_Event& out) const {
    GCL_ImsgCapture capture(status);
    vob_eventh_t event = 0;
    int rc = vob_obj_find_eventh(held()->vob, held()->vob_object, 1, &event);
    if (rc != 0) return status.set(rc);
    status.clear();
    out = MXL_Event(held()->vob, event);
}

void MXL_Vob::well_known_object(GCL_Status& status, const int& number, dbid_t& out) const {
    GCL_ImsgCapture capture(status);
    int rc = vob_ob_get_wk_obj(held()->vob, number, &out);
    if (rc != 0 || out != 0) return status.set(rc);
    status.set(MXL_ST_NOT_FOUND);
    GCL_String tag_name;
    {
        GCL_Status own;
        MXL_VobTag tag(own, held()->replica_oid);
        if (own.ok()) tag.tag_name(own, tag_name);
        if (own.failed()) tag_name = GCL_String("");
    }
    imsg_print(MXL_CLASS_ERROR, main_table(), kMsgNoWellKnownObject, number, tag_name.c_str());
}

void MXL_Vob::views(GCL_Status& status, GCL_HandleList& out) const {
    GCL_ImsgCapture capture(status);
    MXL_VobCursor cursor(*this);
    out.clear();
    status.clear();
    do {
        dbid_t views[32];
        int count = 0;
        int rc = vob_ob_next_views(held()->vob, cursor.cursor_address(), 32, views, &count);
        if (rc != 0) {
            status.set(rc);
            break;
        }
        for (int i = 0; i < count; ++i) {
            tbs_uuid_t uuid = TBS_UUID_NULL;
            if (vob_ob_view_to_uuid(held()->vob, views[i], &uuid) != 0) {
                status.set(MXL_ST_WRONG_META_TYPE);
                continue;
            }
            GCL_Status own;
            MXL_ViewTag tag(own, MXL_Oid(MXL_Uuid(uuid)));
            if (own.ok())
                out.append(tag);
            else
                status.set(MXL_ST_WRONG_META_TYPE);
        }
    } while (!cursor.at_end());
}

MXL_ObjSelector MXL_Vob::selector() const {
    MXL_ObjSelector result;
    if (held()->is_null()) return result;
    char buffer[1024] = {};
    if (vob_obj_get_selector(held()->vob, held()->vob_object, sizeof buffer, buffer) == 0) {
        GCL_Status own;
        GCL_ImsgCapture capture(own);
        result = MXL_ObjSelector(own, GCL_String(buffer));
    }
    return result;
}

// ---- observers

void MXL_Vob::add_observer(GCL_Status& status, const MXL_VobObserver* observer) {
    if (!mxl_vob_observer_list) mxl_vob_observer_list = new MXL_VobObserverList(32);
    // An observer entered twice would be told twice. The list holds the bare pointer, so an
    // observer must be removed before it is destroyed.
    if (mxl_vob_observer_list->Location(observer) != -1) return status.set(MXL_ST_DUPLICATE);
    mxl_vob_observer_list->Append(observer);
    status.clear();
}

void MXL_Vob::remove_observer(GCL_Status& status, const MXL_VobObserver* observer) {
    int at = mxl_vob_observer_list ? mxl_vob_observer_list->Location(observer) : -1;
    if (at == -1) return status.set(MXL_ST_NOT_FOUND);
    mxl_vob_observer_list->Remove(static_cast<unsigned>(at));
    status.clear();
}
