// The module's entry points: class objects of Morvex.Application and
// Morvex.TriggerContext, unloading, and self-registration.
#include "com/runtime.h"
#include "morvex/api_support.h"
#include "com/typeinfo.h"
#include "object_base.h"
#include "objects.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/text.h"

namespace morvex::automation {

namespace {

using Maker = IDispatch* (*)();

IDispatch* new_application() { return make_application(); }
IDispatch* new_trigger_context() { return make_trigger_context(); }

class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(Maker maker) : maker_(maker) { ++module_lock_count(); }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        IDispatch* object = nullptr;
        try {
            object = maker_();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock) ++module_lock_count();
        else --module_lock_count();
        return S_OK;
    }

private:
    ~ClassFactory() { --module_lock_count(); }
    std::atomic<ULONG> refs_{1};
    Maker maker_;
};

struct ClassEntry {
    const CLSID* clsid;
    const char16_t* progid;
    const char16_t* description;
    Maker maker;
};

const ClassEntry kClasses[] = {
    {&CLSID_MxApplication, kMxApplicationProgId, u"Morvex Application", new_application},
    {&CLSID_MxTriggerContext, kMxTriggerContextProgId, u"Morvex Trigger Context", new_trigger_context},
};

std::u16string module_file() { return win::narrow_to_wide(win::module_path(win::this_module()).string()); }

HRESULT registry_result(LSTATUS status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

}  // namespace

}  // namespace morvex::automation

using namespace morvex::automation;

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (const ClassEntry& entry : kClasses) {
        if (clsid != *entry.clsid) continue;
        auto* factory = new (std::nothrow) ClassFactory(entry.maker);
        if (!factory) return E_OUTOFMEMORY;
        HRESULT hr = factory->QueryInterface(riid, ppv);
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// On detach the thread's store is closed while the platform library is still
// whole, not later among the process's exit handlers.
extern "C" BOOL DllMain(HINSTANCE, DWORD reason, void*) {
    if (reason == DLL_PROCESS_DETACH) morvex::api::reset_store();
    return TRUE;
}

extern "C" HRESULT DllCanUnloadNow() { return module_lock_count() == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT DllRegisterServer() {
    std::u16string path = module_file();
    if (path.empty()) return E_UNEXPECTED;
    for (const ClassEntry& entry : kClasses) {
        std::u16string clsid = com::to_u16string(*entry.clsid);
        std::u16string key = u"CLSID\\" + clsid;
        std::u16string progid(entry.progid);
        for (auto [sub, value] : {std::pair<std::u16string, std::u16string>{key, entry.description},
                                  {key + u"\\InprocServer32", path},
                                  {key + u"\\ProgID", progid},
                                  {progid, entry.description},
                                  {progid + u"\\CLSID", clsid}}) {
            HRESULT hr = registry_result(win::reg_set_string(HKEY_CLASSES_ROOT, sub, u"", value));
            if (FAILED(hr)) return hr;
        }
    }
    ITypeLib* library = nullptr;
    HRESULT hr = LoadTypeLib(path.c_str(), &library);
    if (FAILED(hr)) return hr;
    hr = RegisterTypeLib(library, path.c_str(), nullptr);
    library->Release();
    return hr;
}

extern "C" HRESULT DllUnregisterServer() {
    HRESULT result = S_OK;
    for (const ClassEntry& entry : kClasses) {
        for (std::u16string key : {u"CLSID\\" + com::to_u16string(*entry.clsid), std::u16string(entry.progid)}) {
            LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
            if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND && SUCCEEDED(result))
                result = HRESULT_FROM_WIN32(status);
        }
    }
    HRESULT hr = UnRegisterTypeLib(LIBID_MorvexAutomation, 1, 0, 0, SYS_WIN32);
    if (FAILED(hr) && hr != TYPE_E_LIBNOTREGISTERED && SUCCEEDED(result)) result = hr;
    return result;
}
