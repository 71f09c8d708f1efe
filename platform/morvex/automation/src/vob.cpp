// VOBs and views.
#include "vob_object.h"

namespace morvex::automation {

namespace {

// Exposes a VOB's properties from two sources: the tag record in the store's registry, read
// through tag() and text(), and the opened VOB itself, read through vob(). The dbid given to the
// base is that of the VOB's own object, so the shared members such as Owner and Comment describe
// the VOB as a whole.
class VobImpl final : public VobObject<VobImpl, IMxVob> {
public:
    VobImpl(const std::string& tag, Dbid vob_object) : VobObject({tag, vob_object}) {}

    bool answers(REFIID riid) const { return any_of(riid, {&IID_IMxVob, &IID_IMxObject}); }

    HRESULT get_TagName(BSTR* out) override { return text(out, [](const VobTagRecord& t) { return t.tag; }); }
    HRESULT get_StoragePath(BSTR* out) override {
        return text(out, [](const VobTagRecord& t) { return t.storage.string(); });
    }
    HRESULT get_Host(BSTR* out) override { return text(out, [](const VobTagRecord& t) { return t.host; }); }
    HRESULT get_ReplicaUUID(BSTR* out) override {
        return text(out, [](const VobTagRecord& t) { return t.replica.to_string(); });
    }
    HRESULT get_ReplicaName(BSTR* out) override {
        return guarded(iid(), [&] { return put_text(out, vob().info().replica_name); });
    }
    HRESULT get_IsPublic(VARIANT_BOOL* out) override {
        return guarded(iid(), [&] { return put_bool(out, tag().is_public); });
    }
    HRESULT get_MountOptions(BSTR* out) override {
        return text(out, [](const VobTagRecord& t) { return t.mount_options; });
    }
    HRESULT get_TagComment(BSTR* out) override {
        return text(out, [](const VobTagRecord& t) { return t.comment; });
    }
    // The six type properties differ only in the metatype they pass to types(), which returns the
    // names and not type objects.
    HRESULT get_ElementTypes(VARIANT* out) override { return types(out, kMtElementType); }
    HRESULT get_BranchTypes(VARIANT* out) override { return types(out, kMtBranchType); }
    HRESULT get_LabelTypes(VARIANT* out) override { return types(out, kMtLabelType); }
    HRESULT get_AttributeTypes(VARIANT* out) override { return types(out, kMtAttributeType); }
    HRESULT get_HyperlinkTypes(VARIANT* out) override { return types(out, kMtHyperlinkType); }
    HRESULT get_TriggerTypes(VARIANT* out) override { return types(out, kMtTriggerType); }
    HRESULT get_ElementCount(LONG* out) override {
        return guarded(iid(), [&] { return put_long(out, static_cast<long>(vob().elements().size())); });
    }
    HRESULT get_Elements(VARIANT* out) override {
        return guarded(iid(), [&] {
            std::vector<std::string> paths;
            // Paths are listed in the order elements() gives them, and ElementCount takes its size
            // from the same call.
            for (const ElementRecord& e : vob().elements()) paths.push_back(e.path);
            return put_names(out, paths);
        });
    }
    HRESULT get_CheckedOutElements(VARIANT* out) override {
        return guarded(iid(), [&] {
            std::vector<std::string> paths;
            // Each checkout record adds one path, so an element with two checkouts is listed
            // twice. A record whose element is no longer found is left out, and the rest of the
            // list is still returned.
            for (const VersionRecord& v : vob().checkouts())
                if (auto e = vob().element(v.element)) paths.push_back(e->path);
            return put_names(out, paths);
        });
    }
    // The LONG parameter is unnamed because its value has no effect on the lookup.
    HRESULT get_HyperlinkType(BSTR name, LONG, IMxHyperlinkType** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return guarded(iid(), [&] {
            std::string type_name = from_bstr(name);
            auto type = vob().find_type(kMtHyperlinkType, type_name);
            if (!type)
                return report(E_FAIL, "Hyperlink type not found: \"" + type_name + "\" in VOB \"" + id().vob_tag +
                                          "\".",
                              iid());
            *out = make_hyperlink_type(id().vob_tag, type->dbid());
            return S_OK;
        });
    }

private:
    // Looked up on every call, so a changed tag record shows at once, and a tag removed after the
    // object was made fails with the message below.
    VobTagRecord tag() {
        auto t = api::store().find_vob_tag(id().vob_tag);
        if (!t) fail(kNotFound, "Unable to find VOB \"" + id().vob_tag + "\".");
        return *t;
    }
    // Takes the field as a callable so that the tag lookup runs inside guarded; a failed lookup
    // then becomes the property's HRESULT.
    template <class Field>
    HRESULT text(BSTR* out, Field field) {
        return guarded(iid(), [&] { return put_text(out, field(tag())); });
    }
    HRESULT types(VARIANT* out, int mtype) {
        return guarded(iid(), [&] { return put_names(out, type_names(vob(), mtype)); });
    }
};

// Derives from DualObject directly, because a view is known by its tag alone and has no VOB tag
// and dbid for the shared VOB object members to work on.
class View final : public DualObject<View, IMxView> {
public:
    explicit View(std::string tag) : tag_(std::move(tag)) {}

    bool answers(REFIID riid) const { return riid == IID_IMxView; }

    HRESULT get_TagName(BSTR* out) override { return put_text(out, tag_); }
    HRESULT get_Root(BSTR* out) override {
        return guarded(IID_IMxView, [&] {
            // Uses find where the other properties use require, so an unknown view gives an empty
            // root with S_OK here, while IsSnapshot, ConfigSpec, UUID, Host and Owner go through
            // record().
            auto view = api::store().views().find(tag_);
            return put_text(out, view ? view->root.string() : std::string());
        });
    }
    HRESULT get_IsSnapshot(VARIANT_BOOL* out) override {
        return guarded(IID_IMxView, [&] { return put_bool(out, record().snapshot); });
    }
    HRESULT get_ConfigSpec(BSTR* out) override {
        return guarded(IID_IMxView, [&] { return put_text(out, record().config_spec); });
    }
    HRESULT get_UUID(BSTR* out) override {
        return guarded(IID_IMxView, [&] { return put_text(out, record().uuid.to_string()); });
    }
    HRESULT get_Host(BSTR* out) override {
        return guarded(IID_IMxView, [&] { return put_text(out, record().host); });
    }
    HRESULT get_Owner(BSTR* out) override {
        return guarded(IID_IMxView, [&] { return put_text(out, record().owner); });
    }

private:
    // Reads the registry afresh each time; nothing but the tag is cached, so a new config spec is
    // seen by existing objects.
    ViewRecord record() { return api::store().views().require(tag_); }
    std::string tag_;
};

}  // namespace

// The VOB is opened once here to learn the dbid of its own object, which the shared members need;
// later calls open it again by tag.
IMxVob* make_vob(const std::string& vob_tag) {
    // An unknown tag fails here (morvex::Error), not on first use.
    return new VobImpl(vob_tag, open_vob(vob_tag).info().vob_object);
}

// The tag is stored without a lookup, so an unknown view still yields an object that can answer
// TagName.
IMxView* make_view(const std::string& view_tag) { return new View(view_tag); }

}  // namespace morvex::automation
