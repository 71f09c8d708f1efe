#pragma once
// The module object of an in-process server (one per server module): lock
// count, module and resource instances, the class map behind
// DllGetClassObject, and registration helpers.
//
// A server defines its module object once with TVMX_COM_SERVER_MODULE();
// the helpers of com/object.h find it through com::this_module(), which
// each module (or program) resolves to its own object.
#include <atomic>
#include <span>
#include <string>
#include <string_view>

#include "com/typeinfo.h"

namespace com {

// One creatable class: its CLSID and the function that makes its class
// object (normally &com::ClassFactory<T>::Create).
struct ClassEntry {
    const CLSID* clsid;
    HRESULT (*create_class_object)(REFIID riid, void** ppv);
};

// A %NAME% replacement of a registration script.
struct Replacement {
    std::u16string_view name;   // without the percent signs
    std::u16string_view value;
};

class ServerModule {
public:
    ServerModule() = default;
    ServerModule(const ServerModule&) = delete;
    ServerModule& operator=(const ServerModule&) = delete;

    // Attach: remembers the module handle (also the first resource instance)
    // and the class map (static data that outlives the module object's use).
    HRESULT Init(std::span<const ClassEntry> classes, HINSTANCE instance);
    // Detach: forgets the class map.
    void Term();

    // Lock count = live objects + server locks (atomic). Return the new count.
    LONG Lock();
    LONG Unlock();
    LONG GetLockCount() const { return lock_count_.load(); }
    // S_OK when nothing is locked, else S_FALSE (for DllCanUnloadNow).
    HRESULT CanUnloadNow() const { return GetLockCount() == 0 ? S_OK : S_FALSE; }

    HINSTANCE GetModuleInstance() const { return module_.load(); }
    HINSTANCE GetResourceInstance() const { return resource_.load(); }
    // Makes `instance` the resource instance and returns the previous one (atomic exchange).
    HINSTANCE SetResourceInstance(HINSTANCE instance) { return resource_.exchange(instance); }

    // DllGetClassObject: the class object of a class in the map;
    // CLASS_E_CLASSNOTAVAILABLE for any other CLSID.
    HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) const;

    // The module's file path (for %MODULE% and the type library's registration).
    std::u16string ModulePath() const;

    // Runs the registration script held as resource ("REGISTRY", id) of the
    // module in register or unregister mode, with %MODULE% and `extra`
    // replacements. Results as com::Registrar gives them; E_INVALIDARG when
    // the module has no such resource.
    HRESULT UpdateRegistryFromResource(UINT id, bool do_register,
                                       std::span<const Replacement> extra = {}) const;
    // The same for a script given as text (UTF-8).
    HRESULT UpdateRegistryFromScript(std::string_view script, bool do_register,
                                     std::span<const Replacement> extra = {}) const;
    // Registers the type library declared by this module from the module's
    // own file / removes its registration.
    HRESULT RegisterTypeLib() const;
    HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND syskind) const;

private:
    std::atomic<LONG> lock_count_{0};
    std::atomic<HINSTANCE> module_{nullptr};
    std::atomic<HINSTANCE> resource_{nullptr};
    std::span<const ClassEntry> classes_;
};

// This module's ServerModule (defined by TVMX_COM_SERVER_MODULE in the module).
[[gnu::visibility("hidden")]] ServerModule& this_module();

}  // namespace com

// Defines this module's ServerModule. Use once per module, at global scope.
#define TVMX_COM_SERVER_MODULE()                    \
    ::com::ServerModule& ::com::this_module() {     \
        static ::com::ServerModule tvmx_module;     \
        return tvmx_module;                         \
    }
