// VOB-level calls over the store: well-known objects, identity, locks,
// events, the views working in a VOB, selectors and the object cache.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/sysutl.h"
#include "morvex/vob_ob.h"
#include "object_calls_support.h"

namespace {

using morvex::Error;
using morvex::api::store;
using morvex::api::vob_of;

// Goes from handle to replica to registered tag, asking the store on each call. Several calls
// below drop the result and use this as a check that the handle names a registered VOB.
morvex::VobTagRecord tag_of(vob_t vob) {
    auto tag = store().find_vob_by_replica(morvex::api::vob_replica(vob));
    if (!tag) throw Error(morvex::kNotFound, "VOB handle names no registered VOB");
    return *tag;
}

using morvex::api::copy_out;

// Copies text into the area, or into storage of its own when area is null, in which case the
// caller owns the copy. The copy goes through c_str, so it ends at the first NUL inside the text.
char* dup(stg_area_t area, const std::string& text) {
    char* copy = area ? stg_area_strdup(area, text.c_str()) : stg_strdup(text.c_str());
    if (!copy) throw Error(morvex::kFailed, "out of storage");
    return copy;
}

void fill_event(stg_area_t area, const morvex::EventInfo& info, int kind, morvex::Dbid object,
                vob_event_info_t* out) {
    out->area = area;
    auto seconds = static_cast<std::uint64_t>(info.time);
    // The time is split into two 32-bit halves, low half first: 4294967301 seconds gives time[0] =
    // 5 and time[1] = 1. A reader must join both.
    out->time[0] = static_cast<std::uint32_t>(seconds & 0xffffffffu);
    out->time[1] = static_cast<std::uint32_t>(seconds >> 32);
    out->user = dup(area, info.user);
    out->group = dup(area, info.group);
    // An empty user name is not looked up. A user with no full name gets an empty user_detail
    // rather than a null one.
    const char* full = info.user.empty() ? nullptr : sysutl_user_to_fullname(info.user.c_str());
    out->user_detail = dup(area, full ? full : "");
    out->host = dup(area, info.host);
    out->comment = dup(area, info.comment);
    out->event_kind = kind;
    out->object = object;
}

using morvex::api::event_from;

// View numbers handed out by vob_ob_next_views: 1-based positions of tags.
struct ViewNumbers {
    std::mutex mutex;
    std::vector<std::string> tags;
    // Gives a tag its number, adding it on first sight. Tags are only appended, so a number keeps
    // its meaning for the life of the process; another process may number the same views
    // differently. The first tag gets 1, which leaves 0 free to mean no view.
    morvex::Dbid number_of(const std::string& tag) {
        std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < tags.size(); ++i)
            if (tags[i] == tag) return static_cast<morvex::Dbid>(i + 1);
        tags.push_back(tag);
        return static_cast<morvex::Dbid>(tags.size());
    }
    // Returns a copy, because a push_back from another thread may move the strings once the lock
    // is released.
    std::string tag_of(morvex::Dbid number) {
        std::lock_guard lock(mutex);
        // The test for numbers below 1 comes first, since a negative one would turn into a huge
        // value in the cast.
        if (number < 1 || static_cast<std::size_t>(number) > tags.size())
            throw Error(morvex::kNotFound, "no such view number");
        return tags[static_cast<std::size_t>(number - 1)];
    }
};
ViewNumbers& view_numbers() {
    // Allocated once and not destroyed, so calls that still run while the process exits find it
    // intact. The cache state below is kept the same way.
    static auto* numbers = new ViewNumbers;
    return *numbers;
}

// The view numbers are gathered in full when the cursor is opened; next is the index of the first
// one not yet handed out. Checkouts made later do not show up in a listing under way.
struct ViewListCursor : morvex::api::Cursor {
    std::vector<morvex::Dbid> views;
    std::size_t next = 0;
};

struct CacheState {
    std::mutex mutex;
    bool on = false;
    // Counts each request to switch on, even when the cache is on already, and is not reset by
    // switching off.
    long switches_on = 0;
};
CacheState& cache() {
    static auto* state = new CacheState;
    return *state;
}

}  // namespace

extern "C" {

int vob_ob_get_wk_obj(vob_t vob, int number, dbid_t* out) {
    return morvex::api::guarded("vob_ob_get_wk_obj", [&] {
        if (!out) throw Error(morvex::kFailed, "vob_ob_get_wk_obj: no result");
        // A well-known number with no object is not an error: the call succeeds and the result is
        // 0.
        auto object = vob_of(vob).well_known(number);
        *out = object ? *object : 0;
    });
}

int vob_ob_get_replica_oid(vob_t vob, tbs_oid_t* out) {
    return morvex::api::guarded("vob_ob_get_replica_oid", [&] {
        morvex::Uuid replica = morvex::api::vob_replica(vob);
        std::memcpy(out->bytes, replica.bytes.data(), 16);
    });
}

int vob_ob_is_pvob(vob_t vob, int* answer) {
    return morvex::api::guarded("vob_ob_is_pvob", [&] {
        (void)tag_of(vob);
        *answer = 0;
    });
}

int vob_ob_get_mount_dir_pname(vob_t vob, int, int, int size, char* out) {
    return morvex::api::guarded("vob_ob_get_mount_dir_pname", [&] { copy_out(tag_of(vob).tag, size, out); });
}

int vob_ob_is_replicated(vob_t vob, int* flag) {
    return morvex::api::guarded("vob_ob_is_replicated", [&] {
        (void)tag_of(vob);
        *flag = 0;
    });
}

int vob_ob_vob_oid_to_vobh(const tbs_oid_t* id, vob_t* vob, int* scratch) {
    return morvex::api::guarded("vob_ob_vob_oid_to_vobh", [&] {
        morvex::Uuid uuid;
        std::memcpy(uuid.bytes.data(), id->bytes, 16);
        // The id may be that of the family or of a replica; the family is tried first. The handle
        // is made from the replica of the tag found, so either id of a VOB leads to the same
        // handle.
        auto tag = store().find_vob_by_family(uuid);
        if (!tag) tag = store().find_vob_by_replica(uuid);
        if (!tag) throw Error(morvex::kNotFound, "No VOB with the id " + uuid.to_string());
        *vob = morvex::api::vob_handle(tag->replica);
        if (scratch) *scratch = 0;
    });
}

int vob_ob_is_locked(vob_t vob, int, int* locked, int* obsolete) {
    return morvex::api::guarded("vob_ob_is_locked", [&] {
        morvex::Vob& v = vob_of(vob);
        // Asks about the lock on the VOB object itself, not about locks on objects inside the VOB.
        // An obsolete lock sets both answers to 1.
        auto lock = v.lock_of(v.info().vob_object);
        *locked = lock ? 1 : 0;
        *obsolete = lock && lock->obsolete ? 1 : 0;
    });
}

// Having no lock is reported as kNotFound, not as an empty record. With no exempt users, count is
// 0 and users is null. Otherwise the array and each name come from the area, or are separate
// allocations when area is null.
int vob_obj_get_lock(vob_t vob, dbid_t object, int, stg_area_t area, vob_lock_info_t* out) {
    return morvex::api::guarded_quiet("vob_obj_get_lock", [&] {
        morvex::Vob& v = vob_of(vob);
        auto lock = v.lock_of(object);
        if (!lock) throw Error(morvex::kNotFound, "not locked");
        out->count = static_cast<int>(lock->exempt_users.size());
        out->obsolete = lock->obsolete ? 1 : 0;
        out->users = nullptr;
        if (out->count > 0) {
            std::size_t bytes = sizeof(char*) * lock->exempt_users.size();
            out->users = static_cast<char**>(area ? stg_alloc(area, bytes) : stg_malloc(bytes));
            if (!out->users) throw Error(morvex::kFailed, "out of storage");
            for (std::size_t i = 0; i < lock->exempt_users.size(); ++i)
                out->users[i] = dup(area, lock->exempt_users[i]);
        }
    });
}

int vob_obj_lock(vob_t vob, dbid_t object, int obsolete, int, const char* const* users, int count, const char*,
                 const vob_event_info_t* event) {
    return morvex::api::guarded("vob_obj_lock", [&] {
        std::vector<std::string> exempt;
        // A null list means no exempt users whatever the count says, and null entries are skipped:
        // a count of 3 with a null in the middle exempts two users.
        for (int i = 0; i < count && users; ++i)
            if (users[i]) exempt.emplace_back(users[i]);
        vob_of(vob).lock(object, obsolete != 0, exempt, event_from(event));
    });
}

int vob_obj_unlock(vob_t vob, dbid_t object, const char*, const vob_event_info_t* event) {
    return morvex::api::guarded("vob_obj_unlock", [&] { vob_of(vob).unlock(object, event_from(event)); });
}

int vob_obj_find_eventh(vob_t vob, dbid_t object, int kind, vob_eventh_t* out) {
    return morvex::api::guarded_quiet("vob_obj_find_eventh", [&] {
        auto event = vob_of(vob).find_event(object, kind);
        if (!event) throw Error(morvex::kNotFound, "no such event");
        *out = event->id;
    });
}

int vob_event_info_get_curr(vob_t vob, stg_area_t area, vob_event_info_t* out) {
    return morvex::api::guarded("vob_event_info_get_curr", [&] {
        // A handle of 0 is accepted and skips the check, as the result describes the caller and
        // not something in a VOB. Kind and object are 0 for the same reason.
        if (vob != 0) (void)tag_of(vob);
        fill_event(area, morvex::EventInfo::current(), 0, 0, out);
        out->comment = nullptr;
    });
}

int vob_event_get_info(vob_t vob, vob_eventh_t event, stg_area_t area, vob_event_info_t* out) {
    return morvex::api::guarded("vob_event_get_info", [&] {
        auto record = vob_of(vob).event(event);
        if (!record) throw Error(morvex::kNotFound, "No event " + std::to_string(event) + " in the VOB");
        fill_event(area, record->info, record->kind, record->object, out);
    });
}

int vob_event_change_comment(vob_t vob, vob_eventh_t event, const char* comment, const char*, int) {
    return morvex::api::guarded("vob_event_change_comment", [&] {
        morvex::Vob& v = vob_of(vob);
        // Looked up first so that an unknown event is reported with its number. A null comment is
        // stored as an empty one, which wipes the old text.
        if (!v.event(event)) throw Error(morvex::kNotFound, "No event " + std::to_string(event) + " in the VOB");
        v.change_comment(event, comment ? comment : "");
    });
}

// Lists the views that hold checkouts in the VOB, as numbers that vob_ob_view_to_uuid understands.
// The first call builds the list; a call that has nothing left closes the cursor and sets it to 0.
// With three views and a max of 2, the counts are 2, 1 and 0.
int vob_ob_next_views(vob_t vob, vob_cursor_t* cursor, int max, dbid_t* views, int* count) {
    return morvex::api::guarded("vob_ob_next_views", [&] {
        *count = 0;
        if (*cursor == 0) {
            auto list = std::make_unique<ViewListCursor>();
            for (const auto& checkout : vob_of(vob).checkouts()) {
                morvex::Dbid number = view_numbers().number_of(checkout.checkout_view);
                // A view with several checkouts is listed once: checkouts in views numbered 1, 2
                // and 1 give the list 1, 2.
                bool seen = false;
                for (auto n : list->views) seen = seen || n == number;
                if (!seen) list->views.push_back(number);
            }
            *cursor = morvex::api::open_cursor(std::move(list));
        }
        auto* list = morvex::api::find_cursor<ViewListCursor>(*cursor);
        if (!list) throw Error(morvex::kFailed, "vob_ob_next_views: cursor is not open");
        while (*count < max && list->next < list->views.size()) views[(*count)++] = list->views[list->next++];
        if (*count == 0) {
            morvex::api::close_cursor(*cursor);
            *cursor = 0;
        }
    });
}

int vob_ob_view_to_uuid(vob_t vob, dbid_t view, tbs_uuid_t* out) {
    return morvex::api::guarded_quiet("vob_ob_view_to_uuid", [&] {
        (void)tag_of(vob);
        // The number leads to a tag, and the tag to the view's present record. A number outlives
        // its view, so the second step can fail where the first succeeds.
        auto record = store().views().find(view_numbers().tag_of(view));
        if (!record) throw Error(morvex::kNotFound, "the view is gone");
        std::memcpy(out->bytes, record->uuid.bytes.data(), 16);
    });
}

int vob_obj_get_selector(vob_t vob, dbid_t object, int size, char* out) {
    return morvex::api::guarded("vob_obj_get_selector", [&] {
        morvex::Vob& v = vob_of(vob);
        std::string tag = tag_of(vob).tag;
        // The VOB object is answered before the object lookup. With the tag /vobs/src it gives
        // vob:/vobs/src.
        if (object == v.info().vob_object) return copy_out("vob:" + tag, size, out);
        auto record = v.require_object(object);
        const char* word = morvex::mtype_kind_word(record.mtype);
        if (morvex::is_type_mtype(record.mtype))
            return copy_out(std::string(word) + ":" + record.name + "@" + tag, size, out);
        // Objects that are neither the VOB nor a type are named by number, so object 57 gives
        // dbid:57@vob:/vobs/src. Types, handled above, have the bare tag after the @.
        copy_out("dbid:" + std::to_string(object) + "@vob:" + tag, size, out);
    });
}

int vob_ob_all_cache_action(vob_t vob, int action, int) {
    return morvex::api::guarded("vob_ob_all_cache_action", [&] {
        if (vob != 0) (void)tag_of(vob);
        CacheState& state = cache();
        std::lock_guard lock(state.mutex);
        // The actions are 1, 2 and 4; 3 is not a combination of the first two and fails as
        // unknown. After the actions 1, 2, 1, 1 the report under 4 says on, switched on 3 times.
        switch (action) {
        case 1:
            state.on = true;
            ++state.switches_on;
            break;
        case 2:
            state.on = false;
            break;
        case 4:
            std::printf("VOB object cache: %s, switched on %ld times\n", state.on ? "on" : "off",
                        state.switches_on);
            std::fflush(stdout);
            break;
        default:
            throw Error(morvex::kFailed, "vob_ob_all_cache_action: unknown action " + std::to_string(action));
        }
    });
}

// Returns the answer itself, not a status code, so 0 means off here and not success.
int vob_ob_cache_is_on(void) {
    std::lock_guard lock(cache().mutex);
    return cache().on ? 1 : 0;
}

}
