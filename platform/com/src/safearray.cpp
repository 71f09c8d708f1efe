// SAFEARRAY: descriptor block [element type][SAFEARRAY + bounds], data separate.
#include "com/safearray.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "variant_internal.h"

using com::detail::copy_value;
using com::detail::free_value;
using com::detail::value_size;

namespace {

constexpr std::size_t kPrefix = 16;  // keeps the descriptor aligned

// The type sits in the first bytes of the 16-byte prefix before the descriptor, so psa must come
// from SafeArrayCreate. A SAFEARRAY built in any other way has no prefix, and this would read
// foreign memory.
VARTYPE* vartype_slot(SAFEARRAY* psa) {
    return reinterpret_cast<VARTYPE*>(reinterpret_cast<char*>(psa) - kPrefix);
}

// A flag such as VT_BYREF or VT_ARRAY combined with a listed type matches no case and is refused,
// so the array holds plain values of one type.
bool allowed_element(VARTYPE vt) {
    switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT:
    case VT_UINT: case VT_I8: case VT_UI8: case VT_R4: case VT_R8: case VT_DATE: case VT_BOOL:
    case VT_ERROR: case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: case VT_VARIANT:
        return true;
    default:
        return false;
    }
}

// These flags describe the elements to readers of the descriptor. Freeing and copying in this file
// go by the stored VARTYPE instead.
USHORT features_of(VARTYPE vt) {
    switch (vt) {
    case VT_BSTR: return FADF_BSTR;
    case VT_UNKNOWN: return FADF_UNKNOWN;
    case VT_DISPATCH: return FADF_DISPATCH;
    case VT_VARIANT: return FADF_VARIANT;
    default: return 0;
    }
}

// Total element count, or false on overflow.
bool element_count(const SAFEARRAY* psa, std::size_t& count) {
    std::size_t total = 1;
    for (USHORT d = 0; d < psa->cDims; ++d) {
        std::size_t n = psa->rgsabound[d].cElements;
        // The n != 0 test guards the division. A zero dimension makes the total 0, which no later
        // dimension can overflow. On failure count is left as the caller set it.
        if (n != 0 && total > std::numeric_limits<std::size_t>::max() / n) return false;
        total *= n;
    }
    count = total;
    return true;
}

VARTYPE element_type(SAFEARRAY* psa) { return *vartype_slot(psa); }

// Offset (in elements) of the indices; false when any is out of range.
bool element_offset(SAFEARRAY* psa, const LONG* indices, std::size_t& offset) {
    std::size_t result = 0, multiplier = 1;
    for (USHORT d = 0; d < psa->cDims; ++d) {
        // Bounds are stored in reverse, so this walks them in the caller's order and the first
        // index varies fastest. With bounds 3 x 4, both from 1, the indices {2, 3} give 1 + 2 * 3
        // = 7.
        const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - 1 - d];
        // The subtraction is done in 64 bits, since the lowest LONG minus a positive lower bound
        // would overflow 32. A dimension of zero elements fails the next test for every index.
        LONGLONG i = LONGLONG(indices[d]) - b.lLbound;
        if (i < 0 || i >= LONGLONG(b.cElements)) return false;
        result += std::size_t(i) * multiplier;
        multiplier *= b.cElements;
    }
    offset = result;
    return true;
}

// Frees the half-open range [from, to). Plain scalars own nothing, so for them the walk is
// skipped.
void free_elements(SAFEARRAY* psa, std::size_t from, std::size_t to) {
    VARTYPE vt = element_type(psa);
    if (com::detail::is_plain_scalar(vt)) return;
    char* data = static_cast<char*>(psa->pvData);
    for (std::size_t k = from; k < to; ++k) free_value(vt, data + k * psa->cbElements);
}

}  // namespace

// Takes the bounds in the caller's order and stores them reversed. An array with a zero dimension
// is valid and has a null pvData. The limit of 64 dimensions matches the fixed bounds array in
// SafeArrayCopy; raise both together.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds) {
    if (cDims == 0 || cDims > 64 || !bounds || !allowed_element(vt)) return nullptr;
    // SAFEARRAY already contains one bound, so three dimensions need room for two more.
    std::size_t descriptor = sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
    char* block = static_cast<char*>(std::calloc(1, kPrefix + descriptor));
    if (!block) return nullptr;
    auto* psa = reinterpret_cast<SAFEARRAY*>(block + kPrefix);
    *vartype_slot(psa) = vt;
    psa->cDims = USHORT(cDims);
    psa->fFeatures = USHORT(FADF_HAVEVARTYPE | features_of(vt));
    psa->cbElements = ULONG(value_size(vt));
    for (UINT d = 0; d < cDims; ++d) psa->rgsabound[cDims - 1 - d] = bounds[d];
    std::size_t count = 0;
    // Both the element count and the byte size must fit in size_t. The division needs a non-zero
    // value_size for every type that allowed_element lets through.
    if (!element_count(psa, count) || count > std::numeric_limits<std::size_t>::max() / psa->cbElements) {
        std::free(block);
        return nullptr;
    }
    if (count > 0) {
        // The zero fill matters: it makes every element an empty VARIANT or a null pointer, so an
        // array that was never filled can be destroyed or overwritten like any other.
        psa->pvData = std::calloc(count, psa->cbElements);
        if (!psa->pvData) {
            std::free(block);
            return nullptr;
        }
    }
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    SAFEARRAYBOUND bound{cElements, lLbound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
    if (!psa) return E_INVALIDARG;
    // A locked array is refused and left intact, because someone may still hold the pointer from
    // SafeArrayAccessData.
    if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    std::size_t count = 0;
    element_count(psa, count);
    if (psa->pvData) free_elements(psa, 0, count);
    std::free(psa->pvData);
    // The allocation begins kPrefix bytes before psa, so that address is the one to free.
    std::free(reinterpret_cast<char*>(psa) - kPrefix);
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
    if (!psa) return E_INVALIDARG;
    // One more lock would wrap the count to 0 and make the array look unlocked.
    if (psa->cLocks == std::numeric_limits<ULONG>::max()) return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
    if (!psa) return E_INVALIDARG;
    // Without this test a surplus unlock would wrap the count to its maximum and block Redim and
    // Destroy.
    if (psa->cLocks == 0) return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

// The lock keeps *ppvData valid, as Redim and Destroy refuse while it is held. Pair each success
// with SafeArrayUnaccessData. An empty array succeeds with a null pointer.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
    if (!psa || !ppvData) return E_INVALIDARG;
    HRESULT hr = SafeArrayLock(psa);
    if (FAILED(hr)) return hr;
    *ppvData = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

// Resizes the caller's last dimension, stored at rgsabound[0]. It varies slowest, so the remaining
// elements keep their offsets. Going from 3 x 4 to 3 x 6 has stride 3 and grows 12 elements to 18,
// with 12 to 17 zeroed.
HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* newBound) {
    if (!psa || !newBound) return E_INVALIDARG;
    if (psa->fFeatures & FADF_FIXEDSIZE) return E_INVALIDARG;
    if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    std::size_t old_count = 0;
    element_count(psa, old_count);
    // Elements per unit of the last dimension (the product of the others).
    std::size_t stride = 1;
    for (USHORT d = 1; d < psa->cDims; ++d) stride *= psa->rgsabound[d].cElements;
    std::size_t new_count = std::size_t(newBound->cElements) * stride;
    // Dividing back detects a wrapped product. A zero stride gives zero elements and needs no
    // test.
    if (stride != 0 && new_count / stride != newBound->cElements) return E_OUTOFMEMORY;
    if (new_count > std::numeric_limits<std::size_t>::max() / psa->cbElements) return E_OUTOFMEMORY;
    // The tail must be freed while it is still reachable; realloc would drop its strings and
    // references unreleased.
    if (new_count < old_count) free_elements(psa, new_count, old_count);
    if (new_count == 0) {
        // An explicit free avoids realloc with size 0 and keeps the rule that an empty array has a
        // null pvData.
        std::free(psa->pvData);
        psa->pvData = nullptr;
    } else if (new_count != old_count) {
        // The result goes into a local first, so a failed growth leaves the old block in place.
        // From an empty array, realloc of null acts as malloc.
        void* data = std::realloc(psa->pvData, new_count * psa->cbElements);
        if (!data) return E_OUTOFMEMORY;  // shrinking never fails on the allocators in use
        // realloc leaves the added bytes unset, and random bytes would later be freed as strings
        // or interfaces.
        if (new_count > old_count)
            std::memset(static_cast<char*>(data) + old_count * psa->cbElements, 0,
                        (new_count - old_count) * psa->cbElements);
        psa->pvData = data;
    }
    psa->rgsabound[0].cElements = newBound->cElements;  // the lower bound stays
    return S_OK;
}

// Hands out a pointer into the array without locking or copying, so a later Redim or Destroy makes
// it stale. An empty array ends in DISP_E_BADINDEX before its null pvData is used.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppv) {
    if (!psa || !rgIndices || !ppv) return E_INVALIDARG;
    std::size_t offset = 0;
    if (!element_offset(psa, rgIndices, offset)) return DISP_E_BADINDEX;
    *ppv = static_cast<char*>(psa->pvData) + offset * psa->cbElements;
    return S_OK;
}

// pv must have room for one element of the array's own type; no conversion takes place.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
    if (!psa || !rgIndices || !pv) return E_INVALIDARG;
    void* element = nullptr;
    HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &element);
    if (FAILED(hr)) return hr;
    return copy_value(element_type(psa), pv, element);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
    if (!psa || !rgIndices) return E_INVALIDARG;
    void* element = nullptr;
    HRESULT hr = SafeArrayPtrOfIndex(psa, rgIndices, &element);
    if (FAILED(hr)) return hr;
    VARTYPE vt = element_type(psa);
    // BSTR and interface arrays take the value itself; the others its address.
    const void* source = pv;
    void* pointer_value = pv;
    // copy_value wants the address of a value, so a BSTR or interface pointer is read through the
    // local pointer_value. A null pv therefore stores a null element for these types.
    if (vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH) source = &pointer_value;
    else if (!pv) return E_INVALIDARG;
    alignas(VARIANT) unsigned char copy[sizeof(VARIANT)];
    // The copy is made before the old element is freed, so a failed copy leaves the array
    // unchanged and an element can be stored onto itself.
    hr = copy_value(vt, copy, source);
    if (FAILED(hr)) return hr;
    free_value(vt, element);
    // The bytes carry ownership into the array, so the local copy must not be freed afterwards.
    std::memcpy(element, copy, psa->cbElements);
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
    if (!psa || !plLbound) return E_INVALIDARG;
    // Dimensions count from 1 in the caller's order. In a two-dimensional array nDim 1 reads
    // rgsabound[1] and nDim 2 reads rgsabound[0].
    if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
    *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
    if (!psa || !plUbound) return E_INVALIDARG;
    if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
    // The bound is worked out in 64 bits. A dimension with no elements ends one below its lower
    // bound, so 0 to -1 means empty.
    const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
    *plUbound = LONG(LONGLONG(b.lLbound) + LONGLONG(b.cElements) - 1);
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
    if (!psa || !pvt) return E_INVALIDARG;
    if (!(psa->fFeatures & FADF_HAVEVARTYPE)) return E_INVALIDARG;
    *pvt = element_type(psa);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
    if (!psa || !ppsaOut) return E_INVALIDARG;
    *ppsaOut = nullptr;
    SAFEARRAYBOUND bounds[64];
    // Undoes the stored reversal, because SafeArrayCreate reverses the bounds again.
    for (USHORT d = 0; d < psa->cDims; ++d) bounds[d] = psa->rgsabound[psa->cDims - 1 - d];
    VARTYPE vt = element_type(psa);
    SAFEARRAY* copy = SafeArrayCreate(vt, psa->cDims, bounds);
    if (!copy) return E_OUTOFMEMORY;
    std::size_t count = 0;
    element_count(psa, count);
    // For an empty array both data pointers are null, but count is then 0 and the loop does not
    // run.
    char* from = static_cast<char*>(psa->pvData);
    char* to = static_cast<char*>(copy->pvData);
    for (std::size_t k = 0; k < count; ++k) {
        HRESULT hr = copy_value(vt, to + k * psa->cbElements, from + k * psa->cbElements);
        if (FAILED(hr)) {
            // Frees the k elements copied so far, then zeroes the data, because SafeArrayDestroy
            // frees all elements and would otherwise release those a second time.
            free_elements(copy, 0, k);
            std::memset(to, 0, count * psa->cbElements);
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *ppsaOut = copy;
    return S_OK;
}
