#pragma once
// The plumbing every object of this server shares: reference counting with a
// module lock per live object, QueryInterface over the object's interface
// chain, IDispatch driven by the type library, ISupportErrorInfo, and the
// private identity interface through which objects of this server recognise
// each other (a hyperlink's from-object).
#include <atomic>
#include <initializer_list>
#include <string>

#include "com/dual_dispatch.h"
#include "com/errorinfo.h"
#include "com/server_module.h"
#include "com/typeinfo.h"
#include "morvex/automation/interfaces.h"
#include "morvex/store/objects.h"

namespace morvex::automation {

// What identifies an object of a VOB: the VOB's tag and the object's dbid.
struct ObjectIdentity {
    std::string vob_tag;
    Dbid dbid = 0;
};

}  // namespace morvex::automation

// Private to this server: objects of this server answer it, so they know
// each other when one is passed to another (a hyperlink's from-object).
TVMX_DECLARE_INTERFACE(IMxIdentity, "1ACC6CBD-B78D-482C-8EB4-364D15BF9385");
struct IMxIdentity : IUnknown {
    // The object's identity; null for objects that are not VOB objects.
    virtual const morvex::automation::ObjectIdentity* identity() = 0;

protected:
    ~IMxIdentity() = default;
};

namespace morvex::automation {

// Sets the thread's error info (description, source, interface) and returns hr.
HRESULT report(HRESULT hr, const std::string& description, const IID& iid,
               const char16_t* source = kMxApplicationProgId);

// Runs `body` (returning HRESULT), turning a morvex::Error or another
// exception into E_FAIL with its text as error info, std::bad_alloc into
// E_OUTOFMEMORY.
template <class Body>
HRESULT guarded(const IID& iid, Body&& body, const char16_t* source = kMxApplicationProgId);

// Base of every object: `Primary` is the most-derived interface it
// implements; `ids` lists the IIDs it answers besides IUnknown and IDispatch
// (the primary one and its bases).
template <class Derived, class Primary>
class DualObject : public com::DualDispatch<Primary, LIBID_MorvexAutomation>,
                   public ISupportErrorInfo,
                   public IMxIdentity {
public:
    DualObject() { com::this_module().Lock(); }  // a live object keeps the module loaded

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IDispatch || static_cast<Derived*>(this)->answers(riid)) {
            *ppv = static_cast<Primary*>(this);
        } else if (riid == IID_ISupportErrorInfo) {
            *ppv = static_cast<ISupportErrorInfo*>(this);
        } else if (riid == IID_IMxIdentity) {
            *ppv = static_cast<IMxIdentity*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete static_cast<Derived*>(this);
        return left;
    }

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
        return static_cast<Derived*>(this)->answers(riid) ? S_OK : S_FALSE;
    }

    const ObjectIdentity* identity() override { return nullptr; }

protected:
    ~DualObject() { com::this_module().Unlock(); }

    static bool any_of(REFIID riid, std::initializer_list<const IID*> ids) {
        for (const IID* id : ids)
            if (riid == *id) return true;
        return false;
    }

private:
    std::atomic<ULONG> refs_{1};   // the creator's reference
};

}  // namespace morvex::automation

#include "guarded_impl.h"
