#pragma once
// Any object of a VOB: meta-type, identity, existence, guards, predefined
// and obsolete state, the stored owner and group with their change, the
// object's events, and a dump. Results are 0 or a TBS_ST_* code
// (TBS_ST_NOT_FOUND for an object that is not in the VOB); every call takes
// part in the call log and fault injection.
#include <cstdint>

#include "morvex/sysutl.h"
#include "morvex/tbs.h"
#include "morvex/vob.h"
#include "morvex/vob_ob.h"

extern "C" {

int vob_obj_get_mtype(vob_t vob, dbid_t object, int* mtype);
int vob_obj_oid_to_dbid(vob_t vob, const tbs_oid_t* oid, dbid_t* out);
// 0 when the object is in the VOB; *spare receives its meta-type.
int vob_obj_exists(vob_t vob, dbid_t object, int* spare);
// *guard 1 when a hyperlink of the VOB's guard type (well-known object 26)
// starts at the object.
int vob_obj_get_guard_flag(vob_t vob, dbid_t object, int* guard);
// *has 1 when a hyperlink of type `hltype` starts at the object. `flag` is reserved.
int vob_obj_has_hlink(vob_t vob, dbid_t object, dbid_t hltype, int flag, int* has);
// *flag 1 for the objects every VOB is made with: the VOB object and its
// predefined types (see morvex/store/vob.h), not the root directory.
int vob_obj_is_predefined(vob_t vob, dbid_t object, int* flag);
int vob_obj_get_obsolete(vob_t vob, dbid_t object, int flag, int* obsolete);

// What the VOB stores of an object's protection.
typedef struct vob_obj_fstat_db_s {
    int mode = 0;
    sysutl_sid_t owner{};
    sysutl_sid_t group{};
} vob_obj_fstat_db_t;
int vob_obj_get_fstat_db(vob_t vob, dbid_t object, int flag, vob_obj_fstat_db_t* out);
// Changes owner and group (CREDUTL_SID_DONTCARE, or NULL, leaves one as it
// is). Only the object's owner or a privileged caller may: TBS_ST_PERMISSION
// otherwise; TBS_ST_NOT_FOUND for an identifier of no user or group. The
// three flags, the two modes (-1) and view_tag are reserved.
int vob_obj_protect_sid(vob_t vob, dbid_t object, int flag1, int flag2, int flag3, const sysutl_sid_t* owner,
                        const sysutl_sid_t* group, int mode_set, int mode_clear, const char* view_tag,
                        const vob_event_info_t* event);
// The object's events, oldest first, with the listing protocol of
// morvex/vob.h. `flag` is reserved.
int vob_obj_next_evenths(vob_t vob, dbid_t object, int flag, vob_cursor_t* cursor, int max, vob_eventh_t* events,
                         int* count);
// Writes one line about the object to standard output; 0 or the lookup's code.
int vob_obj_dump(vob_t vob, dbid_t object, int flag);

}

extern "C" {

// The owner and group of the VOB (its VOB object); no further groups.
int vob_ob_get_vob_owner_sid(vob_t vob, sysutl_credentials_t* out);

// A pending change of a whole VOB's protection, named by a scan context
// (0 before the first scan).
typedef std::uintptr_t vob_protect_context_t;
// Checks a change of the VOB's owner and group (CREDUTL_SID_DONTCARE keeps
// one) and of its further groups: *allowed 1 for the VOB's owner or a
// privileged caller, else 0; *more 1 when another scan call is needed
// (never on this platform); *spare receives 0. The context holds the
// change for vob_ob_protectvob. TBS_ST_NOT_FOUND for an identifier of no
// user or group.
int vob_ob_protectvob_scan(vob_t vob, const sysutl_sid_t* owner, const sysutl_sid_t* group,
                           const sysutl_sid_t* new_groups, int new_count, const sysutl_sid_t* old_groups,
                           int old_count, int* allowed, int* spare, int* more, vob_protect_context_t* context);
// Makes the scanned change (flag1 and flag2 reserved) and ends the context.
// TBS_ST_ERROR for a context that holds no allowed change.
int vob_ob_protectvob(vob_t vob, int flag1, int flag2, vob_protect_context_t* context);
// Ends a scan's context without making its change (a scan that refused it,
// or a caller that gives up) and sets *context to 0; a context of 0 does
// nothing. TBS_ST_ERROR for a context no scan opened.
int vob_ob_protectvob_release(vob_t vob, vob_protect_context_t* context);

}
