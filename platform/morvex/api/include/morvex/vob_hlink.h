#pragma once
// Hyperlinks as objects and as arrows: their full record, finding one
// between two objects, formatting, creating and deleting.
//
// A hyperlink is an object of the VOB that keeps it (the VOB of its
// from-object, or of its type when it starts at a text only). Its handle in
// a listing (vob_obj_next_hlinks) is its dbid in that VOB, and its arrow
// there names the hyperlink, its type and its ends by object id. A hyperlink
// whose to-object lies in another VOB is known there as well: its object id
// maps (vob_obj_oid_to_dbid) to a dbid of that VOB that serves as handle and
// dbid for the calls below, which answer there as in the keeping VOB, and
// the listing at its to-object (vob_obj_next_hlinks) gives. Results are 0 or a
// TBS_ST_* code; TBS_ST_NOT_FOUND for a bad handle or an object that is no
// hyperlink.
#include "morvex/stg.h"
#include "morvex/tbs.h"
#include "morvex/vob.h"
#include "morvex/vob_ob.h"

extern "C" {

// One end of a hyperlink: the VOB it lies in, the hyperlink type's dbid in
// that VOB (0 when the type is not known there), the object (0 = none) and
// the end's text ("" when none).
typedef struct vob_hlink_end_s {
    int unavailable = 0;     // the end's VOB cannot be reached
    vob_t vob = 0;
    dbid_t type = 0;
    dbid_t object = 0;
    const char* text = "";
} vob_hlink_end_t;

typedef struct vob_hlink_rec_s {
    int type_unavailable = 0;
    dbid_t hlink = 0;
    vob_hlink_end_t from;
    vob_hlink_end_t to;
} vob_hlink_rec_t;

// The record of the hyperlink object `hlink` of `vob`; its texts are
// allocated in `area` (the heap for area 0 or 1 is not used: area 0 fails).
// `hlink` of the record is the hyperlink's dbid in the VOB keeping it. Asked
// of the other VOB while the keeping one cannot be reached, the from-end is
// unavailable and the rest comes from what that VOB knows.
int vob_hlink_get_info(vob_t vob, dbid_t hlink, stg_area_t area, vob_hlink_rec_t* out);

// The VOB keeping the hyperlink a handle stands for and its dbid there.
int vob_hlink_hlinkh_get_hlink(vob_t vob, vob_hlinkh_t hlink, vob_t* hlink_vob, dbid_t* hlink_dbid);

// The arrow of a handle: the type's dbid in `vob` (0 when no hyperlink type
// of that name is there) and the ids of the
// VOB keeping the hyperlink, the hyperlink, and each end's VOB and object
// (null ids for an end without object). A VOB's id is its replica UUID.
typedef struct vob_hlink_arrow_s {
    dbid_t type = 0;
    tbs_oid_t hlink_vob{};
    tbs_oid_t hlink{};
    tbs_oid_t from_vob{};
    tbs_oid_t from_object{};
    tbs_oid_t to_vob{};
    tbs_oid_t to_object{};
} vob_hlink_arrow_t;
int vob_hlink_hlinkh_get_arrow(vob_t vob, vob_hlinkh_t hlink, vob_hlink_arrow_t* out);

// The first hyperlink (by dbid) of type `type` (a dbid in from_vob; 0: any
// type) from the object to the object; TBS_ST_NOT_FOUND when there is none.
int vob_obj_find_hlink(vob_t from_vob, dbid_t from, vob_t to_vob, dbid_t to, dbid_t type, vob_t* hlink_vob,
                       dbid_t* hlink);
// The same with the type given as a well-known object number of from_vob.
int vob_obj_find_wk_hlink(vob_t from_vob, dbid_t from, vob_t to_vob, dbid_t to, int number, vob_t* hlink_vob,
                          dbid_t* hlink);

// One line describing the hyperlink, allocated in `area`:
//   "<type>@<dbid>@<VOB tag> <from> -> <to>"
// where each end is the given text, else the end's text quoted, else "".
int vob_hlink_fmt_info(const vob_hlink_rec_t* info, const char* from_text, const char* to_text, stg_area_t area,
                       char** out);
// Only one end: "<type>@<dbid>@<VOB tag> <text> ->" for the from-end
// (from_end non-zero), "<type>@<dbid>@<VOB tag> -> <text>" for the to-end.
int vob_hlink_fmt_single_ended_info(const vob_hlink_rec_t* info, int from_end, const char* text, stg_area_t area,
                                    char** out);

// Creates a hyperlink of the type (a dbid in type_vob) from `from` (an
// object of type_vob, or 0 for none) with the from-text to `to` (an object
// of to_vob, or 0 for none) with the to-text; at least one end needs an
// object or a text. A to-object in another VOB gets the arrow there too.
// `other`, `text3`, `flag1`, `flag2`, `reserved` and the two `text4` are
// accepted as callers pass them and not used. The comment of `event` goes
// into the hyperlink's history.
int vob_hlink_create(vob_t type_vob, dbid_t type, dbid_t from, const char* from_text, const char* to_text,
                     vob_t to_vob, dbid_t to, dbid_t other, const char* text3, int flag1, int flag2, int reserved,
                     const char* text4, const char* text4_again, const vob_event_info_t* event, dbid_t* out);
// A hyperlink of the well-known hyperlink type `number` of from_vob between
// two objects; the texts are not used.
int vob_hlink_create_wk(vob_t from_vob, dbid_t from, vob_t to_vob, dbid_t to, int number, const char* text,
                        const char* text_again, const vob_event_info_t* event, dbid_t* out);
// Deletes a hyperlink (given in either VOB it is known in) and what the
// other VOB knows of it. `view_tag` is reserved (may be NULL).
int vob_hlink_delete(vob_t vob, dbid_t hlink, const char* view_tag, const vob_event_info_t* event);

}
