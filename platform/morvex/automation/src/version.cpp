// Versions as a view sees them.
#include "morvex/store/names.h"
#include "vob_object.h"

namespace morvex::automation {

namespace {

// Holds only a VersionRef and looks the version record up again on each property that needs it, so
// a long-lived object reports the store's present state. Path, View and VOB are answered from the
// reference without reading that record.
class Version final : public VobObject<Version, IMxVersion> {
public:
    // The base is initialised before ref_, so the tag and version are copied out of ref before it
    // is moved from.
    explicit Version(VersionRef ref) : VobObject({ref.vob_tag, ref.version}), ref_(std::move(ref)) {}

    bool answers(REFIID riid) const {
        // The base interfaces are listed too, because a client may ask for the same object as a
        // file system item or a plain object.
        return any_of(riid, {&IID_IMxVersion, &IID_IMxFileSystemItem, &IID_IMxObject});
    }

    HRESULT get_Path(BSTR* out) override { return put_text(out, ref_.path); }
    HRESULT get_ExtendedPath(BSTR* out) override {
        return guarded(iid(), [&] { return put_text(out, ref_.path + "@@" + record().id_string()); });
    }
    HRESULT get_IsCheckedOut(VARIANT_BOOL* out) override {
        return guarded(iid(), [&] { return put_bool(out, record().checked_out()); });
    }
    HRESULT get_IsDirectory(VARIANT_BOOL* out) override {
        return guarded(iid(), [&] { return put_bool(out, element().directory); });
    }
    HRESULT get_CheckedOutBy(BSTR* out) override {
        return guarded(iid(), [&] {
            // One copy of the record serves both the test and the user name, so the two cannot
            // come from different lookups. A version that is not checked out gives an empty text
            // with S_OK.
            VersionRecord v = record();
            return put_text(out, v.checked_out() ? v.checkout_user : std::string());
        });
    }
    HRESULT get_View(IMxView** out) override {
        if (!out) return E_POINTER;
        *out = make_view(ref_.view_tag);
        return S_OK;
    }
    HRESULT get_VOB(IMxVob** out) override {
        if (!out) return E_POINTER;
        *out = make_vob(ref_.vob_tag);
        return S_OK;
    }
    HRESULT get_Identifier(BSTR* out) override {
        return guarded(iid(), [&] { return put_text(out, record().id_string()); });
    }
    HRESULT get_BranchPath(BSTR* out) override {
        return guarded(iid(), [&] { return put_text(out, record().branch_path); });
    }
    HRESULT get_VersionNumber(LONG* out) override {
        return guarded(iid(), [&] { return put_long(out, record().number); });
    }
    HRESULT get_Predecessor(IMxVersion** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // The first version has predecessor 0 and yields S_OK with a null object, so callers must
        // test the pointer as well as the HRESULT. Otherwise the copied reference keeps the view
        // and path and changes only the version.
        return guarded(iid(), [&] {
            VersionRecord v = record();
            if (v.predecessor == 0) return S_OK;
            VersionRef pred = ref_;
            pred.version = v.predecessor;
            *out = make_version(pred);
            return S_OK;
        });
    }

private:
    VersionRecord record() {
        auto v = vob().version(ref_.version);
        // The dereference below relies on fail not returning.
        if (!v) fail(kNotFound, "The version no longer exists.");
        return *v;
    }
    // Goes from version to element through record(), so a vanished version is reported before a
    // vanished element.
    ElementRecord element() {
        auto e = vob().element(record().element);
        if (!e) fail(kNotFound, "The element no longer exists.");
        return *e;
    }

    VersionRef ref_;
};

}  // namespace

IMxVersion* make_version(const VersionRef& ref) { return new Version(ref); }

// Turns a pathname into a reference in three steps: the store finds the view and VOB, the VOB
// finds the element, and then either the version named in the path or the one the view selects is
// taken. Each step that finds nothing fails with its own message.
VersionRef resolve_version(const std::string& pathname) {
    Store& store = api::store();
    auto where = store.resolve(pathname);
    if (!where) fail(kNotFound, "Pathname is not within a VOB: \"" + pathname + "\".");
    Vob& vob = store.vob(where->vob.tag);
    auto element = vob.find_element(where->element_path);
    if (!element) fail(kNotFound, "Not a Morvex element: \"" + pathname + "\".");
    // 0 stands for no version, so a named version that does not exist and a view that selects none
    // both end in the same check below.
    Dbid version = 0;
    if (where->extended) {
        auto v = vob.find_version(element->dbid, where->version);
        if (v) version = v->dbid;
    } else {
        version = store.selected_version(where->view, vob, element->dbid);
    }
    if (version == 0) fail(kNotFound, "No version found for \"" + pathname + "\".");
    std::string leaf = names::vob_tag_leaf(where->vob.tag).value_or("");
    // The path is rebuilt from its parts and not copied from the argument: root /v, leaf src and
    // element path a/b.c give /v/src/a/b.c.
    std::filesystem::path path = where->view.root / leaf;
    // Appending an empty path would add a trailing separator, so the VOB's root directory skips
    // this step.
    if (!where->element_path.empty()) path /= where->element_path;
    return VersionRef{where->vob.tag, version, where->view.tag, path.string()};
}

}  // namespace morvex::automation
