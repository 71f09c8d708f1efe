#pragma once
// The test server's identifiers and interfaces, shared by the server module
// and its clients. Two dual interfaces on one creatable class.
#include "com/dispatch.h"

inline constexpr GUID LIBID_ComTestLib = com::guid("{6B1F0C2A-3C55-4E8B-9A1D-2F4E5D6C7B01}");
inline constexpr CLSID CLSID_ComTestGreeter = com::guid("{6B1F0C2A-3C55-4E8B-9A1D-2F4E5D6C7B02}");
inline constexpr char16_t kComTestProgId[] = u"ComTest.Greeter";

// Greetings and items; IDispatch of the class answers for this interface.
TVMX_DECLARE_INTERFACE(IComTestGreeter, "6B1F0C2A-3C55-4E8B-9A1D-2F4E5D6C7B03");
struct IComTestGreeter : IDispatch {
    virtual HRESULT get_Name(BSTR* name) = 0;                                   // 7, DISPID 1
    virtual HRESULT put_Name(BSTR name) = 0;                                    // 8, DISPID 1
    virtual HRESULT Greet(BSTR who, VARIANT punctuation, BSTR* greeting) = 0;   // 9, DISPID 2
    virtual HRESULT Fail(LONG code) = 0;                                        // 10, DISPID 3
    virtual HRESULT get_Item(LONG index, VARIANT* item) = 0;                    // 11, DISPID 0
    virtual HRESULT get__NewEnum(IUnknown** enumerator) = 0;                    // 12, DISPID -4
    virtual HRESULT IsNullText(BSTR text, VARIANT_BOOL* result) = 0;            // 13, DISPID 4
};

// A running total.
TVMX_DECLARE_INTERFACE(IComTestCounter, "6B1F0C2A-3C55-4E8B-9A1D-2F4E5D6C7B04");
struct IComTestCounter : IDispatch {
    virtual HRESULT Add(LONG amount, LONG* total) = 0;                          // 7, DISPID 1
    virtual HRESULT get_Total(LONG* total) = 0;                                 // 8, DISPID 2
    virtual HRESULT AddNameLength(IComTestGreeter* greeter, LONG* total) = 0;   // 9, DISPID 3
    virtual HRESULT Twice(LONG* value) = 0;                                     // 10, DISPID 4
    virtual HRESULT putref_Partner(IDispatch* partner) = 0;                     // 11, DISPID 5
    virtual HRESULT get_Partner(IDispatch** partner) = 0;                       // 12, DISPID 5
    virtual HRESULT Scale(double factor, VARIANT_BOOL round, double* result) = 0;  // 13, DISPID 6
};

// String-table id of the server's failure message.
constexpr UINT kComTestFailureMessage = 201;
