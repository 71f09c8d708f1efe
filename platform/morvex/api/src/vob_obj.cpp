// Objects of a VOB and the hyperlinks of one type.
#include "morvex/vob_obj.h"

#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "morvex/api_support.h"
#include "morvex/store/names.h"
#include "morvex/store/sqlite.h"
#include "morvex/store/status.h"
#include "morvex/store/store.h"

namespace {

using namespace morvex;

// Takes the 16 bytes in the order they stand; copy_uuid is the exact reverse.
Uuid uuid_of(const tbs_uuid_t* id) {
    Uuid u;
    std::memcpy(u.bytes.data(), id->bytes, 16);
    return u;
}

void copy_uuid(const Uuid& u, tbs_uuid_t* out) { std::memcpy(out->bytes, u.bytes.data(), 16); }

// Copies text into buffer (size bytes, NUL-terminated); fails when it does not fit.
void copy_out(const std::string& text, char* buffer, int size, const char* what) {
    // The size is tested for 0 or less before the cast, which would turn a negative size into a
    // huge one. The added 1 is for the NUL: a text of 3 characters needs a size of 4. Nothing is
    // written when the text does not fit, so it is not cut short.
    if (size <= 0 || text.size() + 1 > static_cast<std::size_t>(size))
        fail(kFailed, std::string(what) + " does not fit the buffer");
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

// A listing makes several calls per hyperlink on one VOB and one view; a
// lookup through the registry costs a query each time, so the VOB's tag
// record and the view are remembered per thread and host. The open VOB
// itself is then found by its storage among the store's open VOBs.
struct KnownVob {
    // Part of the key, together with the handle: the same handle under another host root is looked
    // up anew.
    std::string host;
    vob_t handle = 0;
    VobTagRecord tag;
};
struct KnownView {
    std::string host;
    ViewRecord view;
};

const VobTagRecord& tag_of(vob_t vob) {
    thread_local std::deque<KnownVob> vobs;   // deque: entries handed out stay put
    Store& store = api::store();
    const std::string& host = store.host().root().native();
    for (const auto& k : vobs)
        if (k.handle == vob && k.host == host) return k.tag;
    auto tag = store.find_vob_by_replica(api::vob_replica(vob));
    if (!tag) fail(kNotFound, "The VOB of handle " + std::to_string(vob) + " is not registered");
    vobs.push_back({host, vob, *tag});
    return vobs.back().tag;
}

Vob& vob_in(vob_t vob) { return api::store().vob_at(tag_of(vob).storage); }

const ViewRecord& view_named(const std::string& tag) {
    thread_local std::deque<KnownView> views;
    Store& store = api::store();
    const std::string& host = store.host().root().native();
    for (const auto& k : views)
        if (k.view.tag == tag && k.host == host) return k.view;
    auto view = store.views().find(tag);
    if (!view) fail(kNotFound, "View \"" + tag + "\" not found");
    views.push_back({host, *view});
    return views.back().view;
}

// The calls a listing makes per hyperlink between its batches read from one
// snapshot of the VOB, held while the cursor is open.
struct TypeHyperlinkCursor : api::Cursor {
    vob_t vob = 0;
    dbid_t type = 0;
    dbid_t after = 0;
    std::shared_ptr<sql::ReadScope> snapshot;
};

}  // namespace

using namespace morvex;

extern "C" {

int vob_ob_stg_pname_to_vob_uuid(const char* storage_path, tbs_uuid_t* out) {
    if (out) std::memset(out->bytes, 0, 16);
    return api::guarded_quiet("vob_ob_stg_pname_to_vob_uuid", [&] {
        if (!storage_path || !out) fail(kFailed, "vob_ob_stg_pname_to_vob_uuid: bad arguments");
        std::string path = storage_path;
        while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
        // The stored path is matched as text, so trailing separators were removed above:
        // /stg/a.vbs// becomes /stg/a.vbs. A path that is a lone separator is kept as it is.
        auto page = api::store().registry().find(kRgyVobObject, "", kKeyStoragePath, path, 0, 1);
        if (page.entries.empty()) fail(kNotFound, "No VOB has the storage " + path);
        const std::string* family = page.entries.front().find(kKeyFamilyUuid);
        // A missing family entry and one that cannot be parsed both end up as nullopt, and are
        // reported alike as a damaged store.
        auto parsed = family ? Uuid::parse(*family) : std::nullopt;
        if (!parsed) fail(kStoreDamaged, "The VOB entry has no family UUID");
        copy_uuid(*parsed, out);
    });
}

int vob_ob_register_replica(const tbs_uuid_t* replica, const tbs_uuid_t* family, const char*, const char*, int,
                            vob_t* vob) {
    if (vob) *vob = 0;
    return api::guarded("vob_ob_register_replica", [&] {
        if (!replica || !vob) fail(kFailed, "vob_ob_register_replica: bad arguments");
        auto tag = api::store().find_vob_by_replica(uuid_of(replica));
        if (!tag) fail(kNotFound, "No VOB has the replica " + uuid_of(replica).to_string());
        if (family && !tbs_uuid_is_null(family) && tag->family != uuid_of(family))
            fail(kNotFound, "The replica " + tag->replica.to_string() + " is not of the VOB family " +
                                uuid_of(family).to_string());
        api::vob_of(api::vob_handle(tag->replica));   // opens it, so a damaged store fails here
        *vob = api::vob_handle(tag->replica);
    });
}

int vob_obj_resolve(vob_t vob, int mtype, const char* name, dbid_t* out) {
    if (out) *out = 0;
    return api::guarded("vob_obj_resolve", [&] {
        if (!name || !out) fail(kFailed, "vob_obj_resolve: bad arguments");
        // The name is looked up among objects of the given mtype, so the same name under another
        // kind does not match.
        auto found = vob_in(vob).find_named(mtype, name);
        if (!found) fail(kNotFound, std::string(mtype_name(mtype)) + " \"" + name + "\" not found");
        *out = *found;
    });
}

int vob_ob_get_tag(vob_t vob, int, int size, char* tag) {
    // Cleared outside the guarded block, so a caller that ignores the status finds an empty string
    // and not old bytes. The other calls here clear their results first for the same effect.
    if (tag && size > 0) tag[0] = '\0';
    return api::guarded("vob_ob_get_tag", [&] {
        if (!tag) fail(kFailed, "vob_ob_get_tag: bad arguments");
        copy_out(tag_of(vob).tag, tag, size, "The VOB tag");
    });
}

int vob_hltype_next_hlinks(vob_t vob, dbid_t hltype, vob_cursor_t* cursor, int max, vob_hlinkh_t* hlinks,
                           int* count) {
    if (count) *count = 0;
    return api::guarded("vob_hltype_next_hlinks", [&] {
        if (!cursor || !hlinks || !count || max < 1) fail(kFailed, "vob_hltype_next_hlinks: bad arguments");
        TypeHyperlinkCursor fresh;
        TypeHyperlinkCursor* c = &fresh;
        if (*cursor != 0) {
            c = api::find_cursor<TypeHyperlinkCursor>(*cursor);
            if (!c || c->vob != vob) fail(kFailed, "vob_hltype_next_hlinks: the cursor is not open");
        } else {
            fresh.vob = vob;
            fresh.type = hltype;
        }
        Vob& v = vob_in(c->vob);
        if (*cursor == 0) {
            auto type = v.object(hltype);
            if (!type || type->mtype != kMtHyperlinkType)
                fail(kNotFound, "Hyperlink type " + std::to_string(hltype) + " not found");
            fresh.snapshot = std::make_shared<sql::ReadScope>(v.db());
        }
        // The caller asks for each of these hyperlinks' records and ends next,
        // and most likely for the next batches.
        v.read_ahead_hyperlinks(c->type, c->after, max);
        IdPage page = v.hyperlinks_of_type(c->type, c->after, max);
        if (page.ids.empty()) {
            if (*cursor != 0) api::close_cursor(*cursor);
            *cursor = 0;
            return;
        }
        for (std::size_t i = 0; i < page.ids.size(); ++i) hlinks[i] = page.ids[i];
        *count = static_cast<int>(page.ids.size());
        c->after = page.next;
        if (*cursor == 0) *cursor = api::open_cursor(std::make_unique<TypeHyperlinkCursor>(fresh));
    });
}

// The two texts point into strings kept per thread, so they hold until the next successful lookup
// by this call on the same thread, whichever info record that fills. A caller that needs them
// longer must copy them. A null from.vob counts as this VOB.
int vob_hlink_hlinkh_get_info(vob_t vob, vob_hlinkh_t hlink, int, vob_hlink_info_t* info) {
    thread_local std::string from_text, to_text;
    if (info) *info = vob_hlink_info_t{};
    return api::guarded("vob_hlink_hlinkh_get_info", [&] {
        if (!info) fail(kFailed, "vob_hlink_hlinkh_get_info: bad arguments");
        auto h = vob_in(vob).hyperlink(hlink);
        if (!h) fail(kNotFound, "Hyperlink " + std::to_string(hlink) + " not found");
        from_text = h->from_text;
        to_text = h->to_text;
        info->hlink = h->dbid;
        // A from-end in another VOB has no object of this VOB to name.
        info->from_object = h->from.vob.is_null() || h->from.vob == api::vob_replica(vob) ? h->from.dbid : 0;
        info->from_text = from_text.c_str();
        info->to_text = to_text.c_str();
    });
}

// Builds a pathname from the view's root, the last part of the VOB tag and the element's path.
// With the root /view/v1, the leaf src and the path lib/a.c, the result is /view/v1/src/lib/a.c.
// Versions and branches add @@ and their own part to the path of their element.
int vob_obj_to_pname(vob_t vob, dbid_t object, const char* view_tag, int, int, int size, char* out) {
    if (out && size > 0) out[0] = '\0';
    return api::guarded("vob_obj_to_pname", [&] {
        if (!view_tag || !out) fail(kFailed, "vob_obj_to_pname: bad arguments");
        const ViewRecord& view = view_named(view_tag);
        const VobTagRecord& tag = tag_of(vob);
        Vob& v = vob_in(vob);
        auto leaf = names::vob_tag_leaf(tag.tag);
        // A tag that yields no leaf is used whole.
        std::string vob_root = view.root.string() + "/" + (leaf ? *leaf : tag.tag);
        auto element_path = [&](dbid_t element) {
            auto e = v.element(element);
            if (!e) fail(kNotFound, "Element " + std::to_string(element) + " not found");
            // The element with an empty path is the VOB's root, which must not get a trailing
            // slash.
            return e->path.empty() ? vob_root : vob_root + "/" + e->path;
        };
        auto record = v.require_object(object);
        std::string path;
        if (is_element_mtype(record.mtype)) {
            path = element_path(object);
        } else if (is_version_mtype(record.mtype)) {
            auto ver = v.version(object);
            if (!ver) fail(kNotFound, "Version " + std::to_string(object) + " not found");
            // The version's own record names its element, so the path takes two lookups, and
            // either can fail.
            path = element_path(ver->element) + "@@" + ver->id_string();
        } else if (record.mtype == kMtBranch) {
            auto br = v.branch(object);
            if (!br) fail(kNotFound, "Branch " + std::to_string(object) + " not found");
            path = element_path(br->element) + "@@" + br->path;
        } else if (record.mtype == kMtVob) {
            path = vob_root;
        } else {
            // Kinds with no place in the file tree, such as types, end here as an error and not as
            // an empty path.
            fail(kFailed, std::string("A ") + mtype_name(record.mtype) + " has no pathname");
        }
        copy_out(path, out, size, "The pathname");
    });
}

int vob_hlink_get_idstr(vob_t vob, dbid_t hlink, int size, char* out) {
    if (out && size > 0) out[0] = '\0';
    return api::guarded("vob_hlink_get_idstr", [&] {
        if (!out) fail(kFailed, "vob_hlink_get_idstr: bad arguments");
        auto h = vob_in(vob).hyperlink(hlink);
        if (!h) fail(kNotFound, "Hyperlink " + std::to_string(hlink) + " not found");
        // Hyperlink 57 of type Merge in the VOB tagged /vobs/src gives Merge@57@/vobs/src.
        copy_out(h->type_name + "@" + std::to_string(h->dbid) + "@" + tag_of(vob).tag, out, size, "The id string");
    });
}

int vob_obj_get_oid(vob_t vob, dbid_t object, tbs_oid_t* out) {
    if (out) std::memset(out->bytes, 0, 16);
    return api::guarded("vob_obj_get_oid", [&] {
        if (!out) fail(kFailed, "vob_obj_get_oid: bad arguments");
        auto record = vob_in(vob).require_object(object);
        std::memcpy(out->bytes, record.oid.bytes.data(), 16);
    });
}

int vob_obj_get_stored_fstat_db(vob_t vob, dbid_t object, vob_fstat_t* out) {
    if (out) *out = vob_fstat_t{};
    return api::guarded("vob_obj_get_stored_fstat_db", [&] {
        if (!out) fail(kFailed, "vob_obj_get_stored_fstat_db: bad arguments");
        Vob& v = vob_in(vob);
        auto record = v.require_object(object);
        // The data was stored when the object was made (a version: checked in).
        auto event = v.stored_event(object);
        if (!event) fail(kNotFound, "Object " + std::to_string(object) + " has no stored status");
        out->stored_time = event->info.time;
        out->mode = record.mode;
    });
}

int vob_obj_find_event(vob_t vob, dbid_t object, int kind, int, vob_event_t* out) {
    if (out) *out = vob_event_t{};
    return api::guarded_quiet("vob_obj_find_event", [&] {
        if (!out) fail(kFailed, "vob_obj_find_event: bad arguments");
        // Having no such event is reported as kNotFound, with the record left at its cleared
        // values.
        auto event = vob_in(vob).find_event(object, kind);
        if (!event) fail(kNotFound, "No event of kind " + std::to_string(kind));
        out->id = event->id;
        out->time = event->info.time;
        out->kind = event->kind;
    });
}

int vob_obj_get_master(vob_t vob, dbid_t object, int, dbid_t* replica) {
    if (replica) *replica = 0;
    return api::guarded("vob_obj_get_master", [&] {
        if (!replica) fail(kFailed, "vob_obj_get_master: bad arguments");
        // The record is dropped: the lookup makes an unknown object fail. The answer is then the
        // constant that vob_obj_get_name accepts in place of an object id.
        vob_in(vob).require_object(object);
        *replica = VOB_OWN_REPLICA;
    });
}

int vob_obj_get_name(vob_t vob, dbid_t object, int size, char* name) {
    if (name && size > 0) name[0] = '\0';
    return api::guarded("vob_obj_get_name", [&] {
        if (!name) fail(kFailed, "vob_obj_get_name: bad arguments");
        Vob& v = vob_in(vob);
        // VOB_OWN_REPLICA is tested before the lookup, as its name comes from the VOB's info and
        // not from an object record. This lets the result of vob_obj_get_master be passed straight
        // in.
        std::string text = object == VOB_OWN_REPLICA ? v.info().replica_name : v.require_object(object).name;
        copy_out(text, name, size, "The name");
    });
}

}
