// The module TVMXInt: its entry point, class object, self-registration and
// its registration script.
#include <atomic>

#include "assocserver/tvmxint.h"
#include "com/object.h"
#include "com/runtime.h"
#include "com/server_module.h"
#include "exception_msg.h"
#include "integration.h"
#include "morvex/nt.h"
#include "win/resources.h"

TVMX_COM_SERVER_MODULE();

namespace {

// The class identifier below must be CLSID_TVMXIntegration's. No threading
// model: the objects live in the client's main single-threaded apartment.
constexpr const char* kRegistrationScript = R"(HKCR
{
    '%PROGID%.1' = s 'Morvex/Tavrel Integration Version %VERSION%'
    {
        CLSID = s '{4979E22C-E84D-40DB-AA9A-D0F23968C04C}'
    }
    '%PROGID%' = s 'TVMXIntegration Class'
    {
        CurVer = s '%PROGID%.%PROGIDVERSION%'
        CLSID = s '{4979E22C-E84D-40DB-AA9A-D0F23968C04C}'
    }
    NoRemove CLSID
    {
        ForceRemove '{4979E22C-E84D-40DB-AA9A-D0F23968C04C}' = s 'TVMXIntegration Class'
        {
            ProgID = s '%PROGID%.%PROGIDVERSION%'
            VersionIndependentProgID = s '%PROGID%'
            ForceRemove Programmable
            InprocServer32 = s '%MODULE%'
        }
    }
}
)";
TVMX_RESOURCE("REGISTRY", 101, kRegistrationScript);

constexpr UINT kRegistrationScriptId = 101;

const com::ClassEntry kClasses[] = {
    {&CLSID_TVMXIntegration, &com::ClassFactory<tvmxint::CTVMXIntegration>::Create},
};

// The resource instance in force before the localized module replaced it.
std::atomic<HINSTANCE> g_saved_resource_instance{nullptr};

const com::Replacement kReplacements[] = {
    {u"VERSION", u"1.0"},
    {u"PROGID", u"TVMXIntegration.TVMXIntegration"},
    {u"PROGIDVERSION", u"1"},
};

constexpr LCID kLanguageNeutral = 0;

}  // namespace

extern "C" {

BOOL DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        com::this_module().Init(kClasses, instance);
        tvmxint::SetErrorSource(kTVMXIntegrationProgId);
        if (HMODULE localized = nt_load_resource_dll(instance, 0))
            g_saved_resource_instance.store(com::this_module().SetResourceInstance(localized));
    } else if (reason == DLL_PROCESS_DETACH) {
        if (HINSTANCE saved = g_saved_resource_instance.exchange(nullptr))
            com::this_module().SetResourceInstance(saved);
        com::this_module().Term();
    }
    return TRUE;
}

HRESULT DllCanUnloadNow() { return com::this_module().CanUnloadNow(); }

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    return com::this_module().GetClassObject(clsid, riid, ppv);
}

HRESULT DllRegisterServer() {
    HRESULT hr = com::this_module().UpdateRegistryFromResource(kRegistrationScriptId, true, kReplacements);
    if (FAILED(hr)) return hr;
    return com::this_module().RegisterTypeLib();
}

HRESULT DllUnregisterServer() {
    // Nothing left to remove is no failure: unregistration always succeeds.
    com::this_module().UpdateRegistryFromResource(kRegistrationScriptId, false, kReplacements);
    com::this_module().UnRegisterTypeLib(LIBID_TVMXINT, 1, 0, kLanguageNeutral, SYS_WIN32);
    return S_OK;
}

}  // extern "C"
