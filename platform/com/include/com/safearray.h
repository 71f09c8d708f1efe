#pragma once
// SAFEARRAY: a bounds-checked array of automation values. Elements are laid
// out with the first index varying fastest; rgsabound holds the bounds in
// reverse order of the dimensions (rgsabound[0] is the last dimension, the
// one SafeArrayRedim changes). Dimensions are numbered from 1.
// An array owns its elements: BSTRs, interface references and VARIANTs are
// freed when the array is destroyed, re-dimensioned smaller or overwritten.
#include "com/variant.h"

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];  // cDims entries
};
using LPSAFEARRAY = SAFEARRAY*;

// fFeatures bits.
constexpr USHORT FADF_AUTO = 0x0001;
constexpr USHORT FADF_STATIC = 0x0002;
constexpr USHORT FADF_EMBEDDED = 0x0004;
constexpr USHORT FADF_FIXEDSIZE = 0x0010;
constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
constexpr USHORT FADF_BSTR = 0x0100;
constexpr USHORT FADF_UNKNOWN = 0x0200;
constexpr USHORT FADF_DISPATCH = 0x0400;
constexpr USHORT FADF_VARIANT = 0x0800;

// A new array of `cDims` dimensions with zero-filled elements; bounds[i] is
// dimension i+1. Element types: VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4,
// VT_INT, VT_UINT, VT_I8, VT_UI8, VT_R4, VT_R8, VT_DATE, VT_BOOL, VT_ERROR,
// VT_BSTR, VT_DISPATCH, VT_UNKNOWN, VT_VARIANT. Null for another type, a
// zero dimension count, or no memory. The caller owns the array.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds);
// A one-dimensional array of `cElements` from `lLbound`.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
// Frees the elements and the array. DISP_E_ARRAYISLOCKED while locked
// (nothing freed); E_INVALIDARG for null.
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
// Lock count: while it is above zero pvData stays where it is.
// Unlock of an unlocked array gives E_UNEXPECTED.
HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa);
// Lock and return pvData / unlock.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
// Changes the last dimension's bounds to *newBound. The lower bound stays as
// it was (the new lower bound is ignored); new elements are zero-filled,
// dropped elements are freed. DISP_E_ARRAYISLOCKED while locked,
// E_INVALIDARG for a null argument or a fixed-size array.
HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* newBound);
// A copy of the element at the indices (one per dimension, dimension 1
// first) into `pv`, which the caller owns afterwards: a new BSTR, one more
// reference, a VARIANT copy. DISP_E_BADINDEX out of range.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
// Stores a copy of *pv (for BSTR, interface and VARIANT arrays pass the
// value itself: the BSTR, the interface pointer, a VARIANT*), freeing the
// previous element. DISP_E_BADINDEX out of range.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
// Address of an element (no copy, array must be locked by the caller for
// the address to stay valid). DISP_E_BADINDEX out of range.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppv);
// Bounds of dimension nDim (from 1); DISP_E_BADINDEX for a dimension out of range.
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
// Dimension count; 0 for null.
UINT SafeArrayGetDim(SAFEARRAY* psa);
// Element size in bytes; 0 for null.
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
// Element type; E_INVALIDARG when the array records none.
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
// Deep copy (the copy is unlocked and owned by the caller).
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
