// What the trigger programs add to a checkin: one `mx checkin` of N checked-out
// elements with the checkin trigger type (one dialog, answered for the rest of
// the series, then the saved answer applied element by element) against the
// same checkin with no trigger types, against a bare process start, and
// against a process that only opens the four stores a trigger run reads.
//
// Needs the whole build (mx, tv, regsvr, the modules); each benchmark makes
// its own host. Per-element figures are in the counters.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace {

void must(const std::string& program, const std::vector<std::string>& args, const std::string& input = "") {
    tvmx_test::RunOptions options;
    if (!input.empty()) options.stdin_text = input;
    auto r = tvmx_test::run(program, args, options);
    if (r.exit_code != 0) throw std::runtime_error(program + " " + (args.empty() ? "" : args[0]) + ": " + r.err);
}

struct Host {
    tvmx_test::TempHost host;
    std::vector<std::string> paths;
    std::string request;

    Host(int elements, bool triggers) {
        must("mx", {"host", "init"});
        for (const char* module : {"tvmx_morvex_automation.so", "libtvmx_tavrel_automation.so", "TVMXInt.so"})
            must("regsvr", {tvmx_test::lib_path(module)});
        must("mx", {"mkvob", "\\proj"});
        must("mx", {"mount", "\\proj"});
        must("mx", {"mkview", "v1"});
        for (int i = 0; i < elements; ++i) {
            std::string name = "f" + std::to_string(i) + ".c";
            must("mx", {"mkelem", "--content", name, "\\proj\\" + name});
            paths.push_back((host.root() / "views" / "v1" / "proj" / name).string());
        }
        must("tv", {"mkdb", "SAMPL"});
        must("tv", {"useradd", "SAMPL", "admin", "--admin"}, "pw\n");
        must("tv", {"login", "SAMPL", "admin"}, "pw\n");
        auto created = tvmx_test::run("tv", {"create", "defect", "headline=bench"});
        request = created.out.substr(0, created.out.find('\n'));
        if (triggers) {
            must("mx", {"cmd", "mkhltype -shared -c \"Tavrel Integration\" CrmRequest@\\proj"});
            must("mx", {"cmd", "mktrtype -c \"Tavrel Integration\" -element -all -preop checkin -execwin "
                               "\"tvtrigger_coci.exe -entitydef defect\" -execunix \"tvmx_trigger -entitydef defect\" "
                               "tv_ci_trigger@\\proj"});
        }
    }

    // One checkout (untimed) and checkin of every element; the checkin's seconds.
    void new_request() {
        tvmx_test::RunOptions options;
        options.env["TVMX_HOST"] = host.str();
        auto created = tvmx_test::run("tv", {"create", "defect", "headline=bench"}, options);
        if (created.exit_code != 0) throw std::runtime_error("tv create failed: " + created.err);
        request = created.out.substr(0, created.out.find('\n'));
    }

    // Runs with this host named explicitly: another Host made later names its own.
    double checkin_once() {
        tvmx_test::RunOptions options = answers();
        options.env["TVMX_HOST"] = host.str();
        auto co = tvmx_test::run("mx", checkout_args(), options);
        if (co.exit_code != 0) throw std::runtime_error("checkout failed: " + co.err);
        auto start = std::chrono::steady_clock::now();
        auto r = tvmx_test::run("mx", checkin_args(), options);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (r.exit_code != 0) throw std::runtime_error("checkin failed: " + r.err);
        return seconds;
    }

    std::vector<std::string> checkout_args() const {
        std::vector<std::string> co{"checkout", "-nc"};
        co.insert(co.end(), paths.begin(), paths.end());
        return co;
    }
    std::vector<std::string> checkin_args() const {
        std::vector<std::string> ci{"checkin", "-nc"};
        ci.insert(ci.end(), paths.begin(), paths.end());
        return ci;
    }
    tvmx_test::RunOptions answers() {
        std::string script = (host.root() / "answers.txt").string();
        // One element is a series of one: its dialog has no "rest of the series" button.
        std::string button = paths.size() > 1 ? "1003" : "OK";
        tvmx_test::write_file(script, "window 7001\ncheckitem 1001 1 \"" + request + "\"\npress " + button + "\nend\n");
        tvmx_test::RunOptions options;
        options.env = {{"TVMX_UI_SCRIPT", script}};
        return options;
    }
    std::vector<std::string> stores() const {
        const auto& root = host.root();
        return {(root / "registry.db").string(), (root / "morvex" / "registry.db").string(),
                (root / "vobs" / "proj.vbs" / "vob.db").string(), (root / "tavrel" / "SAMPL.db").string()};
    }

    void checkin(benchmark::State& state) {
        tvmx_test::RunOptions options = answers();
        std::vector<std::string> co = checkout_args(), ci = checkin_args();
        for (auto _ : state) {
            state.PauseTiming();
            must("mx", co);
            state.ResumeTiming();
            auto r = tvmx_test::run("mx", ci, options);
            if (r.exit_code != 0) {
                state.SkipWithError(("checkin failed: " + r.err).c_str());
                break;
            }
        }
        state.counters["per_element"] =
            benchmark::Counter(double(paths.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
    }
};

void BM_BareProcessStart(benchmark::State& state) {
    for (auto _ : state) {
        auto r = tvmx_test::run("/bin/true", {});
        benchmark::DoNotOptimize(r.exit_code);
    }
}
BENCHMARK(BM_BareProcessStart)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

// The floor under any trigger run: a process that only opens the four stores
// a run needs and reads one row of each.
void BM_OpenTheFourStores(benchmark::State& state) {
    Host host(1, true);
    std::vector<std::string> stores = host.stores();
    std::string probe = tvmx_test::bin_path("bench/store_floor_probe");
    for (auto _ : state) {
        auto r = tvmx_test::run(probe, stores);
        if (r.exit_code != 0) {
            state.SkipWithError(r.err.c_str());
            break;
        }
    }
}
BENCHMARK(BM_OpenTheFourStores)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

void BM_CheckinWithoutTriggers(benchmark::State& state) {
    Host host(int(state.range(0)), false);
    host.checkin(state);
}
BENCHMARK(BM_CheckinWithoutTriggers)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CheckinWithTriggerSeries(benchmark::State& state) {
    Host host(int(state.range(0)), true);
    host.checkin(state);
}
BENCHMARK(BM_CheckinWithTriggerSeries)
    ->Arg(1)
    ->Arg(25)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The figure the others lead to: what the trigger programs add to each
// element of a series of N, as a multiple of the four-store floor, all
// measured in this one benchmark (medians over the rounds).
void BM_PerElementOverheadAgainstFloor(benchmark::State& state) {
    const int elements = int(state.range(0));
    Host with(elements, true), without(elements, false);
    const std::string probe = tvmx_test::bin_path("bench/store_floor_probe");
    const std::vector<std::string> stores = with.stores();
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::vector<double> overheads, floors;
    with.checkin_once();   // warms the caches
    for (auto _ : state) {
        // Each round associates its elements with a request of its own, so
        // every round is the same work: a change set that has grown over
        // earlier rounds costs more to read and is timed by the series
        // benchmark above.
        with.new_request();
        double triggered = with.checkin_once();
        double plain = without.checkin_once();
        std::vector<double> probes;
        for (int i = 0; i < 11; ++i) {
            auto start = std::chrono::steady_clock::now();
            auto r = tvmx_test::run(probe, stores);
            if (r.exit_code != 0) throw std::runtime_error(r.err);
            probes.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        overheads.push_back((triggered - plain) / elements);
        floors.push_back(median(probes));
        state.SetIterationTime(triggered);
    }
    double overhead = median(overheads), floor = median(floors);
    state.counters["overhead_ms"] = overhead * 1000;
    state.counters["floor_ms"] = floor * 1000;
    state.counters["ratio"] = overhead / floor;
}
BENCHMARK(BM_PerElementOverheadAgainstFloor)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
