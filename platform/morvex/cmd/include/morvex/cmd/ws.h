#pragma once
// Snapshot views as the wizard lists them: the registered ones, and a
// snapshot view found by its root folder. The handle is the platform's
// snapshot handle (morvex/view_handle.h): its load scopes are read with
// ws_get_scopes and it is freed with ws_free_handle.
#include "morvex/view_handle.h"

extern "C" {

typedef struct ws_registered_view_s {
    char* tag;
    char* root;   // the view's root folder
} ws_registered_view_t;

typedef struct ws_registered_list_s {
    int count;
    ws_registered_view_t* views;
} ws_registered_list_t;

// Every snapshot view of the host's registry, by tag. The list belongs to the
// caller until ws_free_registered_list. Non-zero on failure (list empty).
int ws_get_registered_list(ws_registered_list_t* list);
void ws_free_registered_list(ws_registered_list_t* list);

// The snapshot view whose root is `root` (a trailing separator allowed).
// TBS_ST_NOT_FOUND when no snapshot view has that root. `flags` reserved.
int ws_get_handle(const char* root, int flags, ws_handle_t* handle);
}
