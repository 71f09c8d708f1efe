// The command-library calls the query wizard makes besides find-fixes and
// the type listings: mounted VOBs, resolving a name, a type's occurrence
// setting, and snapshot views with their load scopes.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/cmd/cmd_api.h"
#include "morvex/cmd/cmd_utl.h"
#include "morvex/cmd/ws.h"
#include "morvex/store/objects.h"
#include "morvex/store/vob.h"
#include "morvex/vob_utl.h"

using namespace morvex;

namespace {

// The copy comes from stg_strdup and belongs to the caller; ws_free_registered_list gives such
// strings back with stg_free. A failed allocation ends in fail, so a null pointer is never
// returned.
char* heap_copy(const std::string& text) {
    char* copy = stg_strdup(text.c_str());
    if (!copy) fail(kFailed, "Out of memory");
    return copy;
}

// Strips every slash or backslash at the end but keeps at least one character: "/views/a//"
// becomes "/views/a", while "/" stays "/".
std::string without_trailing_separators(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

}  // namespace

extern "C" {

// The outputs are cleared ahead of the guarded body, so a call refused for its arguments still
// leaves null and 0 in whichever output was given. The caller has to name a real area: neither
// STG_AREA_NONE nor STG_AREA_HEAP is accepted.
int cmd_utl_get_avobs(stg_area_t area, int flags, char*** tags_out, int* count_out) {
    if (tags_out) *tags_out = nullptr;
    if (count_out) *count_out = 0;
    return api::guarded("cmd_utl_get_avobs", [&] {
        if (area == STG_AREA_NONE || area == STG_AREA_HEAP || !tags_out || !count_out)
            fail(kFailed, "cmd_utl_get_avobs: bad arguments");
        if (int status = vob_utl_get_mounted_vob_pnames(area, flags, tags_out, count_out))
            fail(status, "Can't read the mount table.");
    });
}

// A null result is allowed and turns the call into a plain test of whether the name resolves. A
// kind of 0 means the name is taken as a pathname selector (VOB_OBJSEL_PNAME). An empty name is
// refused as not found before any lookup.
int cmd_resolve_obj_long(const char* name, int kind, void*, long long result[4], void*, void*) {
    if (result) std::memset(result, 0, 4 * sizeof(long long));
    return api::guarded_quiet("cmd_resolve_obj_long", [&] {
        if (!name || !*name) fail(kNotFound, "No name");
        vob_t vob = 0;
        dbid_t dbid = 0;
        int mtype = 0;
        if (int status = vob_resolve_general(name, kind ? kind : VOB_OBJSEL_PNAME, 0, 0, &vob, &dbid, nullptr,
                                             &mtype, nullptr, nullptr, nullptr))
            fail(status, std::string("Not a Morvex object: ") + name);
        if (result) {
            // Slots 0 to 2 take the VOB handle, the database id and the meta type; slot 3 keeps
            // the 0 from the memset.
            result[0] = static_cast<long long>(vob);
            result[1] = static_cast<long long>(dbid);
            result[2] = mtype;
        }
    });
}

int vob_type_get_occurs(vob_t vob, dbid_t type, int* occurs) {
    if (occurs) *occurs = 0;
    return api::guarded_quiet("vob_type_get_occurs", [&] {
        if (!occurs) fail(kFailed, "vob_type_get_occurs: bad arguments");
        auto record = cmd::vob_of(vob).type(static_cast<Dbid>(type));
        if (!record) fail(kNotFound, "No such type.");
        // The store keeps 0 for a type made without an explicit setting; label
        // and branch types then have the platform's default, once per element.
        int value = record->occurs;
        // A label type stored with 0 is reported as 1, but a hyperlink type stored with 0 is
        // reported as 0, because the default applies to these two kinds alone.
        if (value == 0 && (record->object.mtype == kMtLabelType || record->object.mtype == kMtBranchType)) value = 1;
        *occurs = value;
    });
}

int ws_get_registered_list(ws_registered_list_t* list) {
    if (list) *list = {0, nullptr};
    return api::guarded_quiet("ws_get_registered_list", [&] {
        if (!list) fail(kFailed, "ws_get_registered_list: bad arguments");
        std::vector<ViewRecord> snapshots;
        for (ViewRecord& view : api::store().views().all())
            if (view.snapshot) snapshots.push_back(std::move(view));
        // Having no snapshot views is a success: the list stays at count 0 with a null array, and
        // no zero-sized allocation is asked for.
        if (snapshots.empty()) return;
        auto* views = static_cast<ws_registered_view_t*>(stg_malloc(sizeof(ws_registered_view_t) * snapshots.size()));
        if (!views) fail(kFailed, "Out of memory");
        std::memset(views, 0, sizeof(ws_registered_view_t) * snapshots.size());
        list->views = views;
        for (const ViewRecord& view : snapshots) {
            views[list->count].tag = heap_copy(view.tag);
            views[list->count].root = heap_copy(view.root.string());
            ++list->count;
        }
    });
}

// The strings are freed before the array that holds their pointers. The structure itself stays
// with the caller and is only reset.
void ws_free_registered_list(ws_registered_list_t* list) {
    if (!list) return;
    for (int i = 0; i < list->count && list->views; ++i) {
        stg_free(list->views[i].tag);
        stg_free(list->views[i].root);
    }
    stg_free(list->views);
    *list = {0, nullptr};
}

int ws_get_handle(const char* root, int, ws_handle_t* handle) {
    if (handle) *handle = 0;
    return api::guarded_quiet("ws_get_handle", [&] {
        if (!root || !handle) fail(kFailed, "ws_get_handle: bad arguments");
        // Roots are compared as text once both sides have lost their trailing separators, so
        // "/views/a/" finds a view rooted at "/views/a", but a different spelling of the same
        // directory does not match.
        std::string wanted = without_trailing_separators(root);
        for (const ViewRecord& view : api::store().views().all()) {
            if (!view.snapshot || without_trailing_separators(view.root.string()) != wanted) continue;
            view_handle_t view_handle = 0;
            if (int status = view_get_handle_by_tag(view.tag.c_str(), 0, &view_handle)) fail(status, "No view handle.");
            int status = ws_get_handle_by_viewh(view_handle, handle);
            // The view handle is only a step towards the snapshot handle, and it is freed before
            // status is looked at because fail would leave the function without reaching a later
            // free.
            view_free_handle(view_handle);
            if (status) fail(status, "No snapshot handle.");
            return;
        }
        fail(kNotFound, std::string("No snapshot view has the root ") + root + ".");
    });
}
}
