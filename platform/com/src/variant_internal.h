#pragma once
// Helpers shared by the VARIANT, SAFEARRAY and invocation code.
#include "com/variant.h"

namespace com::detail {

// Size of a value of base type `vt` (no VT_BYREF/VT_ARRAY bits) as stored
// in a VARIANT's value area or an array element; 0 for an unknown type.
std::size_t value_size(VARTYPE vt);

// True for the scalar types whose value is plain bytes (numbers, truth values, errors).
bool is_plain_scalar(VARTYPE vt);

// Copies a value of base type `vt` from `src` to `dest` (both addresses of
// the value): a new BSTR, one more reference, a deep VARIANT copy, a copied
// array (for VT_ARRAY types). `dest` holds nothing beforehand.
HRESULT copy_value(VARTYPE vt, void* dest, const void* src);
// Frees a value of type `vt` at `p` (BSTR, interface, VARIANT, array) and zeroes it.
void free_value(VARTYPE vt, void* p);

}  // namespace com::detail
