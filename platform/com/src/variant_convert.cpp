// VariantChangeType: conversions between the automation value types.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "com/dispatch.h"
#include "com/variant.h"
#include "variant_internal.h"
#include "win/text.h"

namespace {

// A numeric value on its way between types.
struct Number {
    // Tells which member holds the value: `d` when set, `i` otherwise. Integers stay in `i` so
    // that 64-bit values keep all their digits.
    bool is_real = false;
    LONGLONG i = 0;
    double d = 0;
    double as_double() const { return is_real ? d : double(i); }
};

bool is_integer_type(VARTYPE vt) {
    switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT:
    case VT_UINT: case VT_I8: case VT_UI8:
        return true;
    default:
        return false;
    }
}
bool is_real_type(VARTYPE vt) { return vt == VT_R4 || vt == VT_R8 || vt == VT_DATE; }

// Reads a number out of a numeric source; false when `v` holds none.
bool read_number(const VARIANT& v, Number& n) {
    // Expects a fresh `n`, as the integer cases do not reset is_real.
    switch (v.vt) {
    case VT_I1: n.i = v.cVal; return true;
    case VT_UI1: n.i = v.bVal; return true;
    case VT_I2: n.i = v.iVal; return true;
    case VT_UI2: n.i = v.uiVal; return true;
    case VT_I4: case VT_INT: n.i = v.lVal; return true;
    case VT_UI4: case VT_UINT: n.i = v.ulVal; return true;
    case VT_I8: n.i = v.llVal; return true;
    case VT_UI8:
        // Values above the LONGLONG range travel as a double and may lose low digits; number_text
        // avoids this by reading the VARIANT itself.
        if (v.ullVal > ULONGLONG(std::numeric_limits<LONGLONG>::max())) {
            n.is_real = true;
            n.d = double(v.ullVal);
        } else {
            n.i = LONGLONG(v.ullVal);
        }
        return true;
    case VT_R4: n.is_real = true; n.d = v.fltVal; return true;
    case VT_R8: case VT_DATE: n.is_real = true; n.d = v.dblVal; return true;
    // True becomes -1, the automation value, whatever nonzero value is stored.
    case VT_BOOL: n.i = v.boolVal ? -1 : 0; return true;
    case VT_EMPTY: n.i = 0; return true;
    default: return false;
    }
}

// Decimal text (blanks around allowed) to a number.
HRESULT parse_number(std::u16string_view text, Number& n) {
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == u' ' || text[b] == u'\t')) ++b;
    while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t')) --e;
    if (b == e) return DISP_E_TYPEMISMATCH;
    std::string ascii;
    bool real = false;
    for (std::size_t k = b; k < e; ++k) {
        char16_t c = text[k];
        bool digit = c >= u'0' && c <= u'9';
        bool sign = c == u'+' || c == u'-';
        bool other = c == u'.' || c == u'e' || c == u'E';
        // Filtering the characters first keeps out forms that strtod would take, such as "inf",
        // "nan" or hex.
        if (!digit && !sign && !other) return DISP_E_TYPEMISMATCH;
        if (other) real = true;
        ascii.push_back(char(c));
    }
    char* end = nullptr;
    errno = 0;
    if (!real) {
        long long value = std::strtoll(ascii.c_str(), &end, 10);
        // The whole text must be used up: "-" and "1-2" pass the character filter but fail here.
        if (end != ascii.c_str() + ascii.size()) return DISP_E_TYPEMISMATCH;
        if (errno == ERANGE) return DISP_E_OVERFLOW;
        n.i = value;
        return S_OK;
    }
    double value = std::strtod(ascii.c_str(), &end);
    if (end != ascii.c_str() + ascii.size()) return DISP_E_TYPEMISMATCH;
    // ERANGE is also set when a value is too small; only the infinite result counts as overflow,
    // so a tiny number is accepted as what strtod returns.
    if (errno == ERANGE && std::isinf(value)) return DISP_E_OVERFLOW;
    n.is_real = true;
    n.d = value;
    return S_OK;
}

template <class T>
HRESULT fit_integer(const Number& n, T& out) {
    using Lim = std::numeric_limits<T>;
    if (n.is_real) {
        if (!std::isfinite(n.d)) return DISP_E_OVERFLOW;
        double r = std::nearbyint(n.d);  // the default rounding mode: half to even
        // The upper test is max + 1 with >= because the 64-bit maximum has no exact double: it
        // becomes 2^63, adding 1.0 changes nothing, and 2^63 itself is rightly refused.
        if (r < double(Lim::min()) || r >= double(Lim::max()) + 1.0) return DISP_E_OVERFLOW;
        out = T(r);
        return S_OK;
    }
    if constexpr (std::is_unsigned_v<T>) {
        // The sign is tested first, as a negative value cast to ULONGLONG would look huge.
        if (n.i < 0 || ULONGLONG(n.i) > ULONGLONG(Lim::max())) return DISP_E_OVERFLOW;
    } else {
        if (n.i < LONGLONG(Lim::min()) || n.i > LONGLONG(Lim::max())) return DISP_E_OVERFLOW;
    }
    out = T(n.i);
    return S_OK;
}

// Sets out.vt only once the value is in place, so after a failure `out` still has the type it came
// with.
HRESULT number_to(const Number& n, VARTYPE vt, VARIANT& out) {
    HRESULT hr = S_OK;
    switch (vt) {
    // Goes through signed char because plain char may be unsigned, which would change the limits
    // fit_integer checks.
    case VT_I1: { signed char x = 0; hr = fit_integer(n, x); out.cVal = char(x); break; }
    case VT_UI1: hr = fit_integer(n, out.bVal); break;
    case VT_I2: hr = fit_integer(n, out.iVal); break;
    case VT_UI2: hr = fit_integer(n, out.uiVal); break;
    case VT_I4: case VT_INT: hr = fit_integer(n, out.lVal); break;
    case VT_UI4: case VT_UINT: hr = fit_integer(n, out.ulVal); break;
    case VT_I8: hr = fit_integer(n, out.llVal); break;
    case VT_UI8: hr = fit_integer(n, out.ullVal); break;
    case VT_R4: {
        double d = n.as_double();
        // Infinity and NaN pass through; only a finite value too large for a float is an overflow.
        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max())) return DISP_E_OVERFLOW;
        out.fltVal = float(d);
        break;
    }
    case VT_R8: case VT_DATE: out.dblVal = n.as_double(); break;
    // No rounding here: 0.4 is true, although it would become 0 as an integer.
    case VT_BOOL: out.boolVal = (n.is_real ? n.d != 0 : n.i != 0) ? VARIANT_TRUE : VARIANT_FALSE; break;
    default: return DISP_E_TYPEMISMATCH;
    }
    if (FAILED(hr)) return hr;
    out.vt = vt;
    return S_OK;
}

// Gives a float 7 significant digits and a double 15, which hides binary noise: a float holding
// 0.1 prints as "0.1", where 15 digits would give "0.100000001490116".
std::u16string number_text(const VARIANT& v, const Number& n, USHORT flags) {
    if (v.vt == VT_BOOL) {
        if (flags & VARIANT_ALPHABOOL) return v.boolVal ? u"True" : u"False";
        return v.boolVal ? u"-1" : u"0";
    }
    char buf[64];
    if (v.vt == VT_UI8)
        std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(v.ullVal));
    else if (!n.is_real)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n.i));
    else
        std::snprintf(buf, sizeof buf, v.vt == VT_R4 ? "%.7G" : "%.15G", n.d);
    std::string s(buf);
    return std::u16string(s.begin(), s.end());
}

HRESULT from_text(BSTR text, VARTYPE vt, VARIANT& out) {
    // A null BSTR counts as empty text, which parse_number refuses as a type mismatch.
    std::u16string_view view(text ? text : u"", SysStringLen(text));
    // True and False are recognised in any case with spaces around them. Other text goes on as a
    // number, so "1" also converts to true.
    if (vt == VT_BOOL) {
        std::u16string_view t = view;
        while (!t.empty() && t.front() == u' ') t.remove_prefix(1);
        while (!t.empty() && t.back() == u' ') t.remove_suffix(1);
        if (win::equal_nocase(t, u"True")) {
            out.vt = VT_BOOL;
            out.boolVal = VARIANT_TRUE;
            return S_OK;
        }
        if (win::equal_nocase(t, u"False")) {
            out.vt = VT_BOOL;
            out.boolVal = VARIANT_FALSE;
            return S_OK;
        }
    }
    Number n;
    HRESULT hr = parse_number(view, n);
    if (FAILED(hr)) return hr;
    return number_to(n, vt, out);
}

HRESULT convert(VARIANT& out, const VARIANT& src, USHORT flags, VARTYPE vt, int depth);

// The value of an object's default member (DISPID 0), converted.
HRESULT from_object(VARIANT& out, IUnknown* object, USHORT flags, VARTYPE vt, int depth) {
    // Each nested object adds one to `depth`, so a chain of default members that lead to further
    // objects, or back to the same one, ends in a type mismatch after five calls.
    if (!object || (flags & VARIANT_NOVALUEPROP) || depth > 4) return DISP_E_TYPEMISMATCH;
    IDispatch* dispatch = nullptr;
    if (FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || !dispatch)
        return DISP_E_TYPEMISMATCH;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = dispatch->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
    dispatch->Release();
    if (FAILED(hr)) {
        VariantClear(&value);
        return DISP_E_TYPEMISMATCH;
    }
    // The default value may itself be an object, in which case convert comes back here. `value` is
    // cleared whatever the outcome, as `out` holds its own copy or reference.
    hr = convert(out, value, flags, vt, depth + 1);
    VariantClear(&value);
    return hr;
}

// The order of the tests matters: equal types, arrays, null and empty are settled first, then
// objects, error codes and text, so that only plain numbers reach the end. `out` is initialised
// first and gets its type last, so the caller can clear it even after a failure.
HRESULT convert(VARIANT& out, const VARIANT& src, USHORT flags, VARTYPE vt, int depth) {
    VariantInit(&out);
    if (src.vt == vt) return VariantCopy(&out, &src);
    if ((src.vt & VT_ARRAY) || (vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
    // Null converts to nothing but empty, or to itself through the equal-type test above.
    if (src.vt == VT_NULL) return vt == VT_EMPTY ? S_OK : DISP_E_TYPEMISMATCH;
    if (vt == VT_EMPTY) return S_OK;
    if (vt == VT_NULL) return src.vt == VT_EMPTY ? (out.vt = VT_NULL, S_OK) : DISP_E_TYPEMISMATCH;

    bool source_object = src.vt == VT_UNKNOWN || src.vt == VT_DISPATCH;
    if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        if (src.vt == VT_EMPTY) {
            out.vt = vt;
            out.punkVal = nullptr;
            return S_OK;
        }
        if (!source_object) return DISP_E_TYPEMISMATCH;
        // A null object pointer stays null under the new type, as there is nothing to query.
        if (!src.punkVal) {
            out.vt = vt;
            out.punkVal = nullptr;
            return S_OK;
        }
        void* p = nullptr;
        HRESULT hr = src.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &p);
        if (FAILED(hr) || !p) return DISP_E_TYPEMISMATCH;
        out.vt = vt;
        // QueryInterface has already added the reference that `out` now owns, so there is no
        // AddRef here.
        out.punkVal = static_cast<IUnknown*>(p);
        return S_OK;
    }
    if (source_object) return from_object(out, src.punkVal, flags, vt, depth);

    if (vt == VT_ERROR) {
        // Error codes are exchanged only with 32-bit signed integers, bit for bit and without a
        // range check.
        if (src.vt != VT_I4 && src.vt != VT_INT) return DISP_E_TYPEMISMATCH;
        out.vt = VT_ERROR;
        out.scode = src.lVal;
        return S_OK;
    }
    if (src.vt == VT_ERROR) {
        if (vt != VT_I4 && vt != VT_INT) return DISP_E_TYPEMISMATCH;
        out.vt = vt;
        out.lVal = src.scode;
        return S_OK;
    }
    if (src.vt == VT_BSTR) {
        if (vt == VT_BSTR) return VariantCopy(&out, &src);
        if (is_integer_type(vt) || is_real_type(vt) || vt == VT_BOOL) return from_text(src.bstrVal, vt, out);
        return DISP_E_TYPEMISMATCH;
    }
    Number n;
    if (!read_number(src, n)) return DISP_E_TYPEMISMATCH;
    if (vt == VT_BSTR) {
        // Empty becomes an empty string, although read_number treats it as 0 for numeric targets.
        std::u16string text = src.vt == VT_EMPTY ? std::u16string() : number_text(src, n, flags);
        BSTR b = SysAllocStringLen(text.data(), UINT(text.size()));
        if (!b) return E_OUTOFMEMORY;
        out.vt = VT_BSTR;
        out.bstrVal = b;
        return S_OK;
    }
    if (is_integer_type(vt) || is_real_type(vt) || vt == VT_BOOL) return number_to(n, vt, out);
    return DISP_E_BADVARTYPE;
}

// VT_VARIANT and VT_CY have a size but are ruled out by name, as convert cannot produce them.
// Arrays pass, but convert accepts one only when source and target types are equal.
bool valid_target(VARTYPE vt) {
    if (vt & VT_BYREF) return false;
    VARTYPE base = VARTYPE(vt & VT_TYPEMASK);
    if (vt & VT_ARRAY) return com::detail::value_size(base) != 0;
    if (vt == VT_EMPTY || vt == VT_NULL) return true;
    return base != VT_VARIANT && base != VT_CY && com::detail::value_size(base) != 0;
}

}  // namespace

// Removes any reference from the source, converts into a local, and only then clears `dest`. That
// makes it possible for `dest` and `src` to be the same VARIANT, and a failed conversion leaves
// `dest` unchanged.
HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt) {
    if (!dest || !src) return E_INVALIDARG;
    if (!valid_target(vt)) return DISP_E_BADVARTYPE;
    VARIANT plain;  // src without by-reference
    VariantInit(&plain);
    const VARIANT* source = src;
    if (src->vt & VT_BYREF) {
        HRESULT hr = VariantCopyInd(&plain, src);
        if (FAILED(hr)) return hr;
        source = &plain;
    }
    VARIANT result;
    HRESULT hr = convert(result, *source, flags, vt, 0);
    // `result` holds its own copies and references, so the dereferenced source can go before the
    // outcome is checked.
    VariantClear(&plain);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    *dest = result;
    return S_OK;
}

// The locale is ignored: numbers and the words True and False are read and written the same way
// for every LCID.
HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* src, LCID, USHORT flags, VARTYPE vt) {
    return VariantChangeType(dest, src, flags, vt);
}
