// AddRequest and RequestList over the real stand-ins of the two products
// (their automation servers and SQLite stores on a fresh host), against the
// number of CrmRequest hyperlinks of a version and the number of versions in
// a request's change set. The server's objects are linked in; the stand-ins
// are loaded by class as any client loads them.
//
// Counter per operation: platform_calls (Morvex slots, enumerator fetches and
// Tavrel DISPIDs made by the server).
#include <benchmark/benchmark.h>

#include <map>
#include <stdexcept>

#include "assocserver/tvmxint.h"
#include "com/bstr_text.h"
#include "com/runtime.h"
#include "com/variant_value.h"
#include "morvex/automation/interfaces.h"
#include "platform_calls.h"
#include "tavrel/automation/interfaces.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"
#include "win/module.h"
#include "win/text.h"

// Linked in rather than loaded by class, the server gets its attach call by hand: Host calls
// DllMain before it asks DllGetClassObject for anything.
extern "C" BOOL DllMain(HINSTANCE instance, DWORD reason, void*);
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);

namespace {

// Setup runs as a chain of commands that build on one another, so a non-zero exit code stops it at
// once, with the program's error output in the exception.
void must(const tvmx_test::RunResult& r, const std::string& what) {
    if (r.exit_code != 0) throw std::runtime_error(what + ": " + r.err);
}
void mx(const std::vector<std::string>& args) { must(tvmx_test::run("mx", args), "mx " + args.at(0)); }
// The passwords go in through standard input; an empty `input` leaves stdin_text at its default.
// The first argument is named in the error text, so `args` must not be empty.
void tv(const std::vector<std::string>& args, const std::string& input = "") {
    tvmx_test::RunOptions options;
    if (!input.empty()) options.stdin_text = input;
    must(tvmx_test::run("tv", args, options), "tv " + args.at(0));
}
void ok(HRESULT hr, const char* what) {
    if (FAILED(hr)) throw std::runtime_error(std::string(what) + " failed");
}

// The sizes double as keys of the two world maps, so a size passed to Arg at the end has to be
// listed here; any other makes the lookup throw std::out_of_range.
constexpr int kSizes[] = {1, 100, 1000};

// Holds the two stores, the log-on and one prepared World per size and kind. Setup runs wholly in
// the constructor, and a failed step throws, so a benchmark does not run against a half-built
// host.
class Host {
public:
    Host() {
        mx({"host", "init"});
        mx({"mkvob", "-c", "bench", "\\proj"});
        mx({"mount", "\\proj"});
        mx({"mkview", "v1"});
        mx({"mkelem", "\\proj\\a.c"});
        // Six versions are needed because the three hyperlink worlds and the three change-set
        // worlds each take one of their own; sharing a version would add one world's links to
        // another's.
        for (int i = 0; i < 6; ++i) mx({"mkver", "--content", "v" + std::to_string(i), "\\proj\\a.c"});
        mx({"cmd", "mkhltype -shared -c \"Tavrel Integration\" CrmRequest@\\proj"});
        // Registration has to come before the CreateInstance calls below, which find the
        // automation servers by ProgID.
        for (const char* module : {"tvmx_morvex_automation.so", "libtvmx_tavrel_automation.so"})
            must(tvmx_test::run("regsvr", {tvmx_test::lib_path(module)}), module);
        // The later GetSession call passes only missing arguments, so the database, the user and
        // the login have to be in place before it.
        tv({"mkdb", "SAMPL"});
        tv({"useradd", "SAMPL", "admin", "--admin"}, "adminpw\n");
        tv({"login", "SAMPL", "admin"}, "adminpw\n");
        std::string views = tvmx_test::run("mx", {"lsview", "--long", "v1"}).out;
        // Cuts out the rest of the line after the label. With "Root: /tmp/v1" at position 0 the
        // line break is at 13, so 13 - 0 - 6 = 7 characters are taken: "/tmp/v1".
        size_t at = views.find("Root: ");
        root_ = views.substr(at + 6, views.find('\n', at) - at - 6);

        ok(CoInitialize(nullptr), "CoInitialize");
        DllMain(win::this_module(), DLL_PROCESS_ATTACH, nullptr);
        ok(morvex_.CreateInstance(kMxApplicationProgId), "Morvex.Application");
        com::Ptr<ITvApplication> tavrel;
        ok(tavrel.CreateInstance(kTavrelApplicationProgId), "Tavrel.Application2");
        com::Variant m = com::Variant::missing();
        ok(tavrel->GetSession(m, m, m, m, m, m, m, m, wrapper_.put()), "log-on");
        ok(wrapper_->get_EktSession(session_.put()), "session");
        com::Ptr<IClassFactory> factory;
        ok(DllGetClassObject(CLSID_TVMXIntegration, IID_IClassFactory, factory.put_void()), "class object");
        ok(factory->CreateInstance(nullptr, IID_ITVMXIntegration, integration_.put_void()), "TVMXIntegration");

        // Versions \main\1-3: 1, 100, 1000 hyperlinks; \main\4-6: one
        // hyperlink, to a request whose change set lists 1, 100, 1000 versions.
        for (int i = 0; i < 3; ++i) hyperlink_worlds_[kSizes[i]] = MakeHyperlinkWorld(i + 1, kSizes[i]);
        for (int i = 0; i < 3; ++i) change_set_worlds_[kSizes[i]] = MakeChangeSetWorld(i + 4, kSizes[i]);
    }

    // What one timed call needs: the request set of a version and the record associated with it.
    struct World {
        com::Ptr<ICrmRequestSet> requests;
        com::Ptr<EktEntity> request;
    };
    World& hyperlinks(int n) { return hyperlink_worlds_.at(n); }
    World& change_set(int n) { return change_set_worlds_.at(n); }
    EktSession* session() { return session_.get(); }

private:
    // Builds, fills and commits a record. Commit can fail in two ways, by its HRESULT or by a
    // refusal text beside a success code, so both are checked before the record is handed out.
    com::Ptr<EktEntity> NewRecord(std::u16string_view type, std::map<std::u16string, std::u16string> fields) {
        com::Bstr t(type);
        com::Ptr<EktEntity> record;
        ok(session_->BuildEntity(t.get(), record.put()), "BuildEntity");
        for (auto& [name, value] : fields) {
            com::Bstr f(name), error;
            ok(record->SetFieldValue(f.get(), com::Variant(std::u16string_view(value)), error.put()), "SetFieldValue");
        }
        com::Bstr error;
        ok(record->Commit(error.put()), "Commit");
        if (error.length()) throw std::runtime_error("commit refused: " + error.utf8());
        return record;
    }
    std::u16string Name(EktEntity* record) {
        com::Bstr name;
        ok(record->GetDisplayName(name.put()), "GetDisplayName");
        return name.str();
    }
    // Opens the version, its request set and a new measured record. The version stays in version_,
    // which MakeHyperlinkWorld reads afterwards, so Start has to run first. With root "/tmp/v1",
    // number 2 opens "/tmp/v1/proj/a.c@@\main\2".
    World Start(int version_number) {
        World w;
        com::Bstr path(win::utf8_to_utf16(root_ + "/proj/a.c@@\\main\\" + std::to_string(version_number)));
        ok(morvex_->get_Version(path.get(), version_.put()), "Version");
        com::Ptr<IDispatch> set;
        ok(integration_->get_RequestSet(version_.get(), set.put()), "RequestSet");
        w.requests = com::Ptr<ICrmRequestSet>(set.get());
        w.request = NewRecord(u"defect", {{u"headline", u"measured"}});
        return w;
    }
    // Associates through the server itself, with the same name and view that add() passes later.
    // The timed calls therefore meet a complete association and an unchanged last known name.
    void Associate(World& w) {
        com::Bstr name(u"\\proj\\a.c"), view(u"v1");
        ok(w.requests->AddRequest(w.request.get(), name.get(), view.get()), "AddRequest");
    }
    // Creates links - 1 hyperlinks to other records and leaves the last to Associate: for 100 the
    // loop makes 99, for 1 it makes none.
    World MakeHyperlinkWorld(int version_number, int links) {
        World w = Start(version_number);
        com::Ptr<IMxVob> vob;
        ok(version_->get_VOB(vob.put()), "VOB");
        com::Bstr type_name(u"CrmRequest"), from(u"defect"), comment(u"");
        com::Ptr<IMxHyperlinkType> type;
        ok(vob->get_HyperlinkType(type_name.get(), 0, type.put()), "hyperlink type");
        for (int i = 1; i < links; ++i) {
            com::Ptr<EktEntity> other = NewRecord(u"defect", {{u"headline", u"other"}});
            com::Bstr to(Name(other.get()));
            ok(type->CreateHyperlink(version_.get(), from.get(), nullptr, to.get(), 1, comment.get(), nullptr),
               "CreateHyperlink");
        }
        Associate(w);  // the measured request's link comes last
        return w;
    }
    // Associate comes first because the server then creates the change set whose name is read from
    // the record here. It also supplies one entry, so the loop adds listed - 1 more: 99 for a size
    // of 100.
    World MakeChangeSetWorld(int version_number, int listed) {
        World w = Start(version_number);
        Associate(w);
        com::Ptr<ITvField> field;
        com::Bstr field_name(u"mx_change_set");
        ok(w.request->GetFieldValue(field_name.get(), field.put()), "mx_change_set");
        com::Bstr change_set_name;
        ok(field->GetValue(change_set_name.put()), "field value");
        com::Bstr type(u"mx_change_set"), action(u"Add"), objects(u"objects");
        com::Ptr<EktEntity> change_set;
        ok(session_->GetEntity(type.get(), change_set_name.get(), change_set.put()), "change set");
        // The change set has to be under edit before values are added; the single Commit after the
        // loop stores them together.
        ok(session_->EditEntity(change_set.get(), action.get()), "edit change set");
        for (int i = 1; i < listed; ++i) {
            std::u16string n = win::utf8_to_utf16(std::to_string(i));
            // The number makes every filler identity distinct, and none equals that of the
            // measured version, so a search by identity matches one entry only.
            com::Ptr<EktEntity> record = NewRecord(
                u"mx_vob_object",
                {{u"vob_family_uuid", u"other-vob-" + n}, {u"object_oid", u"other-oid-" + n}, {u"name", u"x"}});
            com::Bstr error;
            ok(change_set->AddFieldValue(objects.get(), com::Variant(std::u16string_view(Name(record.get()))),
                                         error.put()),
               "AddFieldValue");
        }
        com::Bstr error;
        ok(change_set->Commit(error.put()), "commit change set");
        return w;
    }

    tvmx_test::TempHost host_;
    std::string root_;
    com::Ptr<IMxApplication> morvex_;
    com::Ptr<ITvSessionWrapper> wrapper_;
    com::Ptr<EktSession> session_;
    com::Ptr<ITVMXIntegration> integration_;
    // The version opened by the latest Start call, not a lasting choice: each new world replaces
    // it.
    com::Ptr<IMxVersion> version_;
    std::map<int, World> hyperlink_worlds_, change_set_worlds_;
};

Host& host() {
    static Host* h = new Host();  // kept to the end: the stand-ins' modules stay loaded
    return *h;
}

// Reads the call count before and after the loop and stores the mean: 3000 calls over 100
// iterations give 30. The callers fetch their world first, so the cost of building the host stays
// out of both the time and the count.
template <class Op>
void measure(benchmark::State& state, Op op) {
    long long before = tvmxint::PlatformCalls();
    for (auto _ : state) {
        if (FAILED(op())) {
            state.SkipWithError("the call failed");
            break;
        }
    }
    state.counters["platform_calls"] = double(tvmxint::PlatformCalls() - before) / double(state.iterations());
}

// The name must stay equal to the one in Associate; a different one would make the first timed
// call rewrite the entry's last known name.
HRESULT add(Host::World& w) {
    com::Bstr name(u"\\proj\\a.c"), view(u"v1");
    return w.requests->AddRequest(w.request.get(), name.get(), view.get());
}

// The result is local, so freeing the returned list is part of the timed operation. Passing the
// open session spares the server a log-on per call.
HRESULT list(Host::World& w) {
    com::Variant result;
    return w.requests->get_RequestList(host().session(), result.put());
}

// The world is looked up before measure starts; the first benchmark to do so also pays for
// building the host, outside its timed loop.
void BM_StandIn_AddRequest_Hyperlinks(benchmark::State& state) {
    Host::World& w = host().hyperlinks(int(state.range(0)));
    measure(state, [&] { return add(w); });
}
void BM_StandIn_RequestList_Hyperlinks(benchmark::State& state) {
    Host::World& w = host().hyperlinks(int(state.range(0)));
    measure(state, [&] { return list(w); });
}
void BM_StandIn_AddRequest_ChangeSet(benchmark::State& state) {
    Host::World& w = host().change_set(int(state.range(0)));
    measure(state, [&] { return add(w); });
}
void BM_StandIn_RequestList_ChangeSet(benchmark::State& state) {
    Host::World& w = host().change_set(int(state.range(0)));
    measure(state, [&] { return list(w); });
}

}  // namespace

// The arguments of these four registrations have to match kSizes, since they reach the world maps
// unchanged.
BENCHMARK(BM_StandIn_AddRequest_Hyperlinks)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StandIn_RequestList_Hyperlinks)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StandIn_AddRequest_ChangeSet)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StandIn_RequestList_ChangeSet)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
