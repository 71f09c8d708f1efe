#pragma once
// Attributes and attached trigger types of any object of a VOB.
//
// Results are 0 or a TBS_ST_* code: TBS_ST_NOT_FOUND for a bad handle, an
// object that is not there, a type that is no attribute (trigger) type of
// the VOB, or dropping what the object does not carry; TBS_ST_ERROR for a
// value of another kind than its attribute type's or outside its limits.
// The view tag (may be NULL) and the reserved arguments are accepted as
// callers pass them and not used; the comment of the event information goes
// into the object's history.
#include "morvex/tbs.h"
#include "morvex/vob.h"
#include "morvex/vob_ob.h"
#include "morvex/vob_val.h"

extern "C" {

// Sets the attribute of type `attype` on the object (replacing its value).
// `name`, `spare` (set to 0) and `flag` are reserved.
int vob_obj_add_attr(vob_t vob, dbid_t object, dbid_t attype, const char* name, int* spare, const vob_value_t* value,
                     int flag, const char* view_tag, const vob_event_info_t* event);
int vob_obj_drop_attr(vob_t vob, dbid_t object, dbid_t attype, const char* view_tag, const vob_event_info_t* event);
// The object's attributes by type dbid, at most max a call, with the
// listing protocol (morvex/vob.h): the types and their values. Texts and
// bytes of the values stay valid until the next call in this thread.
// `flag` is reserved.
int vob_obj_next_attrs(vob_t vob, dbid_t object, vob_cursor_t* cursor, int max, int flag, dbid_t* attypes,
                       vob_value_t* values, int* count);

// Attaches a trigger type to the object (again: nothing changes); the two
// flags are reserved.
int vob_obj_add_trigger(vob_t vob, dbid_t object, dbid_t trtype, int flag1, int flag2, const char* view_tag,
                        const vob_event_info_t* event);
int vob_obj_drop_trigger(vob_t vob, dbid_t object, dbid_t trtype, int flag, const char* view_tag,
                         const vob_event_info_t* event);

}
