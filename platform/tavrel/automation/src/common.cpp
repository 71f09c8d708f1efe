/*
 * Converts between automation values and the store's UTF-8 texts, publishes failures as error info
 * and finds the server's own objects behind client pointers. Incoming values go through
 * field_value_of, which sends arrays to texts_of and plain values to scalar_text; texts_of uses
 * scalar_text again for its VARIANT elements. Results leave through make_bstr, put_text and
 * text_array, which allocate anew and hand ownership to the caller. Several of these functions
 * throw StoreError or std::bad_alloc, so an interface method must call them inside guard, where
 * the exception becomes an HRESULT.
 */
#include "common.h"

#include "com/safearray.h"
#include "com/variant.h"
#include "win/text.h"

namespace tavrel::automation {

HRESULT report(REFIID iid, const std::string& description, HRESULT hr) {
    ICreateErrorInfo* create = nullptr;
    // Without an error object there is nothing to carry the description, so the result is
    // E_OUTOFMEMORY and not the caller's hr.
    if (FAILED(CreateErrorInfo(&create))) return E_OUTOFMEMORY;
    std::u16string text = win::utf8_to_utf16(description);
    create->SetDescription(text.data());
    std::u16string source = u"Tavrel";
    create->SetSource(source.data());
    create->SetGUID(iid);
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(&info))) {
        SetErrorInfo(0, info);
        // SetErrorInfo keeps its own reference for the thread, so both local references are given
        // up here and below.
        info->Release();
    }
    create->Release();
    return hr;
}

std::string utf8(std::u16string_view text) { return win::utf16_to_utf8(text); }

// The length comes from the BSTR's prefix, not from a terminator, so embedded null characters
// survive.
std::string utf8(BSTR text) { return text ? utf8(std::u16string_view(text, SysStringLen(text))) : std::string(); }

BSTR make_bstr(const std::string& text) {
    std::u16string wide = win::utf8_to_utf16(text);
    BSTR b = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (!b) throw std::bad_alloc();
    return b;
}

// When make_bstr throws, *out has not been written yet.
HRESULT put_text(BSTR* out, const std::string& text) {
    if (!out) return E_POINTER;
    *out = make_bstr(text);
    return S_OK;
}

namespace {

bool scalar_text(const VARIANT& v, std::string* out) {
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
        out->clear();
        return true;
    case VT_ERROR:  // a missing optional argument
        out->clear();
        // Only the code for a missing argument counts as empty; a VARIANT with another error code
        // is refused.
        return v.scode == DISP_E_PARAMNOTFOUND;
    case VT_BSTR:
        *out = utf8(v.bstrVal);
        return true;
    case VT_I2:
    case VT_I4:
    case VT_R8:
    case VT_BOOL: {
        VARIANT text;
        VariantInit(&text);
        // The conversion makes a new BSTR in text, which VariantClear frees once it has been
        // copied; VT_I4 42 gives "42".
        if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR))) return false;
        *out = utf8(text.bstrVal);
        VariantClear(&text);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace

bool field_value_of(const VARIANT& given, FieldValue* out, std::string* why) {
    VARIANT value;
    VariantInit(&value);
    // Follows a by-reference VARIANT to its value, so the tests below need not handle VT_BYREF.
    // The copy is owned here and cleared at the end, which is why the refusals set ok and do not
    // return early.
    if (FAILED(VariantCopyInd(&value, &given))) {
        *why = "the value cannot be read";
        return false;
    }
    bool ok = true;
    *out = FieldValue{};
    if (value.vt & VT_ARRAY) {
        try {
            out->is_list = true;
            out->items = texts_of(value, "the value");
        } catch (const StoreError& e) {
            *why = e.what();
            ok = false;
        }
    } else if (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) {
        // Reading punkVal serves both types, since an IDispatch pointer is also an IUnknown
        // pointer. A null object gives no record and is refused.
        auto record = record_of(value.punkVal);
        if (record) out->text = record->display_name();
        else {
            *why = "an object that is not a Tavrel record cannot be a field value";
            ok = false;
        }
    } else if (!scalar_text(value, &out->text)) {
        *why = "a value of automation type " + std::to_string(value.vt) + " cannot be a field value";
        ok = false;
    }
    VariantClear(&value);
    return ok;
}

VARIANT text_array(const std::vector<std::string>& items) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(items.size()));
    if (!array) throw std::bad_alloc();
    // The new elements are VT_EMPTY: each takes its new BSTR without a copy.
    VARIANT* elements = nullptr;
    if (FAILED(SafeArrayAccessData(array, reinterpret_cast<void**>(&elements)))) {
        SafeArrayDestroy(array);
        throw std::bad_alloc();
    }
    try {
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The text is set before the type. If make_bstr throws for the second of two items,
            // the first is a complete VT_BSTR and the second still VT_EMPTY, so destroying the
            // array frees just what was made.
            elements[i].bstrVal = make_bstr(items[i]);
            elements[i].vt = VT_BSTR;
        }
    } catch (...) {
        // The access lock must go first, because SafeArrayDestroy refuses a locked array.
        SafeArrayUnaccessData(array);
        SafeArrayDestroy(array);
        throw;
    }
    SafeArrayUnaccessData(array);
    VARIANT result;
    VariantInit(&result);
    result.vt = VT_ARRAY | VT_VARIANT;
    // The array now belongs to the VARIANT, and whoever receives it frees it with VariantClear.
    result.parray = array;
    return result;
}

std::vector<std::string> texts_of(const VARIANT& given, const char* what) {
    std::vector<std::string> out;
    const VARIANT* v = &given;
    // Undoes one level of reference, as script clients often pass a variable this way; an array
    // passed by reference is handled below through pparray.
    if (v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
    if (v->vt == VT_EMPTY || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND)) return out;
    VARTYPE element = v->vt & VT_TYPEMASK;
    SAFEARRAY* array = (v->vt & VT_BYREF) ? (v->pparray ? *v->pparray : nullptr) : v->parray;
    if (!(v->vt & VT_ARRAY) || !array || SafeArrayGetDim(array) != 1 ||
        (element != VT_VARIANT && element != VT_BSTR))
        throw StoreError(std::string(what) + " must be a one-dimensional array of texts");
    // These start values describe an empty range, as an array without elements does (0 to -1). The
    // loop uses the array's own bounds, so one from 1 to 3 is read as well as one from 0 to 2.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        if (element == VT_BSTR) {
            BSTR item = nullptr;
            if (FAILED(SafeArrayGetElement(array, &i, &item))) throw StoreError(std::string(what) + " cannot be read");
            out.push_back(utf8(item));
            // SafeArrayGetElement hands out a copy, so the item must be freed here; the VARIANT
            // branch does the same with VariantClear.
            SysFreeString(item);
            continue;
        }
        VARIANT item;
        VariantInit(&item);
        if (FAILED(SafeArrayGetElement(array, &i, &item))) throw StoreError(std::string(what) + " cannot be read");
        std::string text;
        // An empty element becomes "" and keeps its place, so positions still match those in a
        // parallel array.
        bool ok = scalar_text(item, &text);
        VariantClear(&item);
        if (!ok) throw StoreError(std::string(what) + " must hold texts only");
        out.push_back(std::move(text));
    }
    return out;
}

namespace {

// What one of the server's private interfaces holds behind a client's
// pointer; null when the object does not answer it.
template <class Access, class State>
std::shared_ptr<State> private_state(IUnknown* object, const std::shared_ptr<State>& (Access::*get)()) {
    if (!object) return nullptr;
    Access* access = nullptr;
    if (FAILED(object->QueryInterface(&access)) || !access) return nullptr;
    // Copies the shared_ptr before Release: get returns a reference to a member of the object,
    // which may be gone once the reference is released.
    std::shared_ptr<State> state = (access->*get)();
    access->Release();
    return state;
}

}  // namespace

std::shared_ptr<Record> record_of(IUnknown* object) { return private_state(object, &ITvRecordAccess::record); }

std::shared_ptr<QueryState> query_of(IUnknown* object) { return private_state(object, &ITvQueryAccess::query); }

}  // namespace tavrel::automation
