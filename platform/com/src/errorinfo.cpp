// Error info objects and the per-thread slot.
#include "com/errorinfo.h"

#include <atomic>
#include <new>
#include <string>

#include "win/text.h"

namespace {

// One object with a writing and a reading interface: the creator fills it through
// ICreateErrorInfo, then publishes it through IErrorInfo. Both bases share one count and one set
// of fields.
class ErrorInfoObject final : public IErrorInfo, public ICreateErrorInfo {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // IUnknown is answered with the IErrorInfo side whichever interface is asked, because COM
        // compares IUnknown pointers to tell whether two interfaces belong to one object.
        if (riid == IID_IUnknown || riid == IID_IErrorInfo)
            *ppv = static_cast<IErrorInfo*>(this);
        else if (riid == IID_ICreateErrorInfo)
            *ppv = static_cast<ICreateErrorInfo*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    HRESULT GetGUID(GUID* out) override {
        if (!out) return E_INVALIDARG;
        *out = guid_;
        return S_OK;
    }
    HRESULT GetSource(BSTR* out) override { return give(source_, out); }
    HRESULT GetDescription(BSTR* out) override { return give(description_, out); }
    HRESULT GetHelpFile(BSTR* out) override { return give(help_file_, out); }
    HRESULT GetHelpContext(DWORD* out) override {
        if (!out) return E_INVALIDARG;
        *out = help_context_;
        return S_OK;
    }

    HRESULT SetGUID(REFGUID g) override {
        guid_ = g;
        return S_OK;
    }
    HRESULT SetSource(LPOLESTR text) override { return take(source_, text); }
    HRESULT SetDescription(LPOLESTR text) override { return take(description_, text); }
    HRESULT SetHelpFile(LPOLESTR text) override { return take(help_file_, text); }
    HRESULT SetHelpContext(DWORD context) override {
        help_context_ = context;
        return S_OK;
    }

private:
    // Keeps "not set" apart from "set to empty text".
    struct Text {
        bool set = false;
        std::u16string value;
    };
    // Text that was not set succeeds with a null BSTR, while set but empty text gives an allocated
    // BSTR of length 0. The caller owns the result and frees it with SysFreeString.
    static HRESULT give(const Text& text, BSTR* out) {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        if (!text.set) return S_OK;
        *out = SysAllocStringLen(text.value.data(), UINT(text.value.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    // Copies the text, so the caller may free its buffer afterwards; null marks the field as not
    // set. bad_alloc is caught because exceptions must not cross a COM interface.
    static HRESULT take(Text& text, LPOLESTR value) {
        try {
            text.set = value != nullptr;
            text.value = win::wide_view(value);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    // Starts at 1: the creator owns the first reference without calling AddRef.
    std::atomic<ULONG> refs_{1};
    GUID guid_{};
    Text source_, description_, help_file_;
    DWORD help_context_ = 0;
};

// The thread's error info; released when the thread ends.
struct ThreadSlot {
    IErrorInfo* info = nullptr;
    ~ThreadSlot() {
        if (info) info->Release();
    }
};
// Each thread has its own slot, so no lock is needed. A non-null info is one counted reference
// held by the slot.
thread_local ThreadSlot t_slot;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
    if (!pperrinfo) return E_INVALIDARG;
    auto* object = new (std::nothrow) ErrorInfoObject();
    *pperrinfo = object ? static_cast<ICreateErrorInfo*>(object) : nullptr;
    return object ? S_OK : E_OUTOFMEMORY;
}

// Replaces the thread's error info, and null just clears it. The slot takes its own reference, so
// the caller still releases the one it holds.
HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo) {
    if (dwReserved != 0) return E_INVALIDARG;
    // The new object is counted before the old one is released; otherwise, setting the object
    // already in the slot could destroy it.
    if (perrinfo) perrinfo->AddRef();
    IErrorInfo* old = t_slot.info;
    t_slot.info = perrinfo;
    if (old) old->Release();
    return S_OK;
}

// Moves the slot's reference to the caller, so no AddRef is needed and the caller must release it.
// A second call without a new SetErrorInfo gives null and S_FALSE.
HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo) {
    if (!pperrinfo) return E_INVALIDARG;
    *pperrinfo = nullptr;
    if (dwReserved != 0) return E_INVALIDARG;
    *pperrinfo = t_slot.info;
    t_slot.info = nullptr;
    return *pperrinfo ? S_OK : S_FALSE;
}
