// Views: registration, config specs through temporary files, load rules
// and scopes, freeze state and properties.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "foundation/internal_error.h"
#include "morvex/imsg.h"
#include "morvex/ntpfxmap.h"
#include "morvex/stg.h"
#include "morvex/strutl.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_nil_body.h"
#include "mxl/mxl_view.h"

namespace {

// Gives access to a view through its tag and a lazily opened view handle. The handle is looked up
// by tag name on first need, cached in the rep and freed with it, so methods that talk to the view
// go through view_handle or its status-free form view_handle_ref. Config specs pass through a
// temporary file in both directions, and adding a load rule is a read of the whole spec followed
// by a write of the whole spec. Registration instead works on the tag name and global path, with
// the prefix mapping handled before the tag.
const char* const kSource = "\\libobj\\mxl\\mxl_view_rep";

const msg_table* view_table() { return _mxl_view_mxl_msg_table_adr(); }

enum {
    kVmsgCannotReadSpec = 1,
    kVmsgCannotUnregister = 8,
    kVmsgNoHandle = 9,
    kVmsgCannotStopServer = 10,
    kVmsgInvalFailed = 14,
    kVmsgCannotRetrieveSpec = 15,
};

// The view's tag name and global path (a failure stays in the status).
bool tag_texts(GCL_Status& status, const MXL_ViewTag& tag, GCL_String* name, GCL_String* global_path) {
    // A null pointer means the caller does not want that text, so its lookup is skipped and cannot
    // cause a failure.
    if (name) {
        tag.tag_name(status, *name);
        if (status.failed()) return false;
    }
    if (global_path) tag.global_path(status, *global_path);
    return status.ok();
}

// A snapshot handle freed whatever the outcome.
struct SnapshotHandle {
    // Zero marks a handle that was not obtained, so an early return before or after a failed
    // lookup frees nothing.
    ws_handle_t handle = 0;
    ~SnapshotHandle() {
        if (handle) ws_free_handle(handle);
    }
};

}  // namespace

// ---- MXL_ViewRep

MXL_ViewRep::~MXL_ViewRep() {
    if (view_handle) view_free_handle(view_handle);
}

// Equality rests on the tag alone: whether either rep has already opened a view handle makes no
// difference, and a body of another type compares unequal.
bool MXL_ViewRep::is_equal(const GCL_Body* other) const {
    const auto* view = dynamic_cast<const MXL_ViewRep*>(other);
    return view && tag == view->tag;
}

// ---- MXL_View

MXL_View::MXL_View() : GCL_Handle<MXL_ViewRep>(mxl_nil_body<MXL_ViewRep>()) {}

// The rep is created from the tag in either case; a null tag shows only as a failed requirement in
// status.
MXL_View::MXL_View(GCL_Status& status, const MXL_ViewTag& tag) : GCL_Handle<MXL_ViewRep>(new MXL_ViewRep(tag)) {
    gcl_require(status, !tag.is_null(), kSource, __LINE__);
}

MXL_View::MXL_View(GCL_Status& status, view_handle_t handle) : GCL_Handle<MXL_ViewRep>(new MXL_ViewRep(handle)) {
    status.clear();
}

MXL_ViewRep* MXL_View::held() const { return mxl_held_body(rep()); }

void MXL_View::view_tag(GCL_Status& status, MXL_ViewTag& out) const {
    if (!gcl_require(status, !held()->is_null(), kSource, __LINE__)) return;
    status.clear();
    out = held()->tag;
}

void MXL_View::view_handle(GCL_Status& status, view_handle_t& out) const {
    GCL_ImsgCapture capture(status);
    out = 0;
    if (held()->view_handle == 0) {
        GCL_String name;
        if (!tag_texts(status, held()->tag, &name, nullptr)) return;
        int rc = view_get_handle_by_tag(name.c_str(), 1, &held()->view_handle);
        if (rc != 0) {
            held()->view_handle = 0;
            return status.set(rc);
        }
    }
    status.clear();
    out = held()->view_handle;
}

view_handle_t MXL_View::view_handle_ref() const {
    GCL_Status own;
    view_handle_t handle = 0;
    view_handle(own, handle);
    return held()->view_handle;
}

void MXL_View::register_view(GCL_Status& status) const {
    GCL_ImsgCapture capture(status);
    GCL_String global_path, name;
    if (!tag_texts(status, held()->tag, nullptr, &global_path)) return;
    if (ntpfxmap_register(global_path.c_str()) != 0) return status.set(MXL_ST_PREFIX_MAP);
    if (!tag_texts(status, held()->tag, &name, nullptr)) return;
    int rc = view_register_view_tag(name.c_str(), 1);
    if (rc != 0) ntpfxmap_unregister(global_path.c_str());
    status.set(rc);
}

void MXL_View::unregister(GCL_Status& status, bool stop_server) const {
    GCL_ImsgCapture capture(status);
    GCL_String name, global_path;
    if (!tag_texts(status, held()->tag, &name, &global_path)) return;
    if (ntpfxmap_unregister(global_path.c_str()) != 0) return status.set(MXL_ST_PREFIX_MAP);
    view_remove_mappings(name.c_str(), 0);
    const int unregistered = view_mfs_unregister_tag(name.c_str(), 1);
    status.set(unregistered);
    if (unregistered != 0) imsg_print(MXL_CLASS_ERROR, view_table(), kVmsgCannotUnregister, name.c_str());
    if (!stop_server) return;
    // Stopping the server goes on whatever the unregistration returned; a
    // failed step of the stop is reported, else a failed unregistration.
    view_handle_t server = 0;
    int rc = view_get_handle_by_tag(name.c_str(), 0, &server);
    if (rc != 0) {
        status.set(rc);
        imsg_print(MXL_CLASS_ERROR, view_table(), kVmsgNoHandle, name.c_str());
        return;
    }
    rc = view_server_exit(server);
    view_free_handle(server);
    if (rc != 0) {
        status.set(rc);
        imsg_print(MXL_CLASS_ERROR, view_table(), kVmsgCannotStopServer, name.c_str());
    }
}

void MXL_View::config_spec(GCL_Status& status, GCL_String& out) const {
    if (!gcl_require(status, !held()->is_null(), kSource, __LINE__)) return;
    GCL_ImsgCapture capture(status);
    GCL_String name;
    if (!tag_texts(status, held()->tag, &name, nullptr)) return;
    view_handle_t handle = 0;
    view_handle(status, handle);
    if (status.failed()) return;

    char path[1024] = {};
    std::FILE* file = fileutl_tmpfile_ext_binary(path, sizeof path);
    if (!file) return status.set(tbs_errno2status(errno));
    std::fclose(file);

    int rc = view_get_config_spec(handle, path, 0);
    if (rc != 0) {
        status.set(rc);
        unix_nt_unlink(path);
        imsg_print(MXL_CLASS_ERROR, view_table(), kVmsgCannotRetrieveSpec, name.c_str(), tbs_strerror(rc));
        return;
    }
    std::size_t size = 0;
    char* text = strutl_read(path, &size);
    if (!text) {
        int error = errno;
        status.set(tbs_errno2status(error));
        unix_nt_unlink(path);
        imsg_print(MXL_CLASS_ERROR, view_table(), kVmsgCannotReadSpec, name.c_str(), path, std::strerror(error));
        return;
    }
    out = GCL_String(text);
    stg_free(text);
    unix_nt_unlink(path);
    status.clear();
}

void MXL_View::set_config_spec(GCL_Status& status, const GCL_String& text) const {
    GCL_ImsgCapture capture(status);
    char path[1024] = {};
    std::FILE* file = fileutl_tmpfile_ext(path, sizeof path);
    if (!file) return status.set(MXL_ST_BAD_VALUE);
    std::fclose(file);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text.c_str();
        out.close();
        if (!out) {
            // A spec that was not written whole is never handed to the view.
            fileutl_rm(path);
            return status.set(MXL_ST_BAD_VALUE);
        }
    }
    // The temporary file holds the view's rules: it goes also after a failure.
    view_handle_t handle = 0;
    view_handle(status, handle);
    if (status.failed()) {
        fileutl_rm(path);
        return;
    }
    int rc = view_set_spec(handle, path);
    fileutl_rm(path);
    if (rc != 0) return status.set(rc);
    GCL_String name;
    if (!tag_texts(status, held()->tag, &name, nullptr)) return;
    int word = 0;
    rc = view_inval_view(name.c_str(), 1, &word);
    if (rc != 0 && rc != 1052) {
        tbs_log_int_error(mxl_view_set_name, view_table(), kVmsgInvalFailed, kSource, __LINE__, 0, name.c_str(), rc);
    }
    status.clear();
}

void MXL_View::add_load_rule(GCL_Status& status, const GCL_String& rule) const {
    // A line end in the rule would add config-spec rules of its own.
    if (std::strpbrk(rule.c_str(), "\r\n")) return status.reset(MXL_ST_BAD_VALUE);
    GCL_String old_spec;
    config_spec(status, old_spec);
    // Stopping here keeps a failed read from replacing the whole spec with just the new load line.
    if (status.failed()) return;
    // The new rule goes in front of the old text: the rule "/a" and the spec "X\n" give "load
    // /a\nX\n".
    std::string text = std::string("load ") + rule.c_str() + "\n" + old_spec.c_str();
    set_config_spec(status, GCL_String(text.c_str()));
}

void MXL_View::load_scope(GCL_Status& status, const GCL_String& pathname) const {
    GCL_ImsgCapture capture(status);
    view_handle_t handle = 0;
    view_handle(status, handle);
    if (status.failed()) return;
    SnapshotHandle snapshot;
    int rc = ws_get_handle_by_viewh(handle, &snapshot.handle);
    if (rc != 0) return status.set(rc);
    // A longer pathname would be cut to another one and loaded.
    char buffer[1024] = {};
    // The buffer needs room for the terminator, so 1023 characters pass and 1024 are refused.
    if (pathname.length() >= sizeof buffer) return status.reset(MXL_ST_BAD_VALUE);
    strutl_cpy_buf(buffer, sizeof buffer, pathname.c_str());
    // The call takes a list of scopes; this one has a single entry, hence the count of 1.
    const char* list[] = {buffer};
    status.set(ws_load_scopes(snapshot.handle, list, 1, 0));
}

// False covers both a path outside the scopes and a failed query, so the status has to be read
// with it.
bool MXL_View::in_load_scope(GCL_Status& status, const GCL_String& pathname) const {
    GCL_ImsgCapture capture(status);
    view_handle_t handle = 0;
    view_handle(status, handle);
    if (status.failed()) return false;
    SnapshotHandle snapshot;
    int rc = ws_get_handle_by_viewh(handle, &snapshot.handle);
    if (rc != 0) {
        status.set(rc);
        return false;
    }
    char** scopes = nullptr;
    int count = 0;
    rc = ws_get_scopes(snapshot.handle, &scopes, &count);
    if (rc != 0) {
        status.set(rc);
        return false;
    }
    // The matching call returns -1 when no scope covers the path. The answer is kept in a local
    // because the scope list is freed before returning.
    bool inside = fileutl_pname_scoped_by_list(scopes, count, pathname.c_str()) != -1;
    ws_free_scopes(scopes, count);
    status.clear();
    return inside;
}

int MXL_View::freeze_state(GCL_Status& status) const {
    status.clear();
    GCL_ImsgCapture capture(status);
    view_handle_t handle = 0;
    view_handle(status, handle);
    if (status.failed()) return 0;
    int state = 0;
    int rc = view_frz_get_freeze_state(handle, &state);
    if (rc != 0) {
        status.set(rc);
        return 0;
    }
    // States 1 to 3 pass through and other values become 0, so a state of 4 reads as 0. Failures
    // also return 0, with the reason in status.
    return state >= 1 && state <= 3 ? state : 0;
}

// Without a status, a view that cannot be opened, a property that cannot be read and a value of 0
// all come back as false.
bool MXL_View::property(int number) const {
    view_handle_t handle = view_handle_ref();
    if (handle == 0) return false;
    int value = 0;
    if (view_getprop(handle, number, &value) != 0) return false;
    return value != 0;
}

bool MXL_View::property_3() const { return property(3); }
bool MXL_View::property_4() const { return property(4); }

// Writes the property that property_4 reads, but reports failures through status.
void MXL_View::set_property_4(GCL_Status& status, bool flag) const {
    GCL_ImsgCapture capture(status);
    view_handle_t handle = 0;
    view_handle(status, handle);
    if (status.failed()) return;
    status.set(view_setprop(handle, 4, flag ? 1 : 0));
}

// True needs a successful query as well as a nonzero flag; a view that cannot be reached counts as
// not being a snapshot view.
bool MXL_View::is_snapshot_view() const {
    view_handle_t handle = view_handle_ref();
    if (handle == 0) return false;
    int flag = 0;
    return view_ws_is_ws_view(handle, &flag) == 0 && flag != 0;
}
