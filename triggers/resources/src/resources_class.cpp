// The Resources class each trigger program offers: IMXVBResources over the
// string, picture and custom resources of the module that holds this code.
#include <cstring>
#include <string>

#include "com/dual_dispatch.h"
#include "com/errorinfo.h"
#include "com/error_report.h"
#include "com/object.h"
#include "com/runtime.h"
#include "com/safearray.h"
#include "triggers/resources.h"
#include "win/module.h"
#include "win/resources.h"

namespace {

// Marks the last parameter of each method as its return value for automation callers.
constexpr USHORT kRet = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
const com::ParamDesc kResString[] = {{u"id", VT_I4}, {u"text", VT_BSTR, kRet}};
const com::ParamDesc kResPicture[] = {{u"id", VT_I4}, {u"type", VT_I4}, {u"picture", VT_DISPATCH, kRet}};
const com::ParamDesc kResData[] = {{u"id", VT_I4}, {u"type", VT_I4}, {u"data", VT_VARIANT, kRet}};
// The numbers 7 to 9 are the slots of the methods in IMXVBResources, so reordering that interface
// means changing this table. The platform interface and each program's _Resources both use it.
const com::MemberDesc kMembers[] = {
    {u"ResString", 1, INVOKE_FUNC, 7, kResString, u"String id of the component's string table."},
    {u"ResPicture", 2, INVOKE_FUNC, 8, kResPicture, u"Picture resource id of a type."},
    {u"ResData", 3, INVOKE_FUNC, 9, kResData, u"Custom resource id of a type, as bytes."},
};

// The platform's library with the interface every resource component offers.
const com::InterfaceDesc kPlatformInterfaces[] = {
    {&IID_IMXVBResources, u"IMXVBResources", TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION, &IID_IDispatch, kMembers,
     u"Resources of a localizable component"}};
const com::TypeLibDesc kPlatformLibrary = {&LIBID_MXVBRESLib, u"MXVBRESLib", 1, 0, 0, u"Resource components",
                                           kPlatformInterfaces, {}};

}  // namespace

TVMX_TYPE_LIBRARY(kPlatformLibrary)

namespace triggers {

namespace {

// The program's own library (_Resources and Resources), made from its
// identifiers once at registration; static storage, as the runtime requires.
struct ProgramLibrary {
    // The library description points into these arrays, and the coclass entry points to impl, so
    // the structure must stay at one address while the library is declared.
    com::InterfaceDesc interfaces[1];
    com::ImplTypeDesc impl[1];
    com::CoclassDesc coclasses[1];
    com::TypeLibDesc library;
    // Null means that no class is registered; otherwise it points to the caller's structure, which
    // must live until the class is revoked.
    const ResourcesClassInfo* info = nullptr;
    // Zero means that no class object is registered, so there is nothing to revoke.
    DWORD cookie = 0;
    bool declared = false;
};
ProgramLibrary g_program;

std::u16string number_text(LONG n) {
    // The digits and the minus sign are ASCII, so each char widens directly to one UTF-16 unit.
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// A null module stands for the executable itself in Windows resource calls; a real handle is
// returned only when this code sits in a library of its own.
HMODULE resource_module() {
    HMODULE own = win::this_module();
    return own == GetModuleHandleW(nullptr) ? nullptr : own;
}

// Objects hold no data of their own: the identity comes from g_program and the contents from the
// module's resources, so all instances answer alike.
class CResources : public com::ObjectRoot,
                   public com::DualDispatch<IMXVBResources, LIBID_MXVBRESLib>,
                   public ISupportErrorInfo {
public:
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) {
        if (!ppv) return E_POINTER;
        // The default interface id differs per program and is known only after registration, so it
        // is compared here and not listed among the fixed entries below.
        if (g_program.info && riid == *g_program.info->default_iid) {
            // _Resources has the same members in the same slots.
            *ppv = static_cast<IMXVBResources*>(this);
            return S_OK;
        }
        return com::find_interface(riid, ppv,
                                   {com::entry<IMXVBResources>(this), com::entry<IDispatch>(this),
                                    com::entry<ISupportErrorInfo>(this)});
    }
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
        // S_OK tells automation callers that the error text set by fail() belongs to this
        // interface.
        return riid == IID_IMXVBResources || (g_program.info && riid == *g_program.info->default_iid) ? S_OK
                                                                                                        : S_FALSE;
    }

    HRESULT ResString(LONG id, BSTR* text) override {
        if (!text) return E_POINTER;
        *text = nullptr;
        // Zero and negative ids are refused before the cast, which would turn -1 into 4294967295.
        auto found = id > 0 ? win::load_string(resource_module(), UINT(id)) : std::nullopt;
        if (!found) return fail(u"The component has no string " + number_text(id) + u".", E_INVALIDARG);
        *text = SysAllocStringLen(found->data(), UINT(found->size()));
        return *text ? S_OK : E_OUTOFMEMORY;
    }
    // The message shows the type cut to 16 bits, so 65537 is reported as type 1.
    HRESULT ResPicture(LONG id, LONG type, IDispatch** picture) override {
        if (!picture) return E_POINTER;
        *picture = nullptr;
        // The trigger programs carry no pictures.
        return fail(u"The component has no picture resource " + number_text(id) + u" of type " +
                        number_text(LONG(SHORT(type))) + u".",
                    E_INVALIDARG);
    }
    HRESULT ResData(LONG id, LONG type, VARIANT* data) override {
        if (!data) return E_POINTER;
        // Set first, so that a failing call leaves the caller an empty VARIANT.
        VariantInit(data);
        // The resource is looked up by its type as decimal text, so type 10 becomes "10".
        std::string type_text = std::to_string(type);
        auto found = id > 0 ? win::find_resource(resource_module(), type_text, UINT(id)) : std::nullopt;
        if (!found)
            return fail(u"The component has no resource " + number_text(id) + u" of type " + number_text(type) + u".",
                        E_INVALIDARG);
        // A resource of no bytes still succeeds, with an array of zero elements; the copy is then
        // skipped.
        SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, ULONG(found->size()));
        if (!bytes) return E_OUTOFMEMORY;
        void* raw = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(bytes, &raw))) {
            if (!found->empty()) std::memcpy(raw, found->data(), found->size());
            SafeArrayUnaccessData(bytes);
        }
        // The array now belongs to the caller's VARIANT and is freed when the caller clears it.
        data->vt = VT_ARRAY | VT_UI1;
        data->parray = bytes;
        return S_OK;
    }

private:
    static HRESULT fail(const std::u16string& description, HRESULT hr) {
        // Objects can outlive the registration, and the error source is then the null class id.
        const CLSID& clsid = g_program.info ? *g_program.info->clsid : CLSID_NULL;
        return com::report_error_text(clsid, description.c_str(), IID_IMXVBResources, hr);
    }
};

}  // namespace

HRESULT register_resources_class(const ResourcesClassInfo& info) {
    // A second registration is refused and leaves the first untouched.
    if (g_program.info) return E_UNEXPECTED;  // one class per program
    // Set before any step that can fail, because revoke_resources_class ignores an info that is
    // not the registered one, and the failure path below relies on it.
    g_program.info = &info;
    g_program.interfaces[0] = {info.default_iid, u"_Resources", TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FHIDDEN,
                               &IID_IDispatch, kMembers, nullptr};
    g_program.impl[0] = {info.default_iid, IMPLTYPEFLAG_FDEFAULT};
    g_program.coclasses[0] = {info.clsid, u"Resources", TYPEFLAG_FCANCREATE, g_program.impl, nullptr};
    g_program.library = {info.libid, info.library_name, 1, 0, 0, info.library_name, g_program.interfaces,
                         g_program.coclasses};
    com::declare_type_library(&g_program.library);
    g_program.declared = true;

    IClassFactory* factory = nullptr;
    HRESULT hr = com::ClassFactory<CResources>::Create(IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(hr)) {
        hr = CoRegisterClassObject(*info.clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &g_program.cookie);
        // The class table holds its own reference after a successful registration, so the local
        // one is released whether or not that worked.
        factory->Release();
    }
    if (SUCCEEDED(hr)) hr = com::register_local_progid(info.progid, *info.clsid);
    // Undoes a half-finished registration; the cookie and the declared flag tell which steps were
    // reached.
    if (FAILED(hr)) revoke_resources_class(info);
    return hr;
}

void revoke_resources_class(const ResourcesClassInfo& info) {
    // Compared by address, not by content. A repeated call finds null here and does nothing, so a
    // program may revoke at exit even after a failed registration.
    if (g_program.info != &info) return;
    com::revoke_local_progid(info.progid);
    if (g_program.cookie) CoRevokeClassObject(g_program.cookie);
    if (g_program.declared) com::withdraw_type_library(&g_program.library);
    // Comes last because the calls above still need the cookie and the library description;
    // afterwards a class can be registered again.
    g_program = ProgramLibrary{};
}

}  // namespace triggers
