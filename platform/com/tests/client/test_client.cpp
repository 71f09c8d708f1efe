// A client of the test server, run as its own process by the tests: creates
// the class by ProgID and calls it by slot, by name and by DISPID on both of
// its dual interfaces, printing one line per result.
#include <cstdio>
#include <string>

#include "com/late_bound.h"
#include "com/runtime.h"
#include "test_server_api.h"
#include "win/text.h"

namespace {

void print(const char* label, const std::u16string& value) {
    std::printf("%s=%s\n", label, win::utf16_to_utf8(value).c_str());
}
void print(const char* label, long value) { std::printf("%s=%ld\n", label, value); }

// The two codes differ for a late-bound failure: Error is then DISP_E_EXCEPTION and CalleeError
// the member's own result. Both are printed so that the tests can tell them apart.
void print_error(const char* label, const com::AutomationError& e) {
    std::printf("%s=0x%08X callee=0x%08X source=%s description=%s\n", label, unsigned(e.Error()),
                unsigned(e.CalleeError()), win::utf16_to_utf8(e.Source()).c_str(),
                win::utf16_to_utf8(e.Description()).c_str());
}

// Returns 1 when the ProgID or the object cannot be had. Failures provoked on purpose are caught
// on the spot, and an unexpected one passes to main. The interface pointers are locals, so they
// are released before main calls CoUninitialize.
int run() {
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(kComTestProgId, &clsid);
    if (FAILED(hr)) {
        std::printf("progid=0x%08X\n", unsigned(hr));
        return 1;
    }
    com::Ptr<IComTestGreeter> greeter;
    hr = greeter.CreateInstance(clsid);
    if (FAILED(hr)) {
        std::printf("create=0x%08X\n", unsigned(hr));
        return 1;
    }

    // By slot.
    com::Bstr name(u"World");
    com::call_slot(greeter.get(), &IComTestGreeter::put_Name, name.get());
    com::Bstr greeting;
    VARIANT missing;
    VariantInit(&missing);
    // A call by slot has no Invoke to fill in an omitted optional argument, so the caller must
    // pass the "missing" value itself.
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    com::call_slot(greeter.get(), &IComTestGreeter::Greet, name.get(), missing, greeting.put());
    print("slot.greet", greeting.str());
    try {
        com::call_slot(greeter.get(), &IComTestGreeter::Fail, LONG(E_ACCESSDENIED));
    } catch (const com::AutomationError& e) {
        print_error("slot.fail", e);
    }

    // Late bound on the first interface, by name in mixed case and by DISPID.
    com::Ptr<IDispatch> dispatch = greeter;
    com::put(dispatch, u"nAME", com::Variant(u"Mixed"));
    print("name.get", com::get(dispatch, u"name").as_bstr().str());
    print("name.greet", com::call(dispatch, u"GREET", {com::Variant(u"Bob"), com::Variant(u"!")}).as_bstr().str());
    print("dispid.greet", com::call(dispatch, 2, {com::Variant(u"Cy")}).as_bstr().str());
    print("dispid.item", com::get(dispatch, DISPID_VALUE, {com::Variant(short(2))}).as_bstr().str());
    try {
        com::call(dispatch, u"Fail", {com::Variant(int(E_FAIL))});
    } catch (const com::AutomationError& e) {
        print_error("name.fail", e);
    }

    // The second interface: its own IDispatch.
    com::Ptr<IComTestCounter> counter = greeter;
    // Names and DISPIDs belong to one interface: 1 on this pointer means a counter member,
    // whatever 1 means on the greeter's dispatch.
    IDispatch* counter_dispatch = counter.get();
    print("counter.add", long(com::call(counter_dispatch, u"add", {com::Variant(short(2))}).as_long()));
    print("counter.dispid", long(com::call(counter_dispatch, 1, {com::Variant(2.6)}).as_long()));
    print("counter.length",
          long(com::call(counter_dispatch, u"AddNameLength", {com::Variant(dispatch.get())}).as_long()));
    print("counter.total", long(com::get(counter_dispatch, u"TOTAL").as_long()));
    try {
        com::call(counter_dispatch, u"NoSuchMember");
    } catch (const com::AutomationError& e) {
        print_error("counter.unknown", e);
    }
    return 0;
}

}  // namespace

int main() {
    // A failed CoInitialize must not be balanced by CoUninitialize, hence the early return.
    if (FAILED(CoInitialize(nullptr))) return 2;
    // Stays 1 if run raises, so an unexpected error also gives a failing exit code.
    int status = 1;
    try {
        status = run();
    } catch (const com::AutomationError& e) {
        std::printf("unexpected=%s\n", e.what());
    }
    CoUninitialize();
    // Printed after failures too, so a missing last line means that the process did not get
    // through its shutdown, or that COM never started.
    std::printf("done\n");
    return status;
}
