/*
 * Provides a dual COM object and the type library that describes it, both built into the test
 * program. The constant tables give each member's name, DISPID, vtable slot and parameters, and
 * they have to agree with the interface that the class implements. Most methods echo what they
 * received as text, so a caller can see how its arguments arrived. The two functions at the end
 * hand out a class factory or a ready object.
 */
#include "local_class.h"

#include <string>

#include "com/dual_dispatch.h"
#include "com/enum_variant.h"
#include "com/errorinfo.h"
#include "com/error_report.h"
#include "com/object.h"
#include "win/resources.h"

TVMX_COM_SERVER_MODULE()

namespace {

// Marks an out parameter that an automation caller receives as the result of the call instead of
// passing it as an argument.
constexpr USHORT kRet = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
const com::ParamDesc kDescribe[] = {{u"value", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT}, {u"text", VT_BSTR, kRet}};
const com::ParamDesc kConcat[] = {{u"a", VT_BSTR}, {u"b", VT_BSTR}, {u"text", VT_BSTR, kRet}};
// The optional b is a plain VT_I2, which cannot carry the "parameter not found" marker that
// Describe looks for in its VARIANT.
const com::ParamDesc kSum[] = {{u"a", VT_I4}, {u"b", VT_I2, PARAMFLAG_FIN | PARAMFLAG_FOPT}, {u"total", VT_I4, kRet}};
const com::ParamDesc kBump[] = {{u"value", VT_I4 | VT_BYREF, PARAMFLAG_FIN | PARAMFLAG_FOUT}};
const com::ParamDesc kLabelGet[] = {{u"label", VT_BSTR, kRet}};
const com::ParamDesc kLabelPut[] = {{u"label", VT_BSTR}};
const com::ParamDesc kPeerPut[] = {{u"peer", VT_DISPATCH}};
const com::ParamDesc kPeerGet[] = {{u"peer", VT_DISPATCH, kRet}};
// The interface id states that the object passed must be an ILocalThing, because Take receives a
// typed pointer and calls get_Label on it directly.
const com::ParamDesc kTake[] = {{u"other", VT_DISPATCH, PARAMFLAG_FIN, &IID_ILocalThing}, {u"label", VT_BSTR, kRet}};
const com::ParamDesc kFail[] = {{u"code", VT_I4}};
const com::ParamDesc kNewEnum[] = {{u"enumerator", VT_UNKNOWN, kRet}};
const com::ParamDesc kFlag[] = {{u"b", VT_BOOL}, {u"d", VT_R8}, {u"text", VT_BSTR, kRet}};

// The fourth column is the vtable slot. It starts at 7 because three IUnknown and four IDispatch
// methods come first, and it must follow the declaration order in ILocalThing. Rows that share a
// name and DISPID are the accessors of one property. DISPID 0 is the default member and -4 is the
// one automation clients ask for when they enumerate.
const com::MemberDesc kMembers[] = {
    {u"Describe", 1, INVOKE_FUNC, 7, kDescribe},
    {u"Concat", 2, INVOKE_FUNC, 8, kConcat},
    {u"Sum", 3, INVOKE_FUNC, 9, kSum},
    {u"Bump", 4, INVOKE_FUNC, 10, kBump},
    {u"Label", 0, INVOKE_PROPERTYGET, 11, kLabelGet},
    {u"Label", 0, INVOKE_PROPERTYPUT, 12, kLabelPut},
    {u"Peer", 5, INVOKE_PROPERTYPUTREF, 13, kPeerPut},
    {u"Peer", 5, INVOKE_PROPERTYGET, 14, kPeerGet},
    {u"Take", 6, INVOKE_FUNC, 15, kTake},
    {u"Fail", 7, INVOKE_FUNC, 16, kFail},
    {u"_NewEnum", -4, INVOKE_PROPERTYGET, 17, kNewEnum},
    {u"Flag", 8, INVOKE_FUNC, 18, kFlag},
};
const com::InterfaceDesc kInterfaces[] = {
    {&IID_ILocalThing, u"ILocalThing", TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION, &IID_IDispatch, kMembers,
     u"Local thing"}};
const com::ImplTypeDesc kImpl[] = {{&IID_ILocalThing, IMPLTYPEFLAG_FDEFAULT}};
const com::CoclassDesc kCoclasses[] = {{&CLSID_LocalThing, u"LocalThing", TYPEFLAG_FCANCREATE, kImpl}};
const com::TypeLibDesc kLib = {&LIBID_LocalLib, u"LocalLib", 1, 0, 0, u"Local test library", kInterfaces, kCoclasses};

}  // namespace

TVMX_TYPE_LIBRARY(kLib)

static const win::StringTableEntry kStrings[] = {{kLocalFailureMessage, u"The local thing failed."}};
TVMX_STRING_TABLE(kStrings);

namespace {

// Shows a null BSTR as "<null>" so that it differs from an empty one, and takes the stored length
// so that embedded nuls survive.
std::u16string text_of(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : u"<null>"; }

// Returns text as a new BSTR that the caller must free. The methods that use it leave the null
// check of their out pointer to this function.
HRESULT give(const std::u16string& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(text.data(), UINT(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Holds its label as an owned BSTR and its peer as one counted reference. Both start null and are
// let go in FinalRelease.
class CLocalThing : public com::ObjectRoot,
                    public com::DualDispatch<ILocalThing, LIBID_LocalLib>,
                    public ISupportErrorInfo {
public:
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) {
        return com::find_interface(riid, ppv,
                                   {com::entry<ILocalThing>(this), com::entry<IDispatch>(this),
                                    com::entry<ISupportErrorInfo>(this)});
    }
    void FinalRelease() {
        SysFreeString(label_);
        if (peer_) peer_->Release();
    }

    HRESULT Describe(VARIANT value, BSTR* text) override {
        // An omitted optional VARIANT arrives as VT_ERROR with this code, so it is told apart
        // before any conversion is tried.
        if (value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND) return give(u"missing", text);
        VARIANT as_text;
        VariantInit(&as_text);
        std::string vt = std::to_string(value.vt);
        std::u16string result = u"vt=" + std::u16string(vt.begin(), vt.end());
        // A VT_I4 (3) holding 42 gives "vt=3:42". A value that cannot become a string leaves just
        // the "vt=" part.
        if (SUCCEEDED(VariantChangeType(&as_text, &value, 0, VT_BSTR))) result += u":" + text_of(as_text.bstrVal);
        VariantClear(&as_text);
        return give(result, text);
    }
    HRESULT Concat(BSTR a, BSTR b, BSTR* text) override { return give(text_of(a) + u"|" + text_of(b), text); }
    HRESULT Sum(LONG a, SHORT b, LONG* total) override {
        if (!total) return E_POINTER;
        *total = a + b;
        return S_OK;
    }
    HRESULT Bump(LONG* value) override {
        if (!value) return E_POINTER;
        *value += 1;
        return S_OK;
    }
    HRESULT get_Label(BSTR* label) override { return give(text_of(label_), label); }
    HRESULT put_Label(BSTR label) override {
        return SysReAllocStringLen(&label_, label, SysStringLen(label)) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT putref_Peer(IDispatch* peer) override {
        // The new peer is referenced before the old one is released, so that setting the same
        // object again cannot destroy it in between.
        if (peer) peer->AddRef();
        if (peer_) peer_->Release();
        peer_ = peer;
        return S_OK;
    }
    HRESULT get_Peer(IDispatch** peer) override {
        if (!peer) return E_POINTER;
        *peer = peer_;
        // The caller gets a reference of its own and must release it. With no peer set, the result
        // is null and still S_OK.
        if (peer_) peer_->AddRef();
        return S_OK;
    }
    HRESULT Take(ILocalThing* other, BSTR* label) override {
        if (!other) return give(u"nothing", label);
        return other->get_Label(label);
    }
    HRESULT Fail(LONG code) override {
        // Code 0 reports E_FAIL with message 999, which has no entry in kStrings. Other codes are
        // returned as the HRESULT themselves, along with the text that the table holds.
        return com::ReportError(CLSID_LocalThing, code == 0 ? 999 : kLocalFailureMessage, IID_ILocalThing,
                                code == 0 ? E_FAIL : HRESULT(code));
    }
    HRESULT get__NewEnum(IUnknown** enumerator) override {
        if (!enumerator) return E_POINTER;
        // The items are the integers 1, 2 and 3. They own no memory, so nothing has to be cleared
        // afterwards.
        VARIANT items[3];
        for (int i = 0; i < 3; ++i) {
            VariantInit(&items[i]);
            items[i].vt = VT_I4;
            items[i].lVal = i + 1;
        }
        IEnumVARIANT* e = nullptr;
        HRESULT hr = com::CreateVariantEnumerator(items, &e);
        *enumerator = e;
        return hr;
    }
    HRESULT Flag(VARIANT_BOOL b, double d, BSTR* text) override {
        // VARIANT_TRUE is -1, so a caller that passes a raw 1 gets "other". The value 1.5 has an
        // exact binary form, which makes the comparison below reliable.
        std::u16string t = b == VARIANT_TRUE ? u"true" : (b == VARIANT_FALSE ? u"false" : u"other");
        t += d == 1.5 ? u"/1.5" : u"/?";
        return give(t, text);
    }

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == IID_ILocalThing ? S_OK : S_FALSE; }

private:
    BSTR label_ = nullptr;
    IDispatch* peer_ = nullptr;
};

}  // namespace

HRESULT CreateLocalThingFactory(IClassFactory** factory) {
    // Asking for IID_IClassFactory matches the type of the out pointer, which is what makes the
    // cast to void** correct.
    return com::ClassFactory<CLocalThing>::Create(IID_IClassFactory, reinterpret_cast<void**>(factory));
}

HRESULT CreateLocalThing(ILocalThing** thing) { return com::CreateObjectAs<CLocalThing>(thing); }
