#pragma once
// The IDispatch half of a dual interface, driven by the interface's type
// information: DualDispatch<I, LIBID_X, 1, 0> derives from I and implements
// GetTypeInfoCount, GetTypeInfo, GetIDsOfNames and Invoke through the type
// info of iid_of<I>() in library (libid, major.minor), loaded on first use
// and cached (com::dispatch_type_info).
#include "com/typeinfo.h"

namespace com {

// The type info of interface `iid` in library (libid, major.minor): the
// registered library (LoadRegTypeLib, lcid 0), or when it is not registered a
// library of that libid declared in this process; cached for the process
// until the declaring module is unloaded. *out carries one reference.
// TYPE_E_LIBNOTREGISTERED / TYPE_E_ELEMENTNOTFOUND / TYPE_E_CANTLOADLIBRARY.
HRESULT dispatch_type_info(REFGUID libid, WORD major, WORD minor, REFIID iid, ITypeInfo** out);

template <class I, const GUID& Libid, WORD Major = 1, WORD Minor = 0>
class DualDispatch : public I {
public:
    HRESULT GetTypeInfoCount(UINT* pctinfo) override {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        return dispatch_type_info(Libid, Major, Minor, iid_of<I>(), out);
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        ITypeInfo* info = nullptr;
        HRESULT hr = dispatch_type_info(Libid, Major, Minor, iid_of<I>(), &info);
        if (FAILED(hr)) return hr;
        hr = info->GetIDsOfNames(names, count, ids);
        info->Release();
        return hr;
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* argErr) override {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        ITypeInfo* info = nullptr;
        HRESULT hr = dispatch_type_info(Libid, Major, Minor, iid_of<I>(), &info);
        if (FAILED(hr)) return hr;
        hr = info->Invoke(static_cast<I*>(this), id, flags, params, result, excep, argErr);
        info->Release();
        return hr;
    }

protected:
    ~DualDispatch() = default;
};

}  // namespace com
