// Initialisation, in-process object creation, ProgIDs, server modules, task memory.
#include "com/runtime.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "com/errorinfo.h"
#include "com/guid.h"
#include "runtime_internal.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/text.h"

namespace {

// --- initialisation ----------------------------------------------------------

struct ThreadInit {
    int count = 0;
    DWORD mode = 0;
};
// count is how many CoInitialize calls this thread still has to balance; mode is meaningful only
// while count is above 0.
thread_local ThreadInit t_init;
std::atomic<long> g_init_count{0};  // outstanding CoInitialize calls of all threads

// --- server modules ----------------------------------------------------------

using DllMainFunction = BOOL (*)(HINSTANCE, DWORD, LPVOID);
using CanUnloadFunction = HRESULT (*)();
using GetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, LPVOID*);

// DllMain gets its attach call when loads goes from 0 to 1 and its detach call when it returns to
// 0.
struct ModuleRecord {
    int loads = 0;  // CoLoadLibrary calls not yet freed
};

struct Modules {
    std::recursive_mutex mutex;  // DllMain may create objects, re-entering the runtime
    std::map<HINSTANCE, ModuleRecord> loaded;
    std::map<std::u16string, HINSTANCE> by_path;  // modules the runtime itself holds (one load each)
};

// Allocated once and not destroyed, so code running during process exit can still use it.
Modules& modules() {
    static Modules* m = new Modules;  // used until the process ends
    return *m;
}

void call_dll_main(HINSTANCE module, DWORD reason) {
    if (auto entry = reinterpret_cast<DllMainFunction>(GetProcAddress(module, "DllMain")))
        entry(module, reason, nullptr);
}

// The module of a class's InprocServer32 registration, loaded and held by the
// runtime; CO_E_DLLNOTFOUND when it will not load.
HRESULT server_module_for(const std::u16string& path, HINSTANCE& out) {
    // The lookup and the load stay under one lock, so two threads asking for the same path cannot
    // both load it. Paths are compared as exact text.
    Modules& m = modules();
    std::lock_guard lock(m.mutex);
    auto it = m.by_path.find(path);
    if (it != m.by_path.end()) {
        out = it->second;
        return S_OK;
    }
    // CoLoadLibrary takes a non-const pointer, hence the copy.
    std::u16string copy = path;
    HINSTANCE module = CoLoadLibrary(copy.data(), TRUE);
    if (!module) return CO_E_DLLNOTFOUND;
    m.by_path.emplace(path, module);
    out = module;
    return S_OK;
}

// Reads the default value of HKCR\<key>; S_OK, REGDB_E_KEYMISSING when the
// key or value is missing, REGDB_E_READREGDB when the registry cannot be read.
HRESULT read_classes_default(const std::u16string& key, std::u16string& value) {
    LSTATUS status = win::reg_get_string(HKEY_CLASSES_ROOT, key, u"", value);
    if (status == ERROR_SUCCESS) return S_OK;
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) return REGDB_E_KEYMISSING;
    // The registry itself failed (a full disk, say): the caller's message
    // must name that, not read like a class that was never registered.
    std::string why = win::registry_failure();
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        std::u16string text = u"The registry cannot be read: " +
                              win::utf8_to_utf16(why.empty() ? win::reg_status_text(status) : why);
        create->SetDescription(text.data());
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
            SetErrorInfo(0, info);
            info->Release();
        }
        create->Release();
    }
    return REGDB_E_READREGDB;
}

bool classes_key_exists(const std::u16string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

}  // namespace

namespace com::detail {
bool thread_initialized() { return t_init.count > 0; }
}  // namespace com::detail

HRESULT CoInitializeEx(LPVOID, DWORD coinit) {
    // Only the apartment bit is compared; other flags in coinit do not affect the mode.
    DWORD mode = coinit & COINIT_APARTMENTTHREADED;
    // A refused call is not counted, so it must not be paired with CoUninitialize.
    if (t_init.count > 0 && t_init.mode != mode) return RPC_E_CHANGED_MODE;
    t_init.mode = mode;
    ++g_init_count;
    // The first call on a thread gives S_OK and later ones S_FALSE. Both count and both need a
    // CoUninitialize.
    return t_init.count++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
    if (t_init.count == 0) return;
    --t_init.count;
    // The decrement is atomic, so only the thread that takes the total to 0 does the cleanup.
    if (--g_init_count == 0) CoFreeUnusedLibraries();
}

// Asks the classes known inside the process first, then the server DLL registered under
// HKCR\CLSID. Only "not registered" from the first step leads to the second; another result, good
// or bad, is final.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD clsctx, LPVOID, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    if (!com::detail::thread_initialized()) return CO_E_NOTINITIALIZED;
    HRESULT hr = com::detail::local_class_object(rclsid, riid, ppv);
    if (hr != REGDB_E_CLASSNOTREG) return hr;
    if (!(clsctx & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) return REGDB_E_CLASSNOTREG;

    std::u16string path;
    hr = read_classes_default(u"CLSID\\" + com::to_u16string(rclsid) + u"\\InprocServer32", path);
    // A missing or empty path means the class has no in-process server, while a registry that
    // cannot be read keeps its own error code.
    if (hr == REGDB_E_KEYMISSING || (SUCCEEDED(hr) && path.empty())) return REGDB_E_CLASSNOTREG;
    if (FAILED(hr)) return hr;

    HINSTANCE module = nullptr;
    hr = server_module_for(path, module);
    if (FAILED(hr)) return hr;
    auto get_class_object = reinterpret_cast<GetClassObjectFunction>(GetProcAddress(module, "DllGetClassObject"));
    if (!get_class_object) return CO_E_ERRORINDLL;
    hr = get_class_object(rclsid, riid, ppv);
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* outer, DWORD clsctx, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, clsctx, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, riid, ppv);
    // The factory is needed just for this one creation, so it is released whether or not that
    // worked.
    factory->Release();
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
}

// Tries the ProgIDs known inside the process, then the registry. If App has CurVer App.2 and
// App.2\CLSID exists, the ID is read from App.2. A CurVer that is empty, names itself or leads to
// no CLSID key is ignored, and the name reached so far is used.
HRESULT CLSIDFromProgID(LPCOLESTR progid, LPCLSID clsid) {
    if (!progid || !clsid) return E_INVALIDARG;
    *clsid = CLSID_NULL;
    std::u16string name(win::wide_view(progid));
    // The name becomes part of a registry path, where a backslash would lead to a different key.
    if (name.empty() || name.find(u'\\') != std::u16string::npos) return CO_E_CLASSSTRING;
    if (com::detail::local_progid(name, *clsid)) return S_OK;

    // Follow CurVer to the current versioned ProgID (a few steps at most).
    for (int step = 0; step < 8; ++step) {
        std::u16string current;
        HRESULT hr = read_classes_default(name + u"\\CurVer", current);
        if (hr == REGDB_E_READREGDB) return hr;
        if (FAILED(hr) || current.empty() || win::equal_nocase(current, name) ||
            current.find(u'\\') != std::u16string::npos || !classes_key_exists(current + u"\\CLSID"))
            break;
        name = current;
    }
    std::u16string text;
    HRESULT hr = read_classes_default(name + u"\\CLSID", text);
    if (hr == REGDB_E_READREGDB) return hr;
    if (FAILED(hr)) return CO_E_CLASSSTRING;
    if (FAILED(CLSIDFromString(text.c_str(), clsid))) return CO_E_CLASSSTRING;
    return S_OK;
}

// The caller frees the returned string with CoTaskMemFree. An unknown class gives
// REGDB_E_CLASSNOTREG, a known one without a ProgID REGDB_E_KEYMISSING.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progid) {
    if (!progid) return E_INVALIDARG;
    *progid = nullptr;
    std::u16string key = u"CLSID\\" + com::to_u16string(clsid);
    if (!classes_key_exists(key)) return REGDB_E_CLASSNOTREG;
    std::u16string value;
    HRESULT hr = read_classes_default(key + u"\\ProgID", value);
    if (FAILED(hr)) return hr;
    if (value.empty()) return REGDB_E_KEYMISSING;
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((value.size() + 1) * sizeof(OLECHAR)));
    if (!out) return E_OUTOFMEMORY;
    std::memcpy(out, value.c_str(), (value.size() + 1) * sizeof(OLECHAR));
    *progid = out;
    return S_OK;
}

HRESULT GetActiveObject(REFCLSID, void*, IUnknown** ppunk) {
    if (ppunk) *ppunk = nullptr;
    return MK_E_UNAVAILABLE;
}

// Each successful call adds one system load and one to the record, and needs one CoFreeLibrary.
// DllMain runs with the lock held, so another thread cannot get the module before its attach call
// is done.
HINSTANCE CoLoadLibrary(LPOLESTR path, BOOL) {
    if (!path) return nullptr;
    Modules& m = modules();
    std::lock_guard lock(m.mutex);
    HINSTANCE module = LoadLibraryW(path);
    if (!module) return nullptr;
    ModuleRecord& record = m.loaded[module];
    if (record.loads++ == 0) call_dll_main(module, DLL_PROCESS_ATTACH);
    return module;
}

void CoFreeLibrary(HINSTANCE module) {
    Modules& m = modules();
    std::lock_guard lock(m.mutex);
    auto it = m.loaded.find(module);
    // Modules not loaded through CoLoadLibrary are left alone.
    if (it == m.loaded.end()) return;
    if (--it->second.loads == 0) {
        call_dll_main(module, DLL_PROCESS_DETACH);
        m.loaded.erase(it);
        // Drops paths that still map to this module, so server_module_for cannot return a handle
        // that is no longer loaded.
        for (auto p = m.by_path.begin(); p != m.by_path.end();) {
            if (p->second == module)
                p = m.by_path.erase(p);
            else
                ++p;
        }
    }
    FreeLibrary(module);
}

// Unloads registered servers whose DllCanUnloadNow answers S_OK; a DLL without that export stays
// loaded. Modules that callers loaded themselves are not asked, unless the runtime holds them too.
void CoFreeUnusedLibraries() {
    Modules& m = modules();
    std::lock_guard lock(m.mutex);
    std::vector<HINSTANCE> unused;
    for (auto p = m.by_path.begin(); p != m.by_path.end();) {
        auto can_unload = reinterpret_cast<CanUnloadFunction>(GetProcAddress(p->second, "DllCanUnloadNow"));
        if (can_unload && can_unload() == S_OK) {
            unused.push_back(p->second);
            p = m.by_path.erase(p);
        } else {
            ++p;
        }
    }
    // Freed after the walk because CoFreeLibrary erases from by_path too and could invalidate the
    // iterator above.
    for (HINSTANCE module : unused) CoFreeLibrary(module);  // the runtime's own load of each
}

// Size 0 is raised to 1, so a null result means only that memory ran out.
LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T size) { return std::realloc(block, size ? size : 1); }
void CoTaskMemFree(LPVOID block) { std::free(block); }
