#pragma once
// com::Ptr<I>: a smart interface pointer. It holds one reference; made or
// assigned from a pointer of another interface it asks for I with
// QueryInterface (null when the object does not answer I). Using a null
// Ptr through -> raises AutomationError(E_POINTER).
#include <type_traits>
#include <utility>

#include "com/automation_error.h"
#include "com/runtime.h"

namespace com {

template <class I>
class Ptr {
public:
    Ptr() noexcept = default;
    Ptr(std::nullptr_t) noexcept {}
    // Adds a reference to `p` (or, for another interface, asks it for I).
    template <class J, std::enable_if_t<std::is_base_of_v<IUnknown, J>, int> = 0>
    Ptr(J* p) {
        reset_from(p);
    }
    Ptr(const Ptr& other) noexcept : p_(other.p_) {
        if (p_) p_->AddRef();
    }
    Ptr(Ptr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <class J, std::enable_if_t<!std::is_same_v<I, J>, int> = 0>
    Ptr(const Ptr<J>& other) {
        reset_from(other.get());
    }
    ~Ptr() { Release(); }

    Ptr& operator=(const Ptr& other) noexcept {
        Ptr copy(other);
        std::swap(p_, copy.p_);
        return *this;
    }
    Ptr& operator=(Ptr&& other) noexcept {
        if (this != &other) {
            Release();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    template <class J, std::enable_if_t<std::is_base_of_v<IUnknown, J>, int> = 0>
    Ptr& operator=(J* p) {
        Ptr copy(p);
        std::swap(p_, copy.p_);
        return *this;
    }
    template <class J, std::enable_if_t<!std::is_same_v<I, J>, int> = 0>
    Ptr& operator=(const Ptr<J>& other) {
        return *this = other.get();
    }
    Ptr& operator=(std::nullptr_t) noexcept {
        Release();
        return *this;
    }

    // Takes over a reference (no AddRef).
    static Ptr Attach(I* p) noexcept {
        Ptr result;
        result.p_ = p;
        return result;
    }
    // Gives up the reference to the caller.
    I* Detach() noexcept { return std::exchange(p_, nullptr); }
    void Release() noexcept {
        if (I* p = std::exchange(p_, nullptr)) p->Release();
    }

    I* get() const noexcept { return p_; }
    operator I*() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    I* operator->() const {
        if (!p_) raise_error(E_POINTER);
        return p_;
    }
    I& operator*() const {
        if (!p_) raise_error(E_POINTER);
        return *p_;
    }

    // For an [out] I** argument: releases what is held and gives its address.
    I** put() noexcept {
        Release();
        return &p_;
    }
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

    // Creates an object of the class (CoCreateInstance) as I.
    HRESULT CreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) {
        Release();
        return CoCreateInstance(clsid, outer, context, iid_of<I>(), put_void());
    }
    HRESULT CreateInstance(LPCOLESTR progid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) {
        Release();
        CLSID clsid;
        HRESULT hr = CLSIDFromProgID(progid, &clsid);
        if (FAILED(hr)) return hr;
        return CreateInstance(clsid, outer, context);
    }

private:
    template <class J>
    void reset_from(J* p) {
        I* next = nullptr;
        if constexpr (std::is_convertible_v<J*, I*>) {
            next = p;
            if (next) next->AddRef();
        } else {
            if (p && FAILED(p->QueryInterface(iid_of<I>(), reinterpret_cast<void**>(&next)))) next = nullptr;
        }
        Release();
        p_ = next;
    }

    I* p_ = nullptr;
};

}  // namespace com
