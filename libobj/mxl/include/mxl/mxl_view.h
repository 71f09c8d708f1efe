#pragma once
// Views as running platform objects (as opposed to their registry names):
// registering and unregistering a view, its config spec (read and replaced
// through temporary files), load rules and load scopes of snapshot views,
// the freeze state and two numbered view properties.
#include "foundation/gcl_string.h"
#include "foundation/handle.h"
#include "foundation/status.h"
#include "morvex/view.h"
#include "morvex/view_handle.h"
#include "mxl/mxl_view_tag.h"

class MXL_ViewRep : public GCL_Body {
public:
    MXL_ViewRep() = default;
    explicit MXL_ViewRep(const MXL_ViewTag& view_tag) : tag(view_tag) {}
    MXL_ViewRep(view_handle_t handle) : view_handle(handle) {}
    // Frees the platform view handle.
    ~MXL_ViewRep() override;

    // No tag and no view handle.
    bool is_null() const override { return tag.is_null() && view_handle == 0; }
    // Equal tags (the same view).
    bool is_equal(const GCL_Body* other) const override;

    MXL_ViewTag tag;
    view_handle_t view_handle = 0;   // obtained on first need
};

class MXL_View : public GCL_Handle<MXL_ViewRep> {
public:
    MXL_View();   // the nil body
    // Requires a tag that is not null (1001 and an internal error otherwise).
    MXL_View(GCL_Status& status, const MXL_ViewTag& tag);
    // Takes over a platform view handle (freed with the body).
    MXL_View(GCL_Status& status, view_handle_t handle);
    MXL_View(MXL_ViewRep* rep) : GCL_Handle<MXL_ViewRep>(rep) {}
    MXL_View(const MXL_View&) = default;
    MXL_View& operator=(const MXL_View&) = default;

    void view_tag(GCL_Status& status, MXL_ViewTag& out) const;
    // The platform view handle, obtained on first need by the tag's name.
    void view_handle(GCL_Status& status, view_handle_t& out) const;
    // The handle after an attempt to obtain it; 0 when that failed.
    view_handle_t view_handle_ref() const;

    // Registers the global path in the prefix map (1078 on failure) and
    // the view tag (a failure takes the prefix back).
    void register_view(GCL_Status& status) const;
    // Removes the prefix (1078), the mappings and the registration; with
    // stop_server also stops the view's server, whatever the unregistration
    // gave. The status is the first failed step of the stop, else the
    // unregistration's result.
    void unregister(GCL_Status& status, bool stop_server) const;

    void config_spec(GCL_Status& status, GCL_String& out) const;
    // The temporary file is removed whatever the outcome.
    void set_config_spec(GCL_Status& status, const GCL_String& text) const;
    // "load <rule>\n" before the old config spec; nothing is written when
    // reading it fails. A rule with a line end: 1001, nothing written.
    void add_load_rule(GCL_Status& status, const GCL_String& rule) const;
    // A pathname of 1024 bytes or more: 1001, nothing loaded.
    void load_scope(GCL_Status& status, const GCL_String& pathname) const;
    bool in_load_scope(GCL_Status& status, const GCL_String& pathname) const;

    // 1, 2 or 3 as the platform reports it; 0 otherwise (also on failure).
    int freeze_state(GCL_Status& status) const;
    bool property_3() const;
    bool property_4() const;
    void set_property_4(GCL_Status& status, bool flag) const;
    // False when the view handle cannot be had.
    bool is_snapshot_view() const;

private:
    bool property(int number) const;

protected:
    // The body, or the nil body when the handle holds none.
    MXL_ViewRep* held() const;
};
