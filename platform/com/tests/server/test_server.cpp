// A small in-process server for the runtime's tests: the class Greeter with
// two dual interfaces, a type library, a registration script and a failing method.
#include <string>

#include "com/dual_dispatch.h"
#include "com/enum_variant.h"
#include "com/error_report.h"
#include "com/errorinfo.h"
#include "com/object.h"
#include "com/runtime.h"
#include "test_server_api.h"
#include "win/resources.h"

TVMX_COM_SERVER_MODULE()

namespace {

// --- type library ---------------------------------------------------------------

constexpr USHORT kOutRetval = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;

const com::ParamDesc kNameGet[] = {{u"name", VT_BSTR, kOutRetval}};
const com::ParamDesc kNamePut[] = {{u"name", VT_BSTR}};
// Punctuation is a VARIANT so that leaving it out can be seen: Greet then receives VT_ERROR with
// DISP_E_PARAMNOTFOUND.
const com::ParamDesc kGreet[] = {{u"who", VT_BSTR},
                                 {u"punctuation", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT},
                                 {u"greeting", VT_BSTR, kOutRetval}};
const com::ParamDesc kFail[] = {{u"code", VT_I4}};
const com::ParamDesc kItem[] = {{u"index", VT_I4}, {u"item", VT_VARIANT, kOutRetval}};
const com::ParamDesc kNewEnum[] = {{u"enumerator", VT_UNKNOWN, kOutRetval}};
const com::ParamDesc kIsNull[] = {{u"text", VT_BSTR}, {u"result", VT_BOOL, kOutRetval}};

// The fourth column is the vtable slot, starting at 7 after the three IUnknown and four IDispatch
// methods. The two Name rows share DISPID 1 but have a slot each, as getter and setter are
// separate methods. DISPID 0 makes Item the default member, and -4 is the id that clients use to
// enumerate.
const com::MemberDesc kGreeterMembers[] = {
    {u"Name", 1, INVOKE_PROPERTYGET, 7, kNameGet, u"property Name"},
    {u"Name", 1, INVOKE_PROPERTYPUT, 8, kNamePut, u"property Name"},
    {u"Greet", 2, INVOKE_FUNC, 9, kGreet, u"method Greet"},
    {u"Fail", 3, INVOKE_FUNC, 10, kFail, u"method Fail"},
    {u"Item", 0, INVOKE_PROPERTYGET, 11, kItem, u"property Item"},
    {u"_NewEnum", -4, INVOKE_PROPERTYGET, 12, kNewEnum},
    {u"IsNullText", 4, INVOKE_FUNC, 13, kIsNull, u"method IsNullText"},
};

const com::ParamDesc kAdd[] = {{u"amount", VT_I4}, {u"total", VT_I4, kOutRetval}};
const com::ParamDesc kTotal[] = {{u"total", VT_I4, kOutRetval}};
// The parameter travels as VT_DISPATCH, but the method takes an IComTestGreeter pointer, so the id
// names the interface that the argument has to supply.
const com::ParamDesc kAddNameLength[] = {{u"greeter", VT_DISPATCH, PARAMFLAG_FIN, &IID_IComTestGreeter},
                                         {u"total", VT_I4, kOutRetval}};
// VT_BYREF with both in and out flags matches the LONG* that Twice reads and then overwrites.
const com::ParamDesc kTwice[] = {{u"value", VT_I4 | VT_BYREF, PARAMFLAG_FIN | PARAMFLAG_FOUT}};
const com::ParamDesc kPartnerPut[] = {{u"partner", VT_DISPATCH}};
const com::ParamDesc kPartnerGet[] = {{u"partner", VT_DISPATCH, kOutRetval}};
const com::ParamDesc kScale[] = {{u"factor", VT_R8}, {u"round", VT_BOOL}, {u"result", VT_R8, kOutRetval}};

// Slots and DISPIDs start over here because this interface has its own vtable and its own set of
// ids. DISPID 1 is Add here and Name on the greeter.
const com::MemberDesc kCounterMembers[] = {
    {u"Add", 1, INVOKE_FUNC, 7, kAdd},
    {u"Total", 2, INVOKE_PROPERTYGET, 8, kTotal},
    {u"AddNameLength", 3, INVOKE_FUNC, 9, kAddNameLength},
    {u"Twice", 4, INVOKE_FUNC, 10, kTwice},
    {u"Partner", 5, INVOKE_PROPERTYPUTREF, 11, kPartnerPut},
    {u"Partner", 5, INVOKE_PROPERTYGET, 12, kPartnerGet},
    {u"Scale", 6, INVOKE_FUNC, 13, kScale},
};

constexpr WORD kDual = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;
const com::InterfaceDesc kInterfaces[] = {
    {&IID_IComTestGreeter, u"IComTestGreeter", kDual, &IID_IDispatch, kGreeterMembers, u"Greeter interface"},
    {&IID_IComTestCounter, u"IComTestCounter", kDual | TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE, &IID_IDispatch,
     kCounterMembers, u"Counter interface"},
};
// The greeter is the default interface, in line with InternalQueryInterface, which answers a
// request for IDispatch with the greeter's side.
const com::ImplTypeDesc kGreeterImpl[] = {{&IID_IComTestGreeter, IMPLTYPEFLAG_FDEFAULT}, {&IID_IComTestCounter}};
const com::CoclassDesc kCoclasses[] = {
    {&CLSID_ComTestGreeter, u"Greeter", TYPEFLAG_FCANCREATE, kGreeterImpl, u"Greeter Class"}};

// Version 1.0 and language 0x409 identify the registered library. DllUnregisterServer repeats
// them, so the two places must change together.
const com::TypeLibDesc kTypeLib = {&LIBID_ComTestLib, u"ComTestLib", 1, 0, 0x409, u"Runtime test library",
                                   kInterfaces, kCoclasses};

}  // namespace

TVMX_TYPE_LIBRARY(kTypeLib)

static const win::StringTableEntry kStrings[] = {{kComTestFailureMessage, u"The test server failed on request."}};
TVMX_STRING_TABLE(kStrings);

// The entry points at the end load this script by its number, 101, and supply the text for
// %CLSID%. NoRemove protects the CLSID key, which all registered classes share, while ForceRemove
// has this class's own key rewritten from scratch.
TVMX_RESOURCE("REGISTRY", 101, R"(
HKCR
{
    ComTest.Greeter.1 = s 'Greeter Class'
    {
        CLSID = s '%CLSID%'
    }
    ComTest.Greeter = s 'Greeter Class'
    {
        CurVer = s 'ComTest.Greeter.1'
        CLSID = s '%CLSID%'
    }
    NoRemove CLSID
    {
        ForceRemove %CLSID% = s 'Greeter Class'
        {
            ProgID = s 'ComTest.Greeter.1'
            VersionIndependentProgID = s 'ComTest.Greeter'
            ForceRemove 'Programmable'
            InprocServer32 = s '%MODULE%'
        }
    }
}
)");

namespace {

// --- the class --------------------------------------------------------------------

class CGreeter : public com::ObjectRoot,
                 public com::DualDispatch<IComTestGreeter, LIBID_ComTestLib>,
                 public com::DualDispatch<IComTestCounter, LIBID_ComTestLib>,
                 public ISupportErrorInfo {
public:
    // Both DualDispatch bases bring in an IDispatch, so a direct conversion would be ambiguous.
    // The cast picks the greeter's, so scripting clients that ask for IDispatch reach the
    // greeter's members and not the counter's.
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) {
        return com::find_interface(riid, ppv,
                                   {com::entry<IComTestGreeter>(this),
                                    com::entry<IDispatch>(static_cast<IComTestGreeter*>(this)),
                                    com::entry<IComTestCounter>(this), com::entry<ISupportErrorInfo>(this)});
    }
    // Lets go of what the object owns: the name string, which may be null, and the reference to
    // the partner.
    void FinalRelease() {
        SysFreeString(name_);
        if (partner_) partner_->Release();
    }

    // IComTestGreeter
    HRESULT get_Name(BSTR* name) override {
        // A name that was never set has length 0 and comes back as an empty string, not as null.
        // The caller owns the returned copy.
        if (!name) return E_POINTER;
        *name = SysAllocStringLen(name_, SysStringLen(name_));
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT put_Name(BSTR name) override { return SysReAllocStringLen(&name_, name, SysStringLen(name)) ? S_OK : E_OUTOFMEMORY; }
    HRESULT Greet(BSTR who, VARIANT punctuation, BSTR* greeting) override {
        if (!greeting) return E_POINTER;
        std::u16string text = u"Hello, ";
        // A null BSTR counts as an empty string, but append needs a valid pointer even for zero
        // characters, hence the literal.
        text.append(who ? who : u"", SysStringLen(who));
        // With who "Ann", a punctuation of "!" gives "Hello, Ann!" and an omitted one gives
        // "Hello, Ann.". Anything else, including a null string or a number, is refused before the
        // greeting is written.
        if (punctuation.vt == VT_BSTR && punctuation.bstrVal)
            text.append(punctuation.bstrVal, SysStringLen(punctuation.bstrVal));
        else if (punctuation.vt == VT_ERROR && punctuation.scode == DISP_E_PARAMNOTFOUND)
            text += u".";
        else
            return E_INVALIDARG;
        *greeting = SysAllocStringLen(text.data(), UINT(text.size()));
        return *greeting ? S_OK : E_OUTOFMEMORY;
    }
    // Always fails on request: the caller's code becomes the HRESULT, with the text from the
    // string table as its description.
    HRESULT Fail(LONG code) override {
        return com::ReportError(CLSID_ComTestGreeter, kComTestFailureMessage, IID_IComTestGreeter, HRESULT(code));
    }
    HRESULT get_Item(LONG index, VARIANT* item) override {
        if (!item) return E_POINTER;
        // Initialising before the range check means that a caller whose index is refused still
        // holds an empty VARIANT that can be cleared.
        VariantInit(item);
        if (index < 1 || index > 3)
            return com::ReportError(CLSID_ComTestGreeter, 999, IID_IComTestGreeter, E_INVALIDARG);
        // The range check leaves 1 to 3, so one digit is enough: index 2 gives "item 2".
        std::u16string text = u"item " + std::u16string(1, char16_t(u'0' + index));
        item->vt = VT_BSTR;
        item->bstrVal = SysAllocString(text.c_str());
        return S_OK;
    }
    HRESULT get__NewEnum(IUnknown** enumerator) override {
        if (!enumerator) return E_POINTER;
        *enumerator = nullptr;
        VARIANT items[3];
        // get_Item initialises each VARIANT before filling it, so the array needs no setup of its
        // own. The indexes passed are 1 to 3, which its range check accepts.
        for (LONG i = 0; i < 3; ++i) get_Item(i + 1, &items[i]);
        IEnumVARIANT* e = nullptr;
        HRESULT hr = com::CreateVariantEnumerator(items, &e);
        // The strings made by get_Item belong to this method and are freed here whether or not the
        // enumerator was created.
        for (VARIANT& v : items) VariantClear(&v);
        *enumerator = e;
        return hr;
    }
    // Compares the pointer and not the length, so an empty string gives false. This shows a caller
    // whether null stayed null on its way here.
    HRESULT IsNullText(BSTR text, VARIANT_BOOL* result) override {
        if (!result) return E_POINTER;
        *result = text == nullptr ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // IComTestCounter
    HRESULT Add(LONG amount, LONG* total) override {
        total_ += amount;
        // get_Total checks the out pointer and fills it with the new sum: on a new object, adding
        // 5 and then 3 returns 5 and then 8.
        return get_Total(total);
    }
    HRESULT get_Total(LONG* total) override {
        if (!total) return E_POINTER;
        *total = total_;
        return S_OK;
    }
    HRESULT AddNameLength(IComTestGreeter* greeter, LONG* total) override {
        if (!greeter) return E_POINTER;
        BSTR name = nullptr;
        // The name is fetched through the interface, so the greeter may be a different object from
        // this one. The string returned is a copy that has to be freed once its length is added:
        // "Ann" raises the total by 3.
        HRESULT hr = greeter->get_Name(&name);
        if (FAILED(hr)) return hr;
        total_ += LONG(SysStringLen(name));
        SysFreeString(name);
        return get_Total(total);
    }
    HRESULT Twice(LONG* value) override {
        if (!value) return E_POINTER;
        *value *= 2;
        return S_OK;
    }
    HRESULT putref_Partner(IDispatch* partner) override {
        // Taking the new reference first keeps the object alive when the same partner is set
        // again.
        if (partner) partner->AddRef();
        if (partner_) partner_->Release();
        partner_ = partner;
        return S_OK;
    }
    HRESULT get_Partner(IDispatch** partner) override {
        if (!partner) return E_POINTER;
        *partner = partner_;
        // The returned pointer carries a reference for the caller to release. A null partner is a
        // valid answer.
        if (partner_) partner_->AddRef();
        return S_OK;
    }
    HRESULT Scale(double factor, VARIANT_BOOL round, double* result) override {
        if (!result) return E_POINTER;
        // The cast to LONGLONG cuts towards zero, so a half is added with the sign of the value
        // and halves round away from zero. A total of 5 with factor 0.5 gives 2.5 and rounds to 3,
        // and -5 gives -3. Without the sign test, -2.5 would end up as -2.
        double value = total_ * factor;
        *result = round ? double(LONGLONG(value + (value < 0 ? -0.5 : 0.5))) : value;
        return S_OK;
    }

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
        // Both custom interfaces are claimed, which tells automation clients that error
        // information set during their calls belongs to them.
        return riid == IID_IComTestGreeter || riid == IID_IComTestCounter ? S_OK : S_FALSE;
    }

private:
    BSTR name_ = nullptr;
    LONG total_ = 0;
    IDispatch* partner_ = nullptr;
};

// Ties the class id to the function that creates its factory. DllMain passes the table to the
// module object, through which class requests are then answered.
const com::ClassEntry kClasses[] = {{&CLSID_ComTestGreeter, &com::ClassFactory<CGreeter>::Create}};

}  // namespace

extern "C" {

BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    // The class table has to be in place before the exported functions below can use the module
    // object, so it is set when the library is loaded and dropped when it is unloaded.
    if (reason == DLL_PROCESS_ATTACH) com::this_module().Init(kClasses, module);
    if (reason == DLL_PROCESS_DETACH) com::this_module().Term();
    return TRUE;
}

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    return com::this_module().GetClassObject(clsid, riid, ppv);
}

HRESULT DllCanUnloadNow() { return com::this_module().CanUnloadNow(); }

HRESULT DllRegisterServer() {
    std::u16string clsid = com::to_u16string(CLSID_ComTestGreeter);
    const com::Replacement extra[] = {{u"CLSID", clsid}};
    // The script runs first, with the class id filled in as text, and the type library is
    // registered only if that succeeded.
    HRESULT hr = com::this_module().UpdateRegistryFromResource(101, true, extra);
    if (FAILED(hr)) return hr;
    return com::this_module().RegisterTypeLib();
}

HRESULT DllUnregisterServer() {
    std::u16string clsid = com::to_u16string(CLSID_ComTestGreeter);
    const com::Replacement extra[] = {{u"CLSID", clsid}};
    // Neither result is checked, so the type library is unregistered even when the script step
    // fails, and the caller gets S_OK.
    com::this_module().UpdateRegistryFromResource(101, false, extra);
    com::this_module().UnRegisterTypeLib(LIBID_ComTestLib, 1, 0, 0x409, SYS_WIN32);
    return S_OK;
}

}  // extern "C"
