/*
 * Turns a failure into a COM error object on the calling thread and hands the same HRESULT back,
 * so a method can report and return in one statement. The resource-based entry point only finds
 * the text and passes it to the text-based one, which builds the object. Trouble while building it
 * never replaces the caller's code.
 */
#include "com/error_report.h"

#include <string>

#include "com/errorinfo.h"
#include "com/runtime.h"
#include "win/resources.h"

namespace com {

HRESULT report_error_text(REFCLSID clsid, LPCOLESTR description, REFIID iid, HRESULT hr) {
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create))) return hr;
    // SetDescription takes a non-const pointer, hence the local copy; a null description becomes
    // empty text.
    std::u16string text = description ? description : u"";
    create->SetDescription(text.data());
    create->SetGUID(iid);
    LPOLESTR progid = nullptr;
    // The source is optional: a class with no readable ProgID is reported without one.
    if (SUCCEEDED(ProgIDFromCLSID(clsid, &progid))) {
        create->SetSource(progid);
        CoTaskMemFree(progid);
    }
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
        SetErrorInfo(0, info);
        info->Release();
    }
    // The creation reference goes here and the queried one above; the slot keeps the reference
    // that SetErrorInfo added.
    create->Release();
    return hr;
}

HRESULT report_error(HINSTANCE resources, REFCLSID clsid, UINT message_id, REFIID iid, HRESULT hr) {
    std::optional<std::u16string_view> text = win::load_string(resources, message_id);
    std::u16string description = text ? std::u16string(*text) : std::u16string(u"Unknown Error");
    return report_error_text(clsid, description.c_str(), iid, hr);
}

}  // namespace com
