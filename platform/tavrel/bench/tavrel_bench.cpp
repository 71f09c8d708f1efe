// Opening a record by id and reading its change set of 1,000 entries: through
// the automation server (by DISPID, as the association server and the query
// wizard read it) and as plain SQLite queries on the same database file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>

#include "com/late_bound.h"
#include "com/runtime.h"
#include "tavrel/automation/interfaces.h"
#include "tavrel/store/database.h"
#include "tavrel/store/host.h"
#include "tavrel/store/logon.h"
#include "tavrel/store/session.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace {

using com::Ptr;
using com::Variant;

// Sets up one tracker database with a defect that points to a large change set, then times reading
// that set back by two routes and logging on by two routes. Each benchmark calls world() before
// its timed loop, so setup cost stays out of the figures. world() must also run before log_on(),
// because registering the server, issuing the ticket and calling CoInitialize all happen in the
// World constructor. Both read benchmarks follow the same path, from defect to change set name to
// change set to its objects, and report an error if the entry count is wrong.
constexpr int kEntries = 1000;

// One host for the whole run: the database, the registered server, a ticket,
// and a defect whose change set lists kEntries version records.
struct World {
    tvmx_test::TempHost host;
    std::string defect;

    // Members are initialised before this body runs, so the temporary host already exists when the
    // server is registered and the database is made. The user must be added before the ticket,
    // since issuing one checks the password. A version record is committed before its display name
    // goes into the change set, and the change set before the defect refers to it. An empty text
    // from commit() counts as success.
    World() {
        if (tvmx_test::run("regsvr", {tvmx_test::lib_path("libtvmx_tavrel_automation.so")}).exit_code != 0)
            throw std::runtime_error("regsvr failed");
        tavrel::Database::create("BENCH", tavrel::SchemaLevel::Newer);
        auto db = std::make_shared<tavrel::Database>("BENCH");
        db->add_user({"bench", "", true}, "benchpw");
        tavrel::make_login_ticket("BENCH", "bench", "benchpw", 3600);
        auto session = tavrel::Session::open(db, {"bench", "", true});
        auto change_set = session->new_record("mx_change_set");
        for (int i = 0; i < kEntries; ++i) {
            auto v = session->new_record("mx_vob_object");
            v->set_field("object_oid", {false, "oid-" + std::to_string(i), {}});
            v->set_field("vob_family_uuid", {false, "uuid", {}});
            if (!v->commit().empty()) throw std::runtime_error("commit failed");
            change_set->add_to_field("objects", v->display_name());
        }
        if (!change_set->commit().empty()) throw std::runtime_error("commit failed");
        auto d = session->new_record("defect");
        d->set_field("headline", {false, "bench", {}});
        d->set_field("mx_change_set", {false, change_set->display_name(), {}});
        if (!d->commit().empty()) throw std::runtime_error("commit failed");
        defect = d->display_name();
        CoInitialize(nullptr);
    }
};

// Built on the first call and shared by later ones, so the thousand commits are made once however
// many benchmarks run.
World& world() {
    static World w;
    return w;
}

// Returns a session as a plain IDispatch, which lets the read benchmark call it by number. The
// typed interfaces serve only to get there: application, then wrapper, then session. GetSession
// receives all eight input arguments as missing.
Ptr<IDispatch> log_on() {
    Ptr<ITvApplication> app;
    if (FAILED(app.CreateInstance(CLSID_TavrelApplication))) throw std::runtime_error("no server");
    Ptr<ITvSessionWrapper> wrapper;
    Variant m = Variant::missing();
    com::call_slot(app.get(), &ITvApplication::GetSession, m, m, m, m, m, m, m, m, wrapper.put());
    Ptr<EktSession> session;
    com::call_slot(wrapper.get(), &ITvSessionWrapper::get_EktSession, session.put());
    return Ptr<IDispatch>(session.get());
}

void ReadChangeSetThroughAutomation(benchmark::State& state) {
    World& w = world();
    Ptr<IDispatch> session = log_on();
    // Widening char by char is correct only for ASCII. Request ids are the prefix and a sequence
    // number, such as BENCH00000001, so it holds here.
    std::u16string id(w.defect.begin(), w.defect.end());
    for (auto _ : state) {
        Ptr<IDispatch> request = com::call(session, 12, {Variant(u"defect"), Variant(id)}).as_object<IDispatch>();
        Ptr<IDispatch> field = com::call(request, 29, {Variant(u"mx_change_set")}).as_object<IDispatch>();
        com::Bstr name = com::call(field, 7).as_bstr();
        Ptr<IDispatch> change_set = com::call(session, 12, {Variant(u"mx_change_set"), Variant(name)}).as_object<IDispatch>();
        Ptr<IDispatch> objects = com::call(change_set, 29, {Variant(u"objects")}).as_object<IDispatch>();
        Variant list = com::call(objects, 8);
        // These starting values describe an empty array: if neither bound is written, the count
        // below is -1 - 0 + 1 = 0 and the run is reported as an error. Bounds 0 and 999 give 1000.
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(list.parray, 1, &lower);
        SafeArrayGetUBound(list.parray, 1, &upper);
        std::size_t chars = 0;
        for (LONG i = lower; i <= upper; ++i) {
            Variant item;
            // SafeArrayGetElement copies the element, so the cost of one string copy per entry is
            // part of the measured time.
            SafeArrayGetElement(list.parray, &i, item.put());
            chars += SysStringLen(item.bstrVal);
        }
        if (upper - lower + 1 != kEntries) state.SkipWithError("wrong entry count");
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(ReadChangeSetThroughAutomation)->Unit(benchmark::kMicrosecond);

void ReadChangeSetWithSqlite(benchmark::State& state) {
    World& w = world();
    sqlite3* db = nullptr;
    sqlite3_open_v2(tavrel::database_path("BENCH").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* record = nullptr;
    sqlite3_stmt* value = nullptr;
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(db, "SELECT dbid FROM records WHERE record_type = ? AND display_name = ? AND committed = 1", -1,
                       &record, nullptr);
    sqlite3_prepare_v2(db, "SELECT value FROM field_values WHERE dbid = ? AND field = ?", -1, &value, nullptr);
    sqlite3_prepare_v2(db, "SELECT value FROM list_values WHERE dbid = ? AND field = ? ORDER BY position", -1, &list,
                       nullptr);
    // Gives the dbid of a committed record, or 0 when there is no match. The type is a literal
    // that outlives the statement, so SQLITE_STATIC will do, while the name is copied by
    // SQLITE_TRANSIENT.
    auto find = [&](const char* type, const std::string& name) {
        sqlite3_reset(record);
        sqlite3_bind_text(record, 1, type, -1, SQLITE_STATIC);
        sqlite3_bind_text(record, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        return sqlite3_step(record) == SQLITE_ROW ? sqlite3_column_int64(record, 0) : 0;
    };
    for (auto _ : state) {
        sqlite3_int64 defect = find("defect", w.defect);
        // The previous pass left this statement stepped, and SQLite refuses new bindings until it
        // is reset.
        sqlite3_reset(value);
        sqlite3_bind_int64(value, 1, defect);
        sqlite3_bind_text(value, 2, "mx_change_set", -1, SQLITE_STATIC);
        // The text belongs to SQLite and lasts only until the statement is stepped, reset or
        // finalized, so it is copied into a string at once.
        std::string name = sqlite3_step(value) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(value, 0)) : "";
        sqlite3_int64 change_set = find("mx_change_set", name);
        sqlite3_reset(list);
        sqlite3_bind_int64(list, 1, change_set);
        sqlite3_bind_text(list, 2, "objects", -1, SQLITE_STATIC);
        std::size_t chars = 0;
        int rows = 0;
        while (sqlite3_step(list) == SQLITE_ROW) {
            chars += static_cast<std::size_t>(sqlite3_column_bytes(list, 0));
            ++rows;
        }
        if (rows != kEntries) state.SkipWithError("wrong entry count");
        benchmark::DoNotOptimize(chars);
    }
    // Statements go before the connection, because sqlite3_close refuses to close while any of
    // them remain.
    sqlite3_finalize(record);
    sqlite3_finalize(value);
    sqlite3_finalize(list);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(ReadChangeSetWithSqlite)->Unit(benchmark::kMicrosecond);

// What a trigger pays for each element of a series: a log-on by ticket.
void LogOnWithTicket(benchmark::State& state) {
    world();
    for (auto _ : state) benchmark::DoNotOptimize(log_on());
}
BENCHMARK(LogOnWithTicket)->Unit(benchmark::kMicrosecond);

// Calls the store directly, whereas the ticket benchmark also pays for creating the application
// object and its automation calls. The difference between the two is therefore not the password
// check alone.
void LogOnWithPassword(benchmark::State& state) {
    world();
    for (auto _ : state) benchmark::DoNotOptimize(tavrel::logon_with_password("BENCH", "bench", "benchpw"));
}
BENCHMARK(LogOnWithPassword)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
