// The cost of a pre-operation trigger: a checkin of 200 elements in one
// command with one pre-checkin trigger type whose action runs a trivial
// program, against the same checkin in a VOB without trigger types, and
// against starting that program bare (posix_spawn and wait) and through the
// trigger runner (program lookup and environment included).
//
// Per element figures are the "element" counters (wall-clock seconds per
// element; the trigger program runs in another process, so CPU time misses it).
// Trigger overhead per element = CheckinWithTrigger - CheckinWithoutTrigger.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/cmd/cmd_api.h"
#include "morvex/cmd/trigger_terms.h"
#include "morvex/ops/element_ops.h"
#include "morvex/ops/trigger_firing.h"
#include "morvex/ops/trigger_runner.h"
#include "morvex/store/store.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

extern char** environ;

namespace {

using namespace morvex;

constexpr int kElements = 200;
// The trivial program: without TVMX_PROBE_LOG it writes nothing and exits 0.
constexpr const char* kTrivialProgram = "tvmx_trigger_probe";

struct World {
    tvmx_test::TempHost host;
    std::vector<std::string> plain;     // elements of \plain (no trigger types)
    std::vector<std::string> guarded;   // elements of \guarded (one pre-checkin trigger type)

    World() {
        unsetenv("TVMX_PROBE_LOG");
        unsetenv("TVMX_PROBE_EXIT");
        Host(host.root()).init();
        api::reset_store();
        Store& store = api::store();
        std::filesystem::path root = store.views().create("bench", false, "", {}, "").root;
        for (const char* tag : {"\\plain", "\\guarded"}) {
            store.create_vob(tag, "");
            Vob& vob = store.vob(tag);
            auto& paths = std::string(tag) == "\\plain" ? plain : guarded;
            for (int i = 0; i < kElements; ++i) {
                std::string name = "e" + std::to_string(i) + ".c";
                vob.create_element(name, false, "text_file", "first\n", EventInfo::current());
                paths.push_back((root / (tag + 1) / name).string());
            }
        }
        std::string line = std::string("mktrtype -nc -element -all -preop checkin -execwin \"") + kTrivialProgram +
                           ".exe -entitydef defect\" guard@\\guarded";
        if (cmdsyn_exec(line.c_str(), 0) != 0) throw std::runtime_error("mktrtype failed");
    }
};

World& world() {
    static World w;
    return w;
}

void run_or_throw(ops::ElementOp op, const std::vector<std::string>& paths) {
    auto outcome = ops::run_element_op(api::store(), op, paths);
    if (outcome.code() != 0) {
        std::string why;
        for (const auto& e : outcome.elements)
            if (e.code != 0 && !e.messages.empty()) {
                why = e.messages.front();
                break;
            }
        throw std::runtime_error(std::string(ops::op_kind_word(op)) + " failed: " + why);
    }
}

void checkin_of_all(benchmark::State& state, const std::vector<std::string>& paths) {
    for (auto _ : state) {
        state.PauseTiming();
        run_or_throw(ops::ElementOp::Checkout, paths);
        state.ResumeTiming();
        run_or_throw(ops::ElementOp::Checkin, paths);
    }
    state.counters["element"] =
        benchmark::Counter(kElements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void CheckinWithoutTrigger(benchmark::State& state) { checkin_of_all(state, world().plain); }
void CheckinWithTrigger(benchmark::State& state) { checkin_of_all(state, world().guarded); }

// posix_spawn and waitpid of the trivial program, nothing else.
void BareProcessStart(benchmark::State& state) {
    std::string path = tvmx_test::bin_path(kTrivialProgram);
    std::vector<char*> argv{path.data(), nullptr};
    for (auto _ : state) {
        for (int i = 0; i < kElements; ++i) {
            pid_t pid = 0;
            if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
                throw std::runtime_error("posix_spawn failed");
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("probe failed");
        }
    }
    state.counters["element"] =
        benchmark::Counter(kElements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The trigger runner's start of the same action: name mapping, words and
// the trigger environment on top of the process start.
void RunnerActionStart(benchmark::State& state) {
    std::map<std::string, std::string> env{{"MORVEX_PN", "/view/bench/guarded/e0.c"},
                                           {"MORVEX_XPN", "/view/bench/guarded/e0.c@@\\main\\CHECKEDOUT"},
                                           {"MORVEX_VIEW_TAG", "bench"},
                                           {"MORVEX_OP_KIND", "checkin"},
                                           {"MORVEX_TRTYPE", "guard"},
                                           {"MORVEX_BEGIN_SERIES", "1"},
                                           {"MORVEX_END_SERIES", "0"},
                                           {"MORVEX_SERIES_ID", "bench"}};
    std::string action = std::string(kTrivialProgram) + ".exe -entitydef defect";
    for (auto _ : state) {
        for (int i = 0; i < kElements; ++i) {
            auto r = ops::run_action(action, env);
            if (!r.started || r.exit_code != 0) throw std::runtime_error("action failed: " + r.error);
        }
    }
    state.counters["element"] =
        benchmark::Counter(kElements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Choosing the firing trigger types of one element, before and after the
// operation, as every checkin does: the store reads without any process start.
void TriggerTypeChoice(benchmark::State& state) {
    world();
    Vob& vob = api::store().vob("\\guarded");
    ElementRecord element = *vob.find_element("e0.c");
    BranchRecord branch = *vob.branch(element.main_branch);
    for (auto _ : state) {
        for (int i = 0; i < kElements; ++i) {
            auto pre = ops::firing_trigger_types(vob, element, branch, cmd::kOpCheckin, true);
            auto post = ops::firing_trigger_types(vob, element, branch, cmd::kOpCheckin, false);
            if (pre.size() != 1 || !post.empty()) throw std::runtime_error("unexpected trigger types");
            benchmark::DoNotOptimize(pre);
        }
    }
    state.counters["element"] =
        benchmark::Counter(kElements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(TriggerTypeChoice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(CheckinWithoutTrigger)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(CheckinWithTrigger)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BareProcessStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(RunnerActionStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
