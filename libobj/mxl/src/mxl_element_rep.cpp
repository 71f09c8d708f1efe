// Elements: construction with the element meta-type check, leaf names, the
// element type, the directory test, the trigger types that fire on it,
// checkout of the version a view selects, and printing.
#include <string>

#include "foundation/indent.h"
#include "morvex/fileutl.h"
#include "morvex/imsg.h"
#include "morvex/pfm.h"
#include "morvex/vob.h"
#include "morvex/vob_elem.h"
#include "morvex/vob_type.h"
#include "morvex/vob_utl.h"
#include "mxl/mxl_element_type.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_nil_body.h"
#include "mxl/mxl_trigger_type.h"
#include "mxl/mxl_version.h"
#include "mxl/mxl_view.h"
#include "mxl_checkout.h"

namespace {

enum {
    kMsgElementMetaType = 2,              // %s: meta-type name
    kMsgElementMetaTypeUnreadable = 3,
};

// The platform's pathname buffer: 1023 characters and the terminator.
constexpr std::size_t kPathSize = 1024;
constexpr int kDirectoryMetaType = 2;
// Sizes both the result array and the limit passed to the platform, which must agree.
constexpr int kTriggerBatch = 16;

}  // namespace

// The base takes the identity first and the element check follows, so a dbid of another kind of
// object shows up in the status.
MXL_ElementRep::MXL_ElementRep(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
    : MXL_FileSysObjRep(status, vob, dbid, false) {
    check_meta_type(status, mxl_is_element_meta_type, kMsgElementMetaType, kMsgElementMetaTypeUnreadable);
}

// Resolves in two stages: a direct element lookup for path-like selectors, then the general file
// system lookup if that was not tried or did not succeed.
MXL_ElementRep::MXL_ElementRep(GCL_Status& status, const MXL_ObjSelector& selector) {
    // Starting from a failure makes selector kinds that skip the direct lookup fall through to the
    // general one.
    status.set(MXL_ST_BAD_VALUE);
    int kind = selector.kind();
    if (kind == VOB_OBJSEL_PNAME || kind == VOB_OBJSEL_NONE) {
        GCL_ImsgCapture capture(status);
        vob_t handle = 0;
        dbid_t object = 0;
        int rc = vob_resolve_elem(selector.name().c_str(), 0, &handle, &object);
        if (rc != 0) {
            status.set(rc);
        } else {
            hold_resolved(status, handle, object, selector);
        }
    }
    // Only a held element ends the work here; a failed direct lookup is not final, and its status
    // gives way to that of the second stage.
    if (status.ok()) return;
    int found = resolve_file_sys(status, selector);
    // The general lookup returns the meta-type it found, and one that is not an element's is
    // turned down here.
    if (status.ok() && !mxl_is_element_meta_type(found)) reject_meta_type(status, kMsgElementMetaType, found);
}

// A failed pathname leaves out untouched, while a path that cannot be split empties it and gives
// MXL_ST_BAD_VALUE.
void MXL_ElementRep::leaf_name(GCL_Status& status, const MXL_ViewTag& view_tag, GCL_String& out) const {
    GCL_String path;
    pathname(status, view_tag, path);
    if (status.failed()) return;
    char directory[kPathSize] = {};
    char leaf[kPathSize] = {};
    if (fileutl_strip_leaf(path.c_str(), kPathSize, directory, kPathSize, leaf) != 0) {
        status.set(MXL_ST_BAD_VALUE);
        out = GCL_String("");
        return;
    }
    status.clear();
    out = GCL_String(leaf);
}

void MXL_ElementRep::element_type(GCL_Status& status, MXL_ElementType& out) const {
    GCL_ImsgCapture capture(status);
    dbid_t type = 0;
    int rc = vob_obj_get_type(vob.vob_handle(), dbid, &type);
    if (rc != 0) return status.set(rc);
    // From here out is replaced even if building the type fails, so the status decides whether it
    // can be used.
    out = MXL_ElementType(status, vob, type);
}

// Returns the same value it stores. A failed meta-type read also gives false, so check the status
// before taking false to mean "not a directory".
bool MXL_ElementRep::is_directory(GCL_Status& status, bool& out) const {
    int found = 0;
    meta_type(status, found);
    out = status.ok() && found == kDirectoryMetaType;
    return out;
}

// Finds the version the view selects for this element, and that version's branch, then checks it
// out. Each step needs the result of the one before, so the first failure ends the work with
// nothing checked out.
void MXL_ElementRep::checkout(GCL_Status& status, const GCL_String& comment, bool first_option,
                              bool second_option) const {
    MXL_ViewTag view_tag(status, view_tag_text());
    if (status.failed()) return;
    GCL_ImsgCapture capture(status);
    MXL_CheckoutView in_view;
    if (!mxl_read_checkout_view(status, view_tag, in_view)) return;

    // The selector's text without its version extension names the element
    // in the view. The platform takes at most 1023 characters: a longer
    // text is refused rather than cut.
    std::string text = const_cast<MXL_ElementRep*>(this)->selector().selector().c_str();
    if (text.size() >= kPathSize) return status.set(MXL_ST_BAD_VALUE);
    char stripped[kPathSize] = {};
    // copy() writes no terminator; the zero-filled buffer supplies it. The longest accepted text,
    // 1023 characters, fills indexes 0 to 1022 and leaves the last byte zero.
    text.copy(stripped, text.size());
    // Edits the buffer in place, which is why the text was copied out of the string.
    tbs_strip_ver_ext_chars(stripped);
    MXL_ObjSelector element_selector(status, GCL_String(stripped));
    if (status.failed()) return;

    MXL_View view(status, view_tag);
    if (status.failed()) return;
    // Built from the stripped name, so a version extension in the original selector has no say in
    // which version is taken.
    MXL_Version version(status, element_selector, view.is_snapshot_view());
    if (status.failed()) return;
    MXL_Branch branch;
    // The branch is asked of the version itself, so the two ids passed on belong together.
    version.branch(status, branch);
    if (status.failed()) return;

    mxl_run_checkout(status, vob, stripped, dbid, branch.dbid(), version.dbid(), in_view,
                     mxl_checkout_flags(first_option, second_option), comment);
}

// The list is emptied first, so a null element gives an empty one. After a failure in a later
// batch, the types already added stay in it.
void MXL_ElementRep::list_trigger_types(GCL_Status& status, GCL_HandleList& out, int flag) const {
    out.clear();
    if (is_null()) return status.clear();
    GCL_ImsgCapture capture(status);
    vob_cursor_t cursor = 0;
    auto close = [&] {
        // A cursor of 0 means there is nothing open, so this can be called at any point, even
        // before the first fetch.
        if (cursor != 0) vob_ob_cursor_close(vob.vob_handle(), &cursor);
    };
    // A raise from the platform closes the open cursor and travels on.
    pfm_cleanup_run(
        [&] {
            dbid_t found[kTriggerBatch];
            while (true) {
                int count = 0;
                int rc = vob_obj_next_triggers(vob.vob_handle(), dbid, flag, &cursor, kTriggerBatch, found, &count);
                if (rc != 0) {
                    close();
                    return status.set(rc);
                }
                // The end is told by the cursor being 0 after a successful call; a short batch
                // alone does not stop the loop.
                if (cursor == 0) return status.clear();
                for (int i = 0; i < count; ++i) {
                    // Each type is checked with its own status, which is copied to the caller's
                    // only on failure, after the cursor is closed.
                    GCL_Status own;
                    MXL_TriggerType type(own, vob, found[i]);
                    // A handle that failed its check is not listed.
                    if (own.failed()) {
                        close();
                        status = own;
                        return;
                    }
                    out.append(type);
                }
            }
        },
        [&](int) { close(); });
}

// The type and the directory test are queried separately, so a failure of one prints its ERROR
// lines and the other is still attempted.
std::ostream& MXL_ElementRep::print(std::ostream& out) const {
    GCL_IndentBlock block("Element Type");
    MXL_FileSysObjRep::print(out);
    const char* at = GCL_IndentBlock::indent();
    GCL_Status own;
    MXL_ElementType type;
    {
        // The braces end the capture before the status is examined and printed.
        GCL_ImsgCapture capture(own);
        element_type(own, type);
    }
    if (own.ok())
        out << at << type << "\n";
    else
        out << at << "ERROR: Failed to get type ." << "\n" << at << own.text().c_str() << "\n";
    bool directory = false;
    {
        GCL_ImsgCapture capture(own);
        is_directory(own, directory);
    }
    if (own.ok())
        out << at << "Is Directory: " << (directory ? "TRUE" : "FALSE") << "\n";
    else
        out << at << "ERROR: Failed to get is_directory." << "\n" << at << own.text().c_str() << "\n";
    return out;
}

// ---- MXL_Element

MXL_ElementRep* MXL_Element::held() const { return mxl_held_body(rep()); }

MXL_Element::MXL_Element() : MXL_FileSysObj(mxl_nil_body<MXL_ElementRep>()) {}

MXL_Element::MXL_Element(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
    : MXL_FileSysObj(new MXL_ElementRep(status, vob, dbid)) {}

MXL_Element::MXL_Element(GCL_Status& status, const MXL_ObjSelector& selector)
    : MXL_FileSysObj(new MXL_ElementRep(status, selector)) {}

// A body that is not an element casts to null, which leaves this handle without a body.
MXL_Element::MXL_Element(const MXL_VobObject& object)
    : MXL_FileSysObj(dynamic_cast<MXL_ElementRep*>(object.rep())) {}
