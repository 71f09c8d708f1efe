#pragma once
// A VOB as a whole: well-known objects, replica identity, mount directory,
// locks of the VOB and of its objects, events and their information, the
// views that work in it, selectors, and the process's VOB object cache.
// Results are 0 or a TBS_ST_* code; every call takes part in the call log
// and fault injection. A bad VOB handle gives TBS_ST_NOT_FOUND.
#include <cstdint>

#include "morvex/stg.h"
#include "morvex/tbs.h"
#include "morvex/vob.h"

extern "C" {

typedef std::int64_t vob_eventh_t;   // an event of a VOB (its id there); 0 = none

// What an event says: who, from where, when, with what comment. The texts
// are allocated in `area` (the caller's storage area) by the calls that
// fill the record; time is seconds since 1970 as low and high word.
typedef struct vob_event_info_s {
    stg_area_t area = 0;
    std::uint32_t time[2] = {0, 0};
    char* user = nullptr;
    char* group = nullptr;
    char* user_detail = nullptr;   // the user's full name, when known
    char* host = nullptr;
    char* comment = nullptr;
    std::int64_t event_kind = 0;   // the event's kind (1 creation, 5 lock, ...); 0 for a current record
    std::int64_t object = 0;       // the object the event belongs to; 0 for a current record
} vob_event_info_t;

// A lock: the excepted users (texts in the caller's area) and whether the
// locked object is obsolete.
typedef struct vob_lock_info_s {
    int count = 0;
    char** users = nullptr;
    int obsolete = 0;
} vob_lock_info_t;

// The VOB's well-known object `number` (1 the VOB object, 2 the root
// element, 3 the main branch type, 26 the guard hyperlink type, ...); 0 and
// *out 0 when the VOB has no such object.
int vob_ob_get_wk_obj(vob_t vob, int number, dbid_t* out);
int vob_ob_get_replica_oid(vob_t vob, tbs_oid_t* out);
// Whether the VOB is a process VOB: never, on this platform (0 and *answer 0).
int vob_ob_is_pvob(vob_t vob, int* answer);
// The VOB's tag as the pathname it is mounted under ("\proj"). TBS_ST_ERROR
// when it does not fit in size bytes. flag1 and flag2 are reserved.
int vob_ob_get_mount_dir_pname(vob_t vob, int flag1, int flag2, int size, char* out);
// A VOB of this platform has one replica: 0 and *flag 0.
int vob_ob_is_replicated(vob_t vob, int* flag);
// The VOB whose family UUID (or replica UUID) has these 16 bytes.
// *scratch receives 0. TBS_ST_NOT_FOUND when no registered VOB has it.
int vob_ob_vob_oid_to_vobh(const tbs_oid_t* id, vob_t* vob, int* scratch);

// *locked != 0 while the VOB object is locked; *obsolete != 0 when that lock
// makes it obsolete. `flag` is reserved.
int vob_ob_is_locked(vob_t vob, int flag, int* locked, int* obsolete);
// The lock of an object (the VOB object for the VOB); TBS_ST_NOT_FOUND when
// it is not locked. The user texts go into `area`. `flag` is reserved.
int vob_obj_get_lock(vob_t vob, dbid_t object, int flag, stg_area_t area, vob_lock_info_t* out);
// Locks an object, excepting `count` users (obsolete locks except nobody).
// TBS_ST_LOCKED when it is locked already. `flag` and `view_tag` (may be
// NULL) are reserved; the event is recorded with `event`'s user, group,
// host, time (0: now) and comment.
int vob_obj_lock(vob_t vob, dbid_t object, int obsolete, int flag, const char* const* users, int count,
                 const char* view_tag, const vob_event_info_t* event);
// TBS_ST_NOT_FOUND when the object is not locked.
int vob_obj_unlock(vob_t vob, dbid_t object, const char* view_tag, const vob_event_info_t* event);

// The latest event of `kind` on the object (1 creation, 5 lock);
// TBS_ST_NOT_FOUND when there is none.
int vob_obj_find_eventh(vob_t vob, dbid_t object, int kind, vob_eventh_t* out);
// The current user, group, host and time (vob and area as above; vob may be
// 0). The comment stays NULL.
int vob_event_info_get_curr(vob_t vob, stg_area_t area, vob_event_info_t* out);
int vob_event_get_info(vob_t vob, vob_eventh_t event, stg_area_t area, vob_event_info_t* out);
// Replaces an event's comment. `view_tag` and `mode` are reserved.
int vob_event_change_comment(vob_t vob, vob_eventh_t event, const char* comment, const char* view_tag, int mode);

// The views that work in the VOB (those holding its checkouts), as view
// numbers of this process, at most max a call, with the listing protocol of
// morvex/vob.h.
int vob_ob_next_views(vob_t vob, vob_cursor_t* cursor, int max, dbid_t* views, int* count);
// The UUID of a listed view; TBS_ST_NOT_FOUND when the view is gone.
int vob_ob_view_to_uuid(vob_t vob, dbid_t view, tbs_uuid_t* out);

// The selector of an object ("vob:\proj" for the VOB object). TBS_ST_ERROR
// when it does not fit.
int vob_obj_get_selector(vob_t vob, dbid_t object, int size, char* out);

// The VOB object cache of the process: action 1 switches it on, 2 off, 4
// writes its statistics to standard output. `vob` 0 means every VOB; `flag`
// is reserved. TBS_ST_ERROR for any other action.
int vob_ob_all_cache_action(vob_t vob, int action, int flag);
// Whether the cache is on (for tests).
int vob_ob_cache_is_on(void);

}
