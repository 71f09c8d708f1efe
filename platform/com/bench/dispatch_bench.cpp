// The cost of late binding: one method of the test server (Add(0) ->
// total, an [in] long and an [out, retval] long) called
//  - directly through its vtable slot,
//  - through IDispatch::Invoke by DISPID (the type-info-driven path:
//    argument coercion, the generic slot call, the retval),
//  - by member name: GetIDsOfNames on every call, then Invoke,
// each raw and through the client helpers (com::call), which add the
// Variant wrappers and the error checks. The server is registered with
// regsvr in a fresh host and created by ProgID, as a client would.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "com/late_bound.h"
#include "com/runtime.h"
#include "test_server_api.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace {

struct World {
    tvmx_test::TempHost host;
    com::Ptr<IComTestCounter> counter;

    World() {
        if (tvmx_test::run("regsvr", {tvmx_test::lib_path("libcom_test_server.so")}).exit_code != 0)
            throw std::runtime_error("regsvr failed");
        if (FAILED(CoInitialize(nullptr))) throw std::runtime_error("CoInitialize failed");
        if (FAILED(counter.CreateInstance(kComTestProgId))) throw std::runtime_error("creation failed");
    }
    ~World() {
        counter = nullptr;
        CoUninitialize();
    }
};

World& world() {
    static World w;
    return w;
}

void require(HRESULT hr, benchmark::State& state) {
    if (FAILED(hr)) state.SkipWithError("call failed");
}

void BM_DirectVtableCall(benchmark::State& state) {
    IComTestCounter* counter = world().counter.get();
    LONG total = 0;
    for (auto _ : state) {
        require(counter->Add(0, &total), state);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_DirectVtableCall);

// The DISPPARAMS a client builds for Add(0): one VT_I4 argument. Every call
// adds 0, so the total stays in range however many calls a run makes.
struct AddCall {
    VARIANTARG arg{};
    DISPPARAMS params{&arg, nullptr, 1, 0};
    AddCall() {
        arg.vt = VT_I4;
        arg.lVal = 0;
    }
};

HRESULT invoke_add(IDispatch* object, DISPID id, AddCall& call, VARIANT& result) {
    EXCEPINFO excep{};
    UINT arg_err = 0;
    HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &call.params, &result,
                                &excep, &arg_err);
    com::ClearExcepInfo(&excep);
    return hr;
}

void BM_InvokeByDispid(benchmark::State& state) {
    IDispatch* object = world().counter.get();
    AddCall call;
    VARIANT result;
    VariantInit(&result);
    for (auto _ : state) {
        require(invoke_add(object, 1, call, result), state);
        benchmark::DoNotOptimize(result.lVal);
        VariantClear(&result);
    }
}
BENCHMARK(BM_InvokeByDispid);

void BM_InvokeByName(benchmark::State& state) {
    IDispatch* object = world().counter.get();
    char16_t name[] = u"add";  // the case a script would write
    LPOLESTR names[] = {name};
    AddCall call;
    VARIANT result;
    VariantInit(&result);
    for (auto _ : state) {
        DISPID id = DISPID_UNKNOWN;
        require(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), state);
        require(invoke_add(object, id, call, result), state);
        benchmark::DoNotOptimize(result.lVal);
        VariantClear(&result);
    }
}
BENCHMARK(BM_InvokeByName);

void BM_HelperCallByDispid(benchmark::State& state) {
    IDispatch* object = world().counter.get();
    for (auto _ : state) benchmark::DoNotOptimize(com::call(object, 1, {com::Variant(0)}).as_long());
}
BENCHMARK(BM_HelperCallByDispid);

void BM_HelperCallByName(benchmark::State& state) {
    IDispatch* object = world().counter.get();
    for (auto _ : state) benchmark::DoNotOptimize(com::call(object, u"add", {com::Variant(0)}).as_long());
}
BENCHMARK(BM_HelperCallByName);

}  // namespace

BENCHMARK_MAIN();
