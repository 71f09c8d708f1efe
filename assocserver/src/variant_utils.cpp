/*
 * Reads a COM enumerator batch by batch and assembles arrays element by element. The iterator owns
 * the VARIANTs in its buffer and clears them before each refill; a walk starts with Begin, and
 * Advance fetches again when a batch is used up. The array builder owns a locked array from
 * construction until Detach hands it over or the destructor destroys it.
 */
#include "variant_utils.h"

#include <cstring>

#include "platform_calls.h"

namespace tvmxint {

EnumVariantIterator::EnumVariantIterator(IEnumVARIANT* enumerator, ULONG batch)
    : enumerator_(enumerator), buffer_(batch == 0 ? 1 : batch) {
    // ClearBuffer runs VariantClear on every slot, even before the first fetch, so each must hold
    // a valid empty VARIANT from the start.
    for (VARIANT& v : buffer_) VariantInit(&v);
}

EnumVariantIterator::~EnumVariantIterator() { ClearBuffer(); }

void EnumVariantIterator::ClearBuffer() {
    for (VARIANT& v : buffer_) VariantClear(&v);
    fetched_ = 0;
    position_ = 0;
}

void EnumVariantIterator::Begin() {
    ClearBuffer();
    ++PlatformCalls();
    HRESULT hr = enumerator_->Reset();
    com::check_call(hr, enumerator_.get(), IID_IEnumVARIANT);
    Fetch();
}

void EnumVariantIterator::Fetch() {
    ClearBuffer();
    ULONG fetched = 0;
    ++PlatformCalls();
    HRESULT hr = enumerator_->Next(ULONG(buffer_.size()), buffer_.data(), &fetched);
    com::check_call(hr, enumerator_.get(), IID_IEnumVARIANT);
    // Keeps Current inside the buffer even if the enumerator reports more items than were asked
    // for.
    fetched_ = fetched > buffer_.size() ? ULONG(buffer_.size()) : fetched;
}

void EnumVariantIterator::Advance() {
    if (AtEnd()) return;
    // With a batch of 2 and three items, the second call fetches a batch of 1 and the third gets
    // an empty one, which is what makes AtEnd true.
    if (++position_ >= fetched_) Fetch();
}

template <VARTYPE Vt>
SafeArrayBuilder<Vt>::SafeArrayBuilder(ULONG capacity, LONG lower_bound) {
    array_ = SafeArrayCreateVector(Vt, lower_bound, capacity == 0 ? 100 : capacity);
    if (!array_) com::raise_error(E_OUTOFMEMORY);
    if (FAILED(SafeArrayLock(array_))) {
        // The destructor does not run when a constructor throws, so the array is destroyed here.
        SafeArrayDestroy(array_);
        array_ = nullptr;
        com::raise_error(E_UNEXPECTED);
    }
}

template <VARTYPE Vt>
SafeArrayBuilder<Vt>::~SafeArrayBuilder() {
    if (!array_) return;
    SafeArrayUnlock(array_);
    SafeArrayDestroy(array_);
}

template <VARTYPE Vt>
void SafeArrayBuilder<Vt>::Insert(ULONG position, const Element& value) {
    if (position > count_) position = count_;
    // The copy is made before the array is touched, so a failed copy leaves the array as it was,
    // and value may even refer to an element that the resize or shift below moves.
    Element copy;
    if constexpr (Vt == VT_VARIANT) {
        VariantInit(&copy);
        HRESULT hr = VariantCopy(&copy, &value);
        if (FAILED(hr)) com::raise_error(hr);
    } else {
        copy = value ? SysAllocStringLen(value, SysStringLen(value)) : nullptr;
        if (value && !copy) com::raise_error(E_OUTOFMEMORY);
    }
    ULONG size = array_->rgsabound[0].cElements;
    if (count_ + 1 > size) {
        SAFEARRAYBOUND bound{size * 2, array_->rgsabound[0].lLbound};
        // SafeArrayRedim refuses a locked array, so the lock is dropped around it; a full array of
        // 4 grows to 8.
        SafeArrayUnlock(array_);
        HRESULT hr = SafeArrayRedim(array_, &bound);
        SafeArrayLock(array_);
        if (FAILED(hr)) {
            if constexpr (Vt == VT_VARIANT) VariantClear(&copy);
            else SysFreeString(copy);
            com::raise_error(hr == DISP_E_ARRAYISLOCKED ? E_UNEXPECTED : E_OUTOFMEMORY);
        }
    }
    // The slots past count_ are empty (zero-filled), so moving the used part
    // up by one hands each element over without copying it.
    auto* data = static_cast<Element*>(array_->pvData);
    // With 3 elements and position 1, slots 1 and 2 move to 2 and 3. The bytes of copy then go
    // into slot 1 and the array owns them, so copy is not freed.
    std::memmove(static_cast<void*>(data + position + 1), static_cast<const void*>(data + position),
                 (count_ - position) * sizeof(Element));
    std::memcpy(static_cast<void*>(data + position), static_cast<const void*>(&copy), sizeof(Element));
    ++count_;
}

// Call it once. array_ is cleared first so that the destructor leaves the array alone, also when
// the trim raises an error.
template <VARTYPE Vt>
SAFEARRAY* SafeArrayBuilder<Vt>::Detach() {
    SAFEARRAY* array = array_;
    array_ = nullptr;
    SafeArrayUnlock(array);
    if (count_ == 0) {
        SafeArrayDestroy(array);
        return nullptr;
    }
    if (array->rgsabound[0].cElements != count_) {
        SAFEARRAYBOUND bound{count_, array->rgsabound[0].lLbound};
        HRESULT hr = SafeArrayRedim(array, &bound);
        if (FAILED(hr)) {
            SafeArrayDestroy(array);
            com::raise_error(E_OUTOFMEMORY);
        }
    }
    return array;
}

// The members are defined in this source file, so other files can link only against the element
// types instantiated here.
template class SafeArrayBuilder<VT_VARIANT>;
template class SafeArrayBuilder<VT_BSTR>;

}  // namespace tvmxint
