// Elements, branches and versions over the store: resolving, pathnames,
// modes, trigger and label listings and version navigation.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/store/names.h"
#include "morvex/sysutl.h"
#include "morvex/vob_elem.h"
#include "morvex/vob_obj.h"
#include "morvex/vob_utl.h"
#include "object_calls_support.h"

namespace {

using morvex::Dbid;
using morvex::Error;
using morvex::api::store;
using morvex::api::vob_of;

using morvex::api::copy_out;

// Throws instead of returning, so it must be called inside a guarded lambda, which turns the
// exception into the C status.
void require(bool ok, const char* call) {
    if (!ok) throw Error(morvex::kFailed, std::string(call) + ": bad arguments");
}

// The shape of a one-value getter: `out` is cleared first, a null `out` is
// refused, then it takes what `get` reads.
template <class T, class Get>
int guarded_get(const char* call, T* out, Get get) {
    // Cleared outside the guarded call, so the caller reads a zero value whenever the call fails,
    // whatever the reason.
    if (out) *out = T{};
    return morvex::api::guarded(call, [&] {
        require(out != nullptr, call);
        *out = get();
    });
}

using morvex::api::event_from;

// Turns an absent record into kNotFound. Callers that ignore the result use it as an existence
// check, and the record is a copy, so it stays usable after later store calls.
morvex::VersionRecord version_of(morvex::Vob& v, Dbid version) {
    auto record = v.version(version);
    if (!record) throw Error(morvex::kNotFound, "Version " + std::to_string(version) + " not found");
    return *record;
}

// The branch counterpart of version_of; a dbid that names some other kind of object also ends in
// kNotFound if the store has no branch record for it.
morvex::BranchRecord branch_of(morvex::Vob& v, Dbid branch) {
    auto record = v.branch(branch);
    if (!record) throw Error(morvex::kNotFound, "Branch " + std::to_string(branch) + " not found");
    return *record;
}

// Besides reading the record, this checks that a caller's dbid is an element before it is used to
// look up versions.
morvex::ElementRecord element_of(morvex::Vob& v, Dbid element) {
    auto record = v.element(element);
    if (!record) throw Error(morvex::kNotFound, "Element " + std::to_string(element) + " not found");
    return *record;
}

using morvex::api::next_ids;

}  // namespace

extern "C" {

// Accepts a pathname that names an element, one of its branches or one of its versions, and
// reduces each to the element. The results go through local variables first, so both outputs stay
// 0 if a later step fails.
int vob_resolve_elem(const char* pathname, int, vob_t* vob, dbid_t* element) {
    if (vob) *vob = 0;
    if (element) *element = 0;
    return morvex::api::guarded_quiet("vob_resolve_elem", [&] {
        require(pathname && vob && element, "vob_resolve_elem");
        vob_t handle = 0;
        dbid_t object = 0;
        int mtype = 0;
        int rc = vob_resolve_general(pathname, VOB_OBJSEL_PNAME, 0, 0, &handle, &object, nullptr, &mtype, nullptr,
                                     nullptr, nullptr);
        // The resolver's own status is passed on unchanged, with no text added.
        if (rc != 0) throw Error(rc, "");
        morvex::Vob& v = vob_of(handle);
        // Version and branch records carry their element's dbid, so one read is enough. An object
        // of any other kind is refused instead of being returned as an element.
        if (morvex::is_version_mtype(mtype)) object = version_of(v, object).element;
        else if (mtype == morvex::kMtBranch) object = branch_of(v, object).element;
        else if (!morvex::is_element_mtype(mtype)) throw Error(morvex::kNotFound, "Not an element");
        *vob = handle;
        *element = object;
    });
}

int vob_resolve_ver(const char* pathname, int, vob_t* vob, dbid_t* version) {
    if (vob) *vob = 0;
    if (version) *version = 0;
    return morvex::api::guarded_quiet("vob_resolve_ver", [&] {
        require(pathname && vob && version, "vob_resolve_ver");
        vob_t handle = 0;
        dbid_t object = 0;
        int mtype = 0;
        int rc = vob_resolve_general(pathname, VOB_OBJSEL_PNAME, 0, 0, &handle, &object, nullptr, &mtype, nullptr,
                                     nullptr, nullptr);
        if (rc != 0) throw Error(rc, "");
        // Unlike vob_resolve_elem, there is no reduction here: a pathname that resolves to an
        // element or branch is refused.
        if (!morvex::is_version_mtype(mtype)) throw Error(morvex::kNotFound, "Not a version");
        *vob = handle;
        *version = object;
    });
}

int vob_obj_to_pname_flags(vob_t vob, dbid_t object, const char* view_tag, int, int, int size, char* out) {
    // The form is the same for every flag combination callers pass.
    return vob_obj_to_pname(vob, object, view_tag, 0, 0, size, out);
}

// Works in place, so the buffer must be writable. The cut is at the first @@: "src/a.c@@/main/3"
// becomes "src/a.c", and a name without @@ is left as it is.
void tbs_strip_ver_ext_chars(char* pathname) {
    if (!pathname) return;
    if (char* at = std::strstr(pathname, "@@")) *at = '\0';
}

// An element gives its element type and a branch its branch type. Other kinds, versions among
// them, fail with kFailed, and the message names the kind.
int vob_obj_get_type(vob_t vob, dbid_t object, dbid_t* type) {
    if (type) *type = 0;
    return morvex::api::guarded("vob_obj_get_type", [&] {
        require(type != nullptr, "vob_obj_get_type");
        morvex::Vob& v = vob_of(vob);
        morvex::ObjectRecord record = v.require_object(object);
        if (morvex::is_element_mtype(record.mtype)) *type = element_of(v, object).eltype;
        else if (record.mtype == morvex::kMtBranch) *type = branch_of(v, object).brtype;
        else throw Error(morvex::kFailed, std::string("A ") + morvex::mtype_name(record.mtype) + " has no type object");
    });
}

// Changes permission bits alone. For uid and gid, -1 means leave unchanged, and another value in
// either is refused before the VOB is opened.
int vob_obj_protect(vob_t vob, dbid_t object, int, int, int, int uid, int gid, int mask, int mode, const char*,
                    const vob_event_info_t* event) {
    return morvex::api::guarded("vob_obj_protect", [&] {
        if (uid != -1 || gid != -1)
            throw Error(morvex::kFailed, "vob_obj_protect: owner and group change by identifier (vob_obj_protect_sid)");
        morvex::Vob& v = vob_of(vob);
        morvex::ObjectRecord record = v.require_object(object);
        const char* caller = sysutl_myloginname();
        // A privileged user passes without a name check. Otherwise a missing login name counts as
        // not being the owner, and the null test must come before the comparison.
        if (!credutl_is_privileged() && (!caller || record.owner != caller))
            throw Error(morvex::kPermission, "Only the owner of an object or a privileged user may change its protection");
        // mask selects which bits change and mode gives their new values; bits outside 07777 are
        // dropped. With a stored mode of 0664, mask 0022 and mode 0, the result is 0644. With
        // 0644, mask 0111 and mode 0755, it is 0755, as just the execute bits are taken from mode.
        int bits = mask & 07777;
        v.set_mode(object, (record.mode & ~bits) | (mode & bits), event_from(event));
    });
}

// A nonzero flag lists the trigger types attached to the object. Flag 0 lists the VOB's trigger
// types that have second_flag set, which do not depend on the object, though it must still exist.
int vob_obj_next_triggers(vob_t vob, dbid_t object, int flag, vob_cursor_t* cursor, int max, dbid_t* trtypes,
                          int* count) {
    if (count) *count = 0;
    return morvex::api::guarded("vob_obj_next_triggers", [&] {
        next_ids("vob_obj_next_triggers", cursor, max, trtypes, count, [&] {
            morvex::Vob& v = vob_of(vob);
            v.require_object(object);
            if (flag != 0) return v.attached_triggers(object);
            std::vector<Dbid> global;
            // Collects the whole list by walking the VOB's trigger types in pages of 256; next_ids
            // is what splits the result by the caller's max.
            for (Dbid after = 0;;) {
                morvex::IdPage page = v.list_objects(morvex::kMtTriggerType, after, 256);
                for (auto id : page.ids) {
                    auto t = v.type(id);
                    if (t && t->trigger.second_flag) global.push_back(id);
                    // Moves past every id, including those not collected, so the next page starts
                    // after the last one seen. If it moved just for matches, a page without any
                    // would be read again without end.
                    after = id;
                }
                // Either sign ends the walk: no next position, or a page that brought nothing to
                // advance past.
                if (page.next == 0 || page.ids.empty()) break;
            }
            return global;
        });
    });
}

int vob_elem_idstr_to_version(vob_t vob, dbid_t element, const char* idstr, dbid_t* version) {
    if (version) *version = 0;
    return morvex::api::guarded("vob_elem_idstr_to_version", [&] {
        require(idstr && version, "vob_elem_idstr_to_version");
        morvex::Vob& v = vob_of(vob);
        // The record is not needed; the call separates an unknown element from an unknown version
        // string, which is reported below.
        element_of(v, element);
        auto found = v.find_version(element, idstr);
        if (!found) throw Error(morvex::kNotFound, std::string("No version \"") + idstr + "\" of the element");
        *version = found->dbid;
    });
}

// Asks which version the view named by the tag selects, without needing a pathname. The element is
// checked before the view, so with both wrong the element is reported.
int vob_elem_get_view_version(vob_t vob, dbid_t element, const char* view_tag, int, dbid_t* version) {
    if (version) *version = 0;
    return morvex::api::guarded("vob_elem_get_view_version", [&] {
        require(view_tag && version, "vob_elem_get_view_version");
        morvex::Vob& v = vob_of(vob);
        element_of(v, element);
        auto view = store().views().find(view_tag);
        if (!view) throw Error(morvex::kNotFound, std::string("No view \"") + view_tag + "\"");
        Dbid selected = store().selected_version(*view, v, element);
        // A selection of 0 means the view shows no version of the element. It becomes an error, so
        // a successful call gives a nonzero dbid.
        if (selected == 0) throw Error(morvex::kNotFound, std::string("View \"") + view_tag + "\" selects no version");
        *version = selected;
    });
}

// Hands on the predecessor as the version record holds it; the predecessor itself is not looked up
// or checked.
int vob_ver_get_pred_ver(vob_t vob, dbid_t version, dbid_t* out) {
    return guarded_get("vob_ver_get_pred_ver", out, [&] { return version_of(vob_of(vob), version).predecessor; });
}

int vob_ver_get_idstr(vob_t vob, dbid_t version, int size, char* out) {
    // Leaves an empty string behind if the call fails; the size test keeps the terminator out of a
    // buffer with no room.
    if (out && size > 0) out[0] = '\0';
    return morvex::api::guarded("vob_ver_get_idstr", [&] {
        copy_out(version_of(vob_of(vob), version).id_string(), size, out);
    });
}

int vob_ver_get_elem(vob_t vob, dbid_t version, dbid_t* element) {
    return guarded_get("vob_ver_get_elem", element, [&] { return version_of(vob_of(vob), version).element; });
}

int vob_ver_get_branch(vob_t vob, dbid_t version, dbid_t* branch) {
    return guarded_get("vob_ver_get_branch", branch, [&] { return version_of(vob_of(vob), version).branch; });
}

// The flag is normalised to 1 or 0. A version that does not exist is an error, not a 0.
int vob_ver_is_checked_out(vob_t vob, dbid_t version, int* flag) {
    return guarded_get("vob_ver_is_checked_out", flag,
                       [&] { return version_of(vob_of(vob), version).checked_out() ? 1 : 0; });
}

int vob_ver_next_labels(vob_t vob, dbid_t version, vob_cursor_t* cursor, int max, dbid_t* lbtypes, int* count) {
    if (count) *count = 0;
    return morvex::api::guarded("vob_ver_next_labels", [&] {
        next_ids("vob_ver_next_labels", cursor, max, lbtypes, count, [&] {
            morvex::Vob& v = vob_of(vob);
            // Makes an unknown version kNotFound, distinct from a version that has no labels.
            version_of(v, version);
            std::vector<Dbid> ids;
            // The caller gets label types; the other fields of the label records are not passed
            // on.
            for (const auto& label : v.labels(version)) ids.push_back(label.lbtype);
            return ids;
        });
    });
}

int vob_ver_add_label(vob_t vob, dbid_t version, dbid_t lbtype, const char*, int* out1, int flag, const char*,
                      const vob_event_info_t* event, int* out2) {
    if (out1) *out1 = 0;
    if (out2) *out2 = 0;
    return morvex::api::guarded("vob_ver_add_label", [&] {
        // A nonzero flag reaches the store as true; the version and label type are not checked
        // here first.
        vob_of(vob).add_label(version, lbtype, flag != 0, event_from(event));
    });
}

// A missing label is a success with 0, while a missing version is an error, so callers must check
// the status before they trust the 0.
int vob_ver_has_label(vob_t vob, dbid_t version, dbid_t lbtype, int* has) {
    if (has) *has = 0;
    return morvex::api::guarded("vob_ver_has_label", [&] {
        require(has != nullptr, "vob_ver_has_label");
        morvex::Vob& v = vob_of(vob);
        version_of(v, version);
        for (const auto& label : v.labels(version))
            if (label.lbtype == lbtype) *has = 1;
    });
}

int vob_ver_drop_label(vob_t vob, dbid_t version, dbid_t lbtype, const char*, const vob_event_info_t* event) {
    return morvex::api::guarded("vob_ver_drop_label", [&] {
        vob_of(vob).remove_label(version, lbtype, event_from(event));
    });
}

// Looks for a merge hyperlink that starts at version and ends at other. The direction matters:
// with the two swapped, the same hyperlink is not found.
int vob_ver_find_merge(vob_t vob, dbid_t version, dbid_t other, dbid_t* hlink) {
    if (hlink) *hlink = 0;
    return morvex::api::guarded_quiet("vob_ver_find_merge", [&] {
        require(hlink != nullptr, "vob_ver_find_merge");
        morvex::Vob& v = vob_of(vob);
        version_of(v, version);
        // The merge type's dbid belongs to this VOB and is the filter for the listing below, so
        // without it there is nothing to search for.
        auto merge = v.well_known(morvex::kWkMergeHyperlinkType);
        if (!merge) throw Error(morvex::kNotFound, "The VOB has no merge hyperlink type");
        const morvex::Uuid& replica = v.info().replica;
        for (Dbid after = 0;;) {
            morvex::IdPage page = v.hyperlinks_at(version, 1, *merge, after, 256);
            for (auto id : page.ids) {
                auto h = v.hyperlink(id);
                // Dbids are unique just within a VOB, so equal numbers are not enough: the end
                // must also lie in this VOB, given either by a null id or by this VOB's own
                // replica.
                if (h && h->to.dbid == other && (h->to.vob.is_null() || h->to.vob == replica)) {
                    *hlink = id;
                    // Leaves the lambda with success at the first match; further merges between
                    // the same two versions are not looked at.
                    return;
                }
                after = id;
            }
            if (page.next == 0 || page.ids.empty()) break;
        }
        // Reached when all pages were read without a match, so having no merge is reported by
        // status and not by a 0 alone.
        throw Error(morvex::kNotFound, "No merge hyperlink between the versions");
    });
}

int vob_branch_get_pname(vob_t vob, dbid_t branch, int size, char* out) {
    if (out && size > 0) out[0] = '\0';
    return morvex::api::guarded("vob_branch_get_pname", [&] { copy_out(branch_of(vob_of(vob), branch).path, size, out); });
}

// Gives the version the branch starts from, as recorded in the branch.
int vob_branch_get_pred_ver(vob_t vob, dbid_t branch, dbid_t* out) {
    return guarded_get("vob_branch_get_pred_ver", out, [&] { return branch_of(vob_of(vob), branch).from_version; });
}

int vob_branch_get_elem(vob_t vob, dbid_t branch, dbid_t* element) {
    return guarded_get("vob_branch_get_elem", element, [&] { return branch_of(vob_of(vob), branch).element; });
}

int vob_branch_get_latest_ver(vob_t vob, dbid_t branch, dbid_t* out) {
    if (out) *out = 0;
    return morvex::api::guarded("vob_branch_get_latest_ver", [&] {
        require(out != nullptr, "vob_branch_get_latest_ver");
        morvex::Vob& v = vob_of(vob);
        // Tells a branch that does not exist apart from one that exists but has no version to
        // return.
        branch_of(v, branch);
        auto latest = v.latest(branch);
        if (!latest) throw Error(morvex::kNotFound, "The branch has no checked-in version");
        *out = latest->dbid;
    });
}

// Describes the version that a snapshot view selects for a pathname: the VOB's family and replica
// ids, the version's object id and the VOB tag. The whole record is zeroed first, so fields not
// reached on failure hold zeros.
int view_ws_lookup_pn(const char* pathname, int, int, int, view_ws_lookup_t* record, int size) {
    if (record) std::memset(record, 0, sizeof *record);
    return morvex::api::guarded_quiet("view_ws_lookup_pn", [&] {
        // size is the room the caller grants for the tag. It may be smaller than vob_tag but not
        // larger, or the final copy could run past the field.
        require(pathname && record && size > 0 && size <= static_cast<int>(sizeof record->vob_tag),
                "view_ws_lookup_pn");
        morvex::Store& s = store();
        auto where = s.resolve(pathname);
        // A path outside any view and one in a view that is not a snapshot get the same kNoView
        // answer.
        if (!where || !where->view.snapshot)
            throw Error(morvex::kNoView, std::string("\"") + pathname + "\" is not in a snapshot view");
        // The resolved path already names the storage, so the VOB is opened directly and no handle
        // is registered.
        morvex::Vob& v = s.vob_at(where->vob.storage);
        auto element = v.find_element(where->element_path);
        if (!element) throw Error(morvex::kNotFound, std::string("\"") + pathname + "\" is not an element");
        Dbid selected = s.selected_version(where->view, v, element->dbid);
        if (selected == 0) throw Error(morvex::kNotFound, "The view selects no version of the element");
        std::memcpy(record->family.bytes, where->vob.family.bytes.data(), 16);
        std::memcpy(record->replica.bytes, where->vob.replica.bytes.data(), 16);
        // The id is that of the selected version, not of the element found by path.
        std::memcpy(record->object.bytes, v.require_object(selected).oid.bytes.data(), 16);
        copy_out(where->vob.tag, size, record->vob_tag);
    });
}

}
