#pragma once
// The base interfaces: IUnknown and IClassFactory.
//
// Interfaces are C++ abstract classes whose virtual functions are declared in
// vtable-slot order (IUnknown takes slots 0-2), so the N-th declared function
// is slot N. Interfaces have no virtual destructor (it would take slots).
// Out pointers carry one reference that the receiver releases.
#include "com/guid.h"

// Further result codes of the runtime.
constexpr HRESULT RPC_E_CHANGED_MODE = HRESULT(0x80010106u);
constexpr HRESULT REGDB_E_IIDNOTREG = HRESULT(0x80040155u);
constexpr HRESULT REGDB_E_KEYMISSING = HRESULT(0x80040152u);
constexpr HRESULT REGDB_E_WRITEREGDB = HRESULT(0x80040151u);
constexpr HRESULT TYPE_E_REGISTRYACCESS = HRESULT(0x8002801Cu);
constexpr HRESULT TYPE_E_INVALIDSTATE = HRESULT(0x80028029u);
constexpr HRESULT TYPE_E_WRONGTYPEKIND = HRESULT(0x8002802Au);
constexpr HRESULT DISP_E_UNKNOWNLCID = HRESULT(0x8002000Cu);
constexpr HRESULT CO_E_OBJNOTREG = HRESULT(0x800401FBu);
constexpr HRESULT CO_E_IIDSTRING = HRESULT(0x800401F4u);

TVMX_DECLARE_INTERFACE(IUnknown, "00000000-0000-0000-C000-000000000046");
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;  // slot 0
    virtual ULONG AddRef() = 0;                                         // slot 1
    virtual ULONG Release() = 0;                                        // slot 2

    // The typed form: QueryInterface(&p) asks for iid_of<Q>().
    template <class Q>
    HRESULT QueryInterface(Q** pp) {
        return QueryInterface(com::iid_of<Q>(), reinterpret_cast<void**>(pp));
    }

protected:
    ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

TVMX_DECLARE_INTERFACE(IClassFactory, "00000001-0000-0000-C000-000000000046");
struct IClassFactory : IUnknown {
    // A new object; `outer` non-null asks for aggregation, which requires
    // riid == IID_IUnknown (else CLASS_E_NOAGGREGATION).
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppvObject) = 0;  // slot 3
    // TRUE keeps the server loaded until the matching FALSE.
    virtual HRESULT LockServer(BOOL fLock) = 0;  // slot 4

protected:
    ~IClassFactory() = default;
};
