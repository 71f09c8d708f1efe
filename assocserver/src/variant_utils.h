#pragma once
// The array and enumeration utilities of the server.
//
// EnumVariantIterator walks an IEnumVARIANT in batches (Reset, then Next of
// `batch` items until a batch comes back empty). A failing Next raises
// com::AutomationError with the enumerator's HRESULT: the walk must not pass
// for complete when it was cut short.
//
// SafeArrayBuilder<VT_VARIANT or VT_BSTR> builds a one-dimensional safe array
// (kept locked while it is built), doubling its size when full and trimmed to
// the number of elements when detached. An array that cannot be made or grown
// raises com::AutomationError(E_OUTOFMEMORY).
#include <vector>

#include "com/dispatch.h"
#include "com/ptr.h"
#include "com/safearray.h"

namespace tvmxint {

class EnumVariantIterator {
public:
    // `enumerator` must not be null; a batch of 0 counts as 1.
    EnumVariantIterator(IEnumVARIANT* enumerator, ULONG batch);
    ~EnumVariantIterator();
    EnumVariantIterator(const EnumVariantIterator&) = delete;
    EnumVariantIterator& operator=(const EnumVariantIterator&) = delete;

    void Begin();                       // reset, then fetch the first batch
    bool AtEnd() const { return position_ >= fetched_; }
    const VARIANT& Current() const { return buffer_[position_]; }
    void Advance();                     // next item, fetching the next batch when needed

private:
    void Fetch();
    void ClearBuffer();
    com::Ptr<IEnumVARIANT> enumerator_;
    std::vector<VARIANT> buffer_;
    ULONG fetched_ = 0;
    ULONG position_ = 0;
};

template <VARTYPE Vt>
class SafeArrayBuilder {
    static_assert(Vt == VT_VARIANT || Vt == VT_BSTR);

public:
    using Element = std::conditional_t<Vt == VT_VARIANT, VARIANT, BSTR>;

    // `capacity` 0 means 100.
    SafeArrayBuilder(ULONG capacity, LONG lower_bound);
    ~SafeArrayBuilder();
    SafeArrayBuilder(const SafeArrayBuilder&) = delete;
    SafeArrayBuilder& operator=(const SafeArrayBuilder&) = delete;

    // Inserts a copy of `value` at `position` (0 ... count), moving the
    // elements from there up by one.
    void Insert(ULONG position, const Element& value);
    void Append(const Element& value) { Insert(count_, value); }
    ULONG Count() const { return count_; }
    // Allocated elements (for tests of the growth rule).
    ULONG Capacity() const { return array_ ? array_->rgsabound[0].cElements : 0; }
    // The finished array (trimmed to Count()) for the caller to own; null and
    // nothing left when no element was added.
    SAFEARRAY* Detach();

private:
    SAFEARRAY* array_ = nullptr;
    ULONG count_ = 0;
};

using VariantArrayBuilder = SafeArrayBuilder<VT_VARIANT>;
using BstrArrayBuilder = SafeArrayBuilder<VT_BSTR>;

}  // namespace tvmxint
