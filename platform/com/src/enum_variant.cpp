// The snapshot VARIANT enumerator.
#include "com/enum_variant.h"

#include "com/single_unknown.h"

#include <memory>
#include <new>
#include <vector>

namespace {

// Owns deep copies of the caller's values. A VARIANT has no destructor of its own, so strings and
// interface references inside it are released only by this VariantClear loop.
struct Snapshot {
    std::vector<VARIANT> items;
    ~Snapshot() {
        for (VARIANT& v : items) VariantClear(&v);
    }
};

// Walks an immutable snapshot with a private position. Clones share the snapshot but not the
// position, so moving one leaves the others where they are. position_ stays between 0 and the item
// count, which the subtraction in Skip relies on.
class VariantEnumerator final : public com::SingleUnknown<VariantEnumerator, IEnumVARIANT> {
public:
    VariantEnumerator(std::shared_ptr<const Snapshot> items, std::size_t position)
        : items_(std::move(items)), position_(position) {}

    HRESULT Next(ULONG celt, VARIANT* out, ULONG* fetched) override {
        if (fetched) *fetched = 0;
        if (celt == 0) return S_OK;
        if (!out) return E_POINTER;
        if (celt > 1 && !fetched) return E_INVALIDARG;
        ULONG n = 0;
        while (n < celt && position_ < items_->items.size()) {
            // VariantCopy clears its destination first, so the caller's possibly uninitialised
            // slot must hold a valid empty value by then.
            VariantInit(&out[n]);
            HRESULT hr = VariantCopy(&out[n], &items_->items[position_]);
            if (FAILED(hr)) {
                // All or nothing: the copies already handed out are cleared and the position
                // returns to where this call began.
                for (ULONG k = 0; k < n; ++k) VariantClear(&out[k]);
                position_ -= n;
                return hr;
            }
            ++n;
            ++position_;
        }
        if (fetched) *fetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override {
        // With 5 items at position 3, left is 2: Skip(2) reaches 5 with S_OK, while Skip(4) stops
        // at 5 with S_FALSE.
        std::size_t left = items_->items.size() - position_;
        if (celt > left) {
            position_ = items_->items.size();
            return S_FALSE;
        }
        position_ += celt;
        return S_OK;
    }
    HRESULT Reset() override {
        position_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumVARIANT** out) override {
        if (!out) return E_POINTER;
        *out = new (std::nothrow) VariantEnumerator(items_, position_);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

private:
    friend class com::SingleUnknown<VariantEnumerator, IEnumVARIANT>;
    ~VariantEnumerator() = default;
    std::shared_ptr<const Snapshot> items_;
    std::size_t position_;
};

}  // namespace

namespace com {

HRESULT CreateVariantEnumerator(std::span<const VARIANT> items, IEnumVARIANT** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::shared_ptr<Snapshot> snapshot;
    try {
        snapshot = std::make_shared<Snapshot>();
        // Room for each item is taken inside the try, so push_back below does not allocate.
        snapshot->items.reserve(items.size());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    for (const VARIANT& item : items) {
        VARIANT copy;
        VariantInit(&copy);
        HRESULT hr = VariantCopy(&copy, &item);
        // The snapshot's destructor clears the items copied so far; *out is still null.
        if (FAILED(hr)) return hr;
        snapshot->items.push_back(copy);
    }
    *out = new (std::nothrow) VariantEnumerator(std::move(snapshot), 0);
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace com
