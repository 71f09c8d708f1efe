// Named objects: lookup by name and by selector, names and renaming, the
// named-object part of an update, selectors and printing.
#include <string>

#include "foundation/indent.h"
#include "foundation/internal_error.h"
#include "morvex/imsg.h"
#include "morvex/vob_ob.h"
#include "morvex/vob_obj.h"
#include "morvex/vob_type.h"
#include "mxl/mxl_event.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_nil_body.h"
#include "mxl/mxl_type_obj.h"
#include "mxl_platform_selector.h"

namespace {

// Finds named objects by dbid, by name in a VOB or by selector, and reads, changes and prints
// their names. The selector constructors go through resolve, which looks the name up directly when
// the selector has the expected kind and otherwise finds the object first and checks its
// meta-type. Errors travel in the GCL_Status argument, and a failed lookup still leaves a body
// behind, so callers have to test the status. A successful direct lookup caches its selector, and
// set_name drops that cache when the name changes.
const char* const kSource = "\\libobj\\mxl\\mxl_named_obj_rep";

// Main-table positions printed by lookups.
enum {
    // These are zero-based positions in kMainTexts, not message ids: position 24 has id 25. A text
    // inserted before one of them makes the lookup print the wrong message with mismatched
    // arguments.
    kMsgNotFoundBySelector = 23,   // %s meta-type name, %s selector
    kMsgWrongMetaType = 24,        // %s selector, %s found, %s expected
    kMsgNoneSelected = 39,         // %s kind word, %s selector
};

const msg_table* main_table() { return _mxl_mxl_msg_table_adr(); }

// The pointer borrows the string's buffer, so the caller keeps the string alive through the
// platform call, as set_name does with its local view.
const char* or_null(const GCL_String& text) { return text.length() ? text.c_str() : nullptr; }

}  // namespace

// The accepted values have gaps: 18 and 20 pass but 19 does not, and 24 passes while 25 and 26 do
// not.
bool mxl_is_named_meta_type(int meta_type) {
    return (meta_type >= 12 && meta_type <= 18) || meta_type == 20 || meta_type == 24 ||
           (meta_type >= 27 && meta_type <= 34);
}

// ---- construction and lookup

MXL_NamedObjRep::MXL_NamedObjRep(GCL_Status& status, const MXL_Vob& object_vob, const int& meta_type,
                                 const dbid_t& object_dbid)
    : MXL_VobObjectRep(status, object_vob, meta_type, object_dbid) {}

// With check_meta_type set, an object that exists but is not a named one gives
// MXL_ST_WRONG_META_TYPE. Without it the meta-type is not queried here.
MXL_NamedObjRep::MXL_NamedObjRep(GCL_Status& status, const MXL_Vob& object_vob, const dbid_t& object_dbid,
                                 bool check_meta_type)
    : MXL_VobObjectRep(status, object_vob, object_dbid) {
    if (!check_meta_type) return;
    int found = 0;
    meta_type(status, found);
    if (status.ok() && !mxl_is_named_meta_type(found)) status.set(MXL_ST_WRONG_META_TYPE);
}

MXL_NamedObjRep::MXL_NamedObjRep(GCL_Status& status, const MXL_ObjSelector& selector,
                                 const MXL_ObjSelKind& expected) {
    resolve(status, selector, expected);
}

// Looks the name up in a VOB already at hand. Unlike resolve, it prints no message of its own when
// nothing is found and caches no selector.
MXL_NamedObjRep::MXL_NamedObjRep(GCL_Status& status, const MXL_Vob& object_vob, const int& meta_type,
                                 GCL_String object_name) {
    GCL_ImsgCapture capture(status);
    dbid_t found = 0;
    int rc = vob_obj_resolve(object_vob.vob_handle(), meta_type, object_name.c_str(), &found);
    if (rc != 0) {
        status.set(rc);
        return;
    }
    init(status, object_vob, found);
}

// Parses the selector text again with context_vob, whose tag fills a missing context. The
// selector's own kind is passed, not the expected one, so that resolve can still notice a
// mismatch.
MXL_NamedObjRep::MXL_NamedObjRep(GCL_Status& status, const MXL_ObjSelector& selector,
                                 const MXL_ObjSelKind& expected, const MXL_Vob& context_vob) {
    MXL_ObjSelector with_vob(status, selector.selector(), selector.kind(), context_vob);
    if (status.failed()) return;
    resolve(status, with_vob, expected);
}

// Takes one of two paths. If the kinds match, the context names the VOB and the name is looked up
// there under the expected meta-type. If not, resolve_by_id finds whatever the selector denotes
// and its meta-type decides: a pathname selector is accepted when the object behind it has the
// expected meta-type.
void MXL_NamedObjRep::resolve(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_ObjSelKind& expected) {
    GCL_ImsgCapture capture(status);
    if (selector.kind() == expected) {
        // A context without kind word reads as the VOB's tag.
        MXL_ObjSelector context(status, selector.context());
        if (status.failed()) return;
        MXL_Vob object_vob(status, context);
        if (status.failed()) return;
        dbid_t found = 0;
        int rc = vob_obj_resolve(object_vob.vob_handle(), expected.mtype(), selector.name().c_str(), &found);
        if (rc != 0) {
            status.set(rc);
            // Other failures reach the caller through the status alone; the "Could not find" text
            // would be misleading for them.
            if (rc == MXL_ST_NOT_FOUND)
                imsg_print(MXL_CLASS_ERROR, main_table(), kMsgNotFoundBySelector,
                           vob_utl_mtype_to_str(expected.mtype()), selector.selector().c_str());
            return;
        }
        init(status, object_vob, found);
        cached_selector_ = selector;
        return;
    }
    resolve_by_id(status, selector);
    if (status.failed()) {
        if (status.code() == MXL_ST_WRONG_SELECTOR_KIND)
            imsg_print(MXL_CLASS_ERROR, main_table(), kMsgNoneSelected, expected.str().c_str(),
                       selector.selector().c_str());
        return;
    }
    int found = 0;
    meta_type(status, found);
    if (status.failed()) return;
    if (found != expected.mtype()) {
        // The body keeps the object found; the status tells the caller it is of the wrong kind.
        status.set(MXL_ST_WRONG_META_TYPE);
        imsg_print(MXL_CLASS_ERROR, main_table(), kMsgWrongMetaType, selector.selector().c_str(),
                   vob_utl_mtype_to_str(found), vob_utl_mtype_to_str(expected.mtype()));
        return;
    }
    status.clear();
}

// ---- names

void MXL_NamedObjRep::get_name(GCL_Status& status, GCL_String& out) const {
    if (!gcl_require(status, !is_null(), kSource, __LINE__)) return;
    GCL_ImsgCapture capture(status);
    char buffer[256];
    int rc = vob_obj_get_name(vob.vob_handle(), dbid, sizeof buffer, buffer);
    // After a failure the buffer may hold no terminated text, so it is emptied; out then becomes
    // an empty string.
    if (rc != 0) buffer[0] = '\0';
    status.set(rc);
    out = GCL_String(buffer);
}

// Gives some text in every case, and errors stay in local statuses. The real name comes first,
// then a selector built from the dbid (dbid 57 gives the name part "57" with the VOB's selector as
// context), and last a fixed placeholder.
GCL_String MXL_NamedObjRep::name() const {
    GCL_Status own;
    // An empty body has no name: asking would only log an internal error.
    if (!is_null()) {
        GCL_String found;
        get_name(own, found);
        if (own.ok()) return found;
    }
    GCL_Status built;
    GCL_ImsgCapture capture(built);
    MXL_ObjSelector by_dbid(built, GCL_String(std::to_string(dbid).c_str()), MXL_ObjSelKind(3).str(),
                            vob.selector().selector());
    if (built.ok()) return by_dbid.selector();
    return GCL_String("<name not available>");
}

void MXL_NamedObjRep::set_name(GCL_Status& status, const GCL_String& new_name, const GCL_String& comment) const {
    if (!gcl_require(status, !is_null(), kSource, __LINE__)) return;
    GCL_ImsgCapture capture(status);
    MXL_EventInfo event(comment, vob);
    GCL_String view = view_tag_text();
    status.set(vob_obj_set_name(vob.vob_handle(), dbid, 0, new_name.c_str(), or_null(view), &event.record(), 0, 0));
    // A selector made from the old name would name nothing (or another object) now.
    if (status.ok()) {
        // The method is const but the cache has to go, hence the cast. A pathname selector is
        // kept.
        auto* self = const_cast<MXL_NamedObjRep*>(this);
        if (self->cached_selector_.kind() != MXL_SELKIND_PATHNAME) self->cached_selector_.clear();
    }
}

// ---- updates

void MXL_NamedObjRep::apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) {
    // The rename runs before the base class's part, and its failure stops the update. If the base
    // part fails afterwards, the new name stays in place.
    if (update.is_a(2)) {
        MXL_NamedObjUpdate request(update);
        if (request.has_name()) {
            set_name(status, request.name(), comment);
            if (status.failed()) return;
        }
    }
    MXL_VobObjectRep::apply(status, update, comment);
}

// ---- selectors

void mxl_platform_selector(const MXL_VobObjectRep& object, GCL_Status& status, const MXL_ViewTag& view_tag,
                           MXL_ObjSelector& out) {
    char buffer[1024] = {};
    int rc = 0;
    {
        // A refusal by the platform only means that the fallback is used, so it is caught in a
        // local status and does not reach the caller's. The block ends the capture before the
        // fallback runs.
        GCL_Status own;
        GCL_ImsgCapture capture(own);
        rc = vob_obj_get_selector(object.vob.vob_handle(), object.dbid, sizeof buffer, buffer);
    }
    // The qualified name switches off virtual dispatch. A plain call would reach
    // MXL_NamedObjRep::make_selector, which calls this function again without end.
    if (rc != 0) return object.MXL_VobObjectRep::make_selector(status, view_tag, out);
    // If this parse fails, out receives the cleared selector and the status holds the code.
    MXL_ObjSelector parsed(status, GCL_String(buffer));
    out = parsed;
}

void MXL_NamedObjRep::make_selector(GCL_Status& status, const MXL_ViewTag& view_tag, MXL_ObjSelector& out) const {
    mxl_platform_selector(*this, status, view_tag, out);
}

// ---- printing

std::ostream& MXL_NamedObjRep::print(std::ostream& out) const {
    GCL_IndentBlock block("Named Object");
    MXL_VobObjectRep::print(out);
    // A missing name is printed as an error line with its reason; the rest of the output is not
    // affected.
    GCL_Status own;
    GCL_String found;
    get_name(own, found);
    const char* at = GCL_IndentBlock::indent();
    if (own.ok())
        out << at << "Name: " << found.c_str() << "\n";
    else
        out << at << "ERROR: Failed to get name." << "\n" << at << own.text().c_str() << "\n";
    return out;
}

// ---- MXL_NamedObj

MXL_NamedObj::MXL_NamedObj() : MXL_VobObject(mxl_nil_body<MXL_NamedObjRep>()) {}

// The body is null after this when the object is not a named one; named() then answers with the
// nil body.
MXL_NamedObj::MXL_NamedObj(const MXL_VobObject& object)
    : MXL_VobObject(static_cast<MXL_VobObjectRep*>(dynamic_cast<MXL_NamedObjRep*>(object.rep()))) {}

MXL_NamedObj::MXL_NamedObj(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid, bool check_meta_type)
    : MXL_VobObject(new MXL_NamedObjRep(status, vob, dbid, check_meta_type)) {}

MXL_NamedObj::MXL_NamedObj(GCL_Status& status, const MXL_Vob& vob, const int& meta_type, const GCL_String& name)
    : MXL_VobObject(new MXL_NamedObjRep(status, vob, meta_type, name)) {}

MXL_NamedObjRep* MXL_NamedObj::named() const { return rep() ? rep() : mxl_nil_body<MXL_NamedObjRep>(); }
