#pragma once
// View tags: the name under which a view is registered in a region of the
// tag registry, what the registry knows about it, the view tags that apply
// to this process (current directory, set view), and a cursor over all view
// tags of a region.
#include "foundation/cursor.h"
#include "foundation/gcl_string.h"
#include "foundation/handle.h"
#include "foundation/handle_list.h"
#include "foundation/status.h"
#include "morvex/rgy.h"
#include "mxl/mxl_ids.h"
#include "mxl/mxl_obj_selector.h"
#include "mxl/mxl_registry_cursor.h"

class MXL_ViewTagRep : public GCL_Body {
public:
    MXL_ViewTagRep() = default;
    ~MXL_ViewTagRep() override = default;

    // True without a tag name.
    bool is_null() const override { return tag_name.length() == 0; }
    // Same view (view ids equal): two tags of one view are equal.
    bool is_equal(const GCL_Body* other) const override;

    // The loads of the constructors; each leaves a cleared body on failure.
    void load_by_name(GCL_Status& status, const GCL_String& name, const GCL_String* region);
    void load_by_oid(GCL_Status& status, const MXL_Oid& view_id);
    void load_from_entry(GCL_Status& status, const rgy_entry_t* entry);
    // All texts empty and the view id null; extra_text stays.
    void clear();

    MXL_Oid view_oid;
    GCL_String region;
    GCL_String tag_name;
    GCL_String host;
    GCL_String storage_path;
    GCL_String global_path;
    GCL_String comment;
    GCL_String extra_text;   // the caller's own text, kept with the tag

private:
    bool fill_default_region(GCL_Status& status);
};

// A pathname that a view tag is looked up by (the view that holds it).
struct MXL_Pathname {
    GCL_String path;
};

class MXL_ViewTag : public GCL_Handle<MXL_ViewTagRep> {
public:
    MXL_ViewTag();   // the nil body
    // The tag in the host's default region. Not found: 1002; two entries: 1067.
    MXL_ViewTag(GCL_Status& status, const GCL_String& tag_name);
    MXL_ViewTag(GCL_Status& status, const GCL_String& tag_name, const GCL_String& region);
    // The tag of the view with this id in the default region.
    MXL_ViewTag(GCL_Status& status, const MXL_Oid& view_id);
    // From a view-tag entry of a registry listing (the entry stays the caller's).
    MXL_ViewTag(GCL_Status& status, const rgy_entry_t* entry);
    // The view that holds a pathname ("" the working view, "/" the set view,
    // "." the current directory's view); the nil body unless found.
    MXL_ViewTag(GCL_Status& status, const MXL_Pathname& pathname);
    // The view named by a selector's view context; the nil body unless found.
    MXL_ViewTag(GCL_Status& status, const MXL_ObjSelector& selector);
    MXL_ViewTag(MXL_ViewTagRep* rep) : GCL_Handle<MXL_ViewTagRep>(rep) {}
    MXL_ViewTag(const MXL_ViewTag&) = default;
    MXL_ViewTag& operator=(const MXL_ViewTag&) = default;

    // Clear the status and copy the field (1001 for a handle without body).
    void view_oid(GCL_Status& status, MXL_Oid& out) const;
    void region(GCL_Status& status, GCL_String& out) const;
    void tag_name(GCL_Status& status, GCL_String& out) const;
    void host(GCL_Status& status, GCL_String& out) const;
    void storage_path(GCL_Status& status, GCL_String& out) const;
    void global_path(GCL_Status& status, GCL_String& out) const;
    void comment(GCL_Status& status, GCL_String& out) const;
    void extra_text(GCL_Status& status, GCL_String& out) const;
    void set_extra_text(const GCL_String& text);
    bool has_extra_text() const;

    // Whether the view's root directory exists; false on any failure.
    bool view_root_exists() const;
    // Whether the tag names a snapshot view; false on any failure.
    bool is_ws_tag() const;

    // The host's default region ("" and the platform's code on failure).
    static GCL_String default_region(GCL_Status& status);
    // Every view tag of the region that loads; a failing item's code goes
    // into the status and the walk goes on.
    static void list_view_tags(GCL_Status& status, GCL_HandleList& out, const GCL_String& region);

    // The tag of the current directory's view, of the set view, and of the
    // view of the current directory or else the set view. `out` is left as
    // it was unless the status is 0.
    static void cdview(GCL_Status& status, MXL_ViewTag& out);
    static void set_view(GCL_Status& status, MXL_ViewTag& out);
    static void working_view(GCL_Status& status, MXL_ViewTag& out);
    static void current_view(GCL_Status& status, MXL_ViewTag& out) { working_view(status, out); }
    // The same tag names without messages: "" when there is none.
    static GCL_String cdview_tag();
    static GCL_String set_view_tag();
    static GCL_String working_view_tag();
    static GCL_String selector_view_tag(const MXL_ObjSelector& selector);
    // Registers the view tag and makes it the current view (changing directory).
    static void set_current(GCL_Status& status, const MXL_ViewTag& tag);
};

// The view tags of one region, in batches from the registry.
class ViewTagCursor : public GCL_SimpleCursor<MXL_ViewTag> {
public:
    ViewTagCursor(unsigned batch, const GCL_String& region);
    ~ViewTagCursor() override;

    // A cursor of batch size 32; the caller owns it.
    static GCL_Cursor<MXL_ViewTag>* create(const GCL_String& region);

protected:
    void reset() override;
    bool fetch(GCL_Status& status) override;

private:
    void close_registry_cursor();

    MXL_RegistryCursor* registry_cursor_;
    GCL_String region_;
};
