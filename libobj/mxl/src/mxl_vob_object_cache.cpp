// Switching the platform's VOB object cache while scopes are alive.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "morvex/vob_ob.h"
#include "mxl/mxl_vob_object_cache.h"

namespace {

// LIBOBJ_CACHE, read at every test.
bool cache_setting_is(const char* value) {
    const char* setting = std::getenv("LIBOBJ_CACHE");
    return setting && std::strcmp(setting, value) == 0;
}

}  // namespace

// Scopes still counted mean that the cache may still be on, so it is switched off here; nobody can
// receive the status.
MXL_VobObjectCacheRep::~MXL_VobObjectCacheRep() {
    if (live_scopes != 0) {
        GCL_Status own;
        disable(own);
    }
}

void MXL_VobObjectCacheRep::cache_action(GCL_Status& status, int action) {
    GCL_ImsgCapture capture(status);
    status.set(vob_ob_all_cache_action(0, action, 1));
}

// With "off" nothing is switched, yet the status is clear, so the constructor still counts its
// scope as live.
void MXL_VobObjectCacheRep::enable(GCL_Status& status) {
    if (cache_setting_is("off")) return status.clear();
    if (cache_setting_is("verbose")) {
        std::fputs("======================= enabling vob object cache\n", stdout);
        std::fflush(stdout);
    }
    cache_action(status, 1);
    if (status.failed()) {
        // Action 2, the one disable uses, follows a failed switch; its separate status keeps the
        // first error for the caller.
        GCL_Status undo;
        cache_action(undo, 2);
        return;
    }
    status.clear();
}

void MXL_VobObjectCacheRep::disable(GCL_Status& status) {
    // Moved on before any platform call, so the number changes even if switching off fails.
    ++generation;
    if (cache_setting_is("verbose")) {
        std::fputs("======================= disabling vob object cache\n"
                   "======================= vob object cache stats:\n",
                   stdout);
        std::fflush(stdout);
        cache_action(status, 4);
    }
    cache_action(status, 2);
    if (status.ok()) status.clear();
}

MXL_VobObjectCacheRep* MXL_VobObjectCache::process_body() {
    // Made once, at the first use, and retained here, so that handles of scopes coming and going
    // do not bring its count down to zero.
    static MXL_VobObjectCacheRep* body = [] {
        auto* made = new MXL_VobObjectCacheRep();
        made->retain();
        return made;
    }();
    return body;
}

MXL_VobObjectCache::MXL_VobObjectCache() : GCL_Handle<MXL_VobObjectCacheRep>(process_body()) {
    MXL_VobObjectCacheRep* body = rep();
    if (body->live_scopes > 0) {
        ++body->live_scopes;
        return;
    }
    GCL_Status own;
    body->enable(own);
    if (own.ok()) {
        body->live_scopes = 1;
        return;
    }
    // A scope whose switch-on failed does not count: it lets go of the body,
    // so that its end leaves the count of the scopes that did alone.
    body->live_scopes = 0;
    clear();
}

MXL_VobObjectCache::~MXL_VobObjectCache() {
    MXL_VobObjectCacheRep* body = rep();
    if (!body) return;
    GCL_Status own;
    if (body->live_scopes == 1) {
        body->live_scopes = 0;
        body->disable(own);
    } else if (body->live_scopes != 0) {
        --body->live_scopes;
    }
}

bool MXL_VobObjectCache::is_enabled() { return process_body()->live_scopes > 0; }
int MXL_VobObjectCache::current_generation() { return process_body()->current_generation(); }
bool MXL_VobObjectCache::is_current(int stamp) { return process_body()->is_current(stamp); }
