#pragma once
// Views as a process sees them: the view of the current folder, the set view
// (MORVEX_SET_VIEW, inherited by programs this one starts), snapshot views and
// view roots. Tag buffers hold at most `size` bytes (256 in the callers);
// a tag that does not fit gives TBS_ST_ERROR and "".
#include "morvex/tbs.h"

extern "C" {

// The view whose root holds the current folder. TBS_ST_NO_VIEW when it is in none.
int view_cdview_view_info(char* tag, int size, void*, void*, void*, void*, void*, void*, void*);
// The set view. TBS_ST_NO_VIEW when none is set (or the set tag names no view).
int view_current_view_info(char* tag, int size, void*, void*, void*, void*, void*, void*, void*);
// Makes the view the set view of this process (and of the programs it
// starts) and changes the current folder to its root. TBS_ST_NOT_FOUND for an
// unknown tag.
int view_set_current_view_chdir(const char* tag);

// 0 and *is_snapshot 1 or 0; TBS_ST_NOT_FOUND for an unknown tag.
int view_ws_is_ws_tag(const char* tag, int* is_snapshot);
// The view's root folder into buffer (1024 bytes). TBS_ST_NOT_FOUND.
int tbs_view_root(char* buffer, const char* tag);
// Registers the view's tag with the file-system driver of this host: 0 for a
// view of the registry, TBS_ST_NOT_FOUND otherwise. `flag` is reserved.
int view_register_view_tag(const char* tag, int flag);

}
