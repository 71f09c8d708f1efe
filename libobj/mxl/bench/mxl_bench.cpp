// The view-tag listing that the query wizard's view page runs, and view-tag
// and VOB-tag lookups by name, against a registry of many tags.
#include <benchmark/benchmark.h>

#include <string>

#include "morvex/api_support.h"
#include "morvex/rgy.h"
#include "morvex/store/store.h"
#include "morvex/testing.h"
#include "mxl/mxl_view_tag.h"
#include "mxl/mxl_vob_tag.h"
#include "tvmx_test/temp_host.h"

namespace {

// One registry serves all the benchmarks. The host member is built before the constructor body
// runs, so its root is there to be initialised, and the store is reset before its first use here
// so that it opens on this host.
struct Host {
    Host() {
        morvex::Host(host.root()).init();
        morvex::api::reset_store();
        morvex::api::store().views().create("bench-view", false, "", {}, "");
        morvex::api::store().create_vob("\\bench-vob", "");
    }
    // A region holding `count` view tags, each of a view (object) of its own.
    std::string region_of(int count) {
        std::string region = "bench-" + std::to_string(count);
        auto& registry = morvex::api::store().registry();
        // The library may call a benchmark function several times while it settles the iteration
        // count, so a region that already exists is returned without adding its tags again.
        if (registry.has_region(region)) return region;
        registry.add_region(region);
        for (int i = 0; i < count; ++i) {
            // A fresh UUID links the two entries of a view: the object, added without a region,
            // and the tag, added to this region.
            tbs_uuid_t id;
            tbs_uuid_gen(&id);
            char uuid[TBS_ID_STR_SIZE] = {};
            tbs_uuid_to_str(&id, uuid);
            rgy_entry_t* object = nullptr;
            rgy_create_entry(RGY_KIND_VIEW_OBJECT, 0, &object);
            rgy_setstring_in_entry(object, RGY_KEY_VIEW_UUID, uuid);
            rgy_setstring_in_entry(object, RGY_KEY_STORAGE_PATH, "/storage");
            rgy_add_entry(object, nullptr);
            rgy_delete_entry(object);
            rgy_entry_t* entry = nullptr;
            rgy_create_entry(RGY_KIND_VIEW_TAG, 0, &entry);
            rgy_setstring_in_entry(entry, RGY_KEY_TAG_NAME, ("t" + std::to_string(i)).c_str());
            rgy_setstring_in_entry(entry, RGY_KEY_VIEW_UUID, uuid);
            rgy_setstring_in_entry(entry, RGY_KEY_HOST, "h");
            rgy_setstring_in_entry(entry, RGY_KEY_GLOBAL_PATH, RGY_NO_GPATH);
            rgy_add_entry(entry, region.c_str());
            rgy_delete_entry(entry);
        }
        return region;
    }
    tvmx_test::TempHost host;
};

Host& host() {
    // The host is built on first use and then shared until the program ends.
    static Host h;
    return h;
}

void BM_ListViewTags(benchmark::State& state) {
    GCL_String region(host().region_of(static_cast<int>(state.range(0))).c_str());
    // Recording starts after the region has been filled, so the counts cover only the walks in the
    // loop.
    morvex_test_record_calls(1);
    morvex_test_clear_calls();
    for (auto _ : state) {
        // The status and the list are new for each walk, so tags do not pile up from one to the
        // next. Making and destroying them is part of the measured time.
        GCL_Status status;
        GCL_HandleList tags;
        MXL_ViewTag::list_view_tags(status, tags, region);
        benchmark::DoNotOptimize(tags.Length());
    }
    double walks = static_cast<double>(state.iterations());
    // With 10 walks over 32 tags this is 320, so 320 lookups would be reported as 1 per tag.
    double per_tag = walks * static_cast<double>(state.range(0));
    state.counters["registry_lists_per_walk"] = static_cast<double>(morvex_test_call_count("rgy_get_entry")) / walks;
    state.counters["view_object_lookups_per_tag"] =
        per_tag > 0 ? static_cast<double>(morvex_test_call_count("rgy_findbyuuid_entry")) / per_tag : 0;
    state.SetItemsProcessed(static_cast<int64_t>(per_tag));
    // Recording is switched off again so that the benchmarks after this one run without it.
    morvex_test_record_calls(0);
}
// The three sizes show whether the cost per tag grows with the size of the region.
BENCHMARK(BM_ListViewTags)->Arg(32)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ViewTagByName(benchmark::State& state) {
    // The call is made for its side effect: it creates the view tag looked up below and keeps the
    // setup out of the measured loop.
    host();
    for (auto _ : state) {
        GCL_Status status;
        MXL_ViewTag tag(status, GCL_String("bench-view"));
        benchmark::DoNotOptimize(tag.body());
    }
}
BENCHMARK(BM_ViewTagByName)->Unit(benchmark::kMicrosecond);

void BM_VobTagByName(benchmark::State& state) {
    // As above, the setup must come before the loop; it also creates the VOB whose tag is looked
    // up.
    host();
    for (auto _ : state) {
        GCL_Status status;
        MXL_VobTag tag(status, GCL_String("\\bench-vob"));
        benchmark::DoNotOptimize(tag.body());
    }
}
BENCHMARK(BM_VobTagByName)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
