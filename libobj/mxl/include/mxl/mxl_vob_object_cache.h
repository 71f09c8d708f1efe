#pragma once
// The platform's VOB object cache, switched on while at least one
// MXL_VobObjectCache scope lives in the process, and a generation counter
// that tells cached object information which caching period it belongs to.
//
// LIBOBJ_CACHE (read at every switch): "off" switches nothing on (a scope
// still counts as enabling); "verbose" writes progress lines to standard
// output and asks for statistics before switching off.
#include "foundation/handle.h"
#include "foundation/status.h"

class MXL_VobObjectCacheRep : public GCL_Body {
public:
    MXL_VobObjectCacheRep() = default;
    ~MXL_VobObjectCacheRep() override;

    bool is_null() const override { return false; }
    bool is_equal(const GCL_Body*) const override { return false; }

    void enable(GCL_Status& status);
    // Starts a new generation, then switches off.
    void disable(GCL_Status& status);
    // The platform's cache switch: 1 on, 2 off, 4 statistics.
    void cache_action(GCL_Status& status, int action);
    void statistics(GCL_Status& status) { cache_action(status, 4); }

    int current_generation() const { return live_scopes > 0 ? generation : 0; }
    bool is_current(int stamp) const { return live_scopes > 0 && stamp == generation; }

    int live_scopes = 0;
    int generation = 100;
};

class MXL_VobObjectCache : public GCL_Handle<MXL_VobObjectCacheRep> {
public:
    // Switches caching on for the first live scope. A scope whose switch-on
    // fails holds no body and counts for nothing, also at its end.
    MXL_VobObjectCache();
    ~MXL_VobObjectCache();
    MXL_VobObjectCache(const MXL_VobObjectCache&) = delete;
    MXL_VobObjectCache& operator=(const MXL_VobObjectCache&) = delete;

    static bool is_enabled();
    static int current_generation();
    static bool is_current(int stamp);
    // The process's one body (made on first use, never freed).
    static MXL_VobObjectCacheRep* process_body();
};
