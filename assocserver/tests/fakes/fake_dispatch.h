#pragma once
// Base of the test doubles that answer by DISPID only: IDispatch::Invoke
// hands the arguments (in natural order) to Call(); a TestFault thrown there
// comes back as DISP_E_EXCEPTION with its text in EXCEPINFO.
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

class FakeDispatch : public IDispatch {
public:
    explicit FakeDispatch(std::vector<IID> answers = {}) : answers_(std::move(answers)) {}
    virtual ~FakeDispatch() = default;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* argErr) override;

    ULONG refs() const { return refs_; }

protected:
    // One member call; throw TestFault to fail.
    virtual com::Variant Call(DISPID id, const std::vector<com::Variant>& args) = 0;

private:
    std::vector<IID> answers_;
    ULONG refs_ = 1;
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

// Sets the thread's error info with `description` and returns `hr`.
HRESULT FailWith(HRESULT hr, std::u16string_view description);

// A class factory handing out new objects made by `make` (for CoRegisterClassObject).
class FakeFactory : public IClassFactory {
public:
    using Make = IUnknown* (*)();
    explicit FakeFactory(Make make) : make_(make) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT LockServer(BOOL) override { return S_OK; }
    HRESULT fail_with = S_OK;  // makes CreateInstance fail

private:
    Make make_;
    ULONG refs_ = 1;
    virtual ~FakeFactory() = default;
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
