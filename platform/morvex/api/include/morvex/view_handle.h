#pragma once
// Views as running objects: handles by tag, config specs read and written
// through files, registrations, the view server, freeze state, numbered
// properties and the load scopes of snapshot views. Properties and the
// freeze state are kept in the view's storage folder (file "properties").
// Results are 0 or a TBS_ST_* code; every call takes part in the call log
// and fault injection.
#include <cstdint>
#include <cstdio>

#include "morvex/tbs.h"

extern "C" {

typedef std::uint32_t view_handle_t;   // 0 = none
typedef std::uint32_t ws_handle_t;     // a snapshot view's handle; 0 = none

// A handle on the view with this tag (freed with view_free_handle).
// TBS_ST_NOT_FOUND for an unknown tag. `flag` is reserved.
int view_get_handle_by_tag(const char* tag, int flag, view_handle_t* out);
void view_free_handle(view_handle_t view);
// Undoes view_register_view_tag; TBS_ST_NOT_FOUND for an unknown tag.
// `flag` is reserved.
int view_remove_mappings(const char* tag, int flag);
int view_mfs_unregister_tag(const char* tag, int flag);
// Stops the view's server (it starts again on the next use).
int view_server_exit(view_handle_t view);

// Writes the config spec to `path` (replacing the file): a snapshot view's
// load rules first, one "load <rule>" line each. `flag` is reserved.
int view_get_config_spec(view_handle_t view, const char* path, int flag);
// Replaces the config spec by the text of the file, its "load" lines
// becoming the load rules; TBS_ST_ERROR for a file that cannot be read, a
// text that is no config spec, or load rules for a dynamic view.
int view_set_spec(view_handle_t view, const char* path);
// Drops what the view cached of its config spec; *out receives 0.
// `flag` is reserved.
int view_inval_view(const char* tag, int flag, int* out);

// 0 not frozen; 1, 2 or 3 as set by view_frz_set_freeze_state.
int view_frz_get_freeze_state(view_handle_t view, int* state);
int view_frz_set_freeze_state(view_handle_t view, int state);
// Numbered view properties (0 until set).
int view_getprop(view_handle_t view, int number, int* value);
int view_setprop(view_handle_t view, int number, int value);
// *flag 1 for a snapshot view, else 0.
int view_ws_is_ws_view(view_handle_t view, int* flag);

// The snapshot handle of a snapshot view (freed with ws_free_handle);
// TBS_ST_ERROR for a dynamic view.
int ws_get_handle_by_viewh(view_handle_t view, ws_handle_t* out);
void ws_free_handle(ws_handle_t ws);
// Adds load scopes (pathnames below the view root, or VOB-relative
// element paths "\proj\src"); one already there is not added again.
// `flag` is reserved.
int ws_load_scopes(ws_handle_t ws, const char* const* pathnames, int count, int flag);
// The load scopes as an array of texts (freed with ws_free_scopes).
int ws_get_scopes(ws_handle_t ws, char*** scopes, int* count);
void ws_free_scopes(char** scopes, int count);

// The index of the first scope that holds `pathname` (the scope itself or
// a path below it; "\" and "/" alike, a pathname inside a view root taken
// relative to it), else -1.
int fileutl_pname_scoped_by_list(char* const* scopes, int count, const char* pathname);

// A new, empty temporary file in the user's private temporary folder, its
// path into `path` (size bytes), open for writing (text or binary alike on
// this platform). NULL with errno set on failure.
std::FILE* fileutl_tmpfile_ext(char* path, int size);
std::FILE* fileutl_tmpfile_ext_binary(char* path, int size);
// Removes a file; 0, or -1 with errno set.
int fileutl_rm(const char* path);
int unix_nt_unlink(const char* path);

}
