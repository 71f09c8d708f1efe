#pragma once
// Bases of the test doubles: reference counting (FakeUnknown), doubles that
// answer by DISPID only (FakeDispatch: IDispatch::Invoke hands the arguments,
// in natural order, to Call(); a TestFault thrown there comes back as
// DISP_E_EXCEPTION with its text in EXCEPINFO), doubles called by slot only
// (SlotObject), and a class factory for CoRegisterClassObject.
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "com/errorinfo.h"
#include "com/variant_value.h"

namespace fakes {

struct TestFault {
    std::u16string text;
    HRESULT hr = E_FAIL;
};

// Reference counting and QueryInterface for a fake of interface I: it
// answers IUnknown, I and whatever Answers() adds, as I.
template <class I>
class FakeUnknown : public I {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != com::iid_of<I>() && !Answers(riid)) return E_NOINTERFACE;
        *ppv = static_cast<I*>(this);
        this->AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    ULONG refs() const { return refs_; }
    virtual ~FakeUnknown() = default;

protected:
    virtual bool Answers(REFIID) const { return false; }

private:
    ULONG refs_ = 1;
};

class FakeDispatch : public FakeUnknown<IDispatch> {
public:
    explicit FakeDispatch(std::vector<IID> answers = {}) : answers_(std::move(answers)) {}

    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* argErr) override;

protected:
    // One member call; throw TestFault to fail.
    virtual com::Variant Call(DISPID id, const std::vector<com::Variant>& args) = 0;
    bool Answers(REFIID riid) const override;

private:
    std::vector<IID> answers_;
};

// A tear-off ISupportErrorInfo of a fake object (answering S_OK for every
// interface), counted with its owner.
class ErrorInfoSupport final : public ISupportErrorInfo {
public:
    explicit ErrorInfoSupport(IUnknown* owner) : owner_(owner) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return owner_->QueryInterface(riid, ppv); }
    ULONG AddRef() override { return owner_->AddRef(); }
    ULONG Release() override { return owner_->Release(); }
    HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }

private:
    IUnknown* owner_;
};

// A fake of a dual interface I that is called by slot only: IDispatch
// answers no names and gives no type information; ISupportErrorInfo is a
// tear-off.
template <class I>
class SlotObject : public FakeUnknown<I> {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_ISupportErrorInfo) {
            *ppv = &support_;
            this->AddRef();
            return S_OK;
        }
        return FakeUnknown<I>::QueryInterface(riid == IID_IDispatch ? com::iid_of<I>() : riid, ppv);
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

private:
    ErrorInfoSupport support_{static_cast<I*>(this)};
};

// Sets the thread's error info with `description` and returns `hr`.
HRESULT FailWith(HRESULT hr, std::u16string_view description);

// A class factory handing out new objects made by `make` (for CoRegisterClassObject).
class FakeFactory : public FakeUnknown<IClassFactory> {
public:
    using Make = IUnknown* (*)();
    explicit FakeFactory(Make make) : make_(make) {}
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT LockServer(BOOL) override { return S_OK; }
    HRESULT fail_with = S_OK;  // makes CreateInstance fail

private:
    Make make_;
};

// Registers a factory for `clsid` in this process while it lives.
class ClassRegistration {
public:
    ClassRegistration(REFCLSID clsid, FakeFactory::Make make);
    ~ClassRegistration();
    FakeFactory* factory() const { return factory_; }

private:
    FakeFactory* factory_;
    DWORD cookie_ = 0;
};

}  // namespace fakes
