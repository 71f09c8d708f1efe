// The module's entry points: class objects of Morvex.Application and
// Morvex.TriggerContext, unloading, and self-registration.
#include "com/object.h"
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

// Answers COM's calls into the module. DllGetClassObject looks a CLSID up in kClasses and returns
// a ClassFactory, whose CreateInstance calls one of these two functions. The same table drives
// registration and unregistration, so a class entered there is served and registered alike.
IDispatch* new_application() { return make_application(); }
// Gives the factory template the plain IDispatch* signature it asks for, as make_trigger_context
// returns a more derived pointer type.
IDispatch* new_trigger_context() { return make_trigger_context(); }

// The class object of the class whose objects Make creates (no aggregation).
// While it lives, and while a client holds LockServer, the module stays loaded.
template <IDispatch* (*Make)()>
class ClassFactory : public com::ObjectRoot, public IClassFactory {
public:
    // For the class table: a new class object answered as riid.
    static HRESULT Create(REFIID riid, void** ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        com::Object<ClassFactory>* factory = nullptr;
        HRESULT hr = com::CreateObject<ClassFactory>(&factory);
        if (FAILED(hr)) return hr;
        hr = factory->QueryInterface(riid, ppv);
        // Drops the local reference in either case: after success the caller's reference keeps the
        // factory alive, after a failed query it goes away.
        factory->Release();
        return hr;
    }

    HRESULT InternalQueryInterface(REFIID riid, void** ppv) {
        return com::find_interface(riid, ppv, {com::entry<IClassFactory>(this)});
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // The objects cannot be part of an outer object, so an outer unknown is refused before
        // anything is created.
        if (outer) return CLASS_E_NOAGGREGATION;
        IDispatch* object = nullptr;
        // Allocation failure must not leave a COM method as a C++ exception.
        try {
            object = Make();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        HRESULT hr = object->QueryInterface(riid, ppv);
        // The new object starts with one reference; a successful query makes it two and this
        // brings it back to one. If the interface is not supported, the count falls to zero and
        // the object is deleted.
        object->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock) com::this_module().Lock();
        else com::this_module().Unlock();
        return S_OK;
    }
};

struct ClassEntry {
    const CLSID* clsid;
    const char16_t* progid;
    const char16_t* description;
    // Points to a ClassFactory's Create, so that one table can hold factories of different
    // template types.
    HRESULT (*create_class_object)(REFIID riid, void** ppv);
};

const ClassEntry kClasses[] = {
    {&CLSID_MxApplication, kMxApplicationProgId, u"Morvex Application", &ClassFactory<new_application>::Create},
    {&CLSID_MxTriggerContext, kMxTriggerContextProgId, u"Morvex Trigger Context",
     &ClassFactory<new_trigger_context>::Create},
};

std::u16string module_file() { return win::narrow_to_wide(win::module_path(win::this_module()).string()); }

// Win32 status codes are not HRESULTs: access denied, 5, becomes 0x80070005.
HRESULT registry_result(LSTATUS status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

}  // namespace

}  // namespace morvex::automation

TVMX_COM_SERVER_MODULE()

using namespace morvex::automation;

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Compares the CLSID by value; riid is left to the factory, which may still refuse it.
    for (const ClassEntry& entry : kClasses)
        if (clsid == *entry.clsid) return entry.create_class_object(riid, ppv);
    return CLASS_E_CLASSNOTAVAILABLE;
}

// On detach the thread's store is closed while the platform library is still
// whole, not later among the process's exit handlers.
extern "C" BOOL DllMain(HINSTANCE, DWORD reason, void*) {
    if (reason == DLL_PROCESS_DETACH) morvex::api::reset_store();
    return TRUE;
}

// Asks the module object that live DualObjects and LockServer lock.
extern "C" HRESULT DllCanUnloadNow() { return com::this_module().CanUnloadNow(); }

extern "C" HRESULT DllRegisterServer() {
    std::u16string path = module_file();
    // Checked before the first write, so no class is registered without a server path.
    if (path.empty()) return E_UNEXPECTED;
    for (const ClassEntry& entry : kClasses) {
        std::u16string clsid = com::to_u16string(*entry.clsid);
        std::u16string key = u"CLSID\\" + clsid;
        std::u16string progid(entry.progid);
        // Five values under two root keys. A client gets from the ProgID to the CLSID and from
        // there through InprocServer32 to this module. The first pair is spelled out so that the
        // others take its type.
        for (auto [sub, value] : {std::pair<std::u16string, std::u16string>{key, entry.description},
                                  {key + u"\\InprocServer32", path},
                                  {key + u"\\ProgID", progid},
                                  {progid, entry.description},
                                  {progid + u"\\CLSID", clsid}}) {
            HRESULT hr = registry_result(win::reg_set_string(HKEY_CLASSES_ROOT, sub, u"", value));
            if (FAILED(hr)) return hr;
        }
    }
    // The type library is loaded from the module itself and registered under the same path.
    ITypeLib* library = nullptr;
    HRESULT hr = LoadTypeLib(path.c_str(), &library);
    if (FAILED(hr)) return hr;
    hr = RegisterTypeLib(library, path.c_str(), nullptr);
    library->Release();
    return hr;
}

extern "C" HRESULT DllUnregisterServer() {
    // Keeps the first failure but goes on, so one key that cannot be deleted does not leave the
    // others behind.
    HRESULT result = S_OK;
    for (const ClassEntry& entry : kClasses) {
        // Deleting these two trees per class removes all five values that registration wrote.
        for (std::u16string key : {u"CLSID\\" + com::to_u16string(*entry.clsid), std::u16string(entry.progid)}) {
            LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
            // A key that is not there counts as done, so unregistering twice succeeds; the type
            // library below is treated likewise.
            if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND && SUCCEEDED(result))
                result = HRESULT_FROM_WIN32(status);
        }
    }
    HRESULT hr = UnRegisterTypeLib(LIBID_MorvexAutomation, 1, 0, 0, SYS_WIN32);
    if (FAILED(hr) && hr != TYPE_E_LIBNOTREGISTERED && SUCCEEDED(result)) result = hr;
    return result;
}
