#pragma once
// IDispatch (late binding), IEnumVARIANT, and the structures of a
// late-bound call.
#include "com/unknown.h"
#include "com/variant.h"

struct ITypeInfo;

// DISPIDs with a fixed meaning.
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;       // the default member
constexpr DISPID DISPID_PROPERTYPUT = -3;  // the named argument of a property put
constexpr DISPID DISPID_NEWENUM = -4;    // _NewEnum
constexpr DISPID DISPID_EVALUATE = -5;

// Invoke flags (a call may combine METHOD and PROPERTYGET).
constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_NEUTRAL = 0x0000;

// Arguments of Invoke: rgvarg holds them in REVERSE order (rgvarg[cArgs-1]
// is the first argument); named arguments come first in rgvarg and are
// identified by rgdispidNamedArgs (a property put passes its value as the
// named argument DISPID_PROPERTYPUT).
struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

// The callee's exception on DISP_E_EXCEPTION. The BSTRs belong to the
// caller, who frees them (com::ClearExcepInfo does).
struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

TVMX_DECLARE_INTERFACE(IDispatch, "00020400-0000-0000-C000-000000000046");
struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;                                 // slot 3
    virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;         // slot 4
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                  DISPID* rgDispId) = 0;                                  // slot 5
    virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                           DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                           UINT* puArgErr) = 0;                                           // slot 6

protected:
    ~IDispatch() = default;
};
using LPDISPATCH = IDispatch*;

TVMX_DECLARE_INTERFACE(IEnumVARIANT, "00020404-0000-0000-C000-000000000046");
struct IEnumVARIANT : IUnknown {
    // Fills up to celt VARIANTs (which the caller owns and clears); S_OK when
    // celt were fetched, S_FALSE when fewer (including none).
    virtual HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) = 0;  // slot 3
    // Skips celt items; S_FALSE when fewer remained.
    virtual HRESULT Skip(ULONG celt) = 0;                                       // slot 4
    virtual HRESULT Reset() = 0;                                                // slot 5
    // A new enumerator over the same items at the same position.
    virtual HRESULT Clone(IEnumVARIANT** ppEnum) = 0;                           // slot 6

protected:
    ~IEnumVARIANT() = default;
};

namespace com {
// Frees the texts of an EXCEPINFO and zeroes it.
void ClearExcepInfo(EXCEPINFO* info);
}  // namespace com
