#pragma once
// Objects of a VOB: names, ids, pathnames through a view, events, the stored
// file status, masters, and the hyperlinks of one type with their parts.
// Results are 0 or a TBS_ST_* code; every call takes part in the call log
// and fault injection.
#include <cstdint>
#include <cstdio>

#include "morvex/tbs.h"
#include "morvex/vob.h"

extern "C" {

// The VOB UUID (the family UUID) of the VOB whose storage folder this is.
// TBS_ST_NOT_FOUND when no registered VOB has that storage.
int vob_ob_stg_pname_to_vob_uuid(const char* storage_path, tbs_uuid_t* out);

// A handle of the VOB replica registered with that replica and family UUID;
// a null family (NULL or TBS_UUID_NULL) takes the replica's own. Host and
// global path are those of the registry entry (NULL: not given; not checked
// here). TBS_ST_NOT_FOUND for a replica of no registered VOB, or of another
// family than the one given.
int vob_ob_register_replica(const tbs_uuid_t* replica, const tbs_uuid_t* family, const char* host,
                            const char* global_path, int flag, vob_t* vob);

// The object of meta-type `mtype` named `name` (types: 16 hyperlink type).
// TBS_ST_NOT_FOUND when there is none.
int vob_obj_resolve(vob_t vob, int mtype, const char* name, dbid_t* out);

// The VOB's tag into tag (size bytes). TBS_ST_ERROR when it does not fit.
int vob_ob_get_tag(vob_t vob, int flag, int size, char* tag);

// The hyperlinks of one type, in dbid order, at most `max` a call, with the
// platform's listing protocol (morvex/vob.h). TBS_ST_NOT_FOUND for a dbid
// that is no hyperlink type.
int vob_hltype_next_hlinks(vob_t vob, dbid_t hltype, vob_cursor_t* cursor, int max, vob_hlinkh_t* hlinks,
                           int* count);

typedef struct vob_hlink_info_s {
    dbid_t hlink = 0;          // the hyperlink object
    dbid_t from_object = 0;    // 0 when the hyperlink starts at a text only, or in another VOB
    const char* from_text = "";
    const char* to_text = "";
} vob_hlink_info_t;
// The parts of a listed hyperlink. The texts stay valid until the next call
// in this thread.
int vob_hlink_hlinkh_get_info(vob_t vob, vob_hlinkh_t hlink, int flag, vob_hlink_info_t* info);

// The pathname of an object seen through the view: "<view root>/<VOB tag
// leaf>/<element path>", with "@@<branch path>" or "@@<version id>" for a
// branch or version. TBS_ST_NOT_FOUND for an unknown view or object,
// TBS_ST_ERROR for an object without a pathname or a pathname that does not
// fit.
int vob_obj_to_pname(vob_t vob, dbid_t object, const char* view_tag, int flag1, int flag2, int size, char* out);

// The hyperlink's id string "<type>@<dbid>@<VOB tag>" (as the mx tool prints it).
int vob_hlink_get_idstr(vob_t vob, dbid_t hlink, int size, char* out);

int vob_obj_get_oid(vob_t vob, dbid_t object, tbs_oid_t* out);

// What the VOB stored of an object's file status: the time its data was
// stored (its latest checkin, else its creation, else its first event), in
// seconds since 1970 (64 bits: no end in 2038).
typedef struct vob_fstat_s {
    std::int64_t stored_time = 0;
    int mode = 0;
} vob_fstat_t;
int vob_obj_get_stored_fstat_db(vob_t vob, dbid_t object, vob_fstat_t* out);

typedef struct vob_event_s {
    std::int64_t id = 0;
    std::int64_t time = 0;     // seconds since 1970
    int kind = 0;
} vob_event_t;
// The latest event of `kind` (1: creation) on the object; TBS_ST_NOT_FOUND
// when it has none. Quiet: no event is an ordinary answer.
int vob_obj_find_event(vob_t vob, dbid_t object, int kind, int flag, vob_event_t* out);

// The replica that masters the object, and the name of an object or replica.
// A VOB of this platform has one replica; it is named by VOB_OWN_REPLICA.
enum : dbid_t { VOB_OWN_REPLICA = -1 };
int vob_obj_get_master(vob_t vob, dbid_t object, int flag, dbid_t* replica);
int vob_obj_get_name(vob_t vob, dbid_t object, int size, char* name);

}
