// Morvex.Application: the entry to versions, VOBs and views.
#include "morvex/store/names.h"
#include "vob_object.h"

namespace morvex::automation {

namespace {

// Entry object that turns caller texts (paths, tags, UUIDs) into version, VOB and view objects or
// lists of names. Most members convert their BSTR arguments, look the thing up through
// api::store() or a resolve helper, and hand the result to a make_ or put_ function. That work
// runs as a lambda inside run() or object(), so helpers may throw instead of returning codes. The
// class has no data members of its own; each call asks the store again.
class Application final : public DualObject<Application, IMxApplication> {
public:
    bool answers(REFIID riid) const { return riid == IID_IMxApplication; }

    HRESULT get_Version(BSTR path, IMxVersion** out) override {
        return object(out, [&] { return make_version(resolve_version(from_bstr(path))); });
    }
    HRESULT get_VOB(BSTR tag, IMxVob** out) override {
        return object(out, [&] { return make_vob(canonical(from_bstr(tag))); });
    }
    // The view object is built from the tag in the registered record, not from the caller's text.
    HRESULT get_View(BSTR tag, IMxView** out) override {
        return object(out, [&] { return make_view(api::store().views().require(from_bstr(tag)).tag); });
    }
    HRESULT get_VOBTags(VARIANT* out) override {
        return run([&] {
            std::vector<std::string> tags;
            for (const VobTagRecord& t : api::store().vob_tags()) tags.push_back(t.tag);
            return put_names(out, tags);
        });
    }
    HRESULT get_ViewTags(VARIANT* out) override {
        return run([&] {
            std::vector<std::string> tags;
            for (const ViewRecord& v : api::store().views().all()) tags.push_back(v.tag);
            return put_names(out, tags);
        });
    }
    HRESULT get_HostName(BSTR* out) override { return run([&] { return put_text(out, Host::host_name()); }); }
    HRESULT get_Name(BSTR* out) override { return put_text(out, "Morvex"); }
    HRESULT get_ProductVersion(BSTR* out) override { return put_text(out, "1.0"); }
    HRESULT get_CurrentUser(BSTR* out) override {
        return run([&] { return put_text(out, EventInfo::current().user); });
    }
    HRESULT get_HostRoot(BSTR* out) override {
        return run([&] { return put_text(out, api::store().host().root().string()); });
    }
    HRESULT get_Region(BSTR* out) override {
        return run([&] { return put_text(out, api::store().registry().default_region()); });
    }
    // Only a kNotFound error becomes a successful answer of false. Any other error is rethrown and
    // makes the call fail, so a caller can tell "not controlled" from "could not be determined".
    HRESULT get_IsVersionControlled(BSTR path, VARIANT_BOOL* out) override {
        return run([&] {
            bool controlled = true;
            try {
                resolve_version(from_bstr(path));
            } catch (const Error& e) {
                if (e.code() != kNotFound) throw;
                controlled = false;
            }
            return put_bool(out, controlled);
        });
    }
    HRESULT get_ExtendedPath(BSTR path, BSTR* out) override {
        return run([&] {
            VersionRef ref = resolve_version(from_bstr(path));
            // The resolved reference carries only the version's database id, so the VOB is opened
            // again to get the id text. A path P at \main\3 gives P@@\main\3; without a version
            // record the text ends at "@@".
            auto version = open_vob(ref.vob_tag).version(ref.version);
            return put_text(out, ref.path + "@@" + (version ? version->id_string() : std::string()));
        });
    }
    // Goes through this object's own get_VOB and the VOB's get_HyperlinkType, so tag handling and
    // the lookup by name stay in one place. `out` is checked and cleared here because get_VOB only
    // clears the local pointer.
    HRESULT get_HyperlinkType(BSTR name, BSTR vob_tag, IMxHyperlinkType** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        IMxVob* vob = nullptr;
        HRESULT hr = get_VOB(vob_tag, &vob);
        if (FAILED(hr)) return hr;
        hr = vob->get_HyperlinkType(name, 0, out);
        // Drops the reference get_VOB handed out; this must happen whether or not the type was
        // found, so hr is returned only afterwards.
        vob->Release();
        return hr;
    }
    HRESULT get_VOBFromPath(BSTR path, IMxVob** out) override {
        return object(out, [&] { return make_vob(resolve_version(from_bstr(path)).vob_tag); });
    }
    HRESULT get_ViewFromPath(BSTR path, IMxView** out) override {
        return object(out, [&] {
            auto where = api::store().resolve(from_bstr(path));
            // fail() has to leave by exception here, since the next statement dereferences
            // `where`.
            if (!where) fail(kNotFound, "Pathname is not within a view: \"" + from_bstr(path) + "\".");
            return make_view(where->view.tag);
        });
    }
    // Walks the checkouts of every registered VOB and keeps those whose checkout view equals the
    // requested one. An unknown view tag is refused before any VOB is opened.
    HRESULT get_CheckedOutFiles(BSTR view_tag, VARIANT* out) override {
        return run([&] {
            Store& store = api::store();
            ViewRecord view = store.views().require(from_bstr(view_tag));
            std::vector<std::string> paths;
            for (const VobTagRecord& tag : store.vob_tags()) {
                Vob& vob = store.vob(tag.tag);
                for (const VersionRecord& v : vob.checkouts()) {
                    if (v.checkout_view != view.tag) continue;
                    auto element = vob.element(v.element);
                    // A checkout whose element record cannot be found is left out of the list
                    // rather than failing the whole call.
                    if (!element) continue;
                    // Joins view root, VOB tag leaf and element path. The element path must be
                    // relative, because std::filesystem's operator/ discards the left side when
                    // the right side is absolute.
                    paths.push_back((view.root / names::vob_tag_leaf(tag.tag).value_or("") / element->path).string());
                }
            }
            return put_names(out, paths);
        });
    }
    HRESULT get_TriggerTypeNames(BSTR tag, VARIANT* out) override { return types(tag, kMtTriggerType, out); }
    HRESULT get_HyperlinkTypeNames(BSTR tag, VARIANT* out) override { return types(tag, kMtHyperlinkType, out); }
    HRESULT get_LabelTypeNames(BSTR tag, VARIANT* out) override { return types(tag, kMtLabelType, out); }
    HRESULT get_BranchTypeNames(BSTR tag, VARIANT* out) override { return types(tag, kMtBranchType, out); }
    HRESULT get_ElementTypeNames(BSTR tag, VARIANT* out) override { return types(tag, kMtElementType, out); }
    HRESULT get_ReplicaUUID(BSTR tag, BSTR* out) override {
        return run([&] { return put_text(out, open_vob(canonical(from_bstr(tag))).info().replica.to_string()); });
    }

    // Checks run from shape to content: three texts, two parsable UUIDs, a registered family, then
    // an existing version. Each refusal is returned through report() with its own message instead
    // of being thrown, which keeps the E_INVALIDARG and E_FAIL cases apart.
    HRESULT get_VersionFromIdentity(VARIANT* identity, IMxVersion** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        std::vector<std::string> texts;
        // The count must be exactly three before anything below indexes texts[0] to texts[2].
        if (!read_text_array(identity, texts) || texts.size() != 3)
            return report(E_INVALIDARG, "A version identity is an array of three texts.", IID_IMxApplication);
        return run([&] {
            auto family = Uuid::parse(texts[0]);
            auto oid = Uuid::parse(texts[1]);
            if (!family || !oid)
                return report(E_INVALIDARG, "Malformed version identity \"" + texts[0] + "\", \"" + texts[1] + "\".",
                              IID_IMxApplication);
            Store& store = api::store();
            auto tag = store.find_vob_by_family(*family);
            if (!tag) return report(E_FAIL, "No VOB of family " + texts[0] + " is registered.", IID_IMxApplication);
            Vob& vob = store.vob(tag->tag);
            auto dbid = vob.dbid_of(*oid);
            // An object id unknown to this VOB and an id that belongs to no version both end as an
            // empty optional, and so as the same "not found" answer.
            auto version = dbid ? vob.version(*dbid) : std::nullopt;
            if (!version)
                return report(E_FAIL, "Version " + texts[1] + " not found in VOB \"" + tag->tag + "\".",
                              IID_IMxApplication);
            // The path starts empty and the view tag is taken as given. If the view is not
            // registered, the call still succeeds with an empty path.
            VersionRef ref{tag->tag, version->dbid, texts[2], {}};
            if (auto view = store.views().find(texts[2]); view) {
                auto element = vob.element(version->element);
                std::filesystem::path p = view->root / names::vob_tag_leaf(tag->tag).value_or("");
                // Appending an empty path would add a trailing separator, so an element with an
                // empty path keeps just the VOB's folder in the view.
                if (element && !element->path.empty()) p /= element->path;
                ref.path = p.string();
            }
            *out = make_version(ref);
            return S_OK;
        });
    }
    HRESULT CreateVersionsObject(IMxVersions** out) override {
        if (!out) return E_POINTER;
        *out = make_versions();
        return S_OK;
    }
    HRESULT get_VOBTagFromFamily(BSTR family, BSTR* out) override {
        return run([&] { return put_text(out, by_family(from_bstr(family)).tag); });
    }
    HRESULT get_ViewFromUUID(BSTR uuid, IMxView** out) override {
        return object(out, [&] {
            auto id = Uuid::parse(from_bstr(uuid));
            // A malformed UUID skips the lookup and is reported exactly like an unknown one.
            auto view = id ? api::store().views().find(*id) : std::nullopt;
            if (!view) fail(kNotFound, "No view with UUID \"" + from_bstr(uuid) + "\".");
            return make_view(view->tag);
        });
    }
    HRESULT get_Elements(BSTR tag, VARIANT* out) override {
        return run([&] {
            std::vector<std::string> paths;
            for (const ElementRecord& e : open_vob(canonical(from_bstr(tag))).elements()) paths.push_back(e.path);
            return put_names(out, paths);
        });
    }
    HRESULT get_VOBFromFamily(BSTR family, IMxVob** out) override {
        return object(out, [&] { return make_vob(by_family(from_bstr(family)).tag); });
    }

private:
    // Common wrapper for member bodies: the body returns an HRESULT, and guarded() receives the
    // interface id alongside it. Code that may throw belongs inside the body, not before the call.
    template <class Body>
    HRESULT run(Body&& body) {
        return guarded(IID_IMxApplication, std::forward<Body>(body));
    }
    // Wrapper for members that return an interface pointer. `out` is cleared before make() runs,
    // so if make() throws the caller sees null and not a stale pointer.
    template <class I, class Make>
    HRESULT object(I** out, Make&& make) {
        if (!out) return E_POINTER;
        *out = nullptr;
        return run([&] {
            *out = make();
            return S_OK;
        });
    }
    // Shared body of the five type-name members, which differ only in the kMt constant they pass.
    HRESULT types(BSTR tag, int mtype, VARIANT* out) {
        return run([&] { return put_names(out, type_names(open_vob(canonical(from_bstr(tag))), mtype)); });
    }
    static std::string canonical(const std::string& tag) { return names::canonical_vob_tag(tag); }
    // Finds the tag record for a family UUID text; malformed and unknown texts both throw
    // kNotFound. Call it only inside run() or object(), as both callers do.
    static VobTagRecord by_family(const std::string& text) {
        auto family = Uuid::parse(text);
        auto tag = family ? api::store().find_vob_by_family(*family) : std::nullopt;
        if (!tag) fail(kNotFound, "No VOB of family \"" + text + "\" is registered.");
        return *tag;
    }
};

}  // namespace

// Application sits in the unnamed namespace, so other source files obtain one through this
// function and see only the interface.
IMxApplication* make_application() { return new Application(); }

}  // namespace morvex::automation
