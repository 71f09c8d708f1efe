#pragma once
// Pool maps of VOB mounts. A map value is a list of pairs separated by ";",
// each "<first part>><second part>" (the second part a pool pathname), e.g.
// "sdft>/net/pools/sdft;cdft>/net/pools/cdft"; it holds no comma, blank or
// tab, so it can stand as the value of a "poolmap=" mount option.
#include <cstdint>

#include "morvex/stg.h"
#include "morvex/tbs.h"

extern "C" {

typedef struct poolmap_pool_s {
    char* path;                 // a pool pathname (the second part of a pair)
    std::uint32_t length;
    std::uint32_t size;         // length + 1
} poolmap_pool_t;

// The pool pathnames of the "poolmap=" option of comma-separated mount
// options (none when there is no such option), in order, in `area`; *other
// (when not NULL) is the rest of the options as a text in the area.
// TBS_ST_ERROR for area 0 or 1; TBS_ST_BAD_NAME for a malformed map value or
// more than one "poolmap=" option (mounting maps the pools of one).
int poolmap_crack_mntopts(const char* options, stg_area_t area, int* count, void** other, poolmap_pool_t** pools);

// The pairs of a map value, as two parallel arrays of texts in `area`.
// TBS_ST_ERROR for area 0 or 1; TBS_ST_BAD_NAME for a malformed value.
int poolmap_crack_mapstring(const char* value, stg_area_t area, int* count, char*** first, char*** second);

}
