#pragma once
// Listing and resolving calls of the command library used by the query
// wizard: the mounted VOBs, whether a name is a Morvex object, and a type's
// occurrence setting.
#include "morvex/stg.h"
#include "morvex/vob.h"

extern "C" {

// The tags of the VOBs mounted on this host, in the mount table's order, as
// an array of *count_out texts placed in `area` (valid until the area is
// emptied). `flags` is reserved (0). TBS_ST_ERROR for area 0 or 1 or null
// outputs, or when the mount table cannot be read.
int cmd_utl_get_avobs(stg_area_t area, int flags, char*** tags_out, int* count_out);

// Resolves `name` (a pathname, relative to the current folder or absolute,
// or "\tag\path") to the Morvex object it names. 0 when it is a Morvex
// object: result[0] the VOB handle, result[1] the object's dbid, result[2]
// its meta-type, result[3] 0; non-zero (TBS_ST_NOT_FOUND) when it is not
// version-controlled. `kind` 1 reads the name as a pathname; `result` may be
// null; the reserved arguments are not used. Quiet.
int cmd_resolve_obj_long(const char* name, int kind, void* reserved1, long long result[4], void* reserved2,
                         void* reserved3);

// The occurrence setting of a label or branch type (1: once per element,
// 0: once per branch, ...). TBS_ST_NOT_FOUND for a bad handle or type.
int vob_type_get_occurs(vob_t vob, dbid_t type, int* occurs);
}
