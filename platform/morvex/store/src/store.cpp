#include "morvex/store/store.h"

#include <algorithm>
#include <iterator>

#include "morvex/store/names.h"
#include "morvex/store/sqlite.h"
#include "morvex/store/status.h"
#include "win/host_files.h"

namespace morvex {

// A missing key becomes an empty string and an unreadable UUID a default Uuid. Without an object
// entry, family and storage are not filled in, which vob() later detects by the empty storage.
VobTagRecord vob_tag_from_entry(const RegistryEntry& tag, const RegistryEntry* object) {
    auto get = [](const RegistryEntry& e, int key) {
        const std::string* v = e.find(key);
        return v ? *v : std::string();
    };
    VobTagRecord r;
    r.tag = get(tag, kKeyTagName);
    r.region = tag.region;
    r.replica = Uuid::parse(get(tag, kKeyReplicaUuid)).value_or(Uuid{});
    r.host = get(tag, kKeyHost);
    r.global_path = get(tag, kKeyGlobalPath);
    // The marker for "no global path" is turned into an empty string, so users of the record need
    // only test for empty.
    if (r.global_path == kNoGlobalPath) r.global_path.clear();
    r.is_public = get(tag, kKeyAccess) == "public";
    r.mount_options = get(tag, kKeyMountOptions);
    r.comment = get(tag, kKeyComment);
    if (object) {
        r.family = Uuid::parse(get(*object, kKeyFamilyUuid)).value_or(Uuid{});
        r.storage = get(*object, kKeyStoragePath);
    }
    return r;
}

Store::Store() : Store(Host()) {}

Store::Store(const Host& host) : host_(host) {
    // Views is built on the registry, so the registry has to exist first.
    registry_ = std::make_unique<Registry>(host_);
    views_ = std::make_unique<Views>(*registry_);
}

Store::~Store() = default;

VobTagRecord Store::create_vob(const std::string& tag_text, const std::string& comment, bool is_public,
                               const std::string& mount_options) {
    std::string tag = names::canonical_vob_tag(tag_text);
    std::string leaf = *names::vob_tag_leaf(tag);
    if (find_vob_tag(tag)) fail(kDuplicate, "VOB tag \"" + tag + "\" exists already");
    std::filesystem::path storage = host_.vobs_dir() / (leaf + ".vbs");
    if (std::filesystem::exists(storage)) fail(kDuplicate, "VOB storage " + storage.string() + " exists already");
    EventInfo event = EventInfo::current(comment);
    VobInfo info;
    try {
        info = Vob::create(storage, tag, event);
        sql::Transaction tx(registry_->db());
        RegistryEntry object;
        object.kind = kRgyVobObject;
        object.keys = {{kKeyFamilyUuid, info.family.to_string()},
                       {kKeyReplicaUuid, info.replica.to_string()},
                       {kKeyStoragePath, storage.string()},
                       {kKeyHost, Host::host_name()}};
        registry_->add(object);
        RegistryEntry entry;
        entry.kind = kRgyVobTag;
        entry.region = registry_->default_region();
        entry.keys = {{kKeyTagName, tag},
                      {kKeyHost, Host::host_name()},
                      {kKeyGlobalPath, storage.string()},
                      {kKeyAccess, is_public ? "public" : "private"},
                      {kKeyMountOptions, mount_options},
                      {kKeyReplicaUuid, info.replica.to_string()}};
        if (!comment.empty()) entry.keys[kKeyComment] = comment;
        registry_->add(entry);
        tx.commit();
    } catch (...) {
        open_.erase(storage.string());
        std::error_code ec;
        std::filesystem::remove_all(storage, ec);
        throw;
    }
    std::error_code ec;
    for (const auto& v : views_->all()) win::make_host_folders(v.root / leaf, ec);
    return *find_vob_tag(tag);
}

// The registry entries go first, in one transaction; if that fails, nothing on disk has been
// touched.
void Store::remove_vob(const std::string& tag_text) {
    std::string tag = names::canonical_vob_tag(tag_text);
    auto rec = find_vob_tag(tag);
    if (!rec) fail(kNotFound, "No entry found in VOB tag registry for VOB with the tag \"" + tag + "\"");
    {
        sql::Transaction tx(registry_->db());
        for (int kind : {kRgyVobTag, kRgyVobObject}) {
            // The empty region also finds tags of this replica outside the default region.
            auto page = registry_->find(kind, "", kKeyReplicaUuid, rec->replica.to_string(), 0, 64);
            for (const auto& e : page.entries) registry_->remove(e.id);
        }
        tx.commit();
    }
    // Destroys the cached Vob before its storage goes, so references handed out earlier by vob_at
    // end here.
    open_.erase(rec->storage.string());
    std::error_code ec;
    std::string leaf = *names::vob_tag_leaf(tag);
    for (const auto& v : views_->all()) std::filesystem::remove_all(v.root / leaf, ec);
    // Only storage this host made is deleted: the registry entry that names
    // it can be written by any client, and must not point a removal elsewhere.
    if (!rec->storage.empty()) {
        auto storage = rec->storage.lexically_normal();
        // The storage must be a direct child of vobs_dir(). With /v as that directory, /v/src.vbs
        // gives "src.vbs" and is deleted, while /v/a/b has two parts, /x/b starts with ".." and /v
        // itself gives "."; those three are left alone.
        auto rel = storage.lexically_relative(host_.vobs_dir().lexically_normal());
        if (!rel.empty() && *rel.begin() != ".." && *rel.begin() != "." && rel.begin() != rel.end() &&
            std::next(rel.begin()) == rel.end())
            std::filesystem::remove_all(storage, ec);
    }
}

std::optional<VobTagRecord> Store::find_vob_tag(const std::string& tag_text) {
    auto leaf = names::vob_tag_leaf(tag_text);
    if (!leaf) return std::nullopt;
    auto [tag, object] = registry_->find_vob_tag_entries("\\" + *leaf);
    if (!tag) return std::nullopt;
    return vob_tag_from_entry(*tag, object ? &*object : nullptr);
}

// Finds the tag name by replica and then goes through find_vob_tag, so the record is complete with
// its object data.
std::optional<VobTagRecord> Store::find_vob_by_replica(const Uuid& replica) {
    auto page = registry_->find(kRgyVobTag, registry_->default_region(), kKeyReplicaUuid, replica.to_string(), 0, 1);
    if (page.entries.empty()) return std::nullopt;
    const std::string* tag = page.entries.front().find(kKeyTagName);
    return tag ? find_vob_tag(*tag) : std::nullopt;
}

// Takes the object entry with the lowest id in the family, and gives nullopt if that replica has
// no tag in the default region.
std::optional<VobTagRecord> Store::find_vob_by_family(const Uuid& family) {
    auto objects = registry_->find(kRgyVobObject, "", kKeyFamilyUuid, family.to_string(), 0, 1);
    if (objects.entries.empty()) return std::nullopt;
    const std::string* replica = objects.entries.front().find(kKeyReplicaUuid);
    if (!replica) return std::nullopt;
    auto id = Uuid::parse(*replica);
    return id ? find_vob_by_replica(*id) : std::nullopt;
}

std::vector<VobTagRecord> Store::vob_tags() {
    std::vector<VobTagRecord> out;
    std::string region = registry_->default_region();
    // Reads pages of 256 until one comes back empty: 300 tags arrive as 256, 44 and 0.
    for (auto page = registry_->list(kRgyVobTag, region, 0, 256); !page.entries.empty();
         page = registry_->list(kRgyVobTag, region, page.next, 256)) {
        for (const auto& e : page.entries) {
            const std::string* tag = e.find(kKeyTagName);
            if (!tag) continue;
            if (auto r = find_vob_tag(*tag)) out.push_back(*r);
        }
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });
    return out;
}

Vob& Store::vob_at(const std::filesystem::path& storage) {
    // Found by the path's own text: a listing asks several times per line.
    const std::string& key = storage.native();
    auto it = open_.find(key);
    if (it != open_.end()) return *it->second;
    auto vob = std::make_unique<Vob>(storage);
    auto& ref = *vob;
    open_[key] = std::move(vob);
    if (ref.info().arrows_pending) complete_arrows(ref);
    return ref;
}

Vob* Store::open_vob(const std::filesystem::path& storage) {
    auto it = open_.find(storage.native());   // the path's own text, no copy: asked on every platform call
    return it == open_.end() ? nullptr : it->second.get();
}

void Store::complete_arrows(Vob& vob) {
    for (const ObjectRef& in : vob.incoming_without_object()) {
        // Each arrow has its own try, so one unreachable VOB does not stop the others.
        try {
            if (!find_vob_by_replica(in.vob)) continue;   // not reachable now: tried again on a later open
            auto h = vob_by_replica(in.vob).hyperlink(in.dbid);
            if (!h) {
                vob.remove_incoming(in.vob, in.dbid);     // the hyperlink is gone; so is its arrow
                continue;
            }
            // The hyperlink has no target object or points into another VOB, so there is nothing
            // to record here.
            if (h->to.dbid == 0 || h->to.vob != vob.info().replica) continue;
            vob.add_incoming(in.vob, *h, h->to.dbid);
        } catch (const Error&) {
            // Busy or damaged: this arrow stays as it is until a later open.
        }
    }
    // A failure here is swallowed so that opening the VOB still succeeds.
    try {
        vob.settle_arrows();
    } catch (const Error&) {
    }
}

// An unknown tag and a tag without an object entry give different codes, kNotFound and
// kStoreDamaged.
Vob& Store::vob(const std::string& tag) {
    auto rec = find_vob_tag(tag);
    if (!rec) fail(kNotFound, "No entry found in VOB tag registry for VOB with the tag \"" + tag + "\"");
    if (rec->storage.empty()) fail(kStoreDamaged, "VOB tag \"" + tag + "\" has no VOB object entry");
    return vob_at(rec->storage);
}

// Needs only the object entry, so it also opens a VOB that has no tag in the default region.
Vob& Store::vob_by_replica(const Uuid& replica) {
    auto objects = registry_->find(kRgyVobObject, "", kKeyReplicaUuid, replica.to_string(), 0, 1);
    if (objects.entries.empty())
        fail(kNotFound, "No entry found in VOB object registry for VOB with replica id of \"" + replica.to_string() + "\"");
    const std::string* storage = objects.entries.front().find(kKeyStoragePath);
    if (!storage) fail(kStoreDamaged, "VOB object " + replica.to_string() + " has no storage path");
    return vob_at(*storage);
}

// Gives nullopt for a path outside any view, for the view root itself and for an unknown VOB. It
// does not check that the element exists.
std::optional<ResolvedPath> Store::resolve(const std::string& pathname, const std::filesystem::path& cwd) {
    auto ext = names::split_extended(pathname);
    std::string path = ext.path;
    for (auto& c : path)
        if (c == '\\') c = '/';
    std::filesystem::path p(path);
    if (p.is_relative()) p = (cwd.empty() ? std::filesystem::current_path() : cwd) / p;
    auto in_view = views_->view_of_path(p);
    if (!in_view || in_view->rest.empty()) return std::nullopt;
    auto parts = names::split_element_path(in_view->rest);
    if (!parts || parts->empty()) return std::nullopt;
    // The first part names the VOB and the rest the element: src, lib, a.c looks up the tag "\src"
    // and joins lib and a.c.
    auto vob = find_vob_tag("\\" + parts->front());
    if (!vob) return std::nullopt;
    ResolvedPath r;
    r.view = in_view->view;
    r.vob = *vob;
    r.element_path = names::join_element_path(std::vector<std::string>(parts->begin() + 1, parts->end()));
    r.version = ext.version;
    r.extended = ext.extended;
    return r;
}

// Parses the view's config spec on every call, so the result follows the record passed in and not
// an earlier parse.
Dbid Store::selected_version(const ViewRecord& view, Vob& vob, Dbid element) {
    auto e = vob.element(element);
    if (!e) fail(kNotFound, "Element " + std::to_string(element) + " does not exist");
    return ConfigSpec::parse(view.config_spec).select(vob, *e, view.tag);
}

}  // namespace morvex
