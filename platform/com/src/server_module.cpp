/*
 * Serves a COM module from a table of class entries: it finds class objects by CLSID and registers
 * the module's registry script and type library. Init has to run first, since lookups use the
 * table and registration uses the module handle stored there. The table is kept as a span, so the
 * caller's array must stay alive until Term. Registration from a resource loads the text and
 * continues as registration from a script.
 */
#include "com/server_module.h"

#include "com/registrar.h"
#include "win/module.h"
#include "win/resources.h"
#include "win/text.h"

namespace com {

HRESULT ServerModule::Init(std::span<const ClassEntry> classes, HINSTANCE instance) {
    classes_ = classes;
    module_.store(instance);
    resource_.store(instance);
    return S_OK;
}

void ServerModule::Term() { classes_ = {}; }

LONG ServerModule::Lock() { return ++lock_count_; }
LONG ServerModule::Unlock() { return --lock_count_; }

HRESULT ServerModule::GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) const {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The first entry with the CLSID wins. Its function's own HRESULT is returned, so an
    // unsupported riid is told apart from an unknown class.
    for (const ClassEntry& entry : classes_)
        if (*entry.clsid == clsid) return entry.create_class_object(riid, ppv);
    return CLASS_E_CLASSNOTAVAILABLE;
}

std::u16string ServerModule::ModulePath() const {
    HINSTANCE module = GetModuleInstance();
    if (!module) return {};
    return win::utf8_to_utf16(win::module_path(module).string());
}

HRESULT ServerModule::UpdateRegistryFromScript(std::string_view script, bool do_register,
                                               std::span<const Replacement> extra) const {
    // A new Registrar per call keeps replacements from leaking into the next registration.
    Registrar registrar;
    registrar.AddReplacement(u"MODULE", ModulePath());
    for (const Replacement& r : extra) registrar.AddReplacement(r.name, r.value);
    return do_register ? registrar.StringRegister(script) : registrar.StringUnregister(script);
}

HRESULT ServerModule::UpdateRegistryFromResource(UINT id, bool do_register, std::span<const Replacement> extra) const {
    std::optional<std::string_view> script = win::find_resource(GetModuleInstance(), "REGISTRY", id);
    if (!script) return E_INVALIDARG;
    return UpdateRegistryFromScript(*script, do_register, extra);
}

HRESULT ServerModule::RegisterTypeLib() const {
    std::u16string path = ModulePath();
    // The path is empty when Init stored no instance handle.
    if (path.empty()) return E_UNEXPECTED;
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadTypeLib(path.c_str(), &lib);
    if (FAILED(hr)) return hr;
    // The leading :: picks the global function; without it the name would find this member.
    hr = ::RegisterTypeLib(lib, path.c_str(), nullptr);
    lib->Release();
    return hr;
}

HRESULT ServerModule::UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND syskind) const {
    return ::UnRegisterTypeLib(libid, major, minor, lcid, syskind);
}

}  // namespace com
