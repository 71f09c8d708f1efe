// The type managers of a VOB: listing, creating and deleting the types of
// each family, and creating, deleting and listing hyperlinks.
#include <vector>

#include "morvex/imsg.h"
#include "morvex/vob.h"
#include "morvex/vob_hlink.h"
#include "morvex/vob_mgr.h"
#include "mxl/mxl_attribute_type.h"
#include "mxl/mxl_event.h"
#include "mxl/mxl_hyperlink.h"
#include "mxl/mxl_hyperlink_type.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_branch_type.h"
#include "mxl/mxl_element_type.h"
#include "mxl/mxl_label_type.h"
#include "mxl/mxl_type_managers.h"
#include "mxl/mxl_value.h"
#include "mxl/mxl_view_tag.h"

namespace {

// Size of the result arrays and also the limit passed to the platform with them. The two must stay
// equal, or a batch could overrun its array.
constexpr int kBatch = 32;

// Meta type numbers, used both to list a family and to check that a selector's kind belongs to it.
enum : int { kAttributeTypes = 15, kBranchTypes = 14, kElementTypes = 13, kHyperlinkTypes = 16, kLabelTypes = 20 };

// Closes a listing cursor that is still open.
void close_cursor(const MXL_Vob& vob, vob_cursor_t& cursor) {
    // Zero stands for no open cursor, so the error paths can call this without knowing whether the
    // listing had got far enough to open one.
    if (cursor != 0) vob_ob_cursor_close(vob.vob_handle(), &cursor);
}

// Lists one family in batches, building a Handle for each object found. The platform moves the
// cursor along between calls. On failure the listing stops, and `out` keeps what was appended up
// to then, so a list is complete only if the status is good.
template <class Handle>
void list_family(GCL_Status& status, const MXL_Vob& vob, int mtype, GCL_HandleList& out, bool include_obsolete) {
    GCL_ImsgCapture capture(status);
    out.clear();
    vob_cursor_t cursor = 0;
    dbid_t objects[kBatch];
    for (;;) {
        int count = 0;
        int rc = vob_ob_next_objs(vob.vob_handle(), mtype, &cursor, kBatch, objects, &count);
        if (rc != 0) {
            close_cursor(vob, cursor);
            return status.set(rc);
        }
        // A zero cursor after a successful call marks the end of the listing, and nothing is left
        // to close. The count of that last call is not looked at.
        if (cursor == 0) return status.clear();
        for (int i = 0; i < count; ++i) {
            Handle type(status, vob, objects[i]);
            if (status.failed()) {
                close_cursor(vob, cursor);
                return;
            }
            // When obsolete types are wanted, the short circuit saves the is_obsolete query for
            // each type.
            if (include_obsolete || !type.is_obsolete(status)) out.append(type);
            // Catches a failed is_obsolete query, whose answer cannot be relied on; the cursor is
            // still open here and has to be closed before leaving.
            if (status.failed()) {
                close_cursor(vob, cursor);
                return;
            }
        }
    }
}

// False (1072 and the message) for a name selector of another family.
bool name_kind_fits(GCL_Status& status, const MXL_ObjSelector& name, int mtype) {
    // A selector kind with meta type 0 names no particular family and fits all of them. Otherwise
    // the numbers must agree: a selector of meta type 20 given for a branch type (14) is refused
    // before any platform call.
    int kind_mtype = MXL_ObjSelKind(name.kind()).mtype();
    if (kind_mtype == 0 || kind_mtype == mtype) return true;
    status.set(MXL_ST_WRONG_SELECTOR_KIND);
    imsg_print(MXL_CLASS_ERROR, _mxl_mxl_msg_table_adr(), MXL_MSG_BAD_SELECTOR_TYPE, name.selector().c_str());
    return false;
}

// Shared by the five delete_type methods. `call` is the family's platform function; all five take
// the VOB handle, dbid, flag, view tag and event in this order. The VOB comes from the type's own
// handle, not from the manager.
template <class Handle, class Delete>
void delete_family(GCL_Status& status, const Handle& type, bool flag, const GCL_String& comment, Delete call) {
    GCL_ImsgCapture capture(status);
    MXL_EventInfo event(comment);
    // Kept in a named local so that the pointer from c_str() stays valid through the call.
    GCL_String view = type.view_tag_text();
    status.set(call(type.vob().vob_handle(), type.dbid(), flag ? 1 : 0, view.c_str(), &event.record()));
}

// The new type as the family's handle; `out` only on success.
template <class Handle>
void take_new(GCL_Status& status, const MXL_Vob& vob, int rc, dbid_t made, Handle& out) {
    // Takes the platform's result code so that the create_type methods can finish in one call.
    // `made` has meaning only when `rc` is 0, hence the return before the handle is built.
    if (rc != 0) return status.set(rc);
    Handle created(status, vob, made);
    out = created;
}

}  // namespace

// ---- attribute types

void MXL_AttributeTypeManager::list_types(GCL_Status& status, GCL_HandleList& out, bool include_obsolete) const {
    list_family<MXL_AttributeType>(status, vob(), kAttributeTypes, out, include_obsolete);
}

// Beyond the steps the other families share, this one converts the value information into a
// platform structure that has to be freed again.
void MXL_AttributeTypeManager::create_type(GCL_Status& status, const MXL_ObjSelector& name, int occurs,
                                           int globalness, int master_kind, const MXL_AttributeTypeInfo& info,
                                           const GCL_String& comment, MXL_AttributeType& out) const {
    GCL_ImsgCapture capture(status);
    MXL_EventInfo event(comment);
    // Checked before the conversion below, so a refused name leaves nothing to free.
    if (!name_kind_fits(status, name, kAttributeTypes)) return;
    GCL_String view = MXL_ViewTag::selector_view_tag(name);
    // Starts as null and is filled in by to_vinfo; from a successful conversion on, this method
    // has to free it.
    vob_attype_vinfo_t* vinfo = nullptr;
    info.to_vinfo(status, &vinfo, 0);
    if (status.failed()) return;
    MXL_Vob in = vob();
    dbid_t made = 0;
    int rc = vob_attype_create(in.vob_handle(), name.name().c_str(), occurs, globalness, 0, master_kind, vinfo,
                               view.c_str(), &event.record(), &made);
    // Freed before the result code is examined, so success and failure release it alike.
    vob_attype_free_vinfo(vinfo);
    take_new(status, in, rc, made, out);
}

void MXL_AttributeTypeManager::delete_type(GCL_Status& status, const MXL_AttributeType& type, bool flag,
                                           const GCL_String& comment) const {
    delete_family(status, type, flag, comment, vob_attype_delete);
}

// ---- branch types

void MXL_BranchTypeManager::list_types(GCL_Status& status, GCL_HandleList& out, bool include_obsolete) const {
    list_family<MXL_BranchType>(status, vob(), kBranchTypes, out, include_obsolete);
}

void MXL_BranchTypeManager::create_type(GCL_Status& status, const MXL_ObjSelector& name, int occurs, int globalness,
                                        const GCL_String& comment, MXL_BranchType& out) const {
    GCL_ImsgCapture capture(status);
    // Fetched earlier than in the other create_type methods because the event on the next line is
    // built from it.
    MXL_Vob in = vob();
    MXL_EventInfo event(comment, in);   // the VOB's current event first
    if (!name_kind_fits(status, name, kBranchTypes)) return;
    GCL_String view = MXL_ViewTag::selector_view_tag(name);
    dbid_t made = 0;
    int rc = vob_brtype_create(in.vob_handle(), name.name().c_str(), occurs, globalness, 0, view.c_str(),
                               &event.record(), &made);
    take_new(status, in, rc, made, out);
}

void MXL_BranchTypeManager::delete_type(GCL_Status& status, const MXL_BranchType& type, bool flag,
                                        const GCL_String& comment) const {
    delete_family(status, type, flag, comment, vob_brtype_delete);
}

// ---- element types

void MXL_ElementTypeManager::list_types(GCL_Status& status, GCL_HandleList& out, bool include_obsolete) const {
    list_family<MXL_ElementType>(status, vob(), kElementTypes, out, include_obsolete);
}

void MXL_ElementTypeManager::create_type(GCL_Status& status, const MXL_ObjSelector& name,
                                         const GCL_String& manager_name, const dbid_t& supertype, int globalness,
                                         bool preserve_time, const GCL_String& comment, MXL_ElementType& out) const {
    GCL_ImsgCapture capture(status);
    MXL_EventInfo event(comment);
    if (!name_kind_fits(status, name, kElementTypes)) return;
    // The type does not exist yet and has no handle to ask, so the view tag is taken from the
    // selector that names it. Deleting asks the type itself.
    GCL_String view = MXL_ViewTag::selector_view_tag(name);
    MXL_Vob in = vob();
    dbid_t made = 0;
    int rc = vob_eltype_create(in.vob_handle(), name.name().c_str(), manager_name.c_str(), supertype, globalness, 0,
                               0, 0, preserve_time ? 1 : 0, 0, view.c_str(), &event.record(), &made);
    // The new type is looked up again by its dbid in the VOB it was created in, so `in` must be
    // the same VOB the create call used.
    take_new(status, in, rc, made, out);
}

void MXL_ElementTypeManager::delete_type(GCL_Status& status, const MXL_ElementType& type, bool flag,
                                         const GCL_String& comment) const {
    delete_family(status, type, flag, comment, vob_eltype_delete);
}

// ---- label types

void MXL_LabelTypeManager::list_types(GCL_Status& status, GCL_HandleList& out, bool include_obsolete) const {
    list_family<MXL_LabelType>(status, vob(), kLabelTypes, out, include_obsolete);
}

// Follows the same steps as the other families: check the name, find the view, create, then wrap
// the new dbid. Unlike branch types, label types also take a master kind.
void MXL_LabelTypeManager::create_type(GCL_Status& status, const MXL_ObjSelector& name, int occurs, int globalness,
                                       int master_kind, const GCL_String& comment, MXL_LabelType& out) const {
    GCL_ImsgCapture capture(status);
    MXL_EventInfo event(comment);
    if (!name_kind_fits(status, name, kLabelTypes)) return;
    GCL_String view = MXL_ViewTag::selector_view_tag(name);
    MXL_Vob in = vob();
    dbid_t made = 0;
    int rc = vob_lbtype_create(in.vob_handle(), name.name().c_str(), occurs, globalness, 0, master_kind,
                               view.c_str(), &event.record(), &made);
    take_new(status, in, rc, made, out);
}

void MXL_LabelTypeManager::delete_type(GCL_Status& status, const MXL_LabelType& type, bool flag,
                                       const GCL_String& comment) const {
    delete_family(status, type, flag, comment, vob_lbtype_delete);
}

// ---- hyperlink types

void MXL_HyperlinkManager::list_types(GCL_Status& status, GCL_HandleList& out, bool include_obsolete) const {
    list_family<MXL_HyperlinkType>(status, vob(), kHyperlinkTypes, out, include_obsolete);
}

// The attribute types reach the platform as bare dbids without a VOB beside them, so they need to
// belong to the VOB this manager works on.
void MXL_HyperlinkManager::create_type(GCL_Status& status, const MXL_ObjSelector& name, int from_occurs,
                                       int to_occurs, int globalness, int master_kind,
                                       const GCL_HandleList& attribute_types, const GCL_String& comment,
                                       MXL_HyperlinkType& out) const {
    GCL_ImsgCapture capture(status);
    MXL_EventInfo event(comment);
    if (!name_kind_fits(status, name, kHyperlinkTypes)) return;
    GCL_String view = MXL_ViewTag::selector_view_tag(name);
    std::vector<dbid_t> dbids;
    for (unsigned i = 0; i < attribute_types.Length(); ++i)
        dbids.push_back(attribute_types.get<MXL_AttributeType>(i).dbid());
    MXL_Vob in = vob();
    dbid_t made = 0;
    // An empty vector's data() need not be null, so null is passed explicitly along with a count
    // of 0. The vector must not change until the call returns, as the platform reads its storage
    // directly.
    int rc = vob_hltype_create(in.vob_handle(), name.name().c_str(), from_occurs, to_occurs, globalness, 0,
                               master_kind, dbids.empty() ? nullptr : dbids.data(), static_cast<int>(dbids.size()),
                               view.c_str(), &event.record(), &made);
    take_new(status, in, rc, made, out);
}

void MXL_HyperlinkManager::delete_type(GCL_Status& status, const MXL_HyperlinkType& type, bool flag,
                                       const GCL_String& comment) const {
    delete_family(status, type, flag, comment, vob_hltype_delete);
}

// ---- hyperlinks

void MXL_HyperlinkManager::create_hyperlink(GCL_Status& status, const MXL_HyperlinkType& type,
                                            const MXL_VobObject& x, const GCL_String& t1, const GCL_String& t2,
                                            const MXL_VobObject& b, const MXL_VobObject& c, const GCL_String& t3,
                                            bool f1, bool f2, const GCL_String& comment, const GCL_String& t4,
                                            MXL_Hyperlink& out) const {
    // A failure already in the status stops the method and is passed on untouched, so calls can be
    // chained. The caller must therefore hand in a good status, which the type-creating methods
    // above do not ask for.
    if (status.failed()) return;
    GCL_ImsgCapture capture(status);
    MXL_EventInfo event(comment);
    dbid_t made = 0;
    // The link is made in the VOB of its type, not in the manager's. `x` is passed by dbid alone
    // and so has to live in that VOB, while `b` brings its own VOB handle and may be elsewhere;
    // `c` is passed by dbid alone too.
    int rc = vob_hlink_create(type.vob().vob_handle(), type.dbid(), x.dbid(), t1.c_str(), t2.c_str(),
                              b.vob().vob_handle(), b.dbid(), c.dbid(), t3.c_str(), f1 ? 1 : 0, f2 ? 1 : 0, 0,
                              t4.c_str(), t4.c_str(), &event.record(), &made);
    if (rc != 0) return status.set(rc);
    // Uses the VOB of the type again, since that is where `made` is valid. Whether the new handle
    // could be built is left in the status.
    out = MXL_Hyperlink(status, type.vob(), made, 0);
}

// Puts its arguments in the order of the overload above, with `c` serving as both `x` and `c`. The
// texts change places as well: here the order is t1, t3, t2. The incoming status is checked there.
void MXL_HyperlinkManager::create_hyperlink(GCL_Status& status, const MXL_HyperlinkType& type, const GCL_String& t1,
                                            const MXL_VobObject& b, const GCL_String& t3, const MXL_VobObject& c,
                                            const GCL_String& t2, bool f1, bool f2, const GCL_String& comment,
                                            const GCL_String& t4, MXL_Hyperlink& out) const {
    create_hyperlink(status, type, c, t1, t2, b, c, t3, f1, f2, comment, t4, out);
}

// Names the link's type by number instead of by a type handle, so the VOB of `a` is used for the
// call and for the resulting handle.
void MXL_HyperlinkManager::create_wk_hyperlink(GCL_Status& status, const MXL_VobObject& a, const MXL_VobObject& b,
                                               int number, const GCL_String& comment, const GCL_String& t,
                                               MXL_Hyperlink& out) const {
    if (status.failed()) return;
    GCL_ImsgCapture capture(status);
    MXL_EventInfo event(comment);
    dbid_t made = 0;
    int rc = vob_hlink_create_wk(a.vob().vob_handle(), a.dbid(), b.vob().vob_handle(), b.dbid(), number, t.c_str(),
                                 t.c_str(), &event.record(), &made);
    if (rc != 0) return status.set(rc);
    out = MXL_Hyperlink(status, a.vob(), made, 0);
}

// Needs just the hyperlink itself, which supplies its VOB, dbid and view tag; the manager's own
// VOB plays no part.
void MXL_HyperlinkManager::delete_hyperlink(GCL_Status& status, const MXL_Hyperlink& hyperlink,
                                            const GCL_String& comment, int) const {
    GCL_ImsgCapture capture(status);
    MXL_EventInfo event(comment);
    GCL_String view = hyperlink.view_tag_text();
    status.set(vob_hlink_delete(hyperlink.vob().vob_handle(), hyperlink.dbid(), view.c_str(), &event.record()));
}

// Makes up to two passes over the object's hyperlinks, one for each side, and appends the results
// in that order. `out` is emptied at the start, and after a failure it may hold part of the list.
void MXL_HyperlinkManager::list_object_hyperlinks(GCL_Status& status, GCL_HandleList& out,
                                                  const MXL_VobObject& object, const MXL_HyperlinkType& type,
                                                  int direction) const {
    GCL_ImsgCapture capture(status);
    out.clear();
    MXL_Vob in = vob();
    // The object's dbid means something only in its own VOB: asked of
    // another VOB it would name an unrelated object there.
    if (!object.is_null() && !(object.vob() == in)) return status.set(MXL_ST_BAD_VALUE);
    // The body is tested before is_null() is asked. A type without a body, or a null one, gives
    // the filter 0, which is how the overload without a type asks for hyperlinks of all types.
    const dbid_t filter = (type.body() && !type.is_null()) ? type.dbid() : 0;
    for (int side = 1; side <= 2; ++side) {
        // Direction 1 or 2 selects that single side and any other value selects both. With
        // direction 2, side 1 is skipped and side 2 queries with the flag 1; with direction 0,
        // side 1 runs with flag 0 and then side 2 with flag 1.
        if ((direction == 1 || direction == 2) && side != direction) continue;
        // Each side is a listing of its own and needs a fresh cursor that starts at 0.
        vob_cursor_t cursor = 0;
        vob_hlinkh_t found[kBatch];
        for (;;) {
            int count = 0;
            int rc = vob_obj_next_hlinks(in.vob_handle(), object.dbid(), filter, side == 2 ? 1 : 0, &cursor, kBatch,
                                         found, &count);
            if (rc != 0) {
                close_cursor(in, cursor);
                return status.set(rc);
            }
            // Ends this side but not the method, so the other side still gets its turn.
            if (cursor == 0) break;
            for (int i = 0; i < count; ++i) {
                MXL_HyperlinkComposite composite(status, in, found[i]);
                if (status.failed()) {
                    // The cursor is still open in the middle of a batch and must be closed before
                    // returning.
                    close_cursor(in, cursor);
                    return;
                }
                out.append(composite);
            }
        }
    }
    status.clear();
}

// Passes a default-constructed type, which turns into filter 0 above.
void MXL_HyperlinkManager::list_object_hyperlinks(GCL_Status& status, GCL_HandleList& out,
                                                  const MXL_VobObject& object, int direction) const {
    list_object_hyperlinks(status, out, object, MXL_HyperlinkType(), direction);
}

// Resolves the number to a type object in this manager's VOB and then lists with that type as the
// filter. If either step fails, `out` is not even cleared, because that happens in the overload
// called last.
void MXL_HyperlinkManager::list_object_hyperlinks(GCL_Status& status, GCL_HandleList& out,
                                                  const MXL_VobObject& object, const int& number,
                                                  int direction) const {
    MXL_Vob in = vob();
    dbid_t type_object = 0;
    in.well_known_object(status, number, type_object);
    if (status.failed()) return;
    MXL_HyperlinkType type(status, in, type_object);
    if (status.failed()) return;
    list_object_hyperlinks(status, out, object, type, direction);
}
