// AddRequest and RequestList against the size of a version's hyperlinks and
// of a request's change set, over the in-memory stand-ins of the two
// products (so the figures are the server's own work and its platform calls).
//
// Counters per operation: platform_calls (Morvex slots, enumerator fetches,
// Tavrel DISPIDs made by the server), mx_calls and tv_calls (as the
// stand-ins count them).
#include <benchmark/benchmark.h>

#include "../tests/fakes/fake_morvex.h"
#include "../tests/fakes/fake_tavrel.h"
#include "assocserver/tvmxint.h"
#include "com/bstr_text.h"
#include "com/runtime.h"
#include "com/variant_value.h"
#include "platform_calls.h"
#include "tvmx_test/temp_host.h"
#include "win/module.h"

extern "C" BOOL DllMain(HINSTANCE instance, DWORD reason, void*);
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);

namespace {

struct Server {
    tvmx_test::TempHost host;
    Server() {
        CoInitialize(nullptr);
        DllMain(win::this_module(), DLL_PROCESS_ATTACH, nullptr);
    }
    ~Server() {
        DllMain(win::this_module(), DLL_PROCESS_DETACH, nullptr);
        CoUninitialize();
    }
};

Server& server() {
    static Server s;
    return s;
}

com::Ptr<ICrmRequestSet> request_set(int version) {
    com::Ptr<IClassFactory> factory;
    DllGetClassObject(CLSID_TVMXIntegration, IID_IClassFactory, factory.put_void());
    com::Ptr<ITVMXIntegration> integration;
    factory->CreateInstance(nullptr, IID_ITVMXIntegration, integration.put_void());
    com::Ptr<IMxVersion> v = fakes::mx_world().Version(version);
    com::Ptr<IDispatch> set;
    integration->get_RequestSet(v.get(), set.put());
    return com::Ptr<ICrmRequestSet>(set.get());
}

// One world: `links` CrmRequest hyperlinks on the version, the last naming
// the measured request; that request's change set lists `listed` versions,
// the measured version last. The association is complete on both sides, so
// a repeated AddRequest walks everything and writes nothing.
struct World {
    fakes::Tracker tracker;
    int version = 0;
    int request = 0;

    World(int links, int listed) {
        server();
        fakes::MxWorld& mx = fakes::mx_world();
        mx = fakes::MxWorld{};
        tracker.RegisterLogon();
        version = mx.AddVersion(u"\\proj\\src\\a.c");
        for (int i = 1; i < links; ++i) {
            int other = tracker.AddDefect();
            mx.AddLink(version, u"defect", tracker.Record(other).display);
        }
        request = tracker.AddDefect();
        std::vector<std::u16string> entries;
        for (int i = 1; i <= listed; ++i) {
            int v = i == listed ? version : mx.AddVersion(u"\\proj\\other.c");
            const fakes::MxVersionData& data = mx.versions[size_t(v)];
            int record = tracker.AddCommitted(
                u"mx_vob_object", {{u"vob_family_uuid", data.vob_uuid}, {u"object_oid", data.oid}, {u"name", u"a.c"}});
            entries.push_back(tracker.Record(record).display);
        }
        int change_set = tracker.AddCommitted(u"mx_change_set", {}, {{u"objects", entries}});
        tracker.Record(request).texts[u"mx_change_set"] = tracker.Record(change_set).display;
        mx.AddLink(version, u"defect", tracker.Record(request).display);
    }
};

void count(benchmark::State& state, long long platform, long long mx, long long tv) {
    double n = double(state.iterations());
    state.counters["platform_calls"] = double(platform) / n;
    state.counters["mx_calls"] = double(mx) / n;
    state.counters["tv_calls"] = double(tv) / n;
}

template <class Op>
void measure(benchmark::State& state, World& world, Op op) {
    fakes::MxWorld& mx = fakes::mx_world();
    com::Ptr<ICrmRequestSet> set = request_set(world.version);
    long long platform = tvmxint::PlatformCalls(), mx_calls = mx.calls, tv_calls = world.tracker.calls;
    for (auto _ : state) {
        HRESULT hr = op(set.get());
        if (FAILED(hr)) {
            state.SkipWithError("the call failed");
            break;
        }
    }
    count(state, tvmxint::PlatformCalls() - platform, mx.calls - mx_calls, world.tracker.calls - tv_calls);
}

HRESULT add(World& world, ICrmRequestSet* set) {
    com::Bstr name(u"a.c"), view(u"dev_view");
    com::Ptr<IDispatch> record = world.tracker.RecordObject(world.request);
    return set->AddRequest(record.get(), name.get(), view.get());
}

HRESULT list(World& world, ICrmRequestSet* set) {
    com::Ptr<IDispatch> session = world.tracker.Session();
    com::Variant result;
    HRESULT hr = set->get_RequestList(session.get(), result.put());
    benchmark::DoNotOptimize(result.vt);
    return hr;
}

void BM_AddRequest_Hyperlinks(benchmark::State& state) {
    World world(int(state.range(0)), 1);
    measure(state, world, [&](ICrmRequestSet* set) { return add(world, set); });
}

void BM_RequestList_Hyperlinks(benchmark::State& state) {
    World world(int(state.range(0)), 1);
    measure(state, world, [&](ICrmRequestSet* set) { return list(world, set); });
}

void BM_AddRequest_ChangeSet(benchmark::State& state) {
    World world(1, int(state.range(0)));
    measure(state, world, [&](ICrmRequestSet* set) { return add(world, set); });
}

void BM_RequestList_ChangeSet(benchmark::State& state) {
    World world(1, int(state.range(0)));
    measure(state, world, [&](ICrmRequestSet* set) { return list(world, set); });
}

}  // namespace

BENCHMARK(BM_AddRequest_Hyperlinks)->Arg(1)->Arg(100)->Arg(1000);
BENCHMARK(BM_RequestList_Hyperlinks)->Arg(1)->Arg(100)->Arg(1000);
BENCHMARK(BM_AddRequest_ChangeSet)->Arg(1)->Arg(100)->Arg(1000);
BENCHMARK(BM_RequestList_ChangeSet)->Arg(1)->Arg(100)->Arg(1000);

BENCHMARK_MAIN();
