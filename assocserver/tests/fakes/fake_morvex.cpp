/*
 * Serves COM objects that are thin handles onto one shared in-memory world: a version, VOB or
 * hyperlink object keeps just an index or number and looks its data up when called. The path runs
 * from the application to a version found by identity, then to its hyperlinks through a collection
 * and an enumerator, or to its VOB and the hyperlink type that creates new links. Entries are
 * flagged as removed rather than erased, which keeps the stored indexes valid. Fault fields are
 * read at call time, so a change also affects objects that already exist.
 */
#include "fake_morvex.h"

#include "com/bstr.h"
#include "fake_dispatch.h"

namespace fakes {
namespace {

#define MX_NOTIMPL(...) \
    HRESULT __VA_ARGS__ override { return E_NOTIMPL; }

// An empty text still gives an allocated BSTR of length 0, so a null result means that the
// allocation failed.
HRESULT put_text(BSTR* out, std::u16string_view text) {
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(text.data(), UINT(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Digits are ASCII, so widening each char gives the right UTF-16 unit: prefix "oid-" and 3 make
// "oid-3".
std::u16string numbered(std::u16string_view prefix, size_t n) {
    std::u16string text(prefix);
    std::string digits = std::to_string(n);
    for (char c : digits) text.push_back(char16_t(c));
    return text;
}

// A null BSTR reads as an empty string, as is the COM convention. Taking the length from
// SysStringLen keeps embedded null characters.
std::u16string bstr_text(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : std::u16string(); }

// A fake of interface I; every member call counts in the world.
template <class I>
class MxUnknown : public SlotObject<I> {
protected:
    // Call this once per member: each use adds one to the count. Helpers such as Link() and Data()
    // go to mx_world() directly so that they add nothing more. Members made by MX_NOTIMPL return
    // without counting.
    static MxWorld& W() {
        ++mx_world().calls;
        return mx_world();
    }
};

// The IMxObject members nobody here reads.
template <class I>
class MxObjectBase : public MxUnknown<I> {
public:
    MX_NOTIMPL(get_Comment(BSTR*))
    MX_NOTIMPL(get_CreatedBy(BSTR*))
    MX_NOTIMPL(get_CreatedDate(BSTR*))
    MX_NOTIMPL(get_Owner(BSTR*))
    MX_NOTIMPL(get_Group(BSTR*))
    MX_NOTIMPL(get_IsLocked(VARIANT_BOOL*))
    MX_NOTIMPL(get_Hyperlinks(BSTR, IMxHyperlinks**))
    MX_NOTIMPL(get_OID(BSTR*))
    MX_NOTIMPL(get_VOBFamilyUUID(BSTR*))

protected:
    bool Answers(REFIID riid) const override { return riid == IID_IMxObject; }
};

class FakeHyperlink final : public MxObjectBase<IMxHyperlink> {
public:
    explicit FakeHyperlink(int number) : number_(number) {}
    // Link numbers start at 1 and follow the order of creation, so number 3 is links[2]. The
    // object keeps the number, not a pointer, because adding a link can reallocate the vector.
    MxLink& Link() const { return mx_world().links.at(size_t(number_ - 1)); }

    HRESULT get_Name(BSTR* name) override {
        W();
        // Link 3 is named "CrmRequest@3@\proj"; the VOB part is fixed and does not follow the
        // link's own VOB.
        return put_text(name, numbered(u"CrmRequest@", size_t(number_)) + u"@\\proj");
    }
    // The comma runs W() for its count, then returns the result of put_text.
    HRESULT get_FromText(BSTR* text) override { return W(), put_text(text, Link().from_text); }
    HRESULT get_ToText(BSTR* text) override { return W(), put_text(text, Link().to_text); }
    HRESULT Remove(BSTR) override {
        MxWorld& w = W();
        // An injected fault comes first and leaves the link live, so the same Remove can succeed
        // once the fault is cleared. A second Remove of a removed link fails.
        if (FAILED(w.fail_remove)) return FailWith(w.fail_remove, u"the hyperlink is locked");
        if (Link().removed) return FailWith(E_FAIL, u"the hyperlink is gone");
        Link().removed = true;
        return S_OK;
    }
    MX_NOTIMPL(get_Type(IMxHyperlinkType**))
    MX_NOTIMPL(get_From(IDispatch**))
    MX_NOTIMPL(get_To(IDispatch**))
    MX_NOTIMPL(get_TypeName(BSTR*))
    MX_NOTIMPL(get_FromOID(BSTR*))
    MX_NOTIMPL(get_ToOID(BSTR*))
    MX_NOTIMPL(get_VOB(IMxVob**))
    MX_NOTIMPL(get_HasToObject(VARIANT_BOOL*))

private:
    int number_;
};

// Walks its own copy of the link numbers. It derives from FakeUnknown directly, so Next does its
// own counting.
class FakeEnum final : public FakeUnknown<IEnumVARIANT> {
public:
    explicit FakeEnum(std::vector<int> numbers) : numbers_(std::move(numbers)) {}
    HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override {
        MxWorld& w = mx_world();
        ++w.calls;
        ++w.enumerator_fetches;
        // Cleared up front so that a failing call reports no items.
        if (fetched) *fetched = 0;
        ULONG n = 0;
        while (n < count && position_ < total()) {
            // The limit counts items over the enumerator's whole life, not per call. With
            // fail_next_after 2 and three links, Next(1) succeeds twice and the third call fails,
            // while a single Next(3) fails on its third item.
            if (w.fail_next_after >= 0 && handed_ >= w.fail_next_after) {
                // A failing call hands over nothing, so the items already filled in are released
                // here.
                for (ULONG i = 0; i < n; ++i) VariantClear(&items[i]);
                return w.fail_next_hr;
            }
            VariantInit(&items[n]);
            if (w.odd_item && position_ == 0) {
                items[n].vt = VT_I4;
                items[n].lVal = 7;
            } else {
                items[n].vt = VT_DISPATCH;
                // The odd item takes position 0 and shifts the links by one: position 1 then reads
                // numbers_[0]. The new object's first reference passes to the VARIANT.
                items[n].pdispVal = new FakeHyperlink(numbers_[size_t(position_ - (w.odd_item ? 1 : 0))]);
            }
            ++position_;
            ++handed_;
            ++n;
        }
        if (fetched) *fetched = n;
        // S_FALSE tells the caller that fewer items than requested were left; Next(5) on three
        // links fills three and returns S_FALSE.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        position_ = std::min(total(), position_ + int(count));
        return S_OK;
    }
    HRESULT Reset() override {
        // Only the position goes back; handed_ keeps its value, so a rewind does not postpone an
        // injected failure.
        position_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumVARIANT**) override { return E_NOTIMPL; }

private:
    int total() const { return int(numbers_.size()) + (mx_world().odd_item ? 1 : 0); }
    std::vector<int> numbers_;
    int position_ = 0;
    int handed_ = 0;
};

// A snapshot: links created later do not show up in it, and links removed later are still counted
// and enumerated.
class FakeHyperlinks final : public MxUnknown<IMxHyperlinks> {
public:
    explicit FakeHyperlinks(std::vector<int> numbers) : numbers_(std::move(numbers)) {}
    HRESULT get_Count(LONG* count) override {
        W();
        *count = LONG(numbers_.size());
        return S_OK;
    }
    HRESULT get__NewEnum(IUnknown** enumerator) override {
        // Each enumerator gets its own copy of the numbers and its own position, so several can
        // run over one collection independently.
        W();
        *enumerator = new FakeEnum(numbers_);
        return S_OK;
    }
    MX_NOTIMPL(get_Item(LONG, IMxHyperlink**))
    MX_NOTIMPL(get_TypeName(BSTR*))
    MX_NOTIMPL(get_ToTexts(VARIANT*))

private:
    std::vector<int> numbers_;
};

class FakeHyperlinkType final : public MxObjectBase<IMxHyperlinkType> {
public:
    // Defined after FakeVersion, whose complete type the cast of the from-object needs.
    HRESULT CreateHyperlink(IDispatch* from, BSTR fromText, IDispatch* to, BSTR toText, LONG unidirectional,
                            BSTR comment, IMxHyperlink** link) override;
    HRESULT get_Name(BSTR* name) override { return W(), put_text(name, u"CrmRequest"); }
    MX_NOTIMPL(get_IsShared(VARIANT_BOOL*))
};

class FakeView final : public MxUnknown<IMxView> {
public:
    HRESULT get_TagName(BSTR* tag) override { return put_text(tag, W().view_tag); }
    MX_NOTIMPL(get_Root(BSTR*))
    MX_NOTIMPL(get_IsSnapshot(VARIANT_BOOL*))
    MX_NOTIMPL(get_ConfigSpec(BSTR*))
    MX_NOTIMPL(get_UUID(BSTR*))
    MX_NOTIMPL(get_Host(BSTR*))
    MX_NOTIMPL(get_Owner(BSTR*))
};

class FakeVob final : public MxObjectBase<IMxVob> {
public:
    explicit FakeVob(size_t index) : index_(index) {}
    HRESULT get_TagName(BSTR* tag) override { return put_text(tag, W().vobs.at(index_).tag); }
    HRESULT get_HyperlinkType(BSTR name, LONG, IMxHyperlinkType** type) override {
        MxWorld& w = W();
        *type = nullptr;
        // Both a different type name and a VOB set up without the type give the same failure, with
        // name and tag in the error text.
        if (bstr_text(name) != u"CrmRequest" || !w.vobs.at(index_).has_crm_type)
            return FailWith(E_FAIL, u"no hyperlink type " + bstr_text(name) + u" in " + w.vobs.at(index_).tag);
        *type = new FakeHyperlinkType();
        return S_OK;
    }
    MX_NOTIMPL(get_StoragePath(BSTR*))
    MX_NOTIMPL(get_Host(BSTR*))
    MX_NOTIMPL(get_ReplicaUUID(BSTR*))
    MX_NOTIMPL(get_ReplicaName(BSTR*))
    MX_NOTIMPL(get_IsPublic(VARIANT_BOOL*))
    MX_NOTIMPL(get_MountOptions(BSTR*))
    MX_NOTIMPL(get_TagComment(BSTR*))
    MX_NOTIMPL(get_ElementTypes(VARIANT*))
    MX_NOTIMPL(get_BranchTypes(VARIANT*))
    MX_NOTIMPL(get_LabelTypes(VARIANT*))
    MX_NOTIMPL(get_AttributeTypes(VARIANT*))
    MX_NOTIMPL(get_HyperlinkTypes(VARIANT*))
    MX_NOTIMPL(get_TriggerTypes(VARIANT*))
    MX_NOTIMPL(get_ElementCount(LONG*))
    MX_NOTIMPL(get_Elements(VARIANT*))
    MX_NOTIMPL(get_CheckedOutElements(VARIANT*))

private:
    size_t index_;
};

// Returns vobs.size() when no VOB has the UUID, so callers must compare before they index. Removed
// VOBs are still found here; get_VOBFromFamily checks that flag itself.
size_t vob_index(const MxWorld& w, std::u16string_view uuid) {
    for (size_t i = 0; i < w.vobs.size(); ++i)
        if (w.vobs[i].uuid == uuid) return i;
    return w.vobs.size();
}

class FakeVersion final : public MxObjectBase<IMxVersion> {
public:
    explicit FakeVersion(int index) : index_(index) {}
    // Returns a reference into the world's vector, valid until a version is added. The index is
    // the zero-based one from AddVersion.
    MxVersionData& Data() const { return mx_world().versions.at(size_t(index_)); }
    int Index() const { return index_; }

    HRESULT get_Hyperlinks(BSTR typeName, IMxHyperlinks** links) override {
        MxWorld& w = W();
        *links = nullptr;
        if (FAILED(w.fail_hyperlinks)) return FailWith(w.fail_hyperlinks, u"the VOB is not reachable");
        std::vector<int> numbers;
        // The numbers are gathered now, under the exact type name asked for. A link belongs to the
        // version only if VOB UUID and OID both match.
        for (const MxLink& link : w.links)
            if (!link.removed && link.type == bstr_text(typeName) && link.vob_uuid == Data().vob_uuid &&
                link.from_oid == Data().oid)
                numbers.push_back(link.number);
        *links = new FakeHyperlinks(std::move(numbers));
        return S_OK;
    }
    HRESULT get_OID(BSTR* oid) override {
        MxWorld& w = W();
        // One fault covers both halves of the identity, this OID and the VOB family UUID below.
        if (FAILED(w.fail_identity)) return FailWith(w.fail_identity, u"the version cannot be read");
        return put_text(oid, Data().oid);
    }
    HRESULT get_VOBFamilyUUID(BSTR* uuid) override {
        MxWorld& w = W();
        if (FAILED(w.fail_identity)) return FailWith(w.fail_identity, u"the version cannot be read");
        return put_text(uuid, Data().vob_uuid);
    }
    HRESULT get_Path(BSTR* path) override { return W(), put_text(path, Data().path); }
    HRESULT get_View(IMxView** view) override {
        W();
        *view = new FakeView();
        return S_OK;
    }
    HRESULT get_VOB(IMxVob** vob) override {
        MxWorld& w = W();
        *vob = new FakeVob(vob_index(w, Data().vob_uuid));
        return S_OK;
    }
    MX_NOTIMPL(get_ExtendedPath(BSTR*))
    MX_NOTIMPL(get_IsCheckedOut(VARIANT_BOOL*))
    MX_NOTIMPL(get_IsDirectory(VARIANT_BOOL*))
    MX_NOTIMPL(get_CheckedOutBy(BSTR*))
    MX_NOTIMPL(get_Identifier(BSTR*))
    MX_NOTIMPL(get_BranchPath(BSTR*))
    MX_NOTIMPL(get_VersionNumber(LONG*))
    MX_NOTIMPL(get_Predecessor(IMxVersion**))

protected:
    // This override replaces the one in MxObjectBase, so IID_IMxObject has to be listed again.
    bool Answers(REFIID riid) const override {
        return riid == IID_IMxVersion || riid == IID_IMxFileSystemItem || riid == IID_IMxObject;
    }

private:
    int index_;
};

HRESULT FakeHyperlinkType::CreateHyperlink(IDispatch* from, BSTR fromText, IDispatch* to, BSTR toText,
                                           LONG unidirectional, BSTR comment, IMxHyperlink** link) {
    MxWorld& w = W();
    if (link) *link = nullptr;
    if (FAILED(w.fail_create)) return FailWith(w.fail_create, u"the VOB is locked");
    // Recognizes only this file's version objects, as it needs Data(). A null from-object also
    // gives a null result and is refused.
    auto* version = dynamic_cast<FakeVersion*>(from);
    if (!version) return FailWith(E_INVALIDARG, u"the from-object is no version");
    MxLink made;
    // Links stay in the vector after removal, so size plus one is a fresh number and matches the
    // position Link() computes.
    made.number = int(w.links.size()) + 1;
    made.vob_uuid = version->Data().vob_uuid;
    made.from_oid = version->Data().oid;
    made.from_text = bstr_text(fromText);
    made.to_text = bstr_text(toText);
    // Only the presence of a to-object is recorded; no reference to it is kept.
    made.had_to_object = to != nullptr;
    made.unidirectional = unidirectional;
    made.comment = bstr_text(comment);
    // The link is stored before its object is made, and it is created even if the caller passes no
    // link pointer.
    w.links.push_back(made);
    if (link) *link = new FakeHyperlink(made.number);
    return S_OK;
}

class FakeVersions final : public MxUnknown<IMxVersions> {
public:
    HRESULT get_Count(LONG* count) override {
        *count = LONG(items_.size());
        return S_OK;
    }
    HRESULT Add(IMxVersion* version) override {
        W();
        if (!version) return E_INVALIDARG;
        // The smart pointer keeps the version alive for as long as the collection holds it.
        items_.emplace_back(version);
        return S_OK;
    }
    HRESULT get_Item(LONG index, IMxVersion** version) override {
        // Items count from 1: with two versions, indexes 1 and 2 are valid and 0 and 3 are
        // refused.
        if (index < 1 || size_t(index) > items_.size()) return E_INVALIDARG;
        *version = items_[size_t(index) - 1].get();
        (*version)->AddRef();
        return S_OK;
    }
    MX_NOTIMPL(get__NewEnum(IUnknown**))
    MX_NOTIMPL(Remove(LONG))

private:
    std::vector<com::Ptr<IMxVersion>> items_;
};

class FakeApplication final : public MxUnknown<IMxApplication> {
public:
    HRESULT get_VersionFromIdentity(VARIANT* identity, IMxVersion** version) override {
        MxWorld& w = W();
        *version = nullptr;
        if (FAILED(w.fail_lookup)) return FailWith(w.fail_lookup, u"the lookup failed");
        // The identity must be a one-dimensional BSTR array with bounds 0 to 2, holding VOB family
        // UUID, OID and view tag in that order.
        if (!identity || identity->vt != (VT_ARRAY | VT_BSTR) || !identity->parray) return E_INVALIDARG;
        // These start values describe an empty array, so bounds that cannot be read are refused
        // below.
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(identity->parray, 1, &lower);
        SafeArrayGetUBound(identity->parray, 1, &upper);
        if (lower != 0 || upper != 2) return E_INVALIDARG;
        std::u16string texts[3];
        for (LONG i = 0; i < 3; ++i) {
            BSTR text = nullptr;
            // SafeArrayGetElement returns a copy of the string, which is why it is freed after the
            // conversion.
            SafeArrayGetElement(identity->parray, &i, &text);
            texts[i] = bstr_text(text);
            SysFreeString(text);
        }
        // Recorded before the search, so the view tag is kept even if no version matches. An
        // injected fault or a malformed identity leaves the earlier value in place.
        w.last_identity_view = texts[2];
        int index = w.FindVersion(texts[0], texts[1]);
        if (index < 0) return FailWith(E_FAIL, u"no version " + texts[1]);
        *version = new FakeVersion(index);
        return S_OK;
    }
    HRESULT CreateVersionsObject(IMxVersions** versions) override {
        W();
        *versions = new FakeVersions();
        return S_OK;
    }
    HRESULT get_VOBFromFamily(BSTR familyUuid, IMxVob** vob) override {
        MxWorld& w = W();
        *vob = nullptr;
        size_t index = vob_index(w, bstr_text(familyUuid));
        // The not-found value is tested first, because it is one past the end and must not be used
        // as an index.
        if (index == w.vobs.size() || w.vobs[index].removed) return FailWith(E_FAIL, u"no such VOB");
        *vob = new FakeVob(index);
        return S_OK;
    }
    MX_NOTIMPL(get_Version(BSTR, IMxVersion**))
    MX_NOTIMPL(get_VOB(BSTR, IMxVob**))
    MX_NOTIMPL(get_View(BSTR, IMxView**))
    MX_NOTIMPL(get_VOBTags(VARIANT*))
    MX_NOTIMPL(get_ViewTags(VARIANT*))
    MX_NOTIMPL(get_HostName(BSTR*))
    MX_NOTIMPL(get_Name(BSTR*))
    MX_NOTIMPL(get_ProductVersion(BSTR*))
    MX_NOTIMPL(get_CurrentUser(BSTR*))
    MX_NOTIMPL(get_HostRoot(BSTR*))
    MX_NOTIMPL(get_Region(BSTR*))
    MX_NOTIMPL(get_IsVersionControlled(BSTR, VARIANT_BOOL*))
    MX_NOTIMPL(get_ExtendedPath(BSTR, BSTR*))
    MX_NOTIMPL(get_HyperlinkType(BSTR, BSTR, IMxHyperlinkType**))
    MX_NOTIMPL(get_VOBFromPath(BSTR, IMxVob**))
    MX_NOTIMPL(get_ViewFromPath(BSTR, IMxView**))
    MX_NOTIMPL(get_CheckedOutFiles(BSTR, VARIANT*))
    MX_NOTIMPL(get_TriggerTypeNames(BSTR, VARIANT*))
    MX_NOTIMPL(get_HyperlinkTypeNames(BSTR, VARIANT*))
    MX_NOTIMPL(get_LabelTypeNames(BSTR, VARIANT*))
    MX_NOTIMPL(get_BranchTypeNames(BSTR, VARIANT*))
    MX_NOTIMPL(get_ElementTypeNames(BSTR, VARIANT*))
    MX_NOTIMPL(get_ReplicaUUID(BSTR, BSTR*))
    MX_NOTIMPL(get_VOBTagFromFamily(BSTR, BSTR*))
    MX_NOTIMPL(get_ViewFromUUID(BSTR, IMxView**))
    MX_NOTIMPL(get_Elements(BSTR, VARIANT*))
};

}  // namespace

// Created on first use and shared by all fakes, so links, faults and counts carry over until
// someone resets them.
MxWorld& mx_world() {
    static MxWorld world;
    return world;
}

// Versions with the same tag share one VOB, and has_crm_type counts only for the call that first
// adds the tag. In an empty world the first call makes "vob-uuid-1" and "oid-1" and returns index
// 0.
int MxWorld::AddVersion(std::u16string path, std::u16string vob_tag, bool has_crm_type) {
    size_t vob = vobs.size();
    for (size_t i = 0; i < vobs.size(); ++i)
        if (vobs[i].tag == vob_tag) vob = i;
    if (vob == vobs.size()) vobs.push_back(MxVobData{numbered(u"vob-uuid-", vob + 1), vob_tag, has_crm_type});
    versions.push_back(MxVersionData{vobs[vob].uuid, numbered(u"oid-", versions.size() + 1), std::move(path)});
    return int(versions.size()) - 1;
}

// Sets up a link without going through COM: no call is counted and fail_create has no effect. An
// unknown version index throws from at().
void MxWorld::AddLink(int version, std::u16string from_text, std::u16string to_text) {
    MxLink link;
    link.number = int(links.size()) + 1;
    link.vob_uuid = versions.at(size_t(version)).vob_uuid;
    link.from_oid = versions.at(size_t(version)).oid;
    link.from_text = std::move(from_text);
    link.to_text = std::move(to_text);
    links.push_back(std::move(link));
}

// Returns copies, so changing them does not alter the world. Unlike get_Hyperlinks, it does not
// filter by link type.
std::vector<MxLink> MxWorld::LinksOf(int version) const {
    std::vector<MxLink> result;
    for (const MxLink& link : links)
        if (!link.removed && link.vob_uuid == versions.at(size_t(version)).vob_uuid &&
            link.from_oid == versions.at(size_t(version)).oid)
            result.push_back(link);
    return result;
}

// Attach takes over the reference the new object starts with, without adding one.
com::Ptr<IMxVersion> MxWorld::Version(int index) {
    return com::Ptr<IMxVersion>::Attach(new FakeVersion(index));
}

// A removed version is skipped here, yet objects already made for it keep working because its data
// stays in place.
int MxWorld::FindVersion(std::u16string_view uuid, std::u16string_view oid) const {
    for (size_t i = 0; i < versions.size(); ++i)
        if (!versions[i].removed && versions[i].vob_uuid == uuid && versions[i].oid == oid) return int(i);
    return -1;
}

// Keeps ClassRegistration and the COM factory out of the header. The lambda captures nothing, so
// it converts to the plain function pointer that FakeFactory takes.
struct MxApplicationRegistration::Impl {
    ClassRegistration registration{CLSID_MxApplication, [] { return static_cast<IUnknown*>(new FakeApplication()); }};
};

MxApplicationRegistration::MxApplicationRegistration() : impl_(new Impl) {}
MxApplicationRegistration::~MxApplicationRegistration() { delete impl_; }
// Refers to the factory's own field: assigning a failure code makes later activations fail, and
// S_OK restores them. The reference is valid only while this registration lives.
HRESULT& MxApplicationRegistration::fail_create() { return impl_->registration.factory()->fail_with; }

}  // namespace fakes
