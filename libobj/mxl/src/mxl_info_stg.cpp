// The storage areas of platform information records, in generations: the
// current area serves new records; a retired one lives until its last record goes.
#include "mxl/mxl_info_stg.h"
#include "mxl/mxl_vob_object_cache.h"

namespace mxl_info_stg {

struct Generation {
    stg_area_t area = 0;
    int users = 0;
};

namespace {

// Releases after which the area in use is retired (while the cache is off).
constexpr int kReleasesPerArea = 500;

struct State {
    Generation* current = nullptr;
    int releases = 0;
    int retired = 0;
};
State& state() {
    static State shared;
    return shared;
}

}  // namespace

Generation* acquire() {
    State& s = state();
    if (!s.current) s.current = new Generation;
    if (s.current->area == 0) s.current->area = stg_create_area(4096);
    ++s.current->users;
    return s.current;
}

void retain(Generation* generation) {
    if (generation) ++generation->users;
}

void release(Generation* generation) {
    if (!generation) return;
    State& s = state();
    if (--generation->users <= 0) {
        generation->users = 0;
        if (generation == s.current) {
            if (generation->area) stg_free_area(generation->area, 1);
        } else {
            stg_delete_area(&generation->area);
            delete generation;
            --s.retired;
        }
    }
    if (++s.releases > kReleasesPerArea && !MXL_VobObjectCache::is_enabled()) {
        s.releases = 0;
        if (s.current && s.current->users > 0) {
            s.current = nullptr;   // the next record starts a fresh area
            ++s.retired;
        }
    }
}

stg_area_t area_of(const Generation* generation) { return generation ? generation->area : 0; }
stg_area_t current_area() { return state().current ? state().current->area : 0; }
int current_users() { return state().current ? state().current->users : 0; }
int retired_areas() { return state().retired; }

}  // namespace mxl_info_stg
