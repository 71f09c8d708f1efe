// The versions collection and the VARIANT enumerator.
#include "vob_object.h"

namespace morvex::automation {

namespace {

// An enumerator over a fixed list of objects; each clone shares nothing.
class Enumerator final : public IEnumVARIANT {
public:
    explicit Enumerator(std::vector<IDispatch*> items, std::size_t position = 0)
        : items_(std::move(items)), position_(position) {
        ++module_lock_count();
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IEnumVARIANT) return E_NOINTERFACE;
        *ppv = static_cast<IEnumVARIANT*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT Next(ULONG count, VARIANT* out, ULONG* fetched) override {
        if (fetched) *fetched = 0;
        if (count > 0 && !out) return E_POINTER;
        if (count > 1 && !fetched) return E_POINTER;
        ULONG n = 0;
        while (n < count && position_ < items_.size()) {
            VariantInit(&out[n]);
            out[n].vt = VT_DISPATCH;
            out[n].pdispVal = items_[position_++];
            out[n].pdispVal->AddRef();
            ++n;
        }
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        std::size_t left = items_.size() - position_;
        position_ += std::min<std::size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        position_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumVARIANT** out) override {
        if (!out) return E_POINTER;
        for (IDispatch* item : items_) item->AddRef();
        *out = new Enumerator(items_, position_);
        return S_OK;
    }

private:
    ~Enumerator() {
        for (IDispatch* item : items_) item->Release();
        --module_lock_count();
    }

    std::atomic<ULONG> refs_{1};
    std::vector<IDispatch*> items_;
    std::size_t position_;
};

class Versions final : public DualObject<Versions, IMxVersions> {
public:
    bool answers(REFIID riid) const { return riid == IID_IMxVersions; }

    HRESULT get_Count(LONG* out) override { return put_long(out, static_cast<long>(items_.size())); }
    HRESULT Add(IMxVersion* version) override {
        if (!version) return report(E_INVALIDARG, "No version to add.", IID_IMxVersions);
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
        std::vector<IDispatch*> items;
        for (IMxVersion* v : items_) {
            v->AddRef();
            items.push_back(v);
        }
        *out = make_enumerator(std::move(items));
        return S_OK;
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
    bool in_range(LONG index) const { return index >= 1 && index <= static_cast<LONG>(items_.size()); }
    HRESULT out_of_range(LONG index) {
        return report(E_INVALIDARG, "Version index out of range: " + std::to_string(index) + ".", IID_IMxVersions);
    }
    std::vector<IMxVersion*> items_;
};

}  // namespace

IEnumVARIANT* make_enumerator(std::vector<IDispatch*> items) { return new Enumerator(std::move(items)); }
IMxVersions* make_versions() { return new Versions(); }

}  // namespace morvex::automation
