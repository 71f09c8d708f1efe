#pragma once
// Named objects and types of a VOB: renaming, the settings every type has
// (occurrence, globalness, master kind), supertypes and type managers of
// element types, the ends and attribute types of hyperlink types, the value
// descriptions of attribute types, and redefinition of each kind of type.
//
// Results are 0 or a TBS_ST_* code: TBS_ST_NOT_FOUND for a bad handle or an
// object that is no type (of the kind the call is for). Every redefinition
// takes the view tag (may be NULL; reserved) and the event information whose
// comment goes into the type's history; it changes the whole definition in
// one transaction or nothing. Text buffers are (size, buffer): a text that
// does not fit gives TBS_ST_ERROR and an empty buffer.
#include "morvex/tbs.h"
#include "morvex/vob.h"
#include "morvex/vob_ob.h"
#include "morvex/vob_val.h"

extern "C" {

// The printable name of a meta-type ("element type", "branch", ...;
// "unknown" otherwise). Never NULL.
const char* vob_utl_mtype_to_str(int mtype);

// Renames a type. TBS_ST_BAD_NAME for a name that is not valid,
// TBS_ST_DUPLICATE when a type of that kind has the name already. `flag`,
// `reserved1` and `reserved2` are not used.
int vob_obj_set_name(vob_t vob, dbid_t object, int flag, const char* new_name, const char* view_tag,
                     const vob_event_info_t* event, int reserved1, int reserved2);

// Globalness 0-3 and master kind 0-2 of a type as stored.
int vob_type_get_globalness(vob_t vob, dbid_t type, int* out);
int vob_type_get_master_kind(vob_t vob, dbid_t type, int* out);

// The global definition of a type: the VOB and the type there that this
// type is a local copy of. No VOB of this platform takes its types from
// another, so every type is its own global definition (the same VOB handle
// and dbid). TBS_ST_NOT_FOUND for an object that is no type.
int vob_type_find_gtype(vob_t vob, dbid_t type, vob_t* global_vob, dbid_t* global_type);

// The direct supertype of an element type, with the listing protocol: the
// first call (cursor 0) gives the supertype (count 1) and a non-zero cursor,
// the next gives count 0 and closes the cursor. A type without supertype
// answers count 0 and cursor 0 at once.
int vob_type_next_supertypes(vob_t vob, dbid_t type, vob_cursor_t* cursor, int max, dbid_t* types, int* count);

// The type manager an element type uses: its own or the one of the nearest
// supertype that names one (*owner is then that supertype); "" and owner 0
// when none has one.
int vob_type_find_mgr_name(vob_t vob, dbid_t eltype, dbid_t* owner, int size, char* name);
// *first is reserved (0); *second is 1 when checkins keep the file's time.
int vob_eltype_get_info(vob_t vob, dbid_t eltype, int* first, int* second);
int vob_eltype_get_mergetype(vob_t vob, dbid_t eltype, int* merge_type);

// Occurrence of the from-end and the to-end of a hyperlink type's links.
int vob_hltype_get_occurs(vob_t vob, dbid_t hltype, int* from_occurs, int* to_occurs);
// The attribute types a hyperlink type's links may carry, in their order,
// with the listing protocol (morvex/vob.h): at most max a call.
int vob_type_next_attr_types(vob_t vob, dbid_t hltype, vob_cursor_t* cursor, int max, dbid_t* attypes, int* count);

// An attribute type's value description, made like vob_attype_strs_to_vinfo
// (freed with vob_attype_free_vinfo). `flag` is reserved.
int vob_attype_get_info(vob_t vob, dbid_t attype, int flag, vob_attype_vinfo_t** out);

// Redefinitions. Globalness 3 keeps the stored globalness; the reserved
// arguments are not used.
int vob_attype_redefine(vob_t vob, dbid_t attype, int occurs, int globalness, int reserved, int master_kind,
                        const vob_attype_vinfo_t* info, const char* view_tag, const vob_event_info_t* event);
int vob_brtype_redefine(vob_t vob, dbid_t brtype, int occurs, int globalness, int reserved, const char* view_tag,
                        const vob_event_info_t* event);
int vob_lbtype_redefine(vob_t vob, dbid_t lbtype, int occurs, int globalness, int reserved, int master_kind,
                        const char* view_tag, const vob_event_info_t* event);
// A NULL manager keeps inheriting (the type's own manager is dropped);
// supertype 0 makes it a type without supertype (TBS_ST_NOT_FOUND for one
// that is no element type of the VOB, TBS_ST_ERROR for a cycle).
int vob_eltype_redefine(vob_t vob, dbid_t eltype, const char* manager, dbid_t supertype, int globalness,
                        int reserved1, int reserved2, int reserved3, int ptime, int merge_type, const char* view_tag,
                        const vob_event_info_t* event);
// The attribute types replace the stored list (TBS_ST_NOT_FOUND for one
// that is no attribute type of the VOB).
int vob_hltype_redefine(vob_t vob, dbid_t hltype, int from_occurs, int to_occurs, int globalness, int reserved,
                        int master_kind, const dbid_t* attypes, int attype_count, const char* view_tag,
                        const vob_event_info_t* event);
}
