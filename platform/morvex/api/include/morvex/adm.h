#pragma once
// The file-system driver's tunables, as the administration library reports
// them for a view-root mount: 96 bytes of 24 whole numbers.
#include <cstdint>

#include "morvex/tbs.h"

extern "C" {

typedef struct adm_hodra_tunables_s {
    std::int32_t version;          // 1
    std::int32_t max_open_views;   // views a host serves at once
    std::int32_t name_cache_size;  // entries
    std::int32_t attr_cache_size;  // entries
    std::int32_t cleartext_cache_mb;
    std::int32_t rpc_timeout_s;
    std::int32_t reserved[18];     // 0
} adm_hodra_tunables_t;
static_assert(sizeof(adm_hodra_tunables_t) == 96);

// Fills the 96 bytes at `out` (an adm_hodra_tunables_t). `work` is not used.
// 0; TBS_ST_ERROR for NULL.
int adm_hodra_get_tunables(void* out, void* work);

}
