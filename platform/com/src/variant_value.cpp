/*
 * Gives VARIANT the copy, move and conversion behaviour of an ordinary C++ value. Copies go
 * through VariantCopy, while moves take the raw struct and reset the source to empty, so an owned
 * string, array or reference keeps a single owner. Conversions build a fresh value with
 * VariantChangeType, and the typed getters read from that result. Failed copies and conversions
 * leave as exceptions raised from their HRESULT.
 */
#include "com/variant_value.h"

#include <cstring>

namespace com {

namespace {
void check(HRESULT hr) {
    if (FAILED(hr)) raise_error(hr);
}
}  // namespace

// The target is initialized first because VariantCopy clears its destination, and an unset vt
// would make it free garbage.
Variant::Variant(const VARIANT& other) {
    VariantInit(this);
    check(VariantCopy(this, &other));
}

Variant::Variant(Variant&& other) noexcept {
    *static_cast<VARIANT*>(this) = other;
    // Resets the source without freeing anything; otherwise both objects would own the same string
    // or reference.
    VariantInit(&other);
}

Variant& Variant::operator=(const Variant& other) {
    if (this != &other) check(VariantCopy(this, &other));
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
    // On self-assignment VariantClear would destroy the value before it could be taken.
    if (this != &other) {
        VariantClear(this);
        *static_cast<VARIANT*>(this) = other;
        VariantInit(&other);
    }
    return *this;
}

Variant::Variant(short value) noexcept {
    VariantInit(this);
    vt = VT_I2;
    iVal = value;
}
Variant::Variant(int value) noexcept {
    VariantInit(this);
    vt = VT_I4;
    lVal = value;
}
Variant::Variant(long value) noexcept {
    VariantInit(this);
    vt = VT_I4;
    lVal = LONG(value);
}
Variant::Variant(double value) noexcept {
    VariantInit(this);
    vt = VT_R8;
    dblVal = value;
}
Variant::Variant(bool value) noexcept {
    VariantInit(this);
    vt = VT_BOOL;
    // VARIANT_TRUE is -1, so a true value converted to a number gives -1, not 1.
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}
Variant::Variant(const OLECHAR* text) {
    VariantInit(this);
    Bstr b(text);
    vt = VT_BSTR;
    bstrVal = b.Detach();
}
Variant::Variant(std::u16string_view text) {
    VariantInit(this);
    Bstr b(text);
    vt = VT_BSTR;
    bstrVal = b.Detach();
}
Variant::Variant(const Bstr& text) {
    VariantInit(this);
    vt = VT_BSTR;
    bstrVal = text.Copy();
}
Variant::Variant(IDispatch* object) noexcept {
    VariantInit(this);
    vt = VT_DISPATCH;
    pdispVal = object;
    if (object) object->AddRef();
}
Variant::Variant(IUnknown* object) noexcept {
    VariantInit(this);
    vt = VT_UNKNOWN;
    punkVal = object;
    if (object) object->AddRef();
}

Variant Variant::missing() noexcept {
    Variant v;
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

Variant Variant::from_array(SAFEARRAY* array) {
    VARTYPE element = VT_EMPTY;
    // Raises before the array is taken over, so on failure it still belongs to the caller. On
    // success the result holds this same pointer, not a copy.
    if (!array || FAILED(SafeArrayGetVartype(array, &element))) raise_error(E_INVALIDARG);
    Variant v;
    v.vt = VARTYPE(VT_ARRAY | element);
    v.parray = array;
    return v;
}

Variant Variant::by_ref(VARIANT* target) noexcept {
    Variant v;
    v.vt = VT_BYREF | VT_VARIANT;
    // Only the address is stored, so the target must outlive the result.
    v.pvarVal = target;
    return v;
}

Variant Variant::attach(VARIANT& source) noexcept {
    Variant v;
    *static_cast<VARIANT*>(&v) = source;
    VariantInit(&source);
    return v;
}

VARIANT Variant::detach() noexcept {
    VARIANT out = *this;
    VariantInit(this);
    return out;
}

Variant Variant::as(VARTYPE type) const {
    Variant out;
    check(VariantChangeType(&out, this, 0, type));
    return out;
}

Bstr Variant::as_bstr() const {
    Variant v = as(VT_BSTR);
    Bstr b = Bstr::Attach(v.bstrVal);
    // The string now belongs to b; v is emptied so that it does not free it too.
    VariantInit(&v);
    return b;
}

LONG Variant::as_long() const { return as(VT_I4).lVal; }
bool Variant::as_bool() const { return as(VT_BOOL).boolVal != VARIANT_FALSE; }
double Variant::as_double() const { return as(VT_R8).dblVal; }

IUnknown* Variant::object_or_null() const {
    const VARIANT* v = this;
    // Follows one level of VARIANT reference. The pointer returned is borrowed, with no reference
    // added for the caller.
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    switch (v->vt) {
    case VT_EMPTY: return nullptr;
    // Reading punkVal serves VT_DISPATCH as well, since the members share storage and IDispatch
    // derives from IUnknown.
    case VT_UNKNOWN: case VT_DISPATCH: return v->punkVal;
    case VT_BYREF | VT_UNKNOWN: case VT_BYREF | VT_DISPATCH: return v->ppunkVal ? *v->ppunkVal : nullptr;
    default: raise_error(DISP_E_TYPEMISMATCH);
    }
}

}  // namespace com
