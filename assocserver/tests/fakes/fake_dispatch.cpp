/*
 * Carries COM calls through to plain C++ and serves the class object that creates fakes. Invoke
 * turns the argument block into owned variants, passes them to Call() and turns a TestFault back
 * into a COM failure. ClassRegistration keeps its own reference to the FakeFactory until it is
 * destroyed, so fail_with can be changed between activations.
 */
#include "fake_dispatch.h"

#include "com/bstr.h"
#include "com/error_report.h"
#include "com/runtime.h"

namespace fakes {

bool FakeDispatch::Answers(REFIID riid) const {
    for (const IID& iid : answers_)
        if (iid == riid) return true;
    return false;
}

HRESULT FakeDispatch::GetTypeInfoCount(UINT* count) {
    if (count) *count = 0;
    return S_OK;
}

HRESULT FakeDispatch::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO* excep, UINT*) {
    std::vector<com::Variant> args;
    if (params) {
        // DISPPARAMS holds the arguments last first, so with cArgs 3 the loop reads rgvarg[2],
        // [1], [0]. VariantCopyInd also resolves by-reference arguments.
        for (UINT i = params->cArgs; i > 0; --i) {
            const VARIANT& arg = params->rgvarg[i - 1];
            VARIANT copy;
            VariantInit(&copy);
            VariantCopyInd(&copy, &arg);
            args.push_back(com::Variant::attach(copy));
        }
    }
    try {
        com::Variant value = Call(id, args);
        if (result) *result = value.detach();
        return S_OK;
    } catch (const TestFault& fault) {
        if (!excep) return fault.hr;
        *excep = EXCEPINFO{};
        excep->scode = fault.hr;
        excep->bstrDescription = SysAllocStringLen(fault.text.data(), UINT(fault.text.size()));
        excep->bstrSource = SysAllocString(u"Fake");
        return DISP_E_EXCEPTION;
    }
}

HRESULT FailWith(HRESULT hr, std::u16string_view description) {
    std::u16string text(description);
    return com::report_error_text(CLSID_NULL, text.c_str(), IID_NULL, hr);
}

HRESULT FakeFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (FAILED(fail_with)) return fail_with;
    IUnknown* object = make_();
    // The object starts with one reference and QueryInterface adds the caller's. The Release below
    // leaves just that one, or deletes the object when the interface is refused.
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

ClassRegistration::ClassRegistration(REFCLSID clsid, FakeFactory::Make make) : factory_(new FakeFactory(make)) {
    CoRegisterClassObject(clsid, factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
}

ClassRegistration::~ClassRegistration() {
    CoRevokeClassObject(cookie_);
    factory_->Release();
}

}  // namespace fakes
