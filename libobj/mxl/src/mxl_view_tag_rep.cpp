// View tags: registry loads, the view finders of this process and the
// view-tag cursor.
#include <memory>

#include "morvex/fileutl.h"
#include "morvex/imsg.h"
#include "morvex/view.h"
#include "morvex/vob_utl.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_nil_body.h"
#include "mxl/mxl_view_tag.h"
#include "mxl_registry_lookup.h"

namespace {

// Loads view tags from the registry, finds the tag that applies to this process and walks the tags
// of a region. The finders return a tag name, and building a tag from that name does the registry
// load; the handle forms print messages, while the text forms run the same finders quietly. The
// loads by name, by oid and from an entry meet in load_from_entry, which also looks up the view
// object for the storage path. A load that fails clears the rep's loaded fields. The cursor
// fetches entries in batches and builds each tag with a status of its own.
const char* const kSource = "\\libobj\\mxl\\mxl_view_tag_rep";
constexpr int kTagBufferSize = 256;
constexpr int kViewRootSize = 1024;
constexpr unsigned kCursorBatch = 32;

const msg_table* main_table() { return _mxl_mxl_msg_table_adr(); }
const msg_table* view_table() { return _mxl_view_mxl_msg_table_adr(); }

// A text key of an entry; global paths stored as "<no-gpath>" read as empty.
int read_text(const rgy_entry_t* entry, int key, GCL_String& out) {
    // A key that cannot be read returns its code and leaves out unchanged; a null text counts as
    // empty.
    const char* text = nullptr;
    int rc = rgy_getstring_from_entry_const(entry, key, &text);
    if (rc != 0) return rc;
    if (key == RGY_KEY_GLOBAL_PATH && std::string_view(text ? text : "") == RGY_NO_GPATH) text = "";
    out = GCL_String(text ? text : "");
    return 0;
}

// ---- Finding the tag name of a view that applies to this process.

GCL_String find_cdview(GCL_Status& status, bool quiet) {
    // quiet suppresses the message but not the code: find_working_view relies on seeing
    // MXL_ST_NO_VIEW in status.
    GCL_ImsgCapture capture(status);
    char tag[kTagBufferSize] = {};
    int rc = view_cdview_view_info(tag, kTagBufferSize, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (rc != 0) {
        status.set(rc);
        if (!quiet) {
            if (rc == MXL_ST_NO_VIEW)
                imsg_print(MXL_CLASS_ERROR, view_table(), MXL_VMSG_CWD_NOT_IN_VIEW);
            else
                imsg_print(MXL_CLASS_ERROR, view_table(), MXL_VMSG_NO_CDVIEW_INFO, tbs_strerror(rc));
        }
        return GCL_String();
    }
    status.clear();
    return GCL_String(tag);
}

// Same contract as find_cdview, for the view set for the process: an empty name on failure, with
// the code in status even when quiet.
GCL_String find_set_view(GCL_Status& status, bool quiet) {
    GCL_ImsgCapture capture(status);
    char tag[kTagBufferSize] = {};
    int rc = view_current_view_info(tag, kTagBufferSize, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (rc != 0) {
        status.set(rc);
        if (!quiet) {
            if (rc == MXL_ST_NO_VIEW)
                imsg_print(MXL_CLASS_ERROR, view_table(), MXL_VMSG_NO_VIEW_SET);
            else
                imsg_print(MXL_CLASS_ERROR, view_table(), MXL_VMSG_NO_SET_VIEW_INFO, tbs_strerror(rc));
        }
        return GCL_String();
    }
    status.clear();
    return GCL_String(tag);
}

GCL_String find_working_view(GCL_Status& status, bool quiet) {
    GCL_ImsgCapture capture(status);
    // The view of the current directory wins. The set view is tried only when the directory is in
    // no view; another error stops the search. Both are asked quietly so that a failure prints one
    // message, chosen below.
    GCL_String name = find_cdview(status, true);
    if (status.code() == MXL_ST_NO_VIEW) name = find_set_view(status, true);
    if (status.failed() && !quiet) {
        if (status.code() == MXL_ST_NO_VIEW)
            imsg_print(MXL_CLASS_ERROR, view_table(), MXL_VMSG_NO_VIEW_AT_ALL);
        else
            imsg_print(MXL_CLASS_ERROR, view_table(), MXL_VMSG_NO_WORKING_VIEW_INFO, tbs_strerror(status.code()));
    }
    return name;
}

GCL_String find_path_view(GCL_Status& status, const GCL_String& path, bool quiet) {
    // Three texts are shortcuts: empty means the working view, "/" the set view and "." the
    // current directory's view. Other paths are resolved to their view.
    std::string_view text(path.c_str());
    if (text.empty()) return find_working_view(status, quiet);
    if (text == "/") return find_set_view(status, quiet);
    if (text == ".") return find_cdview(status, quiet);
    GCL_ImsgCapture capture(status);
    char tag[kTagBufferSize] = {};
    int rc = vob_utl_get_view_from_path(path.c_str(), quiet ? 1 : 0, tag);
    if (rc == 0) {
        status.clear();
        return GCL_String(tag);
    }
    // A path outside a view falls back to the set view, which then reports success or failure
    // itself; other codes are returned as they are.
    if (rc == MXL_ST_NO_VIEW) return find_set_view(status, quiet);
    status.set(rc);
    return GCL_String();
}

GCL_String find_selector_view(GCL_Status& status, const MXL_ObjSelector& selector, bool quiet) {
    GCL_String path;
    // A pathname or VOB selector supplies its own name as the path. Other kinds use their context,
    // read as a VOB selector, when it was given explicitly. With a defaulted context the path
    // stays empty and the search ends at the working view.
    if (selector.kind() == MXL_SELKIND_PATHNAME || selector.kind() == MXL_SELKIND_VOB) {
        path = selector.name();
    } else if (!selector.context_defaulted()) {
        MXL_ObjSelector context(status, selector.context(), MXL_ObjSelKind(MXL_SELKIND_VOB));
        if (status.failed()) return GCL_String();
        path = context.name();
    }
    return find_path_view(status, path, quiet);
}

// A handle form of a finder: assigns the tag when the name was found.
void assign_found(GCL_Status& status, const GCL_String& name, MXL_ViewTag& out) {
    // A failed search leaves out as it was. After a successful one the registry load can still
    // fail, so the status needs testing again.
    if (status.ok()) out = MXL_ViewTag(status, name);
}

}  // namespace

// ---- MXL_ViewTagRep

bool MXL_ViewTagRep::is_equal(const GCL_Body* other) const {
    // Tags are compared by view oid, so two tags of the same view are equal even if their names or
    // regions differ.
    const auto* tag = dynamic_cast<const MXL_ViewTagRep*>(other);
    return tag && view_oid == tag->view_oid;
}

// Resets the fields that come from the registry, so a failed load does not leave a half-filled
// tag. extra_text is set by the caller and is kept.
void MXL_ViewTagRep::clear() {
    view_oid = MXL_Oid();
    region = GCL_String();
    tag_name = GCL_String();
    host = GCL_String();
    storage_path = GCL_String();
    global_path = GCL_String();
    comment = GCL_String();
}

bool MXL_ViewTagRep::fill_default_region(GCL_Status& status) {
    GCL_ImsgCapture capture(status);
    const char* name = nullptr;
    int rc = rgy_get_default_region(&name);
    if (rc != 0) {
        status.set(rc);
        imsg_print(MXL_CLASS_ERROR, main_table(), MXL_MSG_DEFAULT_REGION_VIEW);
        // Also drops the oid that load_by_oid stored before asking for the region.
        clear();
        return false;
    }
    region = GCL_String(name ? name : "");
    status.clear();
    return true;
}

void MXL_ViewTagRep::load_by_name(GCL_Status& status, const GCL_String& name, const GCL_String* given_region) {
    // A null given_region selects the default region; a failure to get that one has already filled
    // status and cleared the rep.
    if (given_region)
        region = *given_region;
    else if (!fill_default_region(status))
        return;
    GCL_ImsgCapture capture(status);
    MXL_RegistryLookup lookup(MXL_MSG_VIEW_ENTRY_DELETE, MXL_MSG_VIEW_CURSOR_CLOSE, kSource, status);
    int rc = lookup.by_string(RGY_KIND_VIEW_TAG, region.c_str(), RGY_KEY_TAG_NAME, name.c_str());
    if (rc != 0) {
        status.set(rc);
        clear();
    } else if (lookup.count() == 0) {
        // A name must match exactly one entry: none gives MXL_ST_NOT_FOUND and two or more
        // MXL_ST_DUPLICATE. Unlike load_by_oid, no entry is picked from several.
        status.set(MXL_ST_NOT_FOUND);
        imsg_print(MXL_CLASS_ERROR, main_table(), MXL_MSG_NO_VIEW_TAG, name.c_str());
        clear();
    } else if (lookup.count() > 1) {
        status.set(MXL_ST_DUPLICATE);
        imsg_print(MXL_CLASS_ERROR, view_table(), MXL_VMSG_DUPLICATE_TAG, name.c_str());
        clear();
    } else {
        load_from_entry(status, lookup.entry(0));
    }
    // Comes after the branches because load_from_entry still reads an entry held by the lookup.
    lookup.finish(__LINE__);
}

void MXL_ViewTagRep::load_by_oid(GCL_Status& status, const MXL_Oid& view_id) {
    // Stored up front, then overwritten from the entry when the load succeeds or cleared when it
    // fails.
    view_oid = view_id;
    if (!fill_default_region(status)) return;
    GCL_ImsgCapture capture(status);
    MXL_RegistryLookup lookup(MXL_MSG_VIEW_ENTRY_DELETE, MXL_MSG_VIEW_CURSOR_CLOSE, kSource, status);
    int rc = lookup.by_uuid(RGY_KIND_VIEW_TAG, region.c_str(), RGY_KEY_VIEW_UUID, MXL_Uuid(view_id).raw());
    if (rc != 0) {
        status.set(rc);
        clear();
    } else if (lookup.count() == 0) {
        status.set(MXL_ST_NOT_FOUND);
        imsg_print(MXL_CLASS_ERROR, main_table(), MXL_MSG_NO_VIEW_TAG_FOR_OID, view_id.to_str().c_str());
        clear();
    } else {
        if (lookup.count() > 1) {
            // Several tags of one view: the first is taken; its load decides.
            status.set(MXL_ST_DUPLICATE);
            // Only a warning: with two tags for a view, the duplicate code set here is replaced by
            // the result of load_from_entry, which clears it on success.
            imsg_print(MXL_CLASS_WARNING, view_table(), MXL_VMSG_MULTIPLE_TAGS, view_id.to_str().c_str());
        }
        load_from_entry(status, lookup.entry(0));
    }
    lookup.finish(__LINE__);
}

void MXL_ViewTagRep::load_from_entry(GCL_Status& status, const rgy_entry_t* entry) {
    MXL_Uuid uuid;
    // The reads are chained on rc, so the first failure skips the rest and is the code reported.
    int rc = rgy_getuuid_from_entry_fast(entry, RGY_KEY_VIEW_UUID, &uuid.raw());
    if (rc == 0) view_oid = MXL_Oid(uuid);
    if (rc == 0) rc = read_text(entry, RGY_KEY_TAG_NAME, tag_name);
    if (rc == 0) rc = read_text(entry, RGY_KEY_REGION, region);
    if (rc == 0) rc = read_text(entry, RGY_KEY_HOST, host);
    if (rc == 0) rc = read_text(entry, RGY_KEY_GLOBAL_PATH, global_path);
    if (rc == 0) {
        rc = read_text(entry, RGY_KEY_COMMENT, comment);
        // The comment is the one optional text. An entry without it loads with an empty comment,
        // while a missing name, region, host or global path fails the load.
        if (rc == MXL_ST_NOT_FOUND) {
            comment = GCL_String();
            rc = 0;
        }
    }
    if (rc != 0) {
        status.set(rc);
        clear();
        return;
    }
    // The view object (no region) holds the storage path.
    MXL_RegistryLookup lookup(MXL_MSG_VIEW_ENTRY_DELETE, MXL_MSG_VIEW_CURSOR_CLOSE, kSource, status);
    // Joined to the tag by the view uuid just read. Exactly one view object is expected; none or
    // several fail the load and clear what the tag entry supplied.
    rc = lookup.by_uuid(RGY_KIND_VIEW_OBJECT, nullptr, RGY_KEY_VIEW_UUID, uuid.raw());
    if (rc != 0) {
        status.set(rc);
        clear();
    } else if (lookup.count() == 0) {
        status.set(MXL_ST_NOT_FOUND);
        imsg_print(MXL_CLASS_ERROR, main_table(), MXL_MSG_NO_VIEW_OBJECT_FOR_TAG, tag_name.c_str());
        clear();
    } else if (lookup.count() > 1) {
        status.set(MXL_ST_DUPLICATE);
        imsg_print(MXL_CLASS_ERROR, view_table(), MXL_VMSG_MULTIPLE_VIEW_OBJECTS, uuid.to_str().c_str());
        clear();
    } else if ((rc = read_text(lookup.entry(0), RGY_KEY_STORAGE_PATH, storage_path)) != 0) {
        status.set(rc);
        clear();
    } else {
        // Also wipes a duplicate code left by load_by_oid, so a view with several tags still ends
        // in success.
        status.clear();
    }
    lookup.finish(__LINE__);
}

// ---- MXL_ViewTag

MXL_ViewTag::MXL_ViewTag() : GCL_Handle<MXL_ViewTagRep>(mxl_nil_body<MXL_ViewTagRep>()) {}

// Without a region the name is looked up in the default region, so the same name may load a
// different tag when that default changes.
MXL_ViewTag::MXL_ViewTag(GCL_Status& status, const GCL_String& tag_name)
    : GCL_Handle<MXL_ViewTagRep>(new MXL_ViewTagRep()) {
    rep()->load_by_name(status, tag_name, nullptr);
}

MXL_ViewTag::MXL_ViewTag(GCL_Status& status, const GCL_String& tag_name, const GCL_String& region)
    : GCL_Handle<MXL_ViewTagRep>(new MXL_ViewTagRep()) {
    rep()->load_by_name(status, tag_name, &region);
}

MXL_ViewTag::MXL_ViewTag(GCL_Status& status, const MXL_Oid& view_id)
    : GCL_Handle<MXL_ViewTagRep>(new MXL_ViewTagRep()) {
    rep()->load_by_oid(status, view_id);
}

// The entry stays with the caller, who deletes it; ViewTagCursor::fetch does so right after
// building the tag.
MXL_ViewTag::MXL_ViewTag(GCL_Status& status, const rgy_entry_t* entry)
    : GCL_Handle<MXL_ViewTagRep>(new MXL_ViewTagRep()) {
    rep()->load_from_entry(status, entry);
}

// Starts as the nil tag through the default constructor, so a path with no view leaves a usable
// handle object and the reason in status.
MXL_ViewTag::MXL_ViewTag(GCL_Status& status, const MXL_Pathname& pathname) : MXL_ViewTag() {
    GCL_String name = find_path_view(status, pathname.path, false);
    assign_found(status, name, *this);
}

// Works like the pathname form, with the path taken from the selector or its context.
MXL_ViewTag::MXL_ViewTag(GCL_Status& status, const MXL_ObjSelector& selector) : MXL_ViewTag() {
    GCL_String name = find_selector_view(status, selector, false);
    assign_found(status, name, *this);
}

// Generates a getter whose name is also the name of the rep member it returns, so the two must
// stay in step. A handle without a rep gives MXL_ST_BAD_VALUE and leaves out unchanged.
#define MXL_VIEW_TAG_GETTER(field, type)                                    \
    void MXL_ViewTag::field(GCL_Status& status, type& out) const {          \
        if (!rep()) return status.set(MXL_ST_BAD_VALUE);                    \
        status.clear();                                                     \
        out = rep()->field;                                                 \
    }
MXL_VIEW_TAG_GETTER(view_oid, MXL_Oid)
MXL_VIEW_TAG_GETTER(region, GCL_String)
MXL_VIEW_TAG_GETTER(tag_name, GCL_String)
MXL_VIEW_TAG_GETTER(host, GCL_String)
MXL_VIEW_TAG_GETTER(storage_path, GCL_String)
MXL_VIEW_TAG_GETTER(global_path, GCL_String)
MXL_VIEW_TAG_GETTER(comment, GCL_String)
MXL_VIEW_TAG_GETTER(extra_text, GCL_String)
#undef MXL_VIEW_TAG_GETTER

void MXL_ViewTag::set_extra_text(const GCL_String& text) {
    // On a handle without a rep the text is silently dropped.
    if (rep()) rep()->extra_text = text;
}

bool MXL_ViewTag::has_extra_text() const { return rep() && rep()->extra_text.length() != 0; }

// True requires both that a root path can be formed from the tag name and that the path exists.
bool MXL_ViewTag::view_root_exists() const {
    if (!rep()) return false;
    char root[kViewRootSize] = {};
    return tbs_view_root(root, rep()->tag_name.c_str()) == 0 && fileutl_exists(root);
}

bool MXL_ViewTag::is_ws_tag() const {
    if (!rep()) return false;
    int snapshot = 0;
    // The call must succeed and the flag must be exactly 1; other values read as false.
    return view_ws_is_ws_tag(rep()->tag_name.c_str(), &snapshot) == 0 && snapshot == 1;
}

// Leaves messages to the caller, unlike fill_default_region. An empty result with a good status
// means the registry gave a null name.
GCL_String MXL_ViewTag::default_region(GCL_Status& status) {
    GCL_ImsgCapture capture(status);
    const char* name = nullptr;
    int rc = rgy_get_default_region(&name);
    status.set(rc);
    return rc == 0 && name ? GCL_String(name) : GCL_String();
}

void MXL_ViewTag::list_view_tags(GCL_Status& status, GCL_HandleList& out, const GCL_String& region) {
    std::unique_ptr<GCL_Cursor<MXL_ViewTag>> cursor(ViewTagCursor::create(region));
    GCL_ImsgCapture capture(status);
    out.clear();
    // Clears the status before the walk, since the loop writes to it only when an item fails.
    status.reset(0);
    for (; !cursor->is_done(); cursor->next()) {
        const GCL_Status* item_status = cursor->current_status();
        // A tag that fails to load is left out, but the walk goes on. If the second of three
        // fails, the list has two tags and status holds that failure; with several failures the
        // last one remains.
        if (item_status->ok())
            out.append(*cursor->current());
        else
            status = *item_status;
    }
    // A failure of the cursor itself takes precedence over an item's failure.
    if (cursor->status().failed()) {
        status = cursor->status();
        imsg_print(MXL_CLASS_ERROR, main_table(), MXL_MSG_VIEW_TAG_LIST_FAILED);
    }
}

void MXL_ViewTag::cdview(GCL_Status& status, MXL_ViewTag& out) { assign_found(status, find_cdview(status, false), out); }
void MXL_ViewTag::set_view(GCL_Status& status, MXL_ViewTag& out) {
    assign_found(status, find_set_view(status, false), out);
}
void MXL_ViewTag::working_view(GCL_Status& status, MXL_ViewTag& out) {
    assign_found(status, find_working_view(status, false), out);
}

// The text forms drop both message and code, so an empty string is the sole sign that no view was
// found.
GCL_String MXL_ViewTag::cdview_tag() {
    GCL_Status quiet;
    return find_cdview(quiet, true);
}
GCL_String MXL_ViewTag::set_view_tag() {
    GCL_Status quiet;
    return find_set_view(quiet, true);
}
GCL_String MXL_ViewTag::working_view_tag() {
    GCL_Status quiet;
    return find_working_view(quiet, true);
}
GCL_String MXL_ViewTag::selector_view_tag(const MXL_ObjSelector& selector) {
    GCL_Status quiet;
    return find_selector_view(quiet, selector, true);
}

void MXL_ViewTag::set_current(GCL_Status& status, const MXL_ViewTag& tag) {
    GCL_ImsgCapture capture(status);
    GCL_String name;
    tag.tag_name(status, name);
    if (status.failed()) return;
    // The tag is registered before it is made current, and a failed registration skips the second
    // call and gives its code to status.
    int rc = view_register_view_tag(name.c_str(), 1);
    if (rc == 0) rc = view_set_current_view_chdir(name.c_str());
    status.set(rc);
}

// ---- ViewTagCursor

ViewTagCursor::ViewTagCursor(unsigned batch, const GCL_String& region)
    : GCL_SimpleCursor<MXL_ViewTag>(batch), registry_cursor_(new MXL_RegistryCursor()), region_(region) {}

ViewTagCursor::~ViewTagCursor() { close_registry_cursor(); }

// The caller owns the cursor; list_view_tags holds it in a unique_ptr.
GCL_Cursor<MXL_ViewTag>* ViewTagCursor::create(const GCL_String& region) {
    return new ViewTagCursor(kCursorBatch, region);
}

void ViewTagCursor::close_registry_cursor() {
    // No caller's status here: logged with an empty message text.
    if (int rc = registry_cursor_ ? registry_cursor_->close() : 0)
        mxl_log_internal(mxl_main_set_name, main_table(), MXL_MSG_VIEW_CURSOR_CLOSE, kSource, __LINE__, rc,
                         GCL_Status());
    delete registry_cursor_;
    registry_cursor_ = nullptr;
}

void ViewTagCursor::reset() {
    close_registry_cursor();
    registry_cursor_ = new MXL_RegistryCursor();
}

bool ViewTagCursor::fetch(GCL_Status& status) {
    std::unique_ptr<rgy_entry_t*[]> entries(new rgy_entry_t*[chunk()]());
    GCL_ImsgCapture capture(status);
    int count = 0;
    status.set(rgy_get_entry(RGY_KIND_VIEW_TAG, 0, region_.c_str(), registry_cursor_->address(),
                             static_cast<int>(chunk()), entries.get(), &count));
    if (status.failed() || registry_cursor_->at_end()) return false;
    for (int i = 0; i < count; ++i) {
        GCL_Status item_status;
        MXL_ViewTag tag(item_status, entries[i]);
        deliver(tag, item_status);
        rgy_delete_entry(entries[i]);
    }
    return true;
}
