// The versions collection and the VARIANT enumerator.
#include "com/enum_variant.h"
#include "vob_object.h"

namespace morvex::automation {

namespace {

// A one-based, changeable list of versions whose entries each hold one COM reference: Add takes
// it, Remove and the destructor give it back. Error texts go through report(), which also sets the
// thread's error info.
class Versions final : public DualObject<Versions, IMxVersions> {
public:
    bool answers(REFIID riid) const { return riid == IID_IMxVersions; }

    HRESULT get_Count(LONG* out) override { return put_long(out, static_cast<long>(items_.size())); }
    HRESULT Add(IMxVersion* version) override {
        if (!version) return report(E_INVALIDARG, "No version to add.", IID_IMxVersions);
        // The list's own reference, separate from the caller's; Remove or the destructor releases
        // it.
        version->AddRef();
        items_.push_back(version);
        return S_OK;
    }
    HRESULT get_Item(LONG index, IMxVersion** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!in_range(index)) return out_of_range(index);
        *out = items_[index - 1];
        (*out)->AddRef();
        return S_OK;
    }
    HRESULT get__NewEnum(IUnknown** out) override {
        if (!out) return E_POINTER;
        // The enumerator takes over one reference per item, so each version gets an AddRef first;
        // without it the list's own references would be used up.
        std::vector<IDispatch*> items;
        for (IMxVersion* v : items_) {
            v->AddRef();
            items.push_back(v);
        }
        return make_enumerator(std::move(items), out);
    }
    HRESULT Remove(LONG index) override {
        if (!in_range(index)) return out_of_range(index);
        items_[index - 1]->Release();
        items_.erase(items_.begin() + (index - 1));
        return S_OK;
    }

    ~Versions() {
        for (IMxVersion* v : items_) v->Release();
    }

private:
    // With three versions the valid indexes are 1 to 3, and index 3 reads items_[2]; in an empty
    // list no index passes.
    bool in_range(LONG index) const { return index >= 1 && index <= static_cast<LONG>(items_.size()); }
    HRESULT out_of_range(LONG index) {
        return report(E_INVALIDARG, "Version index out of range: " + std::to_string(index) + ".", IID_IMxVersions);
    }
    std::vector<IMxVersion*> items_;
};

}  // namespace

// Wraps each pointer in a VT_DISPATCH variant without an AddRef, so clearing the variants at the
// end releases the references passed in, whether or not the enumerator was made.
HRESULT make_enumerator(std::vector<IDispatch*> items, IUnknown** out) {
    *out = nullptr;
    std::vector<VARIANT> variants(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        VariantInit(&variants[i]);
        variants[i].vt = VT_DISPATCH;
        variants[i].pdispVal = items[i];
    }
    IEnumVARIANT* enumerator = nullptr;
    HRESULT hr = com::CreateVariantEnumerator(variants, &enumerator);
    for (VARIANT& v : variants) VariantClear(&v);  // the enumerator holds its own references
    *out = enumerator;
    return hr;
}
IMxVersions* make_versions() { return new Versions(); }

}  // namespace morvex::automation
