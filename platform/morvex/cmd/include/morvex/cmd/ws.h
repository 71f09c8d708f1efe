#pragma once
// Snapshot views as the wizard lists them: the registered ones, and the load
// scopes of one view found by its root folder.
#include <cstdint>

extern "C" {

typedef struct ws_registered_view_s {
    char* tag;
    char* root;   // the view's root folder
} ws_registered_view_t;

typedef struct ws_registered_list_s {
    int count;
    ws_registered_view_t* views;
} ws_registered_list_t;

typedef std::uintptr_t ws_handle_t;

// Every snapshot view of the host's registry, by tag. The list belongs to the
// caller until ws_free_registered_list. Non-zero on failure (list empty).
int ws_get_registered_list(ws_registered_list_t* list);
void ws_free_registered_list(ws_registered_list_t* list);

// The snapshot view whose root is `root` (a trailing separator allowed).
// TBS_ST_NOT_FOUND when no snapshot view has that root. `flags` reserved.
int ws_get_handle(const char* root, int flags, ws_handle_t* handle);
void ws_free_handle(ws_handle_t handle);
// The view's load rules ("\proj\src"), in order; freed with ws_free_scopes.
int ws_get_scopes(ws_handle_t handle, char*** scopes, int* count);
void ws_free_scopes(ws_handle_t handle, char** scopes, int count);
}
