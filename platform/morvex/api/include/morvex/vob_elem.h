#pragma once
// Elements, branches and versions: resolving pathnames to them, their
// pathnames in a view, protection modes, attached trigger types, labels and
// version navigation (checkout: morvex/ops/cmd_utl_checkout.h).
//
// Handles and dbids as in morvex/vob.h; a change call takes the view tag it
// is made in (may be NULL or "") and the event record of morvex/vob_ob.h
// (its user, group, host, time and comment go into the VOB's history; NULL
// is "now, by the current user, no comment"). Texts go into (size, buffer)
// pairs, NUL-terminated; a text that does not fit is TBS_ST_ERROR with the
// buffer empty.
#include "morvex/tbs.h"
#include "morvex/vob.h"
#include "morvex/vob_ob.h"

extern "C" {

// The element a pathname names ("a.c", "a.c@@\main\2", "\proj\a.c@@\main"
// all give a.c). `flag` is reserved. TBS_ST_NOT_FOUND when the path is in no
// VOB or names no element. Quiet: the caller reports failures.
int vob_resolve_elem(const char* pathname, int flag, vob_t* vob, dbid_t* element);
// The version a pathname names: the version of an "@@" version selector,
// else the version that the pathname's view selects. TBS_ST_NOT_FOUND when
// it names no version (a branch, an element outside any view, or one the
// view selects no version of). Quiet.
int vob_resolve_ver(const char* pathname, int flag, vob_t* vob, dbid_t* version);

// The pathname of an element, branch or version in the view (see
// vob_obj_to_pname in morvex/vob_obj.h): a branch or version has its "@@"
// extension. `flag` and `path_flags` (768, 770) are accepted as callers pass
// them; the form does not depend on them.
int vob_obj_to_pname_flags(vob_t vob, dbid_t object, const char* view_tag, int flag, int path_flags, int size,
                           char* out);
// Cuts a pathname at its version extension ("@@" and what follows), in place.
void tbs_strip_ver_ext_chars(char* pathname);

// The type object of an element (its element type) or a branch (its branch
// type). TBS_ST_ERROR for an object of another meta-type.
int vob_obj_get_type(vob_t vob, dbid_t object, dbid_t* type);

// Changes the protection mode of an object: the bits of `mask` are taken
// from `mode` (mask 4095: all permission bits). `uid` and `gid` -1 leave
// owner and group; the three flags are reserved. Only the object's owner or a
// privileged caller: TBS_ST_PERMISSION.
int vob_obj_protect(vob_t vob, dbid_t object, int flag1, int flag2, int flag3, int uid, int gid, int mask,
                    int mode, const char* view_tag, const vob_event_info_t* event);

// The trigger types of an element: `flag` 1 those attached to it, 0 the
// VOB's trigger types that apply to every element without being attached.
// Listing protocol of morvex/vob.h. TBS_ST_NOT_FOUND for a bad handle or an
// object that is not in the VOB.
int vob_obj_next_triggers(vob_t vob, dbid_t object, int flag, vob_cursor_t* cursor, int max, dbid_t* trtypes,
                          int* count);

// --- versions ---

// The version of an element with the id "\main\3" ("/" accepted, LATEST
// and CHECKEDOUT too). TBS_ST_NOT_FOUND when there is none.
int vob_elem_idstr_to_version(vob_t vob, dbid_t element, const char* idstr, dbid_t* version);
// The version that the view with this tag selects for the element. `flag`
// is reserved. TBS_ST_NOT_FOUND for an unknown view or when it selects none.
int vob_elem_get_view_version(vob_t vob, dbid_t element, const char* view_tag, int flag, dbid_t* version);
// The predecessor; *out 0 with result 0 for \main\0.
int vob_ver_get_pred_ver(vob_t vob, dbid_t version, dbid_t* out);
// "\main\3" or "\main\CHECKEDOUT".
int vob_ver_get_idstr(vob_t vob, dbid_t version, int size, char* out);
int vob_ver_get_elem(vob_t vob, dbid_t version, dbid_t* element);
int vob_ver_get_branch(vob_t vob, dbid_t version, dbid_t* branch);
int vob_ver_is_checked_out(vob_t vob, dbid_t version, int* flag);
// The label types attached to a version, by name, with the listing protocol.
int vob_ver_next_labels(vob_t vob, dbid_t version, vob_cursor_t* cursor, int max, dbid_t* lbtypes, int* count);
// Attaches a label of `lbtype` (whose name is passed along; NULL is fine).
// `flag` 1 moves a label of that type from another version of the element;
// 0 makes that case TBS_ST_DUPLICATE. The out words are set to 0.
int vob_ver_add_label(vob_t vob, dbid_t version, dbid_t lbtype, const char* lbtype_name, int* out1, int flag,
                      const char* view_tag, const vob_event_info_t* event, int* out2);
int vob_ver_has_label(vob_t vob, dbid_t version, dbid_t lbtype, int* has);
// TBS_ST_NOT_FOUND when the version has no such label.
int vob_ver_drop_label(vob_t vob, dbid_t version, dbid_t lbtype, const char* view_tag,
                       const vob_event_info_t* event);
// The merge hyperlink (of the VOB's "Merge" type) from `version` to
// `other`: its dbid. TBS_ST_NOT_FOUND when there is none.
int vob_ver_find_merge(vob_t vob, dbid_t version, dbid_t other, dbid_t* hlink);

// --- branches ---

// "\main\dev".
int vob_branch_get_pname(vob_t vob, dbid_t branch, int size, char* out);
// The version the branch sprouts from; *out 0 with result 0 for \main.
int vob_branch_get_pred_ver(vob_t vob, dbid_t branch, dbid_t* out);
int vob_branch_get_elem(vob_t vob, dbid_t branch, dbid_t* element);
// The highest checked-in version of the branch.
int vob_branch_get_latest_ver(vob_t vob, dbid_t branch, dbid_t* out);

// --- snapshot views ---

// What a pathname inside a snapshot view names.
typedef struct view_ws_lookup_s {
    tbs_uuid_t family;     // the VOB's family
    tbs_uuid_t replica;    // the VOB's replica
    tbs_oid_t object;      // the version the view holds (the selected one)
    char vob_tag[256];     // the VOB's tag
} view_ws_lookup_t;
// Looks up a pathname inside a snapshot view. `flag1`..`flag3` are
// reserved; `size` is the size of the record's text field (256).
// TBS_ST_NO_VIEW when the path is in no snapshot view, TBS_ST_NOT_FOUND when
// it names no loaded element or the view selects no version of it. Quiet.
int view_ws_lookup_pn(const char* pathname, int flag1, int flag2, int flag3, view_ws_lookup_t* record, int size);

}
