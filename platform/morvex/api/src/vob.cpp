// VOB handles and the hyperlink listing of an object.
#include "morvex/vob.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/store/names.h"
#include "morvex/store/sqlite.h"
#include "object_calls_support.h"

namespace morvex::api {

namespace {

// Handles are 1-based positions in this table of replica UUIDs.
struct HandleTable {
    // Guards replicas, since an append may reallocate the vector while another thread reads it;
    // both functions that touch the table lock it first.
    std::mutex mutex;
    // Entries are appended and not removed or reordered, because a handed-out handle is a position
    // here and must keep naming the same replica.
    std::vector<Uuid> replicas;
};
HandleTable& handles() {
    static auto* t = new HandleTable;   // handles outlive static destructors
    return *t;
}

struct HyperlinkCursor : Cursor {
    vob_t vob = 0;
    Dbid object = 0;
    Dbid type = 0;
    // 1 lists hyperlinks that start at the object, 2 those that end there; to_side picks it when
    // the listing opens.
    int side = 1;
    Dbid after = 0;
};

// The next page of a listing: the hyperlinks the VOB keeps and, at the
// to-end, the arrows of those kept elsewhere, merged in dbid order. Each
// source is read a page ahead; what lies beyond the end of a full page is
// not known yet, so the merge stops there. An arrow's type is the type of
// its name in this VOB (hyperlink_type_in), which the filter is matched with.
IdPage next_hyperlinks(Vob& v, const HyperlinkCursor& c, int max) {
    Dbid after = c.after;
    for (;;) {
        IdPage own = v.hyperlinks_at(c.object, c.side, c.type, after, max);
        IdPage arrows = c.side == 2 ? v.arrows_to(c.object, after, max) : IdPage{};
        Dbid known_to = std::numeric_limits<Dbid>::max();
        for (const IdPage* p : {&own, &arrows})
            if (p->ids.size() == static_cast<std::size_t>(max)) known_to = std::min(known_to, p->ids.back());
        std::vector<Dbid> merged;
        for (Dbid id : own.ids)
            if (id <= known_to) merged.push_back(id);
        for (Dbid id : arrows.ids)
            if (id <= known_to && (c.type == 0 || hyperlink_type_in(c.vob, id) == c.type)) merged.push_back(id);
        std::sort(merged.begin(), merged.end());
        if (merged.size() > static_cast<std::size_t>(max)) merged.resize(static_cast<std::size_t>(max));
        IdPage page;
        page.ids = std::move(merged);
        if (!page.ids.empty()) {
            page.next = page.ids.back();
            return page;
        }
        // Every arrow up to the known end was of another type: look further.
        if (known_to == std::numeric_limits<Dbid>::max()) return page;
        after = known_to;
    }
}

}  // namespace

// Search and append happen under one lock, so two threads cannot register the same replica twice.
// The third distinct replica lands at index 2 and gets handle 3, which leaves 0 free to mean no
// VOB.
vob_t vob_handle(const Uuid& replica) {
    auto& t = handles();
    std::lock_guard lock(t.mutex);
    for (std::size_t i = 0; i < t.replicas.size(); ++i)
        if (t.replicas[i] == replica) return i + 1;
    t.replicas.push_back(replica);
    return t.replicas.size();
}

vob_t vob_handle(const std::string& vob_tag) {
    // Syntax is checked before the lookup, so a malformed tag gives kBadName and a well-formed but
    // unknown one kNotFound.
    if (!names::vob_tag_leaf(vob_tag)) fail(kBadName, "\"" + vob_tag + "\" is not a valid VOB tag");
    auto tag = store().find_vob_tag(vob_tag);
    if (!tag) fail(kNotFound, "Unable to find VOB \"" + vob_tag + "\".");
    return vob_handle(tag->replica);
}

// Returns a copy taken under the lock; a reference into the vector could dangle after another
// thread's append.
Uuid vob_replica(vob_t vob) {
    auto& t = handles();
    std::lock_guard lock(t.mutex);
    if (vob == 0 || vob > t.replicas.size()) fail(kNotFound, "Invalid VOB handle " + std::to_string(vob) + ".");
    return t.replicas[vob - 1];
}

// A listing makes a call per page and callers several per object: the
// storage of a handle's VOB is remembered per thread and host, so only the
// first call asks the registry. A remembered storage that is gone (the VOB
// was removed) is looked up again, which gives the registry's answer.
Vob& vob_of(vob_t vob) {
    struct Known {
        std::string host;
        vob_t handle;
        std::filesystem::path storage;
    };
    thread_local std::vector<Known> known;
    Store& s = store();
    const std::string& host = s.host().root().native();
    for (auto it = known.begin(); it != known.end(); ++it) {
        if (it->handle != vob || it->host != host) continue;
        // A VOB read under a snapshot was there when the snapshot began; it
        // is not looked for again on every call of a listing.
        if (Vob* open = s.open_vob(it->storage); open && open->db().snapshot() != 0) return *open;
        if (std::filesystem::exists(Vob::database_file(it->storage))) return s.vob_at(it->storage);
        known.erase(it);
        break;
    }
    Vob& v = s.vob_by_replica(vob_replica(vob));
    known.push_back({host, vob, v.storage()});
    return v;
}

}  // namespace morvex::api

using namespace morvex;

extern "C" {

int vob_resolve_vob(const char* tag, int, vob_t* vob) {
    if (vob) *vob = 0;
    return api::guarded("vob_resolve_vob", [&] {
        if (!tag || !vob) fail(kFailed, "vob_resolve_vob: bad arguments");
        *vob = api::vob_handle(std::string(tag));
    });
}

int vob_obj_next_hlinks(vob_t vob, dbid_t object, dbid_t type_filter, int to_side, vob_cursor_t* cursor, int max,
                        vob_hlinkh_t* hlinks, int* count) {
    if (count) *count = 0;
    return api::guarded("vob_obj_next_hlinks", [&] {
        if (!cursor || !hlinks || !count || max < 1) fail(kFailed, "vob_obj_next_hlinks: bad arguments");
        api::HyperlinkCursor fresh;
        api::HyperlinkCursor* c = &fresh;
        if (*cursor != 0) {
            c = api::find_cursor<api::HyperlinkCursor>(*cursor);
            if (!c || c->vob != vob) fail(kFailed, "vob_obj_next_hlinks: the cursor is not open");
        } else {
            fresh.vob = vob;
            fresh.object = object;
            fresh.type = type_filter;
            fresh.side = to_side ? 2 : 1;
        }
        Vob& v = api::vob_of(c->vob);
        if (*cursor == 0) v.require_object(c->object);
        IdPage page = api::next_hyperlinks(v, *c, max);
        if (page.ids.empty()) {
            if (*cursor != 0) api::close_cursor(*cursor);
            *cursor = 0;
            return;
        }
        for (std::size_t i = 0; i < page.ids.size(); ++i) hlinks[i] = page.ids[i];
        *count = static_cast<int>(page.ids.size());
        c->after = page.next;
        if (*cursor == 0) *cursor = api::open_cursor(std::make_unique<api::HyperlinkCursor>(fresh));
    });
}

int vob_ob_cursor_close(vob_t, vob_cursor_t* cursor) {
    if (int fault = api::enter_call("vob_ob_cursor_close")) return fault;
    // Closing nothing succeeds. As the variable is zeroed below even when the close fails, a
    // second close of it also ends here.
    if (!cursor || *cursor == 0) return 0;
    bool closed = api::close_cursor(*cursor);
    *cursor = 0;
    return closed ? 0 : TBS_ST_ERROR;
}

}
