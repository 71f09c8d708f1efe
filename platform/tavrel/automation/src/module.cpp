// The in-process server module: its entry points and registration.
#include <string>

#include "com/runtime.h"
#include "com/server_module.h"
#include "common.h"

namespace {

// Connects the automation server to COM's in-process loading. The module object receives this
// class table when the library is loaded, and later answers requests for class objects and for
// unloading. Registration and its reversal run the same registry script, with the type library
// handled as a second step.
const com::ClassEntry kClasses[] = {{&CLSID_TavrelApplication, &tavrel::automation::application_class_object}};

// NoRemove keeps the shared CLSID key when the server is unregistered, while ForceRemove clears
// the server's own key before writing it afresh.
constexpr const char* kRegistration = R"(
HKCR
{
    Tavrel.Application2.1 = s 'Tavrel Application'
    {
        CLSID = s '%CLSID%'
    }
    Tavrel.Application2 = s 'Tavrel Application'
    {
        CLSID = s '%CLSID%'
        CurVer = s 'Tavrel.Application2.1'
    }
    NoRemove CLSID
    {
        ForceRemove %CLSID% = s 'Tavrel Application'
        {
            ProgID = s 'Tavrel.Application2.1'
            VersionIndependentProgID = s 'Tavrel.Application2'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
        }
    }
}
)";

// Fills %CLSID% from the constant, so the script and the class table cannot name different
// classes.
HRESULT run_registration(bool do_register) {
    std::u16string clsid = com::to_u16string(CLSID_TavrelApplication);
    const com::Replacement extra[] = {{u"CLSID", clsid}};
    return com::this_module().UpdateRegistryFromScript(kRegistration, do_register, extra);
}

}  // namespace

TVMX_COM_SERVER_MODULE()

extern "C" {

[[gnu::visibility("default")]] BOOL DllMain(HINSTANCE instance, DWORD reason, void*) {
    // A FALSE result on process attach makes the load of the library fail.
    if (reason == DLL_PROCESS_ATTACH) return SUCCEEDED(com::this_module().Init(kClasses, instance));
    if (reason == DLL_PROCESS_DETACH) com::this_module().Term();
    return TRUE;
}

[[gnu::visibility("default")]] HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    return com::this_module().GetClassObject(clsid, riid, ppv);
}

[[gnu::visibility("default")]] HRESULT DllCanUnloadNow() { return com::this_module().CanUnloadNow(); }

[[gnu::visibility("default")]] HRESULT DllRegisterServer() {
    HRESULT hr = run_registration(true);
    // The type library is registered only once the registry keys are in place.
    if (SUCCEEDED(hr)) hr = com::this_module().RegisterTypeLib();
    return hr;
}

[[gnu::visibility("default")]] HRESULT DllUnregisterServer() {
    HRESULT hr = run_registration(false);
    HRESULT lib = com::this_module().UnRegisterTypeLib(LIBID_TavrelAutomation, 1, 0, 0, SYS_WIN32);
    // Both steps run even if the first fails, and the first failure is the one reported. A type
    // library that was not registered does not count as an error.
    if (SUCCEEDED(hr) && FAILED(lib) && lib != TYPE_E_LIBNOTREGISTERED) hr = lib;
    return hr;
}

}  // extern "C"
