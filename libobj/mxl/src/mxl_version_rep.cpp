// Versions and branches: construction with the meta-type checks, version
// navigation, checkout and the branch queries.
#include <cstring>

#include "morvex/imsg.h"
#include "morvex/ops/cmd_utl_checkout.h"
#include "morvex/vob_elem.h"
#include "morvex/vob_ob.h"
#include "morvex/vob_obj.h"
#include "morvex/vob_object.h"
#include "morvex/vob_type.h"
#include "morvex/vob_utl.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_nil_body.h"
#include "mxl/mxl_version.h"
#include "mxl_checkout.h"

namespace {

// Builds version and branch handles on the VOB C calls and answers navigation, checkout and naming
// queries through them. The rep constructors that take a status compare the object's meta-type
// with the kind wanted and report a mismatch there, so a caller has to test the status before
// using the new handle. Navigation passes the VOB handle and dbid of the rep to a vob_ call and
// wraps the dbid that comes back in a new handle. That construction reports into the same status,
// so a successful lookup can still end in a failure.
enum {
    kMsgCheckoutStateUnknown = 40,   // internal: %d, %s
    kMsgBranchMetaType = 42,         // %s: meta-type name
    kMsgVersionMetaTypeUnreadable = 43,
    kMsgVersionMetaType = 44,        // %s
    kMsgNotAVersion = 47,
};

constexpr int kIdSize = 1024;
constexpr int kBranchMetaType = 11;

const msg_table* main_table() { return _mxl_mxl_msg_table_adr(); }

}  // namespace

// Both ways of building a version rep rely on this one set: the dbid constructor hands the
// function over as a predicate, the selector constructor calls it on the type it resolved. A
// meta-type added here is accepted by both.
bool mxl_is_version_meta_type(int meta_type) { return meta_type == 3 || meta_type == 6 || meta_type == 8; }

// ---- MXL_VersionRep construction

MXL_VersionRep::MXL_VersionRep(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
    : MXL_FileSysObjRep(status, vob, dbid, false) {
    // The two message numbers keep a wrong meta-type apart from one that could not be read.
    check_meta_type(status, mxl_is_version_meta_type, kMsgVersionMetaType, kMsgVersionMetaTypeUnreadable);
}

MXL_VersionRep::MXL_VersionRep(GCL_Status& status, const MXL_ObjSelector& selector, bool snapshot) {
    // Starts from a failure so that a selector of another kind, which skips the block below, does
    // not return at the ok() test but goes on to resolve_file_sys.
    status.set(MXL_ST_BAD_VALUE);
    int kind = selector.kind();
    if (kind == VOB_OBJSEL_PNAME || kind == VOB_OBJSEL_NONE) {
        GCL_ImsgCapture capture(status);
        vob_t handle = 0;
        dbid_t object = 0;
        int rc = 0;
        if (!snapshot) {
            rc = vob_resolve_ver(selector.name().c_str(), 0, &handle, &object);
        } else {
            view_ws_lookup_t record{};
            rc = view_ws_lookup_pn(selector.name().c_str(), 0, 1, 0, &record, sizeof record.vob_tag);
            // The snapshot lookup yields identifiers, not a VOB handle: the replica and family are
            // registered to get one, and the object's oid is then turned into a dbid within that
            // VOB. A step runs only while rc is 0, so rc keeps the first failure.
            if (rc == 0) rc = vob_ob_register_replica(&record.replica, &record.family, nullptr, nullptr, 0, &handle);
            if (rc == 0) rc = vob_obj_oid_to_dbid(handle, &record.object, &object);
        }
        if (rc != 0) {
            status.set(rc);
            imsg_print(MXL_CLASS_ERROR, main_table(), kMsgNotAVersion);
        } else {
            hold_resolved(status, handle, object, selector);
        }
    }
    if (status.ok()) return;
    // Reached by the other selector kinds and also after a pathname lookup that failed, which gets
    // a second try here. The type found is checked again because this route can resolve to
    // something that is not a version.
    int found = resolve_file_sys(status, selector);
    if (status.ok() && !mxl_is_version_meta_type(found)) reject_meta_type(status, kMsgVersionMetaType, found);
}

// ---- slots

void MXL_VersionRep::apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) {
    // The qualified call goes straight to MXL_VobObjectRep, so an override of apply in a class
    // between the two would not run.
    MXL_VobObjectRep::apply(status, update, comment);
}

// Gives 3 for a checked-out version and 1 otherwise. There is no status parameter, so an
// unreadable checkout state is logged and then treated as not checked out, giving 1.
int MXL_VersionRep::creation_event_kind() const {
    GCL_Status own;
    bool checked_out = false;
    {
        // The inner block ends the capture before own is tested and logged.
        GCL_ImsgCapture capture(own);
        checked_out = is_checked_out(own);
    }
    if (own.ok()) return checked_out ? 3 : 1;
    mxl_log_internal(mxl_main_set_name, main_table(), kMsgCheckoutStateUnknown, "\\libobj\\mxl\\mxl_version_rep",
                     823, own.code(), own);
    return 1;
}

// ---- queries

void MXL_VersionRep::version_id(GCL_Status& status, GCL_String& out) const {
    GCL_ImsgCapture capture(status);
    // The zeroed buffer and the size passed with it bound the id text; on failure the buffer is
    // ignored and out becomes empty.
    char buffer[kIdSize] = {};
    int rc = vob_ver_get_idstr(vob.vob_handle(), dbid, kIdSize, buffer);
    if (rc != 0) {
        status.set(rc);
        out = GCL_String("");
        return;
    }
    status.clear();
    out = GCL_String(buffer);
}

// False means either not checked out or not known; only the status tells them apart, which is why
// creation_event_kind tests it before using the answer.
bool MXL_VersionRep::is_checked_out(GCL_Status& status) const {
    GCL_ImsgCapture capture(status);
    int flag = 0;
    int rc = vob_ver_is_checked_out(vob.vob_handle(), dbid, &flag);
    status.set(rc);
    return rc == 0 && flag != 0;
}

// ---- checkout

void MXL_VersionRep::checkout(GCL_Status& status, const MXL_ViewTag& view_tag, const GCL_String& comment,
                              bool first_option, bool second_option) const {
    // Everything that can fail on lookup comes before mxl_run_checkout: the view, the element, its
    // pathname and the branch. A failure in one of them returns with its code in status and no
    // checkout started.
    GCL_ImsgCapture capture(status);
    MXL_CheckoutView in_view;
    if (!mxl_read_checkout_view(status, view_tag, in_view)) return;

    dbid_t element = 0, branch = 0;
    int rc = vob_ver_get_elem(vob.vob_handle(), dbid, &element);
    if (rc != 0) return status.set(rc);
    // The element object is needed just for its pathname as seen through view_tag; the checkout
    // call itself takes the raw element dbid.
    MXL_Element element_object(status, vob, element);
    if (status.failed()) return;
    GCL_String element_path;
    element_object.pathname(status, view_tag, element_path);
    if (status.failed()) return;
    rc = vob_ver_get_branch(vob.vob_handle(), dbid, &branch);
    if (rc != 0) return status.set(rc);

    mxl_run_checkout(status, vob, element_path.c_str(), element, branch, dbid, in_view,
                     CMD_UTL_CO_VERSION | mxl_checkout_flags(first_option, second_option), comment);
}

// ---- MXL_Version

MXL_VersionRep* MXL_Version::held() const { return mxl_held_body(rep()); }

MXL_Version::MXL_Version() : MXL_FileSysObj(mxl_nil_body<MXL_VersionRep>()) {}

// The body is allocated before its checks run, so a failure is told by the status and not by a
// missing body.
MXL_Version::MXL_Version(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
    : MXL_FileSysObj(new MXL_VersionRep(status, vob, dbid)) {}

MXL_Version::MXL_Version(GCL_Status& status, const MXL_ObjSelector& selector, bool snapshot)
    : MXL_FileSysObj(new MXL_VersionRep(status, selector, snapshot)) {}

// Delegating to the default constructor first means that an id string which does not resolve
// leaves the nil body in place.
MXL_Version::MXL_Version(GCL_Status& status, const MXL_Element& element, const GCL_String& version_id)
    : MXL_Version() {
    GCL_ImsgCapture capture(status);
    dbid_t found = 0;
    int rc = vob_elem_idstr_to_version(element.vob().vob_handle(), element.dbid(), version_id.c_str(), &found);
    if (rc != 0) {
        status.set(rc);
        return;
    }
    // The body is filled by hand, without the meta-type check of the other constructors: the dbid
    // comes from a call that resolves version ids of this element.
    auto* body = new MXL_VersionRep();
    body->vob = element.vob();
    body->dbid = found;
    set_rep(body);
    status.clear();
}

// The cast yields a null body pointer when the object's rep is not a version rep; there is no
// status to report it.
MXL_Version::MXL_Version(const MXL_VobObject& object)
    : MXL_FileSysObj(dynamic_cast<MXL_VersionRep*>(object.rep())) {}

// Having no predecessor is not an error. With rc 0 and found 0, status receives 0 and out becomes
// a default version, so the caller must look at out as well as at the status.
void MXL_Version::predecessor(GCL_Status& status, MXL_Version& out) const {
    GCL_ImsgCapture capture(status);
    dbid_t found = 0;
    int rc = vob_ver_get_pred_ver(vob().vob_handle(), dbid(), &found);
    if (rc != 0 || found == 0) {
        status.set(rc);
        out = MXL_Version();
        return;
    }
    out = MXL_Version(status, vob(), found);
}

// A failed lookup replaces out with a default element, so a handle the caller held there before is
// lost.
void MXL_Version::element(GCL_Status& status, MXL_Element& out) const {
    GCL_ImsgCapture capture(status);
    dbid_t found = 0;
    int rc = vob_ver_get_elem(vob().vob_handle(), dbid(), &found);
    if (rc != 0) {
        status.set(rc);
        out = MXL_Element();
        return;
    }
    out = MXL_Element(status, vob(), found);
}

void MXL_Version::branch(GCL_Status& status, MXL_Branch& out) const {
    GCL_ImsgCapture capture(status);
    dbid_t found = 0;
    int rc = vob_ver_get_branch(vob().vob_handle(), dbid(), &found);
    if (rc != 0) {
        status.set(rc);
        out = MXL_Branch();
        return;
    }
    out = MXL_Branch(status, vob(), found);
}

void MXL_Version::checkout(GCL_Status& status, const GCL_String& comment, bool first_option,
                           bool second_option) const {
    MXL_ViewTag view(status, view_tag_text());
    if (status.ok()) held()->checkout(status, view, comment, first_option, second_option);
}

// Both arguments must have a body, which is checked before they are used. Up to the final
// assignment a failure leaves out as it was, unlike predecessor, element and branch, which put a
// default handle there.
void MXL_Version::version_in_view(GCL_Status& status, const MXL_Element& element, const MXL_ViewTag& view_tag,
                                  MXL_Version& out, bool flag) {
    if (!gcl_require(status, element.rep() != nullptr, "\\libobj\\mxl\\mxl_version", 119)) return;
    if (!gcl_require(status, view_tag.rep() != nullptr, "\\libobj\\mxl\\mxl_version", 120)) return;
    GCL_ImsgCapture capture(status);
    GCL_String tag;
    view_tag.tag_name(status, tag);
    if (status.failed()) return;
    dbid_t found = 0;
    int rc = vob_elem_get_view_version(element.vob().vob_handle(), element.dbid(), tag.c_str(), flag ? 1 : 0, &found);
    if (rc != 0) return status.set(rc);
    out = MXL_Version(status, element.vob(), found);
}

// ---- branches

MXL_BranchRep::MXL_BranchRep(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
    : MXL_FileSysObjRep(status, vob, dbid, false) {
    // The type is read back through the base class and compared here. The rep is reset both when
    // the type cannot be read and when it is not a branch, and meta_type_ is recorded only once
    // the check has passed.
    int found = 0;
    meta_type(status, found);
    if (status.failed()) {
        reset();
        return;
    }
    if (found != kBranchMetaType) {
        reset();
        status.set(MXL_ST_WRONG_SELECTOR_KIND);
        return;
    }
    meta_type_ = found;
    status.clear();
}

MXL_BranchRep::MXL_BranchRep(GCL_Status& status, const MXL_ObjSelector& selector) {
    int found = resolve_file_sys(status, selector);
    // The type is tested only after a successful resolution, so a resolution error is not replaced
    // by a meta-type error.
    if (status.ok() && found != kBranchMetaType) reject_meta_type(status, kMsgBranchMetaType, found);
}

MXL_BranchRep* MXL_Branch::held() const { return mxl_held_body(rep()); }

MXL_Branch::MXL_Branch() : MXL_FileSysObj(mxl_nil_body<MXL_BranchRep>()) {}

MXL_Branch::MXL_Branch(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
    : MXL_FileSysObj(new MXL_BranchRep(status, vob, dbid)) {}

MXL_Branch::MXL_Branch(GCL_Status& status, const MXL_ObjSelector& selector)
    : MXL_FileSysObj(new MXL_BranchRep(status, selector)) {}

MXL_Branch::MXL_Branch(const MXL_VobObject& object) : MXL_FileSysObj(dynamic_cast<MXL_BranchRep*>(object.rep())) {}

// On failure out is set to an empty text and the code goes to status, so no earlier pathname stays
// behind.
void MXL_Branch::pathname(GCL_Status& status, GCL_String& out) const {
    GCL_ImsgCapture capture(status);
    char buffer[kIdSize] = {};
    int rc = vob_branch_get_pname(vob().vob_handle(), dbid(), kIdSize, buffer);
    out = GCL_String(rc == 0 ? buffer : "");
    status.set(rc);
}

namespace {

// Reads one version dbid of the branch and builds its handle; a failure
// leaves `out` untouched, 0 (no version) gives a default version.
template <class Read>
void branch_version(GCL_Status& status, const MXL_Branch& branch, MXL_Version& out, Read&& read) {
    GCL_ImsgCapture capture(status);
    dbid_t found = 0;
    // The reader is a C function taking the VOB handle, the branch dbid and a place for the
    // result, which lets both branch queries share this body.
    int rc = read(branch.vob().vob_handle(), branch.dbid(), &found);
    if (rc != 0) return status.set(rc);
    if (found == 0) {
        out = MXL_Version();
        return status.clear();
    }
    out = MXL_Version(status, branch.vob(), found);
}

}  // namespace

// When vob_branch_get_pred_ver gives 0 the call still succeeds, with a default version in out.
void MXL_Branch::predecessor_version(GCL_Status& status, MXL_Version& out) const {
    branch_version(status, *this, out, vob_branch_get_pred_ver);
}

void MXL_Branch::latest_version(GCL_Status& status, MXL_Version& out) const {
    branch_version(status, *this, out, vob_branch_get_latest_ver);
}

// Unlike MXL_Version::element, a failed lookup here leaves out unchanged.
void MXL_Branch::element(GCL_Status& status, MXL_Element& out) const {
    GCL_ImsgCapture capture(status);
    dbid_t found = 0;
    int rc = vob_branch_get_elem(vob().vob_handle(), dbid(), &found);
    if (rc != 0) return status.set(rc);
    out = MXL_Element(status, vob(), found);
}
