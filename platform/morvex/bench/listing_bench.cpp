// Listings through the platform library against a plain SQLite query of the
// same rows on the same store:
//   ViewTags:   rgy_get_entry in batches of 32 (each entry with its keys, freed
//               again) / SELECT of the view-tag entries with their keys.
//   Hyperlinks: vob_obj_next_hlinks in batches of 32, one type from one object /
//               SELECT of those hyperlinks' dbids.
//   HyperlinksOfType: vob_hltype_next_hlinks in batches of 32, every hyperlink of
//               one type in the VOB / SELECT of those dbids.
// Each runs at two sizes (a tenth and the whole) so that the complexity fit
// shows whether a listing stays linear; the "per_entry" counter is the time
// of one listed entry.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/rgy.h"
#include "morvex/store/sqlite.h"
#include "morvex/vob.h"
#include "morvex/vob_obj.h"
#include "tvmx_test/temp_host.h"

namespace {

using namespace morvex;

// One host per size, built on first use and kept for the whole run.
struct World {
    tvmx_test::TempHost host;
    // The object from which the hyperlinks start. It and the next two fields are filled only by
    // hyperlink_world; view-tag worlds leave them at their defaults.
    Dbid element = 0;
    Dbid hltype = 0;
    std::filesystem::path vob_db;
};

// Builds the host with n view tags on the first call for that n, then makes it the current host on
// every call. Google Benchmark may run a function several times while settling the iteration
// count, so building must not be repeated.
World& view_tag_world(int n) {
    static std::map<int, std::unique_ptr<World>> worlds;
    auto& w = worlds[n];
    if (!w) {
        w = std::make_unique<World>();
        Host(w->host.root()).init();
        api::reset_store();
        Registry& r = api::store().registry();
        // One transaction around all the inserts spares a commit per entry. It has to be committed
        // before the store is reset and the rows are read through other connections.
        sql::Transaction tx(r.db());
        for (int i = 0; i < n; ++i) {
            RegistryEntry e;
            e.kind = kRgyViewTag;
            // Several keys per entry mean several rows per entry in the joined SELECT of
            // ViewTags_Sqlite.
            e.keys = {{kKeyTagName, "view-" + std::to_string(i)},
                      {kKeyGlobalPath, "/net/views/view-" + std::to_string(i) + ".vws"},
                      {kKeyHost, "host-a"},
                      {kKeyViewUuid, Uuid::generate().to_string()}};
            r.add(e);
        }
        tx.commit();
    }
    // Done even for a world that already exists, because another size or the hyperlink benchmarks
    // may have pointed the variable elsewhere since. The reset comes after it, so that the store
    // is opened anew for this host.
    setenv("TVMX_HOST", w->host.str().c_str(), 1);
    api::reset_store();
    return *w;
}

// Works like view_tag_world, but holds one VOB in which n "DependsOn" hyperlinks run from a.c to
// b.c, mixed with links of a second type.
World& hyperlink_world(int n) {
    static std::map<int, std::unique_ptr<World>> worlds;
    auto& w = worlds[n];
    if (!w) {
        w = std::make_unique<World>();
        Host(w->host.root()).init();
        api::reset_store();
        api::store().create_vob("\\proj", "");
        Vob& v = api::store().vob("\\proj");
        auto ev = EventInfo::current();
        TypeRecord t;
        t.object.mtype = kMtHyperlinkType;
        t.object.name = "DependsOn";
        w->hltype = v.create_type(t, ev);
        // The same record serves for the second type; only the name differs.
        t.object.name = "Other";
        Dbid other = v.create_type(t, ev);
        w->element = v.create_element("a.c", false, "", "", ev);
        Dbid target = v.create_element("b.c", false, "", "", ev);
        const Uuid here = v.info().replica;
        sql::Transaction tx(v.db());
        for (int i = 0; i < n; ++i) {
            v.create_hyperlink(w->hltype, {here, w->element}, {here, target}, "", "", ev);
            // Adds an "Other" link at every tenth step, so n = 10000 gives 11000 links in all. The
            // listings must return exactly 10000, which shows that they filter by type.
            if (i % 10 == 0) v.create_hyperlink(other, {here, w->element}, {here, target}, "", "", ev);
        }
        tx.commit();
        // Kept so that the SQLite benchmarks can open the same database file directly.
        w->vob_db = Vob::database_file(v.storage());
    }
    setenv("TVMX_HOST", w->host.str().c_str(), 1);
    api::reset_store();
    return *w;
}

// Read-only, so the comparison cannot alter the store being measured. The caller closes the
// handle.
sqlite3* open_plain(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + file.string());
    return db;
}

// Called after the timed loop with the number of entries in one full listing. The inverted rate
// gives seconds per entry: 100 iterations of 1000 entries in 0.5 s are 200000 entries per second,
// so 5 microseconds each.
void finish(benchmark::State& state, std::int64_t per_iteration) {
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * per_iteration);
    state.counters["per_entry"] = benchmark::Counter(static_cast<double>(state.iterations() * per_iteration),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ViewTags_CApi(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // Called for its effect only: the C calls find the host through the environment, so the
    // returned World is not needed.
    view_tag_world(n);
    std::int64_t listed = 0;
    for (auto _ : state) {
        // Cursor 0 starts a listing, and getting 0 back ends it, hence the do-while. With n = 1000
        // that takes 31 full batches (992 entries) and a last one of 8.
        rgy_cursor_t cursor = 0;
        rgy_entry_t* batch[32];
        int count = 0;
        listed = 0;
        do {
            if (rgy_get_entry(RGY_KIND_VIEW_TAG, 0, nullptr, &cursor, 32, batch, &count) != 0)
                state.SkipWithError("rgy_get_entry failed");
            for (int i = 0; i < count; ++i) {
                const char* tag = nullptr;
                // The tag is read before the entry that holds it is deleted.
                rgy_getstring_from_entry_const(batch[i], RGY_KEY_TAG_NAME, &tag);
                benchmark::DoNotOptimize(tag);
                rgy_delete_entry(batch[i]);
            }
            listed += count;
        } while (cursor != 0);
    }
    // listed holds the count of the last pass alone, as each iteration restarts it. An incomplete
    // listing would look fast, so it is reported as an error.
    if (listed != n) state.SkipWithError("not every view tag was listed");
    finish(state, n);
}

void ViewTags_Sqlite(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    World& w = view_tag_world(n);
    sqlite3* db = open_plain(Host(w.host.root()).registry_file());
    sqlite3_stmt* s = nullptr;
    // The join gives one row per key, and ordering by entry id keeps the rows of an entry
    // together, which the counting below depends on. Preparing outside the loop leaves parsing out
    // of the measured time.
    sqlite3_prepare_v2(db,
                       "SELECT e.id, e.region, k.key, k.value FROM entries e LEFT JOIN entry_keys k ON k.entry = e.id "
                       "WHERE e.kind = 1 ORDER BY e.id",
                       -1, &s, nullptr);
    std::int64_t listed = 0;
    for (auto _ : state) {
        listed = 0;
        std::int64_t last = 0;
        sqlite3_reset(s);
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::int64_t id = sqlite3_column_int64(s, 0);
            // Counts an entry when the id changes: ids 1, 1, 1, 1, 2, 2, 2, 2 give 2. An entry
            // with id 0 would be missed at the start, and the check against n would show it.
            if (id != last) ++listed, last = id;
            benchmark::DoNotOptimize(sqlite3_column_text(s, 3));
        }
    }
    // Finalized first, because sqlite3_close refuses to close a connection that still has
    // statements.
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (listed != n) state.SkipWithError("not every view tag was read");
    finish(state, n);
}

void Hyperlinks_CApi(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    World& w = hyperlink_world(n);
    vob_t vob = 0;
    // The handle is resolved once, after hyperlink_world has switched hosts and outside the
    // measured loop.
    if (vob_resolve_vob("\\proj", 0, &vob) != 0) state.SkipWithError("no VOB");
    std::int64_t listed = 0;
    for (auto _ : state) {
        vob_cursor_t cursor = 0;
        // Filled with handles again for each batch; unlike the view-tag entries, nothing is freed
        // between batches.
        vob_hlinkh_t batch[32];
        int count = 0;
        listed = 0;
        do {
            if (vob_obj_next_hlinks(vob, w.element, w.hltype, 0, &cursor, 32, batch, &count) != 0)
                state.SkipWithError("vob_obj_next_hlinks failed");
            benchmark::DoNotOptimize(batch[0]);
            listed += count;
        } while (cursor != 0);
    }
    if (listed != n) state.SkipWithError("not every hyperlink was listed");
    finish(state, n);
}

void Hyperlinks_Sqlite(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    World& w = hyperlink_world(n);
    sqlite3* db = open_plain(w.vob_db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT dbid FROM hyperlinks WHERE from_obj = ?1 AND from_vob = '' AND type = ?2 ORDER BY dbid",
                       -1, &s, nullptr);
    // Bound once: sqlite3_reset rewinds the statement but keeps its bindings, so each iteration
    // runs the same query.
    sqlite3_bind_int64(s, 1, w.element);
    sqlite3_bind_int64(s, 2, w.hltype);
    std::int64_t listed = 0;
    for (auto _ : state) {
        listed = 0;
        sqlite3_reset(s);
        while (sqlite3_step(s) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(s, 0));
            ++listed;
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (listed != n) state.SkipWithError("not every hyperlink was read");
    finish(state, n);
}

void HyperlinksOfType_CApi(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    World& w = hyperlink_world(n);
    vob_t vob = 0;
    if (vob_resolve_vob("\\proj", 0, &vob) != 0) state.SkipWithError("no VOB");
    std::int64_t listed = 0;
    for (auto _ : state) {
        vob_cursor_t cursor = 0;
        vob_hlinkh_t batch[32];
        int count = 0;
        listed = 0;
        do {
            // No object is given, only the type. Since all "DependsOn" links start at the one
            // element, the result has the same n links as Hyperlinks_CApi, reached by another
            // lookup.
            if (vob_hltype_next_hlinks(vob, w.hltype, &cursor, 32, batch, &count) != 0)
                state.SkipWithError("vob_hltype_next_hlinks failed");
            benchmark::DoNotOptimize(batch[0]);
            listed += count;
        } while (cursor != 0);
    }
    if (listed != n) state.SkipWithError("not every hyperlink was listed");
    finish(state, n);
}

void HyperlinksOfType_Sqlite(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    World& w = hyperlink_world(n);
    sqlite3* db = open_plain(w.vob_db);
    sqlite3_stmt* s = nullptr;
    // Without the condition on the from-object this is the plain counterpart of the whole-VOB
    // listing.
    sqlite3_prepare_v2(db, "SELECT dbid FROM hyperlinks WHERE type = ?1 ORDER BY dbid", -1, &s, nullptr);
    sqlite3_bind_int64(s, 1, w.hltype);
    std::int64_t listed = 0;
    for (auto _ : state) {
        listed = 0;
        sqlite3_reset(s);
        while (sqlite3_step(s) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(s, 0));
            ++listed;
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (listed != n) state.SkipWithError("not every hyperlink was read");
    finish(state, n);
}

}  // namespace

BENCHMARK(ViewTags_CApi)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(ViewTags_Sqlite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
// Ten times the sizes of the view-tag runs. All four hyperlink benchmarks use the same two sizes
// and so share two worlds, each built only once.
BENCHMARK(Hyperlinks_CApi)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(Hyperlinks_Sqlite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(HyperlinksOfType_CApi)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(HyperlinksOfType_Sqlite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
