#include "com/late_bound.h"

#include <vector>

#include "call_buffer.h"

namespace com {

namespace {

// Takes over the strings in info: they are freed here before the throw, so the caller must not
// clear them again.
[[noreturn]] void raise_exception(EXCEPINFO& info) {
    // A server may postpone filling in the texts; this has to run before they are read.
    if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
    // SysStringLen gives 0 for a null BSTR, so a missing text becomes an empty view.
    std::u16string_view description(info.bstrDescription ? info.bstrDescription : u"",
                                    SysStringLen(info.bstrDescription));
    std::u16string_view source(info.bstrSource ? info.bstrSource : u"", SysStringLen(info.bstrSource));
    AutomationError error(DISP_E_EXCEPTION, description, source);
    // A server fills in either scode or wCode, so wCode counts only when scode is 0.
    error.SetCalleeError(info.scode != 0 ? info.scode : HRESULT(info.wCode));
    ClearExcepInfo(&info);
    throw error;
}

Variant call_with(IDispatch* object, DISPID id, WORD flags, std::initializer_list<Variant> args,
                  const Variant* value) {
    // The caller's arguments are passed as they stand; only a put's value is added to a copy.
    if (!value) return invoke(object, id, flags, std::span<const Variant>(args.begin(), args.size()));
    std::vector<Variant> all(args);
    all.push_back(*value);
    return invoke(object, id, flags, all);
}

}  // namespace

void ClearExcepInfo(EXCEPINFO* info) {
    if (!info) return;
    SysFreeString(info->bstrSource);
    SysFreeString(info->bstrDescription);
    SysFreeString(info->bstrHelpFile);
    *info = EXCEPINFO{};
}

DISPID dispid_of(IDispatch* object, std::u16string_view name) {
    if (!object) raise_error(E_POINTER);
    // GetIDsOfNames wants a writable, null-terminated string, and a view promises neither.
    std::u16string text(name);
    LPOLESTR names[] = {text.data()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) raise_error(hr);
    return id;
}

Variant invoke(IDispatch* object, DISPID id, WORD flags, std::span<const Variant> args) {
    if (!object) raise_error(E_POINTER);
    // Invoke takes the arguments last first.
    detail::CallBuffer<VARIANT> reversed(args.size());
    for (std::size_t k = 0; k < args.size(); ++k) reversed[args.size() - 1 - k] = args[k];  // shallow views
    DISPID put_id = DISPID_PROPERTYPUT;
    DISPPARAMS params{args.empty() ? nullptr : reversed.data(), nullptr, UINT(args.size()), 0};
    if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && !args.empty()) {
        params.rgdispidNamedArgs = &put_id;
        params.cNamedArgs = 1;
    }
    Variant result;
    EXCEPINFO excep{};
    UINT arg_err = 0;
    HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &excep, &arg_err);
    if (hr == DISP_E_EXCEPTION) raise_exception(excep);
    ClearExcepInfo(&excep);
    if (FAILED(hr)) raise_error(hr);
    return result;
}

Variant get(IDispatch* object, DISPID id, Args args) {
    // Both flags are passed because a server may implement a readable member as a property or as a
    // method.
    return call_with(object, id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, nullptr);
}
Variant get(IDispatch* object, std::u16string_view name, Args args) { return get(object, dispid_of(object, name), args); }

void put(IDispatch* object, DISPID id, const Variant& value, Args index) {
    call_with(object, id, DISPATCH_PROPERTYPUT, index, &value);
}
void put(IDispatch* object, std::u16string_view name, const Variant& value, Args index) {
    put(object, dispid_of(object, name), value, index);
}
void putref(IDispatch* object, DISPID id, const Variant& value, Args index) {
    call_with(object, id, DISPATCH_PROPERTYPUTREF, index, &value);
}
void putref(IDispatch* object, std::u16string_view name, const Variant& value, Args index) {
    putref(object, dispid_of(object, name), value, index);
}

Variant call(IDispatch* object, DISPID id, Args args) { return call_with(object, id, DISPATCH_METHOD, args, nullptr); }
Variant call(IDispatch* object, std::u16string_view name, Args args) { return call(object, dispid_of(object, name), args); }

namespace {

// A failed look-up or creation; a registry that cannot be read has said why
// in the thread's error info.
[[noreturn]] void raise_creation_error(HRESULT hr) {
    IErrorInfo* info = nullptr;
    if (hr != REGDB_E_READREGDB || GetErrorInfo(0, &info) != S_OK) info = nullptr;
    AutomationError error(hr, info);
    if (info) info->Release();
    throw error;
}

}  // namespace

Ptr<IDispatch> create_object(REFCLSID clsid) {
    Ptr<IDispatch> object;
    HRESULT hr = object.CreateInstance(clsid);
    if (FAILED(hr)) raise_creation_error(hr);
    return object;
}

Ptr<IDispatch> create_object(std::u16string_view progid) {
    std::u16string text(progid);
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(text.c_str(), &clsid);
    if (FAILED(hr)) raise_creation_error(hr);
    return create_object(clsid);
}

}  // namespace com
