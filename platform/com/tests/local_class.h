#pragma once
// A class defined inside the test program itself (never registered): its
// type library is compiled in, its factory is registered in-process.
#include "com/dispatch.h"
#include "com/server_module.h"

inline constexpr GUID LIBID_LocalLib = com::guid("{5D0E8A11-7B2C-4C3D-8E9F-A0B1C2D3E401}");
inline constexpr CLSID CLSID_LocalThing = com::guid("{5D0E8A11-7B2C-4C3D-8E9F-A0B1C2D3E402}");

TVMX_DECLARE_INTERFACE(ILocalThing, "5D0E8A11-7B2C-4C3D-8E9F-A0B1C2D3E403");
struct ILocalThing : IDispatch {
    virtual HRESULT Describe(VARIANT value, BSTR* text) = 0;          // 7, DISPID 1 (value optional)
    virtual HRESULT Concat(BSTR a, BSTR b, BSTR* text) = 0;           // 8, DISPID 2
    virtual HRESULT Sum(LONG a, SHORT b, LONG* total) = 0;            // 9, DISPID 3 (b optional)
    virtual HRESULT Bump(LONG* value) = 0;                            // 10, DISPID 4 ([in, out])
    virtual HRESULT get_Label(BSTR* label) = 0;                       // 11, DISPID 0
    virtual HRESULT put_Label(BSTR label) = 0;                        // 12, DISPID 0
    virtual HRESULT putref_Peer(IDispatch* peer) = 0;                 // 13, DISPID 5
    virtual HRESULT get_Peer(IDispatch** peer) = 0;                   // 14, DISPID 5
    virtual HRESULT Take(ILocalThing* other, BSTR* label) = 0;        // 15, DISPID 6
    virtual HRESULT Fail(LONG code) = 0;                              // 16, DISPID 7
    virtual HRESULT get__NewEnum(IUnknown** enumerator) = 0;          // 17, DISPID -4
    virtual HRESULT Flag(VARIANT_BOOL b, double d, BSTR* text) = 0;   // 18, DISPID 8
};

constexpr UINT kLocalFailureMessage = 301;  // in the test program's string table

// The class factory of LocalThing (one reference).
HRESULT CreateLocalThingFactory(IClassFactory** factory);
// A new LocalThing (one reference).
HRESULT CreateLocalThing(ILocalThing** thing);
