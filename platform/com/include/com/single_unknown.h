// IUnknown for a runtime object of class Self that answers one interface I
// (and IUnknown) and deletes itself at its last Release. Self derives from
// SingleUnknown<Self, I>; no virtual destructor is added, so the vtable is
// exactly I's. The reference count starts at
// `Initial`: 1 for an object handed out at once, 0 for one that is asked for
// its interface before it is handed out.
#pragma once

#include <atomic>

#include "com/unknown.h"

namespace com {

template <class Self, class I, ULONG Initial = 1>
class SingleUnknown : public I {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != iid_of<I>()) return E_NOINTERFACE;
        *ppv = static_cast<I*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG n = --refs_;
        if (n == 0) delete static_cast<Self*>(this);
        return n;
    }

protected:
    SingleUnknown() = default;
    ~SingleUnknown() = default;

private:
    std::atomic<ULONG> refs_{Initial};
};

}  // namespace com
