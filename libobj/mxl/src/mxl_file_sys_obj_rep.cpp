// File-system objects: resolving with the meta-type check, pathnames in a
// view, the protection mode, selectors and printing.
#include <string>

#include "foundation/indent.h"
#include "morvex/imsg.h"
#include "morvex/vob_elem.h"
#include "morvex/vob_object.h"
#include "morvex/vob_type.h"
#include "morvex/vob_utl.h"
#include "mxl/mxl_file_sys_obj.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_nil_body.h"

namespace {

// Message numbers in the table returned by main_table(). The second message takes one string
// argument and the first takes none, which the imsg_print calls have to match.
enum {
    kMsgFileSysMetaTypeUnreadable = 45,   // after an id resolve
    kMsgFileSysMetaType = 46,             // %s: meta-type name
};

// The platform's buffer for pathnames.
constexpr int kPathSize = 1024;
// The path flags of a pathname without and with the object's own extension.
constexpr int kPathFlags = 768;
constexpr int kObjectPathFlags = 770;

const msg_table* main_table() { return _mxl_mxl_msg_table_adr(); }

}  // namespace

// Accepts 2 to 9, 11 and 26; 10 lies between accepted values and is refused.
bool mxl_is_file_sys_meta_type(int meta_type) {
    switch (meta_type) {
    case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 11: case 26: return true;
    default: return false;
    }
}

// A subset of the file-system meta-types, so an object that passes this test also passes the one
// above.
bool mxl_is_element_meta_type(int meta_type) { return meta_type == 2 || meta_type == 4 || meta_type == 5; }

// ---- construction

MXL_FileSysObjRep::MXL_FileSysObjRep(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid, bool check)
    : MXL_VobObjectRep(status, vob, 0, dbid) {
    status.clear();
    // Without the check the constructor reports success here and has not read the object's
    // meta-type.
    if (!check) return;
    int found = 0;
    meta_type(status, found);
    // When the meta-type cannot be read, the object is not reset, unlike in check_meta_type(); the
    // failed status is the sole sign.
    if (status.failed()) return;
    if (mxl_is_file_sys_meta_type(found)) {
        meta_type_ = found;
        status.clear();
    } else {
        // A meta-type such as 10 ends here: the object is reset and the status says wrong
        // meta-type. With 2 the value is kept in `meta_type_` instead.
        reset();
        status.set(MXL_ST_WRONG_META_TYPE);
    }
}

MXL_FileSysObjRep::MXL_FileSysObjRep(GCL_Status& status, const MXL_ObjSelector& selector) {
    int found = resolve_file_sys(status, selector);
    // The status is tested first because a failed resolve returns 0, which is no file-system
    // meta-type either. Without the test, the resolve's own error would be replaced by the
    // wrong-kind error.
    if (status.ok() && !mxl_is_file_sys_meta_type(found)) reject_meta_type(status, kMsgFileSysMetaType, found);
}

// Returns the meta-type found, or 0 with a failed status. It accepts any meta-type; judging it is
// left to the caller.
int MXL_FileSysObjRep::resolve_file_sys(GCL_Status& status, const MXL_ObjSelector& selector) {
    GCL_ImsgCapture capture(status);
    int kind = selector.kind();
    // For a pathname, or a selector without a kind, one call delivers vob, dbid and meta-type
    // together. Other kinds are resolved by id and need a second query for the meta-type.
    if (kind == VOB_OBJSEL_PNAME || kind == VOB_OBJSEL_NONE) {
        vob_t handle = 0;
        dbid_t object = 0;
        int found = 0;
        int rc = vob_resolve_general(selector.selector().c_str(), 0, 0, 0, &handle, &object, nullptr, &found, nullptr,
                                     nullptr, nullptr);
        if (rc != 0) {
            status.set(rc);
            return 0;
        }
        // The object is taken over before `meta_type_` is set, so a vob that cannot be opened
        // leaves no meta-type behind.
        hold_resolved(status, handle, object, selector);
        if (status.failed()) return 0;
        meta_type_ = found;
        return found;
    }
    resolve_by_id(status, selector);
    if (status.failed()) return 0;
    int found = 0;
    meta_type(status, found);
    if (status.failed()) {
        // The id did resolve here, so the message adds that it was the meta-type that could not be
        // read. The status keeps the error from the query.
        imsg_print(MXL_CLASS_ERROR, main_table(), kMsgFileSysMetaTypeUnreadable);
        return 0;
    }
    meta_type_ = found;
    status.clear();
    return found;
}

// `message` must be one that takes the meta-type's name as its string argument. The status becomes
// wrong selector kind, whereas the constructor from a dbid reports a wrong meta-type for the same
// mismatch.
void MXL_FileSysObjRep::reject_meta_type(GCL_Status& status, int message, int found) {
    GCL_ImsgCapture capture(status);
    reset();
    status.set(MXL_ST_WRONG_SELECTOR_KIND);
    imsg_print(MXL_CLASS_ERROR, main_table(), message, vob_utl_mtype_to_str(found));
}

// `accepts` is a predicate such as mxl_is_element_meta_type, and the caller supplies the two
// messages to go with it. In both failure cases the object is reset. An unreadable meta-type keeps
// the status of the query, and a refused one gets the status set by reject_meta_type().
void MXL_FileSysObjRep::check_meta_type(GCL_Status& status, bool (*accepts)(int), int mismatch_message,
                                        int unreadable_message) {
    GCL_ImsgCapture capture(status);
    int found = 0;
    meta_type(status, found);
    if (status.failed()) {
        reset();
        imsg_print(MXL_CLASS_ERROR, main_table(), unreadable_message);
        return;
    }
    if (!accepts(found)) {
        reject_meta_type(status, mismatch_message, found);
        return;
    }
    meta_type_ = found;
    status.clear();
}

void MXL_FileSysObjRep::hold_resolved(GCL_Status& status, vob_t handle, dbid_t object,
                                      const MXL_ObjSelector& selector) {
    // The vob is built in a local first. If that fails, `vob`, `dbid` and the cached selector all
    // keep their old values, so the three change together or not at all.
    MXL_Vob object_vob(status, handle);
    if (status.failed()) return;
    vob = object_vob;
    dbid = object;
    cached_selector_ = selector;
}

// ---- pathnames

namespace {

// The object's pathname in the view with the platform's path flags, without
// the version extension when `strip`.
void pathname_in_view(GCL_Status& status, const MXL_FileSysObjRep& object, const MXL_ViewTag& view_tag, int flags,
                      bool strip, GCL_String& out) {
    GCL_ImsgCapture capture(status);
    GCL_String tag;
    view_tag.tag_name(status, tag);
    // A view tag without a readable name leaves `out` untouched, while a failed pathname call
    // below empties it. Callers must go by the status, not by an empty path.
    if (status.failed()) return;
    char buffer[kPathSize] = {};
    int rc = vob_obj_to_pname_flags(object.vob.vob_handle(), object.dbid, tag.c_str(), 0, flags, kPathSize, buffer);
    if (rc != 0) {
        status.set(rc);
        out = GCL_String("");
        return;
    }
    status.clear();
    // The extension is cut off in the buffer itself, so this has to come before the string is made
    // from it.
    if (strip) tbs_strip_ver_ext_chars(buffer);
    out = GCL_String(buffer);
}

}  // namespace

void MXL_FileSysObjRep::pathname(GCL_Status& status, const MXL_ViewTag& view_tag, GCL_String& out) const {
    // Flags and stripping belong together: this form drops the version extension, while
    // object_pathname() asks for the extension and must not strip it.
    pathname_in_view(status, *this, view_tag, kPathFlags, true, out);
}

void MXL_FileSysObjRep::object_pathname(GCL_Status& status, const MXL_ViewTag& view_tag, GCL_String& out) const {
    pathname_in_view(status, *this, view_tag, kObjectPathFlags, false, out);
}

void MXL_FileSysObjRep::make_selector(GCL_Status& status, const MXL_ViewTag& view_tag, MXL_ObjSelector& out) const {
    GCL_String path;
    object_pathname(status, view_tag, path);
    // A pathname is preferred; an object that has none in this view gets the base class's
    // selector. The status of the failed path lookup is then replaced by the fallback's result. A
    // path that was found but makes no valid selector does not lead to the fallback.
    if (status.ok()) {
        out = MXL_ObjSelector(status, path);
        return;
    }
    MXL_VobObjectRep::make_selector(status, view_tag, out);
}

// ---- protection mode

void MXL_FileSysObjRep::mode(GCL_Status& status, int& out) const {
    GCL_ImsgCapture capture(status);
    vob_obj_fstat_db_t record;
    int rc = vob_obj_get_fstat_db(vob.vob_handle(), dbid, 0, &record);
    // `out` is written on success alone; the status is set either way.
    if (rc == 0) out = record.mode;
    status.set(rc);
}

void MXL_FileSysObjRep::set_mode(GCL_Status& status, const int& new_mode, const GCL_String& comment) const {
    GCL_ImsgCapture capture(status);
    MXL_EventInfo event(comment, vob);
    GCL_String view = view_tag_text();
    status.set(vob_obj_protect(vob.vob_handle(), dbid, 0, 0, 0, -1, -1, 4095, new_mode, view.c_str(), &event.record()));
}

// ---- printing

std::ostream& MXL_FileSysObjRep::print(std::ostream& out) const {
    GCL_IndentBlock block("File System Object");
    MXL_VobObjectRep::print(out);
    // Read after the base class has printed, since nested dumps move the indentation buffer.
    const char* at = GCL_IndentBlock::indent();
    GCL_Status own;
    GCL_String path;
    {
        GCL_ImsgCapture capture(own);
        // The path shown is the one in the view tagged "mainline". If that tag cannot be set up,
        // the path lookup is skipped and the tag's error is printed in its place.
        MXL_ViewTag mainline(own, GCL_String("mainline"));
        if (own.ok()) pathname(own, mainline, path);
    }
    if (own.ok())
        out << at << "Pathname: " << path.c_str() << "\n";
    else
        out << at << "ERROR: Failed to get pathname." << "\n" << at << own.text().c_str() << "\n";
    return out;
}

// ---- MXL_FileSysObj

MXL_FileSysObjRep* MXL_FileSysObj::held() const { return mxl_held_body(rep()); }

MXL_FileSysObj::MXL_FileSysObj() : MXL_VobObject(mxl_nil_body<MXL_FileSysObjRep>()) {}

MXL_FileSysObj::MXL_FileSysObj(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid, bool check)
    : MXL_VobObject(new MXL_FileSysObjRep(status, vob, dbid, check)) {}

MXL_FileSysObj::MXL_FileSysObj(GCL_Status& status, const MXL_ObjSelector& selector)
    : MXL_VobObject(new MXL_FileSysObjRep(status, selector)) {}

// An object of another class gives a null rep without any error, since this form has no status to
// report through.
MXL_FileSysObj::MXL_FileSysObj(const MXL_VobObject& object)
    : MXL_VobObject(dynamic_cast<MXL_FileSysObjRep*>(object.rep())) {}
