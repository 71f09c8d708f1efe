#pragma once
// Error info: the per-thread description of the last failure, which a
// callee sets before returning a failing HRESULT and the caller fetches.
#include "com/unknown.h"
#include "com/bstr.h"

TVMX_DECLARE_INTERFACE(IErrorInfo, "1CF2B120-547D-101B-8E65-08002B2BD119");
struct IErrorInfo : IUnknown {
    // Each text result is a new BSTR owned by the caller (null when unset).
    virtual HRESULT GetGUID(GUID* pGUID) = 0;               // slot 3
    virtual HRESULT GetSource(BSTR* pBstrSource) = 0;       // slot 4
    virtual HRESULT GetDescription(BSTR* pBstrDescription) = 0;  // slot 5
    virtual HRESULT GetHelpFile(BSTR* pBstrHelpFile) = 0;   // slot 6
    virtual HRESULT GetHelpContext(DWORD* pdwHelpContext) = 0;  // slot 7

protected:
    ~IErrorInfo() = default;
};

TVMX_DECLARE_INTERFACE(ICreateErrorInfo, "22F03340-547D-101B-8E65-08002B2BD119");
struct ICreateErrorInfo : IUnknown {
    // The texts are copied.
    virtual HRESULT SetGUID(REFGUID rguid) = 0;                    // slot 3
    virtual HRESULT SetSource(LPOLESTR szSource) = 0;              // slot 4
    virtual HRESULT SetDescription(LPOLESTR szDescription) = 0;    // slot 5
    virtual HRESULT SetHelpFile(LPOLESTR szHelpFile) = 0;          // slot 6
    virtual HRESULT SetHelpContext(DWORD dwHelpContext) = 0;       // slot 7

protected:
    ~ICreateErrorInfo() = default;
};

TVMX_DECLARE_INTERFACE(ISupportErrorInfo, "DF0B3D60-548F-101B-8E65-08002B2BD119");
struct ISupportErrorInfo : IUnknown {
    // S_OK when failures of interface riid set error info, else S_FALSE.
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;  // slot 3

protected:
    ~ISupportErrorInfo() = default;
};

// A new, empty error info object (it also answers IErrorInfo); *pperrinfo
// carries one reference. E_OUTOFMEMORY when it cannot be made.
HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);
// Makes `perrinfo` (null clears) the calling thread's error info, replacing
// (and releasing) the previous one; the thread keeps its own reference.
// `dwReserved` must be 0.
HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);
// Hands the calling thread's error info to the caller (one reference) and
// clears it: S_OK with the object, S_FALSE with null when there is none.
HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);
