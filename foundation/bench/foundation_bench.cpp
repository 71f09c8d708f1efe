// GCL_String against std::string (copy, compare, search), and
// NX_TDynamicCollection against std::deque (adding and removing at both
// ends) from 10 to 1,000,000 elements. The complexity fits show whether the
// collection's cost per element stays flat (linear growth).
#include <benchmark/benchmark.h>

#include <deque>
#include <string>

#include "foundation/gcl_string.h"
#include "foundation/nx_collection.h"

namespace {

// Measures the library's string and collection beside their standard counterparts, as pairs of
// functions that do the same work on the same data. The string pairs take their input from this
// helper and run at two fixed lengths. The collection pairs fill and drain a container in every
// iteration, then report through set_counters, which supplies the size that the complexity fit
// needs. Each function is registered after its definition, and the main function at the end runs
// them all.
std::string text_of(std::size_t length) {
    std::string text;
    // Cycles through 'a' to 'w': index 22 gives 'w' and index 23 gives 'a' again. Upper-case
    // letters and '#' never occur, which the find and compare benchmarks rely on.
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 23);
    return text;
}

// ---- strings ----

void BM_GclStringCopy(benchmark::State& state) {
    const GCL_String source(text_of(state.range(0)).c_str());
    for (auto _ : state) {
        // Shares the body of the source, so no characters are copied and the time should not
        // depend on the length.
        GCL_String copy(source);
        // Keeps the optimiser from dropping a copy that nothing else reads.
        benchmark::DoNotOptimize(copy);
    }
}
void BM_StdStringCopy(benchmark::State& state) {
    const std::string source = text_of(state.range(0));
    for (auto _ : state) {
        std::string copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_GclStringCopy)->Arg(16)->Arg(1024);
BENCHMARK(BM_StdStringCopy)->Arg(16)->Arg(1024);

// A copy followed by an edit: the price of copy on write.
void BM_GclStringCopyAndEdit(benchmark::State& state) {
    const GCL_String source(text_of(state.range(0)).c_str());
    for (auto _ : state) {
        GCL_String copy(source);
        // The body is still shared with source here, so the append has to make a private one
        // first; source stays unchanged for the next iteration.
        copy.append('!', 1);
        benchmark::DoNotOptimize(copy);
    }
}
void BM_StdStringCopyAndEdit(benchmark::State& state) {
    const std::string source = text_of(state.range(0));
    for (auto _ : state) {
        std::string copy(source);
        copy += '!';
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_GclStringCopyAndEdit)->Arg(16)->Arg(1024);
BENCHMARK(BM_StdStringCopyAndEdit)->Arg(16)->Arg(1024);

void BM_GclStringCompare(benchmark::State& state) {
    const std::string base = text_of(state.range(0));
    // Both texts have the same length and differ only in the last byte, so a comparison has to go
    // through all of it: at 16, fifteen equal characters and then 'p' against '#'.
    const GCL_String a(base.c_str()), b((base.substr(0, base.size() - 1) + "#").c_str());
    for (auto _ : state) benchmark::DoNotOptimize(a.compare(b));
}
void BM_StdStringCompare(benchmark::State& state) {
    const std::string a = text_of(state.range(0)), b = a.substr(0, a.size() - 1) + "#";
    for (auto _ : state) benchmark::DoNotOptimize(a.compare(b));
}
BENCHMARK(BM_GclStringCompare)->Arg(16)->Arg(1024);
BENCHMARK(BM_StdStringCompare)->Arg(16)->Arg(1024);

// The needle sits at the very end of the text.
void BM_GclStringFind(benchmark::State& state) {
    // The text holds no capitals before the needle, so there are no partial matches and the hit is
    // at position range(0), such as 64.
    const GCL_String text((text_of(state.range(0)) + "NEEDLE").c_str()), needle("NEEDLE");
    for (auto _ : state) benchmark::DoNotOptimize(text.find(needle));
    // Counts the text that is searched through, without the six bytes of the needle.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
void BM_StdStringFind(benchmark::State& state) {
    const std::string text = text_of(state.range(0)) + "NEEDLE", needle = "NEEDLE";
    for (auto _ : state) benchmark::DoNotOptimize(text.find(needle));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GclStringFind)->Arg(64)->Arg(4096);
BENCHMARK(BM_StdStringFind)->Arg(64)->Arg(4096);

// ---- collections against std::deque ----

void set_counters(benchmark::State& state) {
    // Counts n items per iteration, although a pass adds and also removes them; the queue and
    // string benchmarks handle 2n. The rates therefore compare within a pair, not between
    // different pairs.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Gives the fit its n; Complexity() needs it for every size.
    state.SetComplexityN(state.range(0));
}

// Appends n items at the end, then removes them from the end.
void BM_CollectionBack(benchmark::State& state) {
    const unsigned n = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        // Built anew in each iteration, so growing from the initial size is part of the measured
        // time.
        NX_TDynamicCollection<int> c(32);
        for (unsigned i = 0; i < n; ++i) c.Append(static_cast<int>(i));
        while (!c.IsEmpty()) c.Remove(c.Length() - 1);
        benchmark::DoNotOptimize(c);
    }
    set_counters(state);
}
void BM_DequeBack(benchmark::State& state) {
    const unsigned n = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        std::deque<int> d;
        for (unsigned i = 0; i < n; ++i) d.push_back(static_cast<int>(i));
        while (!d.empty()) d.pop_back();
        benchmark::DoNotOptimize(d);
    }
    set_counters(state);
}

// Inserts n items at the front, then removes them from the front.
void BM_CollectionFront(benchmark::State& state) {
    const unsigned n = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        NX_TDynamicCollection<int> c(32);
        // Puts the item before all others, so the items end up in descending order.
        for (unsigned i = 0; i < n; ++i) c.Insert(static_cast<int>(i));
        while (!c.IsEmpty()) c.Remove(0);
        benchmark::DoNotOptimize(c);
    }
    set_counters(state);
}
void BM_DequeFront(benchmark::State& state) {
    const unsigned n = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        std::deque<int> d;
        for (unsigned i = 0; i < n; ++i) d.push_front(static_cast<int>(i));
        while (!d.empty()) d.pop_front();
        benchmark::DoNotOptimize(d);
    }
    set_counters(state);
}

// A queue: appends at the end, removes from the front (the storage wraps).
void BM_CollectionQueue(benchmark::State& state) {
    const unsigned n = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        NX_TDynamicCollection<int> c(32);
        // Each round adds two and removes one, so the queue grows by one while its front moves on.
        // With n = 10, 20 items are added, 10 leave here and 10 in the drain below.
        for (unsigned i = 0; i < n; ++i) {
            c.Append(static_cast<int>(i));
            c.Append(static_cast<int>(i));
            c.Remove(0);
        }
        while (!c.IsEmpty()) c.Remove(0);
        benchmark::DoNotOptimize(c);
    }
    set_counters(state);
}
void BM_DequeQueue(benchmark::State& state) {
    const unsigned n = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        std::deque<int> d;
        for (unsigned i = 0; i < n; ++i) {
            d.push_back(static_cast<int>(i));
            d.push_back(static_cast<int>(i));
            d.pop_front();
        }
        while (!d.empty()) d.pop_front();
        benchmark::DoNotOptimize(d);
    }
    set_counters(state);
}

// Handles as elements: every move is a body pointer, every copy a count change.
void BM_CollectionStrings(benchmark::State& state) {
    const unsigned n = static_cast<unsigned>(state.range(0));
    // Made once outside the timed loop; the elements are handles that share this one body.
    const GCL_String item("an item");
    for (auto _ : state) {
        NX_TDynamicCollection<GCL_String> c(32);
        for (unsigned i = 0; i < n; ++i) {
            // One item at each end per round, so n rounds leave 2n elements.
            c.Append(item);
            c.Insert(item);
        }
        while (!c.IsEmpty()) c.Remove(0);
        benchmark::DoNotOptimize(c);
    }
    set_counters(state);
}
void BM_DequeStrings(benchmark::State& state) {
    const unsigned n = static_cast<unsigned>(state.range(0));
    const std::string item("an item");
    for (auto _ : state) {
        std::deque<std::string> d;
        for (unsigned i = 0; i < n; ++i) {
            // Unlike the handles, each element holds its own copy of the text.
            d.push_back(item);
            d.push_front(item);
        }
        while (!d.empty()) d.pop_front();
        benchmark::DoNotOptimize(d);
    }
    set_counters(state);
}

// Runs the sizes 10, 100 and so on up to 1000000. Complexity() without an argument picks the curve
// that fits best; O(N) for a whole pass means a constant cost per element. The text begins without
// an arrow because it follows one at each use.
#define TVMX_SIZES RangeMultiplier(10)->Range(10, 1000000)->Complexity()
BENCHMARK(BM_CollectionBack)->TVMX_SIZES;
BENCHMARK(BM_DequeBack)->TVMX_SIZES;
BENCHMARK(BM_CollectionFront)->TVMX_SIZES;
BENCHMARK(BM_DequeFront)->TVMX_SIZES;
BENCHMARK(BM_CollectionQueue)->TVMX_SIZES;
BENCHMARK(BM_DequeQueue)->TVMX_SIZES;
BENCHMARK(BM_CollectionStrings)->TVMX_SIZES;
BENCHMARK(BM_DequeStrings)->TVMX_SIZES;

}  // namespace

// Stands outside the unnamed namespace because it defines the program's main.
BENCHMARK_MAIN();
