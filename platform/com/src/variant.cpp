/*
 * Initialises, clears and copies VARIANTs. copy_value and free_value work on bare storage whose
 * type is given by a VARTYPE, and the public functions call them for strings, objects and arrays,
 * after checking the type. For a nested VARIANT the two call back into VariantCopy and
 * VariantClear. A value marked VT_BYREF is borrowed: clearing drops the pointer and leaves its
 * target alone. Copies are built in a local VARIANT before the destination is cleared, so a copy
 * that fails leaves the destination as it was.
 */
#include "com/variant.h"

#include <cstring>

#include "com/dispatch.h"
#include "com/safearray.h"
#include "com/unknown.h"
#include "variant_internal.h"

namespace com::detail {

// Zero means the type cannot be stored as an element. known_type and copy_value rely on that, so a
// type added here becomes acceptable to both.
std::size_t value_size(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
    case VT_CY:
        return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return sizeof(void*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

// True for types that own nothing, whose bytes can be copied and dropped freely. Strings, objects
// and nested VARIANTs are excluded although value_size knows them.
bool is_plain_scalar(VARTYPE vt) {
    switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_BOOL: case VT_I4: case VT_UI4:
    case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: case VT_I8: case VT_UI8: case VT_R8:
    case VT_DATE: case VT_CY:
        return true;
    default:
        return false;
    }
}

// Writes an independent value over `dest` without freeing what was there, so `dest` must hold
// nothing that is owned. Null strings, objects and arrays copy as null.
HRESULT copy_value(VARTYPE vt, void* dest, const void* src) {
    if (vt & VT_ARRAY) {
        SAFEARRAY* source = *static_cast<SAFEARRAY* const*>(src);
        SAFEARRAY* copy = nullptr;
        if (source) {
            HRESULT hr = SafeArrayCopy(source, &copy);
            if (FAILED(hr)) return hr;
        }
        *static_cast<SAFEARRAY**>(dest) = copy;
        return S_OK;
    }
    switch (vt) {
    case VT_BSTR: {
        BSTR source = *static_cast<const BSTR*>(src);
        BSTR copy = nullptr;
        if (source) {
            // Copies by byte length, so embedded nulls and an odd number of bytes survive.
            copy = SysAllocStringByteLen(reinterpret_cast<const char*>(source), SysStringByteLen(source));
            if (!copy) return E_OUTOFMEMORY;
        }
        *static_cast<BSTR*>(dest) = copy;
        return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        IUnknown* p = *static_cast<IUnknown* const*>(src);
        if (p) p->AddRef();
        *static_cast<IUnknown**>(dest) = p;
        return S_OK;
    }
    case VT_VARIANT: {
        auto* d = static_cast<VARIANT*>(dest);
        VariantInit(d);
        return VariantCopy(d, static_cast<const VARIANT*>(src));
    }
    default: {
        std::size_t size = value_size(vt);
        // VT_EMPTY and VT_NULL have size zero too but are valid; they copy no bytes.
        if (size == 0 && vt != VT_EMPTY && vt != VT_NULL) return DISP_E_BADVARTYPE;
        std::memcpy(dest, src, size);
        return S_OK;
    }
    }
}

// Leaves the storage null or zero, so freeing the same place twice does no harm.
void free_value(VARTYPE vt, void* p) {
    if (vt & VT_ARRAY) {
        auto** array = static_cast<SAFEARRAY**>(p);
        if (*array) {
            (*array)->cLocks = 0;  // the owner frees it regardless of forgotten locks
            SafeArrayDestroy(*array);
        }
        *array = nullptr;
        return;
    }
    switch (vt) {
    case VT_BSTR: {
        auto* b = static_cast<BSTR*>(p);
        SysFreeString(*b);
        *b = nullptr;
        return;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        auto* u = static_cast<IUnknown**>(p);
        if (*u) (*u)->Release();
        *u = nullptr;
        return;
    }
    case VT_VARIANT:
        VariantClear(static_cast<VARIANT*>(p));
        return;
    default:
        std::memset(p, 0, value_size(vt));
    }
}

}  // namespace com::detail

using namespace com::detail;

namespace {
// An array is judged by its element type, so VT_ARRAY with VT_EMPTY is refused although plain
// VT_EMPTY is accepted.
bool known_type(VARTYPE vt) {
    if (vt & VT_BYREF) vt &= VARTYPE(~VT_BYREF);
    if (vt & VT_ARRAY) return value_size(VARTYPE(vt & VT_TYPEMASK)) != 0;
    return vt == VT_EMPTY || vt == VT_NULL || value_size(vt) != 0;
}
}  // namespace

void VariantInit(VARIANTARG* v) {
    if (!v) return;
    v->vt = VT_EMPTY;
    v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
    v->reserved_pair[0] = v->reserved_pair[1] = nullptr;
}

HRESULT VariantClear(VARIANTARG* v) {
    if (!v) return E_INVALIDARG;
    // An unknown type is refused and left untouched, as there is no telling what it owns.
    if (!known_type(v->vt)) return DISP_E_BADVARTYPE;
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY)
            free_value(v->vt, &v->parray);
        else if (v->vt == VT_BSTR || v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH)
            free_value(v->vt, &v->byref);
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
    if (!dest || !src) return E_INVALIDARG;
    if (dest == src) return S_OK;
    if (!known_type(src->vt)) return DISP_E_BADVARTYPE;
    VARIANT copy;
    VariantInit(&copy);
    if (src->vt & VT_BYREF) {
        copy = *src;
    } else if (src->vt & VT_ARRAY) {
        HRESULT hr = copy_value(src->vt, &copy.parray, &src->parray);
        if (FAILED(hr)) return hr;
        copy.vt = src->vt;
    } else if (src->vt == VT_BSTR || src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) {
        HRESULT hr = copy_value(src->vt, &copy.byref, &src->byref);
        if (FAILED(hr)) return hr;
        copy.vt = src->vt;
    } else {
        copy = *src;
    }
    // Clearing comes after the copy because `dest` may hold the last reference to something that
    // keeps `src` alive.
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

// Like VariantCopy, but follows one level of reference: VT_BYREF|VT_I4 pointing at 7 becomes a
// VT_I4 holding 7. `dest` may be `src` itself.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* src) {
    if (!dest || !src) return E_INVALIDARG;
    if (!(src->vt & VT_BYREF)) return VariantCopy(dest, src);
    if (!src->byref) return E_INVALIDARG;
    VARTYPE base = VARTYPE(src->vt & ~VT_BYREF);
    if (base == VT_VARIANT) {
        const VARIANT* inner = src->pvarVal;
        if (inner->vt & VT_BYREF) return E_INVALIDARG;  // a reference to a reference is not allowed
        if (dest == src) {
            VARIANT tmp;
            VariantInit(&tmp);
            HRESULT hr = VariantCopy(&tmp, inner);
            // `dest` is the reference itself and owns nothing, so it can be overwritten without
            // clearing.
            if (FAILED(hr)) return hr;
            *dest = tmp;
            return S_OK;
        }
        return VariantCopy(dest, inner);
    }
    if (!known_type(base)) return DISP_E_BADVARTYPE;
    VARIANT copy;
    VariantInit(&copy);
    // The value members share one union, so a single address serves every type that is not an
    // array; copy_value writes as many bytes as the type needs.
    void* target = (base & VT_ARRAY) ? static_cast<void*>(&copy.parray) : static_cast<void*>(&copy.llVal);
    HRESULT hr = copy_value(base, target, src->byref);
    if (FAILED(hr)) return hr;
    copy.vt = base;
    if (dest != src) {
        hr = VariantClear(dest);
        if (FAILED(hr)) {
            VariantClear(&copy);
            return hr;
        }
    }
    *dest = copy;
    return S_OK;
}
