#pragma once
// Listing, creating and deleting the types of a VOB.
//
// Results are 0 or a TBS_ST_* code: TBS_ST_BAD_NAME for a name that is not
// valid, TBS_ST_DUPLICATE when a type of that kind has the name already,
// TBS_ST_NOT_FOUND for a bad handle, a type of another kind than the call is
// for, or a supertype or attribute type that is not there. The view tag
// (may be NULL) and the reserved arguments are accepted as callers pass them
// and not used; the comment of the event information goes into the new
// type's history. Each call changes the VOB in one transaction or not at all.
#include "morvex/tbs.h"
#include "morvex/vob.h"
#include "morvex/vob_ob.h"
#include "morvex/vob_val.h"

extern "C" {

// The objects of one meta-type, in dbid order, at most max a call, with the
// platform's listing protocol (morvex/vob.h).
int vob_ob_next_objs(vob_t vob, int mtype, vob_cursor_t* cursor, int max, dbid_t* objects, int* count);

// `info` NULL: a string attribute type without restrictions.
int vob_attype_create(vob_t vob, const char* name, int occurs, int globalness, int reserved, int master_kind,
                      const vob_attype_vinfo_t* info, const char* view_tag, const vob_event_info_t* event,
                      dbid_t* out);
int vob_brtype_create(vob_t vob, const char* name, int occurs, int globalness, int reserved, const char* view_tag,
                      const vob_event_info_t* event, dbid_t* out);
// manager NULL or "": the type has no manager of its own; supertype 0: none.
int vob_eltype_create(vob_t vob, const char* name, const char* manager, dbid_t supertype, int globalness,
                      int reserved1, int reserved2, int reserved3, int ptime, int merge_type, const char* view_tag,
                      const vob_event_info_t* event, dbid_t* out);
int vob_hltype_create(vob_t vob, const char* name, int from_occurs, int to_occurs, int globalness, int reserved,
                      int master_kind, const dbid_t* attypes, int attype_count, const char* view_tag,
                      const vob_event_info_t* event, dbid_t* out);
int vob_lbtype_create(vob_t vob, const char* name, int occurs, int globalness, int reserved, int master_kind,
                      const char* view_tag, const vob_event_info_t* event, dbid_t* out);

// Deletes a type of that kind; TBS_ST_ERROR while objects still use it.
// `flag` is reserved.
int vob_attype_delete(vob_t vob, dbid_t type, int flag, const char* view_tag, const vob_event_info_t* event);
int vob_brtype_delete(vob_t vob, dbid_t type, int flag, const char* view_tag, const vob_event_info_t* event);
int vob_eltype_delete(vob_t vob, dbid_t type, int flag, const char* view_tag, const vob_event_info_t* event);
int vob_hltype_delete(vob_t vob, dbid_t type, int flag, const char* view_tag, const vob_event_info_t* event);
int vob_lbtype_delete(vob_t vob, dbid_t type, int flag, const char* view_tag, const vob_event_info_t* event);

}
