// The method frame: argument checks in table order, the results of own and
// foreign errors, the error info the client gets, the message table and the
// trace switches.
#include <functional>

#include "exception_msg.h"
#include "server_fixture.h"
#include "tavrel/automation/interfaces.h"
#include "trace.h"
#include "win/registry.h"

using namespace assoc_test;

namespace {

// Calls the server's members with bad arguments and injected failures, and checks the HRESULT
// together with the error info that a client would read afterwards. Most tests run a table of
// cases in a loop, where each round sets its fault, makes the call and takes the error info.
// Faults enter through `mx.fail_identity` and `tracker.fault`. The last tests touch state shared
// by the whole process, namely the registry, the cached trace switches and the module's lock
// count, so they must leave it as other tests expect it.
class Frame : public ServerTest {};

// One row of the argument table. `call` has to set `out_clean` in every row, since the loop starts
// it as false and fails the case if it stays so.
struct ArgumentCase {
    const char* what;
    HRESULT expected;
    // Makes the call; `out_clean` tells whether the out argument came back cleared.
    std::function<HRESULT(bool& out_clean)> call;
};

TEST_F(Frame, ArgumentChecksInTableOrderSetNoErrorInfo) {
    // `integration` and `provider` are two interfaces of one object. The calls made before the
    // table use good arguments and give the rows live objects to work on.
    com::Ptr<ITVMXIntegration> integration = Integration();
    com::Ptr<ITVMXChangeSetProvider> provider(integration.get());
    com::Ptr<ICrmRequestSet> requests = RequestSet(version);
    com::Ptr<IDispatch> change_set_object;
    com::Bstr view(u"dev_view"), name(u"\\proj\\src\\a.c");
    ASSERT_EQ(integration->get_ChangeSet(Request(defect).get(), view.get(), change_set_object.put()), S_OK);
    com::Ptr<ITVMXChangeSet> change_set(change_set_object.get());

    com::Ptr<IMxVersion> v = mx.Version(version);
    // `ver` and `record` are borrowed pointers; `v` and `rec` hold the references and must outlive
    // the loop that runs the cases.
    IUnknown* ver = v.get();
    com::Ptr<IDispatch> rec = Request(defect);
    IUnknown* record = rec.get();
    com::Ptr<IDispatch> session = tracker.Session();

    // Out arguments start as garbage: a failed check must still leave them cleared.
    IDispatch* const kGarbage = reinterpret_cast<IDispatch*>(0x1);
    // The returned function copies `member`, because the parameter refers to a temporary that is
    // gone when the table is run. What `member` itself captures by reference are locals of the
    // test, which are still alive then.
    auto dispatch_call = [&](auto&& member) {
        return [=](bool& clean) {
            IDispatch* out = kGarbage;
            HRESULT hr = member(&out);
            // Only a null pointer counts as cleared; the garbage value left in place would fail
            // the case.
            clean = out == nullptr;
            return hr;
        };
    };
    auto no_out = [](auto&& member) {
        return [=](bool& clean) {
            // With no out argument to look at, the row reports it as cleared so that the loop's
            // common check passes.
            clean = true;
            return member();
        };
    };

    // Rows with two bad arguments show which check comes first: ChangeSet with neither record nor
    // view tag gives E_POINTER, the result for the record, and not the E_INVALIDARG of a missing
    // tag. The results differ between members: a missing view tag is E_INVALIDARG for AddRequest
    // but E_POINTER for RemoveRequest.
    const ArgumentCase cases[] = {
        {"RequestSet: no result", E_POINTER, no_out([&] { return integration->get_RequestSet(ver, nullptr); })},
        {"RequestSet: no result, no version", E_POINTER,
         no_out([&] { return integration->get_RequestSet(nullptr, nullptr); })},
        {"RequestSet: no version", E_POINTER,
         dispatch_call([&](IDispatch** out) { return integration->get_RequestSet(nullptr, out); })},
        {"RequestSet: a record for the version", E_INVALIDARG,
         dispatch_call([&](IDispatch** out) { return integration->get_RequestSet(record, out); })},

        {"ChangeSet: no result", E_POINTER,
         no_out([&] { return integration->get_ChangeSet(record, view.get(), nullptr); })},
        {"ChangeSet: no record before no view tag", E_POINTER,
         dispatch_call([&](IDispatch** out) { return integration->get_ChangeSet(nullptr, nullptr, out); })},
        {"ChangeSet: no view tag", E_INVALIDARG,
         dispatch_call([&](IDispatch** out) { return integration->get_ChangeSet(record, nullptr, out); })},
        {"ChangeSet: a version for the record", E_INVALIDARG,
         dispatch_call([&](IDispatch** out) { return integration->get_ChangeSet(ver, view.get(), out); })},

        {"ChangeSets: no result", E_POINTER,
         no_out([&] { return provider->get_ChangeSets(v.get(), view.get(), nullptr); })},
        {"ChangeSets: no version before no view tag", E_POINTER, [&](bool& clean) {
             // dispatch_call serves only IDispatch out arguments, so the ChangeSets rows, whose
             // result is typed, set up their own garbage pointer.
             ITVMXChangeSets* out = reinterpret_cast<ITVMXChangeSets*>(0x1);
             HRESULT hr = provider->get_ChangeSets(nullptr, nullptr, &out);
             clean = out == nullptr;
             return hr;
         }},
        {"ChangeSets: no view tag", E_INVALIDARG, [&](bool& clean) {
             ITVMXChangeSets* out = reinterpret_cast<ITVMXChangeSets*>(0x1);
             HRESULT hr = provider->get_ChangeSets(v.get(), nullptr, &out);
             clean = out == nullptr;
             return hr;
         }},
        {"ChangeSets: a record for the version", E_INVALIDARG, [&](bool& clean) {
             ITVMXChangeSets* out = reinterpret_cast<ITVMXChangeSets*>(0x1);
             HRESULT hr = provider->get_ChangeSets(rec.get(), view.get(), &out);
             clean = out == nullptr;
             return hr;
         }},

        {"Versions: no result", E_POINTER, no_out([&] { return change_set->get_Versions(nullptr); })},

        {"RequestList: no result", E_POINTER, no_out([&] { return requests->get_RequestList(nullptr, nullptr); })},
        {"RequestList: a record for the session", E_INVALIDARG, [&](bool& clean) {
             // The VARIANT starts as the number 99, which owns nothing and can be overwritten
             // freely; the failed call must still turn it into VT_EMPTY.
             VARIANT out;
             out.vt = VT_I4;
             out.lVal = 99;
             HRESULT hr = requests->get_RequestList(record, &out);
             clean = out.vt == VT_EMPTY;
             return hr;
         }},

        {"AddRequest: no record before no view tag", E_POINTER,
         no_out([&] { return requests->AddRequest(nullptr, name.get(), nullptr); })},
        {"AddRequest: no view tag", E_INVALIDARG, no_out([&] { return requests->AddRequest(record, name.get(), nullptr); })},
        {"AddRequest: no name", E_INVALIDARG, no_out([&] { return requests->AddRequest(record, nullptr, view.get()); })},
        {"AddRequest: a version for the record", E_INVALIDARG,
         no_out([&] { return requests->AddRequest(ver, name.get(), view.get()); })},

        {"RemoveRequest: no record", E_POINTER, no_out([&] { return requests->RemoveRequest(nullptr, view.get()); })},
        {"RemoveRequest: no view tag", E_POINTER, no_out([&] { return requests->RemoveRequest(record, nullptr); })},
    };

    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The planted error info must be gone after the call. Without it, a member that left old
        // error info standing would pass the check below.
        PlantErrorInfo(u"left over from an earlier call");
        // Both counters must stay the same across the call: arguments are refused before the
        // Morvex side or the tracker is asked anything.
        long long mx_calls = mx.calls, tv_calls = tracker.calls;
        bool clean = false;
        EXPECT_EQ(c.call(clean), c.expected);
        EXPECT_TRUE(clean) << "the out argument was not cleared";
        EXPECT_FALSE(TakeErrorInfo().present) << "an argument error leaves no error info";
        EXPECT_EQ(mx.calls, mx_calls);
        EXPECT_EQ(tracker.calls, tv_calls);
    }
    // Checked once after the loop, this covers all the refused AddRequest rows together.
    EXPECT_TRUE(mx.LinksOf(version).empty());
}

// What a member returns when a call it makes fails outside the Parts' own
// handlers: the version's identity (AddRequest step 4 / RemoveRequest step 4).
TEST_F(Frame, ForeignErrorsPassThroughOrBecomeUnexpected) {
    struct Case {
        HRESULT injected;
        bool remove;
        HRESULT expected;
        const char* description;
    };
    // E_FAIL and E_ACCESSDENIED are turned into E_UNEXPECTED with a text that depends on the
    // member called, while E_OUTOFMEMORY and DISP_E_EXCEPTION reach the client as they are, with
    // the callee's text.
    const Case cases[] = {
        {E_FAIL, false, E_UNEXPECTED, "Unexpected error associating a request with a version."},
        {E_FAIL, true, E_UNEXPECTED, "Unexpected error removing an association from a version."},
        {E_ACCESSDENIED, false, E_UNEXPECTED, "Unexpected error associating a request with a version."},
        {E_OUTOFMEMORY, false, E_OUTOFMEMORY, "the version cannot be read"},
        {DISP_E_EXCEPTION, true, DISP_E_EXCEPTION, "the version cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.description) + (c.remove ? " (remove)" : " (add)"));
        mx.fail_identity = c.injected;
        HRESULT hr = c.remove ? Remove(version, defect) : Add(version, defect);
        EXPECT_EQ(hr, c.expected);
        ErrorInfoSeen info = TakeErrorInfo();
        ASSERT_TRUE(info.present);
        // A passed-through failure keeps the callee's own text and source.
        EXPECT_EQ(info.description, c.description);
        // The source is compared only for the server's own error; in a passed-through failure it
        // belongs to the callee.
        if (c.expected == E_UNEXPECTED) {
            EXPECT_EQ(info.source, "TVMXIntegration.TVMXIntegration");
        }
        // Reset in each round, so that the next case starts with its own fault only.
        mx.fail_identity = S_OK;
    }
}

// A Tavrel exception that no handler of the server wraps reaches the client
// as DISP_E_EXCEPTION with the tracker's own description.
TEST_F(Frame, TrackerExceptionKeepsItsDescription) {
    // Fails only the read of the field mx_change_set and lets every other tracker call through, so
    // the add gets as far as looking for the change set. That is before the version gets its link,
    // hence the empty list at the end.
    tracker.fault = [](const fakes::TvCall& call) -> std::optional<fakes::TvFault> {
        if (call.op == "FieldValue" && call.detail == u"mx_change_set") return fakes::TvFault{false, u"database offline"};
        return std::nullopt;
    };
    EXPECT_EQ(Add(version, defect), DISP_E_EXCEPTION);
    EXPECT_EQ(TakeErrorInfo().description, "database offline");
    EXPECT_TRUE(mx.LinksOf(version).empty());
}

TEST_F(Frame, OwnErrorsTakeTheirTextFromTheStringTable) {
    struct Case {
        tvmxint::MessageId id;
        std::vector<std::u16string_view> args;
        const char* description;
    };
    // The arguments fill the text in order: in the first case the record, then the path, then the
    // cause after a blank line.
    const Case cases[] = {
        {tvmxint::kMsgAssociateFailed, {u"SAMPL00000001", u"\\proj\\a.c", u"locked"},
         "Error trying to associate SAMPL00000001 with \\proj\\a.c.\r\n\r\nlocked"},
        // Arguments are data: conversions in them are not expanded.
        {tvmxint::kMsgAssociateFailed, {u"%ws%s%n", u"%d", u"%%"}, "Error trying to associate %ws%s%n with %d.\r\n\r\n%%"},
        {tvmxint::kMsgUnexpectedAdd, {}, "Unexpected error associating a request with a version."},
        // Ids that the table does not hold.
        {tvmxint::MessageId(106), {}, "No message available."},
        {tvmxint::MessageId(99), {u"x"}, "No message available."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        tvmxint::SetErrInf(E_FAIL, c.id, c.args);
        ErrorInfoSeen info = TakeErrorInfo();
        EXPECT_EQ(info.description, c.description);
        EXPECT_EQ(info.source, "TVMXIntegration.TVMXIntegration");
        // Errors set this way name no interface, unlike the collection's index error, which
        // carries the interface's own id.
        EXPECT_EQ(info.guid, GUID_NULL);
    }
    // Building the object is enough to set the error info; nothing is thrown here. The empty third
    // argument leaves the message ending in its blank line.
    tvmxint::CExceptionMsg own_error(E_FAIL, tvmxint::kMsgEnumHyperlinks, {u"CrmRequest", u"\\proj\\a.c", u""});
    EXPECT_EQ(own_error.Result(), E_FAIL);
    EXPECT_EQ(TakeErrorInfo().description, "Error trying to enumerate hyperlinks of type CrmRequest on \\proj\\a.c.\r\n\r\n");
    // Built without an HRESULT, the exception takes DISP_E_EXCEPTION as its result.
    tvmxint::CExceptionMsg dispatch_error(tvmxint::kMsgTavrelUnexpected);
    EXPECT_EQ(dispatch_error.Result(), DISP_E_EXCEPTION);
    EXPECT_EQ(dispatch_error.Id(), 104u);

    // A long tracker text is cut to the message buffer, not overrun.
    std::u16string long_text(5000, u'x');
    tvmxint::SetErrInf(E_FAIL, tvmxint::kMsgAssociateFailed, std::vector<std::u16string_view>{u"a", u"b", long_text});
    std::string description = TakeErrorInfo().description;
    // The last argument alone has 5000 characters, so a result below 1024 has lost its tail, while
    // the prefix check shows that the start of the message survives.
    EXPECT_LT(description.size(), 1024u);
    EXPECT_EQ(description.rfind("Error trying to associate a with b.", 0), 0u);
}

TEST_F(Frame, ErrorInfoSupportPerClass) {
    com::Ptr<ITVMXIntegration> integration = Integration();
    com::Ptr<ISupportErrorInfo> support(integration.get());
    ASSERT_TRUE(support);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ITVMXIntegration), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ITVMXChangeSetProvider), S_OK);
    // S_FALSE is the interface's way of saying no. Each class answers S_OK for its own interfaces
    // and not for those of the other class.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ICrmRequestSet), S_FALSE);
    com::Ptr<ISupportErrorInfo> set_support(RequestSet(version).get());
    EXPECT_EQ(set_support->InterfaceSupportsErrorInfo(IID_ICrmRequestSet), S_OK);
    EXPECT_EQ(set_support->InterfaceSupportsErrorInfo(IID_ITVMXIntegration), S_FALSE);
    // QueryInterface for IDispatch answers the first dual interface.
    com::Ptr<IDispatch> dispatch(integration.get());
    // Compared as plain addresses, because an object with several interfaces can have a different
    // pointer for each; equal addresses mean that IDispatch came from ITVMXIntegration.
    EXPECT_EQ(static_cast<void*>(dispatch.get()), static_cast<void*>(integration.get()));
}

// Registry switches under HKLM\Software\Vosta\Morvex\CurrentVersion\Tracing\TVMXInt.
TEST_F(Frame, TraceSwitchesAreReadOncePerProcess) {
    const char16_t* key_path = u"Software\\Vosta\\Morvex\\CurrentVersion\\Tracing\\TVMXInt";
    // Starts without the key, so that every switch is off, and then drops the cached values so
    // that the missing key is noticed.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_path);
    tvmxint::ResetTraceSwitches();
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Add(version, defect), S_OK);
    EXPECT_FALSE(tvmxint::IsTraceSwitchOn(tvmxint::kTraceRefCount));
    EXPECT_FALSE(tvmxint::IsTraceSwitchOn(tvmxint::kTraceMethodEntry));
    EXPECT_FALSE(tvmxint::IsTraceSwitchOn(tvmxint::kTraceMethodExit));
    // There are three switches, so five adds and three queries may cause at most three reads;
    // reading on every call would go past that.
    EXPECT_LE(tvmxint::TraceSwitchReads(), 3);

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD on = 1;
    const char16_t text[] = u"1";
    // The text "1" with its terminator takes 4 bytes, as many as a DWORD, so the size cannot tell
    // the two apart and the value's type has to be checked.
    RegSetValueExW(key, u"RefCount", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text));
    RegSetValueExW(key, u"MethodEntry", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof(on));
    RegCloseKey(key);
    // Without this the values cached from the first half would still be used and the new key would
    // go unseen.
    tvmxint::ResetTraceSwitches();
    ASSERT_EQ(Remove(version, defect), S_OK);
    EXPECT_FALSE(tvmxint::IsTraceSwitchOn(tvmxint::kTraceRefCount)) << "a REG_SZ value counts as off";
    EXPECT_TRUE(tvmxint::IsTraceSwitchOn(tvmxint::kTraceMethodEntry));
    EXPECT_FALSE(tvmxint::IsTraceSwitchOn(tvmxint::kTraceMethodExit));
    // Exactly three reads since the reset: one per switch, including MethodExit, which has no
    // value in the key.
    EXPECT_EQ(tvmxint::TraceSwitchReads(), 3);
    // The key lies in the machine's registry and the switches are cached for the process, so both
    // are cleared; otherwise MethodEntry would stay on for later tests.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_path);
    tvmxint::ResetTraceSwitches();
}

// Declared by hand so that the test can call the module's entry points directly; C linkage makes
// the names match the exported ones.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
extern "C" HRESULT DllCanUnloadNow();

TEST_F(Frame, ClassObjectLockCountAndAggregation) {
    com::Ptr<IClassFactory> factory;
    // Request sets and change-set collections have no class object: clients get them from members
    // of the integration object, not by creating them.
    EXPECT_EQ(DllGetClassObject(CLSID_CrmRequestSet, IID_IClassFactory, factory.put_void()), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(DllGetClassObject(CLSID_TVMXChangeSets, IID_IClassFactory, factory.put_void()), CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(DllGetClassObject(CLSID_TVMXIntegration, IID_IClassFactory, factory.put_void()), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "the class object keeps the module";
    // The lock is taken through one pointer and given up through another, after the first is
    // dropped. Each LockServer(TRUE) needs its FALSE, or the final unload check would fail.
    factory->LockServer(TRUE);
    com::Ptr<IClassFactory> kept = factory;
    factory = nullptr;
    kept->LockServer(FALSE);

    // Aggregated: the outer must ask for IUnknown; the inner answers for the outer.
    struct Outer : IUnknown {
        // Refuses every interface, so whatever the aggregated object answers must come from the
        // inner object itself.
        HRESULT QueryInterface(REFIID, void** ppv) override {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        ULONG AddRef() override { return ++refs; }
        // Counts down but never deletes, because `outer` lives on the stack.
        ULONG Release() override { return --refs; }
        ULONG refs = 1;
    } outer;
    com::Ptr<IUnknown> inner;
    // An aggregated object may be created only through IUnknown, since the outer needs the inner's
    // own IUnknown to control its lifetime.
    EXPECT_EQ(kept->CreateInstance(&outer, IID_ITVMXIntegration, inner.put_void()), CLASS_E_NOAGGREGATION);
    ASSERT_EQ(kept->CreateInstance(&outer, IID_IUnknown, inner.put_void()), S_OK);
    com::Ptr<ITVMXChangeSetProvider> provider;
    EXPECT_EQ(inner->QueryInterface(IID_ITVMXChangeSetProvider, provider.put_void()), S_OK);
    // The order matters: in COM aggregation a reference on `provider` is counted by the outer and
    // does not keep the inner object alive, so it has to go before `inner`. The class object
    // follows last, since it holds the module too.
    provider = nullptr;
    inner = nullptr;
    kept = nullptr;
    EXPECT_EQ(DllCanUnloadNow(), S_OK) << "no object and no lock left";
}

}  // namespace
