/*
 * Sets up COM and the server module once for the program and gives each test a known starting
 * state of one version and one defect. The environment is made before the first test and undone
 * after the last; in between, each test resets the shared version-control world, registers its
 * tracker's log-on class and clears the thread's error info. The helpers take a client's path from
 * class factory to integration object to request set, and outcomes are read back from the fakes'
 * records or from the error info.
 */
#include "server_fixture.h"

#include "com/errorinfo.h"
#include "com/runtime.h"
#include "win/module.h"
#include "win/text.h"

// The server is linked into the program, so its entry points are declared here and called directly
// instead of through the loader.
extern "C" BOOL DllMain(HINSTANCE instance, DWORD reason, void*);
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);

namespace assoc_test {
namespace {

// One host, one apartment and one attached module for the whole program.
class ServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        host_ = new tvmx_test::TempHost();
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        DllMain(win::this_module(), DLL_PROCESS_ATTACH, nullptr);
    }
    // Undoes SetUp in reverse order: the module is detached while COM and the host still exist.
    void TearDown() override {
        DllMain(win::this_module(), DLL_PROCESS_DETACH, nullptr);
        CoUninitialize();
        delete host_;
    }

private:
    tvmx_test::TempHost* host_ = nullptr;
};

// Initialised before main, so the environment is registered before the tests run. The test
// framework owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

}  // namespace

std::string utf8(std::u16string_view text) { return win::utf16_to_utf8(text); }
std::u16string wide(std::string_view text) { return win::utf8_to_utf16(std::string(text)); }

ErrorInfoSeen TakeErrorInfo() {
    ErrorInfoSeen seen;
    IErrorInfo* info = nullptr;
    // GetErrorInfo hands over the reference and clears the thread's slot. With nothing set it
    // returns S_FALSE, and `present` stays false.
    if (GetErrorInfo(0, &info) != S_OK || !info) return seen;
    seen.present = true;
    BSTR text = nullptr;
    if (SUCCEEDED(info->GetDescription(&text)) && text) seen.description = utf8(std::u16string_view(text, SysStringLen(text)));
    SysFreeString(text);
    // The string has just been freed; if GetSource failed and left the pointer alone, the second
    // SysFreeString would free it again.
    text = nullptr;
    if (SUCCEEDED(info->GetSource(&text)) && text) seen.source = utf8(std::u16string_view(text, SysStringLen(text)));
    SysFreeString(text);
    info->GetGUID(&seen.guid);
    info->Release();
    return seen;
}

void PlantErrorInfo(const std::u16string& text) { fakes::FailWith(E_FAIL, text); }

void ServerTest::SetUp() {
    mx = fakes::MxWorld{};
    version = mx.AddVersion(u"\\proj\\src\\a.c");
    defect = tracker.AddDefect(u"needs a fix");
    tracker.RegisterLogon();
    // Comes last so that nothing the set-up leaves on the thread is taken for a result of the
    // test.
    SetErrorInfo(0, nullptr);
}

void ServerTest::TearDown() {
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(tracker.open_edits(), 0) << "a record was left under edit";
}

com::Ptr<ITVMXIntegration> ServerTest::Integration() {
    com::Ptr<IClassFactory> factory;
    EXPECT_EQ(DllGetClassObject(CLSID_TVMXIntegration, IID_IClassFactory, factory.put_void()), S_OK);
    com::Ptr<ITVMXIntegration> integration;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_ITVMXIntegration, integration.put_void()), S_OK);
    return integration;
}

com::Ptr<ICrmRequestSet> ServerTest::RequestSet(int index) {
    com::Ptr<IMxVersion> v = mx.Version(index);
    com::Ptr<IDispatch> set;
    EXPECT_EQ(Integration()->get_RequestSet(v.get(), set.put()), S_OK);
    return com::Ptr<ICrmRequestSet>(set.get());
}

// Each call goes through a new integration object and request set, so no server object is carried
// over from an earlier call.
HRESULT ServerTest::Add(int index, int dbid, std::u16string_view name, std::u16string_view view) {
    com::Bstr n(name), v(view);
    return RequestSet(index)->AddRequest(Request(dbid).get(), n.get(), v.get());
}

HRESULT ServerTest::Remove(int index, int dbid, std::u16string_view view) {
    com::Bstr v(view);
    return RequestSet(index)->RemoveRequest(Request(dbid).get(), v.get());
}

std::vector<std::u16string> ServerTest::Entries(int dbid) {
    std::u16string change_set = tracker.Record(dbid).texts[u"mx_change_set"];
    if (change_set.empty()) return {};
    fakes::TvRecord* record = tracker.Find(u"mx_change_set", change_set);
    // The marker tells a request that names a change set which cannot be found from one that names
    // none.
    if (!record) return {u"<missing change set>"};
    return record->lists[u"objects"];
}

}  // namespace assoc_test
