// What associations cost, alone and in a crowd, as whole-program timings on a
// fresh host each (the road of tests/e2e: real programs, real stores):
//   - one checkout that records one request through the checkout trigger,
//     against the same checkout with no trigger types;
//   - one developer's day (checkouts, checkins and an uncheckout of two
//     elements, all with the same request) alone, against eight and against
//     twenty-four developers living that day at once on one host.
#include <thread>

#include <benchmark/benchmark.h>

#include "../tests/e2e/road.h"

namespace {

using e2e::dialog_answer;
using e2e::Road;

void checkout_and_back(benchmark::State& state, bool triggers) {
    Road road;
    if (triggers) road.apply_policy({.checkout = 1, .checkin = 0});
    const std::string answer = dialog_answer({road.requests()[0]}, {}, "OK");
    for (auto _ : state) {
        auto co = road.op("checkout", {"a.c"}, answer);
        state.PauseTiming();
        auto unco = road.op("uncheckout", {"a.c"}, "");
        if (co.result.exit_code != 0 || unco.result.exit_code != 0) {
            state.SkipWithError((co.result.err + unco.result.err).c_str());
            break;
        }
        state.ResumeTiming();
    }
}

void BM_CheckoutWithoutTriggers(benchmark::State& state) { checkout_and_back(state, false); }
BENCHMARK(BM_CheckoutWithoutTriggers)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// The uncontended association: the trigger run that records one request.
void BM_CheckoutRecordingOneRequest(benchmark::State& state) { checkout_and_back(state, true); }
BENCHMARK(BM_CheckoutRecordingOneRequest)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

struct Step {
    const char* op;
    char element;
    int request;   // 1 check, -1 uncheck, 0 no dialog
};
constexpr Step kDay[] = {
    {"checkout", 'A', 1}, {"checkin", 'A', 1},  {"checkout", 'B', 1}, {"uncheckout", 'B', 0},
    {"checkout", 'B', 1}, {"checkin", 'B', -1}, {"checkout", 'A', 1}, {"checkin", 'A', 1},
};

void developers_day(benchmark::State& state) {
    const int developers = static_cast<int>(state.range(0));
    Road road;
    road.apply_policy({.checkout = 1, .checkin = 1});
    auto element = [](int d, char which) { return std::string(1, which) + std::to_string(d) + ".c"; };
    std::vector<std::string> names;
    for (int d = 0; d < developers; ++d)
        for (char which : {'A', 'B'}) names.push_back(element(d, which));
    road.add_elements(names);
    const std::string request = road.requests()[0];
    for (auto _ : state) {
        std::vector<int> failed(static_cast<size_t>(developers), 0);
        std::vector<std::thread> crowd;
        for (int d = 0; d < developers; ++d)
            crowd.emplace_back([&, d] {
                for (const Step& step : kDay) {
                    std::string script;
                    if (step.request > 0) script = dialog_answer({request}, {}, "OK");
                    if (step.request < 0) script = dialog_answer({}, {request}, "OK");
                    if (road.op(step.op, {element(d, step.element)}, script).result.exit_code != 0)
                        ++failed[static_cast<size_t>(d)];
                }
            });
        for (std::thread& t : crowd) t.join();
        for (int f : failed)
            if (f) state.SkipWithError("a run failed");
    }
    state.counters["runs"] = double(developers) * std::size(kDay);
}
BENCHMARK(developers_day)->Name("BM_DevelopersDay")->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
