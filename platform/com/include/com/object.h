#pragma once
// Server-side object helpers: the object root (single-threaded reference
// count), the concrete object wrapper with aggregation support, creation of
// objects, and the class factory.
//
// A class derives from com::ObjectRoot and its interfaces and answers
//     HRESULT InternalQueryInterface(REFIID riid, void** ppv)
// usually with com::find_interface (no AddRef there; the wrapper adds the
// reference). It is never created directly: com::Object<T> supplies
// QueryInterface/AddRef/Release, counts the object in this_module()'s lock
// count for its life and deletes it at the last Release.
// Optional hooks a class may declare (hiding the root's no-op ones):
//     HRESULT FinalConstruct();   after construction; a failure destroys it
//     void FinalRelease();        before destruction
//     void TraceAddRef(ULONG newCount); void TraceRelease(ULONG newCount);
#include <initializer_list>
#include <new>

#include "com/server_module.h"
#include "com/single_unknown.h"

namespace com {

struct InterfaceEntry {
    const IID* iid;
    IUnknown* pointer;  // the object as that interface
};

// Finds riid among `entries` (IID_IUnknown: the first entry). *ppv gets the
// pointer without a reference; E_NOINTERFACE (and null) when absent.
inline HRESULT find_interface(REFIID riid, void** ppv, std::initializer_list<InterfaceEntry> entries) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (entries.size() == 0) return E_NOINTERFACE;
    if (riid == IID_IUnknown) {
        *ppv = entries.begin()->pointer;
        return S_OK;
    }
    for (const InterfaceEntry& e : entries) {
        if (*e.iid == riid) {
            *ppv = e.pointer;
            return S_OK;
        }
    }
    return E_NOINTERFACE;
}

// Interface entry for `self` seen as interface I.
template <class I, class T>
InterfaceEntry entry(T* self) {
    return InterfaceEntry{&iid_of<I>(), static_cast<I*>(self)};
}

class ObjectRoot {
public:
    // Plain (non-atomic) count: objects live on one thread.
    ULONG InternalAddRef() { return ++ref_count_; }
    ULONG InternalRelease() { return --ref_count_; }
    ULONG RefCount() const { return ref_count_; }

    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}
    void TraceAddRef(ULONG) {}
    void TraceRelease(ULONG) {}

    // The outer object when aggregated, else null.
    IUnknown* OuterUnknown() const { return outer_; }

protected:
    ObjectRoot() = default;
    ~ObjectRoot() = default;
    ObjectRoot(const ObjectRoot&) = delete;
    ObjectRoot& operator=(const ObjectRoot&) = delete;

    template <class>
    friend class Object;
    ULONG ref_count_ = 0;
    IUnknown* outer_ = nullptr;
};

template <class T>
class Object final : public T {
public:
    // `outer` non-null: aggregated; every interface's IUnknown delegates to
    // it and NonDelegatingUnknown() is the outer's handle on this object.
    explicit Object(IUnknown* outer = nullptr) : inner_(this) {
        this->outer_ = outer;
        this_module().Lock();
    }
    ~Object() { this_module().Unlock(); }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (this->outer_) return this->outer_->QueryInterface(riid, ppv);
        return inner_query(riid, ppv);
    }
    ULONG AddRef() override {
        if (this->outer_) return this->outer_->AddRef();
        return inner_add_ref();
    }
    ULONG Release() override {
        if (this->outer_) return this->outer_->Release();
        return inner_release();
    }

    IUnknown* NonDelegatingUnknown() { return &inner_; }

private:
    struct Inner final : IUnknown {
        explicit Inner(Object* o) : owner(o) {}
        HRESULT QueryInterface(REFIID riid, void** ppv) override { return owner->inner_query(riid, ppv); }
        ULONG AddRef() override { return owner->inner_add_ref(); }
        ULONG Release() override { return owner->inner_release(); }
        Object* owner;
    };

    HRESULT inner_query(REFIID riid, void** ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown && this->outer_) {
            *ppv = &inner_;
            inner_add_ref();
            return S_OK;
        }
        HRESULT hr = this->InternalQueryInterface(riid, ppv);
        if (FAILED(hr)) {
            *ppv = nullptr;
            return hr;
        }
        static_cast<IUnknown*>(*ppv)->AddRef();
        return S_OK;
    }
    ULONG inner_add_ref() {
        ULONG n = this->InternalAddRef();
        this->TraceAddRef(n);
        return n;
    }
    ULONG inner_release() {
        ULONG n = this->InternalRelease();
        this->TraceRelease(n);
        if (n == 0) {
            this->ref_count_ = 1;  // guards against a re-entrant final release
            this->FinalRelease();
            delete this;
        }
        return n;
    }

    Inner inner_;
};

// A new object of class T (not aggregated) holding one reference, after
// FinalConstruct. E_OUTOFMEMORY, or FinalConstruct's failure (the object is
// then gone). *out is null on failure.
template <class T>
HRESULT CreateObject(Object<T>** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto* object = new (std::nothrow) Object<T>();
    if (!object) return E_OUTOFMEMORY;
    object->AddRef();
    HRESULT hr = object->FinalConstruct();
    if (FAILED(hr)) {
        object->Release();
        return hr;
    }
    *out = object;
    return S_OK;
}

// A new object of class T answered as interface I (one reference), for
// classes without a class factory. Failures as CreateObject, or E_NOINTERFACE.
template <class T, class I>
HRESULT CreateObjectAs(I** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    Object<T>* object = nullptr;
    HRESULT hr = CreateObject<T>(&object);
    if (FAILED(hr)) return hr;
    hr = object->QueryInterface(iid_of<I>(), reinterpret_cast<void**>(out));
    object->Release();
    return hr;
}

// The class factory of class T: aggregation allowed (the outer must ask for
// IID_IUnknown, else CLASS_E_NOAGGREGATION); LockServer counts in the
// module's lock count; the factory itself keeps the module locked while it lives.
template <class T>
class ClassFactory final : public SingleUnknown<ClassFactory<T>, IClassFactory, 0> {
public:
    // For com::ClassEntry: a new factory answered as riid.
    static HRESULT Create(REFIID riid, void** ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        auto* factory = new (std::nothrow) ClassFactory();
        if (!factory) return E_OUTOFMEMORY;
        factory->AddRef();
        HRESULT hr = factory->QueryInterface(riid, ppv);
        factory->Release();
        return hr;
    }

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
        auto* object = new (std::nothrow) Object<T>(outer);
        if (!object) return E_OUTOFMEMORY;
        IUnknown* inner = object->NonDelegatingUnknown();
        inner->AddRef();
        HRESULT hr = object->FinalConstruct();
        if (SUCCEEDED(hr)) hr = inner->QueryInterface(riid, ppv);
        inner->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock)
            this_module().Lock();
        else
            this_module().Unlock();
        return S_OK;
    }

private:
    friend class SingleUnknown<ClassFactory<T>, IClassFactory, 0>;
    ClassFactory() { this_module().Lock(); }
    ~ClassFactory() { this_module().Unlock(); }
};

}  // namespace com
