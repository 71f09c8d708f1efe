#pragma once
// The foundation's message table, internal-error logging and assertions.
//
// Every library module owns static message tables (one message set of a
// catalog each) and hands the platform a table and a 0-based position
// instead of a text; each module exports an accessor for its table.
#include "foundation/status.h"
#include "morvex/imsg.h"

// The message-table record the platform reads (morvex/imsg.h).
typedef imsg_table_t msg_table;

// Positions of the foundation's table (catalog "gcl_libobj", set "gcl", set 1).
enum GCL_MessagePosition {
    GCL_MSG_NOT_IMPLEMENTED = 0,  // "Not yet implemented.\n"
    GCL_MSG_UNEXPECTED = 1,       // "Unexpected error.\n"
    GCL_MSG_ASSERTION = 2,        // "Assertion failure.\n"
    GCL_MSG_STATUS_USAGE = 3,     // "GCL_Status class usage error occurred.\nFile: %s Line: %d\nReason: %s\n"
};

// The foundation's table; the same address on every call.
extern "C" const msg_table* _gcl_gcl_msg_table_adr(void);

// Returns `condition`. When false: under a capture on `status`, sets it to
// 1001 and logs "Unexpected error." with `file` and `line` to the platform's
// internal-error log, so the status holds what the platform printed.
bool gcl_require(GCL_Status& status, bool condition, const char* file, int line);
// Returns `condition`; when false logs "Unexpected error." (no status).
bool gcl_check(bool condition, const char* file, int line);
// Logs "Not yet implemented.".
void gcl_not_implemented(const char* file, int line);
// Under a capture on `status`, logs "Not yet implemented." and sets 1001.
void gcl_not_implemented(GCL_Status& status, const char* file, int line);
// When `condition` fails: logs "Assertion failure." unless GCL_ASSERT_DONT_LOG
// is non-empty, then aborts unless GCL_ASSERT_CONTINUE is non-empty (a
// debugging switch: the caller then goes on past the broken invariant).
// Both variables are read at each failure.
void gcl_assert(bool condition, const char* file, int line);
