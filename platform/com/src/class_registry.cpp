// Process-local class objects and ProgIDs.
#include <map>
#include <mutex>
#include <string>

#include "com/runtime.h"
#include "runtime_internal.h"
#include "win/text.h"

namespace {

struct LocalClass {
    CLSID clsid;
    IUnknown* factory;
};

// The one mutex guards both maps and the cookie counter.
struct LocalRegistry {
    std::mutex mutex;
    std::map<DWORD, LocalClass> classes;
    std::map<std::u16string, CLSID> progids;  // keys upper-cased
    DWORD next_cookie = 1;
};

LocalRegistry& registry() {
    static LocalRegistry* r = new LocalRegistry;  // lives until the process ends
    return *r;
}

}  // namespace

// The table keeps one reference to the factory until CoRevokeClassObject. The same CLSID may be
// registered repeatedly, each time under a new cookie; the context and flag arguments are ignored.
HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* factory, DWORD, DWORD, DWORD* cookie) {
    if (!factory || !cookie) return E_INVALIDARG;
    *cookie = 0;
    LocalRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    factory->AddRef();
    DWORD id = r.next_cookie++;
    r.classes.emplace(id, LocalClass{rclsid, factory});
    *cookie = id;
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
    IUnknown* factory = nullptr;
    {
        LocalRegistry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.classes.find(cookie);
        if (it == r.classes.end()) return CO_E_OBJNOTREG;
        factory = it->second.factory;
        // Erased under the lock, so of two calls with the same cookie only one releases the
        // factory and the other gets CO_E_OBJNOTREG.
        r.classes.erase(it);
    }
    factory->Release();  // outside the lock: the factory may call back into the runtime
    return S_OK;
}

namespace com {

HRESULT register_local_progid(LPCOLESTR progid, REFCLSID clsid) {
    std::u16string_view name = win::wide_view(progid);
    if (name.empty()) return E_INVALIDARG;
    LocalRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    // Upper-casing makes lookups ignore case: "My.App" and "MY.APP" share one entry, and
    // registering again replaces the CLSID.
    r.progids[win::to_upper(name)] = clsid;
    return S_OK;
}

void revoke_local_progid(LPCOLESTR progid) {
    LocalRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    r.progids.erase(win::to_upper(win::wide_view(progid)));
}

namespace detail {

// The extra reference, taken under the lock, keeps the factory alive if another thread revokes it
// meanwhile. QueryInterface runs after unlocking because the mutex is not recursive and a factory
// that calls back into the registry would deadlock.
HRESULT local_class_object(REFCLSID clsid, REFIID riid, void** ppv) {
    IUnknown* factory = nullptr;
    {
        LocalRegistry& r = registry();
        std::lock_guard lock(r.mutex);
        // The map is ordered by cookie, so among duplicates of a CLSID the lowest cookie, normally
        // the earliest registration, wins.
        for (auto& [cookie, entry] : r.classes) {
            if (entry.clsid == clsid) {
                factory = entry.factory;
                factory->AddRef();
                break;
            }
        }
    }
    if (!factory) return REGDB_E_CLASSNOTREG;
    HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

// `clsid` is written only when the name is found.
bool local_progid(std::u16string_view progid, CLSID& clsid) {
    LocalRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.progids.find(win::to_upper(progid));
    if (it == r.progids.end()) return false;
    clsid = it->second;
    return true;
}

}  // namespace detail
}  // namespace com
