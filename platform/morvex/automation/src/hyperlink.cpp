// Hyperlink types, hyperlinks and hyperlink collections.
#include "vob_object.h"

namespace morvex::automation {

namespace {

class HyperlinkType final : public VobObject<HyperlinkType, IMxHyperlinkType> {
public:
    HyperlinkType(const std::string& vob_tag, Dbid type) : VobObject({vob_tag, type}) {}

    bool answers(REFIID riid) const { return any_of(riid, {&IID_IMxHyperlinkType, &IID_IMxObject}); }

    HRESULT get_Name(BSTR* out) override {
        return guarded(iid(), [&] { return put_text(out, record().name()); });
    }
    HRESULT get_IsShared(VARIANT_BOOL* out) override {
        return guarded(iid(), [&] { return put_bool(out, record().master_kind == 1); });
    }

    HRESULT CreateHyperlink(IDispatch* from, BSTR from_text, IDispatch* to, BSTR to_text, LONG,
                            BSTR comment, IMxHyperlink** link) override {
        if (link) *link = nullptr;
        if (!from) return report(E_INVALIDARG, "A hyperlink needs a from-object.", iid());
        return guarded(iid(), [&] {
            ObjectIdentity from_id, to_id;
            if (!identity_of(from, from_id))
                return report(E_INVALIDARG, "The from-object is not an object of this server.", iid());
            if (from_id.vob_tag != id().vob_tag)
                return report(E_INVALIDARG, "The from-object lies in another VOB than the hyperlink type.", iid());
            bool has_to = to != nullptr;
            if (has_to && !identity_of(to, to_id))
                return report(E_INVALIDARG, "The to-object is not an object of this server.", iid());
            Vob& here = vob();
            ObjectRef to_ref;
            if (has_to) {
                Vob& there = open_vob(to_id.vob_tag);
                to_ref.dbid = to_id.dbid;
                to_ref.vob = there.info().replica;
            }
            EventInfo event = EventInfo::current(from_bstr(comment));
            // A client that tests for an equal hyperlink before making one
            // (the integration does) must not end up with two when another
            // process makes the same one between its test and its creation.
            Dbid made = here.create_hyperlink_once(id().dbid, ObjectRef{here.info().replica, from_id.dbid}, to_ref,
                                                   from_bstr(from_text), from_bstr(to_text), event);
            if (has_to && to_id.vob_tag != id().vob_tag)
                open_vob(to_id.vob_tag).add_incoming(here.info().replica, *here.hyperlink(made), to_id.dbid);
            if (link) {
                auto record = here.hyperlink(made);
                if (!record) fail(kNotFound, "The new hyperlink cannot be read back.");
                *link = make_hyperlink(HyperlinkSnapshot{id().vob_tag, *record});
            }
            return S_OK;
        });
    }

private:
    // Asks the object for the server's private interface; a foreign object does not answer it and
    // gives false. The identity is copied before Release, because the pointer belongs to the
    // object.
    static bool identity_of(IDispatch* object, ObjectIdentity& out) {
        IMxIdentity* identity = nullptr;
        if (FAILED(object->QueryInterface(IID_IMxIdentity, reinterpret_cast<void**>(&identity))) || !identity)
            return false;
        const ObjectIdentity* id = identity->identity();
        if (id) out = *id;
        identity->Release();
        return id != nullptr;
    }
    // Throws when the type is gone, so callers have to run it inside guarded().
    TypeRecord record() {
        auto type = vob().type(id().dbid);
        if (!type) fail(kNotFound, "The hyperlink type no longer exists.");
        return *type;
    }
};

// Works from the snapshot taken when the object was made: names and texts come from it without a
// store access. The ends, their OIDs and Remove go to the store and can therefore fail later, for
// example when an end no longer exists.
class Hyperlink final : public VobObject<Hyperlink, IMxHyperlink> {
public:
    // The base is initialised before link_, so it reads the tag and dbid before the snapshot is
    // moved away.
    explicit Hyperlink(HyperlinkSnapshot link)
        : VobObject({link.vob_tag, link.record.dbid}), link_(std::move(link)) {}

    bool answers(REFIID riid) const { return any_of(riid, {&IID_IMxHyperlink, &IID_IMxObject}); }

    HRESULT get_Name(BSTR* out) override {
        // Type "uses", dbid 42 and tag "/vobs/lib" give uses@42@/vobs/lib.
        return put_text(out, link_.record.type_name + "@" + std::to_string(link_.record.dbid) + "@" + link_.vob_tag);
    }
    HRESULT get_Type(IMxHyperlinkType** out) override {
        if (!out) return E_POINTER;
        *out = make_hyperlink_type(link_.vob_tag, link_.record.type);
        return S_OK;
    }
    HRESULT get_FromText(BSTR* out) override { return put_text(out, link_.record.from_text); }
    HRESULT get_ToText(BSTR* out) override { return put_text(out, link_.record.to_text); }
    HRESULT get_TypeName(BSTR* out) override { return put_text(out, link_.record.type_name); }
    HRESULT get_From(IDispatch** out) override { return end_object(out, link_.record.from); }
    HRESULT get_To(IDispatch** out) override { return end_object(out, link_.record.to); }
    HRESULT get_FromOID(BSTR* out) override { return end_oid(out, link_.record.from); }
    HRESULT get_ToOID(BSTR* out) override { return end_oid(out, link_.record.to); }
    HRESULT get_HasToObject(VARIANT_BOOL* out) override { return put_bool(out, link_.record.to.dbid != 0); }
    HRESULT get_VOB(IMxVob** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return guarded(iid(), [&] {
            *out = make_vob(link_.vob_tag);
            return S_OK;
        });
    }
    HRESULT Remove(BSTR comment) override {
        return guarded(iid(), [&] {
            Vob& here = vob();
            // Another object or process may have removed the hyperlink since the snapshot, so the
            // store is asked first.
            if (!here.hyperlink(link_.record.dbid))
                return report(E_FAIL, "The hyperlink was removed already.", iid());
            here.remove_hyperlink(link_.record.dbid, EventInfo::current(from_bstr(comment)));
            // Refers to the snapshot and not to the store, so it is still valid after the removal
            // above.
            const ObjectRef& to = link_.record.to;
            // Only a to-end in another VOB has an incoming entry to take back; a missing end or
            // one in this VOB needs nothing more.
            if (to.dbid != 0 && !to.vob.is_null() && to.vob != here.info().replica)
                api::store().vob_by_replica(to.vob).remove_incoming(here.info().replica, link_.record.dbid);
            return S_OK;
        });
    }

private:
    // The tag of the VOB an end lies in.
    std::string end_vob(const ObjectRef& end) {
        // A null replica or this VOB's own one means the end is local, and the snapshot's tag is
        // used without a registry lookup.
        if (end.vob.is_null() || end.vob == vob().info().replica) return link_.vob_tag;
        auto tag = api::store().find_vob_by_replica(end.vob);
        if (!tag) fail(kNotFound, "The VOB of the hyperlink's other end is not registered.");
        return tag->tag;
    }
    HRESULT end_oid(BSTR* out, const ObjectRef& end) {
        return guarded(iid(), [&] {
            // A dbid of 0 means there is no such end; the OID is then an empty string, not an
            // error.
            if (end.dbid == 0) return put_text(out, std::string());
            return put_text(out, open_vob(end_vob(end)).require_object(end.dbid).oid.to_string());
        });
    }
    HRESULT end_object(IDispatch** out, const ObjectRef& end) {
        if (!out) return E_POINTER;
        *out = nullptr;
        // A missing end gives S_OK with a null object, so callers test HasToObject or the pointer
        // and not the result code.
        if (end.dbid == 0) return S_OK;
        return guarded(iid(), [&] {
            std::string tag = end_vob(end);
            Vob& there = open_vob(tag);
            ObjectRecord object = there.require_object(end.dbid);
            // The object's meta-type decides which wrapper is made. View tag and path stay empty,
            // as a hyperlink end is not seen through a view. A further kind of end needs a branch
            // here, or it is reported as an error.
            if (is_version_mtype(object.mtype)) *out = make_version(VersionRef{tag, end.dbid, {}, {}});
            else if (object.mtype == kMtVob) *out = make_vob(tag);
            else if (object.mtype == kMtHyperlinkType) *out = make_hyperlink_type(tag, end.dbid);
            else return report(E_FAIL, std::string("The hyperlink ends at a ") + mtype_name(object.mtype) +
                                           ", which this server does not hand out.", iid());
            return S_OK;
        });
    }

    HyperlinkSnapshot link_;
};

// A fixed list of snapshots: Hyperlink objects are made when an item is read or enumerated, so
// reading the same index twice gives two distinct objects.
class Hyperlinks final : public DualObject<Hyperlinks, IMxHyperlinks> {
public:
    Hyperlinks(std::vector<HyperlinkSnapshot> links, std::string type_name)
        : links_(std::move(links)), type_name_(std::move(type_name)) {}

    bool answers(REFIID riid) const { return riid == IID_IMxHyperlinks; }

    HRESULT get_Count(LONG* out) override { return put_long(out, static_cast<long>(links_.size())); }
    HRESULT get_Item(LONG index, IMxHyperlink** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (index < 1 || index > static_cast<LONG>(links_.size()))
            return report(E_INVALIDARG, "Hyperlink index out of range: " + std::to_string(index) + ".",
                          IID_IMxHyperlinks);
        *out = make_hyperlink(links_[index - 1]);
        return S_OK;
    }
    HRESULT get_TypeName(BSTR* out) override { return put_text(out, type_name_); }
    HRESULT get_ToTexts(VARIANT* out) override {
        std::vector<std::string> texts;
        for (const HyperlinkSnapshot& l : links_) texts.push_back(l.record.to_text);
        return put_names(out, texts);
    }
    HRESULT get__NewEnum(IUnknown** out) override {
        if (!out) return E_POINTER;
        std::vector<IDispatch*> items;
        // make_hyperlink returns an object with one reference, which the enumerator takes over; no
        // AddRef is needed here, unlike in Versions.
        for (const HyperlinkSnapshot& l : links_) items.push_back(make_hyperlink(l));
        return make_enumerator(std::move(items), out);
    }

private:
    std::vector<HyperlinkSnapshot> links_;
    std::string type_name_;
};

}  // namespace

IMxHyperlinkType* make_hyperlink_type(const std::string& vob_tag, Dbid type) {
    return new HyperlinkType(vob_tag, type);
}
IMxHyperlink* make_hyperlink(const HyperlinkSnapshot& link) { return new Hyperlink(link); }
IMxHyperlinks* make_hyperlinks(std::vector<HyperlinkSnapshot> links, const std::string& type_name) {
    return new Hyperlinks(std::move(links), type_name);
}

// Collects the hyperlinks page by page into snapshots. An unknown type name gives an empty list,
// whereas an unknown VOB tag throws from open_vob.
std::vector<HyperlinkSnapshot> hyperlinks_from(const std::string& vob_tag, Dbid object,
                                               const std::string& type_name) {
    std::vector<HyperlinkSnapshot> links;
    Vob& vob = open_vob(vob_tag);
    auto type = vob.find_type(kMtHyperlinkType, type_name);
    if (!type) return links;
    Dbid after = 0;
    while (true) {
        IdPage page = vob.hyperlinks_at(object, 1, type->dbid(), after, 256);
        // An id whose record can no longer be read is skipped, so the result may be shorter than
        // the pages.
        for (std::int64_t id : page.ids)
            if (auto record = vob.hyperlink(id)) links.push_back({vob_tag, *record});
        if (page.ids.empty() || page.next == 0) break;
        // The cursor for the next page; without it the loop would read the first page for ever.
        after = page.next;
    }
    return links;
}

}  // namespace morvex::automation
