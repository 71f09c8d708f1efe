/*
 * Builds BSTR, VARIANT and SAFEARRAY results from platform values, and reads texts back out of
 * them. Array work rests on the single-text functions: put_names makes each element with put_text,
 * and read_text_array converts each with from_bstr. The SAFEARRAY calls copy strings in and out,
 * so temporary strings on both sides are freed here. Failures come back as an HRESULT or false,
 * and no state is kept between calls.
 */
#include "values.h"

#include "com/safearray.h"
#include "win/text.h"

namespace morvex::automation {

std::string from_bstr(BSTR text) {
    if (!text) return {};
    return win::wide_to_narrow(std::u16string_view(text, SysStringLen(text)));
}

HRESULT put_text(BSTR* out, const std::string& text) {
    if (!out) return E_POINTER;
    std::u16string wide = win::narrow_to_wide(text);
    *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT put_bool(VARIANT_BOOL* out, bool value) {
    if (!out) return E_POINTER;
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT put_long(LONG* out, long value) {
    if (!out) return E_POINTER;
    *out = static_cast<LONG>(value);
    return S_OK;
}

HRESULT put_names(VARIANT* out, const std::vector<std::string>& names) {
    if (!out) return E_POINTER;
    // Set to VT_EMPTY first, so a caller that clears the VARIANT after a failure finds nothing
    // half built in it.
    VariantInit(out);
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(names.size()));
    if (!array) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(names.size()); ++i) {
        BSTR text = nullptr;
        HRESULT hr = put_text(&text, names[i]);
        if (SUCCEEDED(hr)) hr = SafeArrayPutElement(array, &i, text);
        // SafeArrayPutElement stored its own copy, so this one is freed on success and failure
        // alike; a null from a failed put_text is harmless here.
        SysFreeString(text);
        if (FAILED(hr)) {
            SafeArrayDestroy(array);
            return hr;
        }
    }
    out->vt = VT_ARRAY | VT_BSTR;
    out->parray = array;
    return S_OK;
}

bool read_text_array(const VARIANT* value, std::vector<std::string>& out) {
    if (!value) return false;
    VARTYPE vt = value->vt;
    SAFEARRAY* array = nullptr;
    if (vt == (VT_ARRAY | VT_BSTR) || vt == (VT_ARRAY | VT_VARIANT)) array = value->parray;
    else if (vt == (VT_BYREF | VT_ARRAY | VT_BSTR) || vt == (VT_BYREF | VT_ARRAY | VT_VARIANT))
        array = value->pparray ? *value->pparray : nullptr;
    else if (vt == (VT_BYREF | VT_VARIANT)) return read_text_array(value->pvarVal, out);
    // A by-reference VARIANT may hold a null array pointer, which ends here together with arrays
    // of more than one dimension.
    if (!array || SafeArrayGetDim(array) != 1) return false;
    LONG low = 0, high = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &low)) || FAILED(SafeArrayGetUBound(array, 1, &high))) return false;
    bool variants = (vt & VT_TYPEMASK) == VT_VARIANT;
    out.clear();
    // Bounds are inclusive and need not start at 0. An empty vector has bounds 0 and -1, so the
    // loop is skipped and the result is true with an empty list.
    for (LONG i = low; i <= high; ++i) {
        if (variants) {
            VARIANT item;
            VariantInit(&item);
            if (FAILED(SafeArrayGetElement(array, &i, &item))) return false;
            bool text = item.vt == VT_BSTR;
            if (text) out.push_back(from_bstr(item.bstrVal));
            VariantClear(&item);
            // One element that is not a BSTR rejects the whole array; texts read before it stay in
            // out, so callers must go by the return value.
            if (!text) return false;
        } else {
            BSTR item = nullptr;
            if (FAILED(SafeArrayGetElement(array, &i, &item))) return false;
            out.push_back(from_bstr(item));
            SysFreeString(item);
        }
    }
    return true;
}

}  // namespace morvex::automation
