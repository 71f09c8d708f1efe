#pragma once
// The command-interpreter calls of the platform library (C linkage):
// running a command line, listing the types of a VOB, and reading a type's
// definition back.
//
// VOB handles are the platform's one table (morvex/vob.h): a handle from
// vob_resolve_vob or vob_resolve_general serves here as it stands.
#include <cstdint>
#include <string>

#include "morvex/stg.h"
#include "morvex/vob.h"
#include "morvex/vob_trtype.h"

extern "C" {

// Runs one interpreter command line (lstype, mkhltype, mkbrtype, mkeltype,
// mklbtype, mktrtype, rmtype; see morvex/cmd/command.h for the forms).
// Quoted text is one word, quotes removed; backslashes are literal. 0 on
// success; otherwise the platform code (TBS_ST_ERROR for a malformed line,
// TBS_ST_NOT_FOUND for an unknown VOB or type, TBS_ST_DUPLICATE for a type
// that exists), after the reason was printed through the error procedure.
// A failing line leaves the VOB unchanged. `area` is not needed (0 is fine).
int cmdsyn_exec(const char* command_line, stg_area_t area);

// The types of one meta-type (13 element, 14 branch, 15 attribute,
// 16 hyperlink, 17 trigger, 20 label types) of a VOB, in creation order:
// *ids_out and *names_out are parallel arrays of *count_out entries, placed
// in `area` (valid until the area is emptied). `flags` is reserved (0).
// TBS_ST_ERROR for area 0 or an unknown meta-type, TBS_ST_NOT_FOUND for a bad
// VOB handle. On failure the outputs are null and 0.
int cmd_utl_get_types(stg_area_t area, vob_t vob, int mtype, int flags, dbid_t** ids_out, char*** names_out,
                      int* count_out);

// What cmd_utl_get_type_info gives back about one type.
typedef struct cmd_type_info_s {
    int mtype;
    dbid_t dbid;
    char* name;
    char* comment;
    char* owner;
    char* group;
    int shared;                  // hyperlink types made with -shared
    vob_trtype_info_t* trtype;   // the definition of a trigger type; null for other kinds
} cmd_type_info_t;

// Reads the type `id` (or, when id is 0, the type named `name`) of meta-type
// `mtype` in `vob` into *info. The texts and the definition are allocated on
// the platform heap and belong to the caller, who frees them with
// cmd_utl_free_type_info. `flags` and `area` are accepted for callers that
// pass them (1 and their area). TBS_ST_NOT_FOUND when there is no such type
// (then *info is zeroed and needs no free).
int cmd_utl_get_type_info(const char* name, vob_t vob, dbid_t id, int mtype, int flags, stg_area_t area,
                          cmd_type_info_t* info);
// Frees what cmd_utl_get_type_info put into *info and zeroes it; a zeroed or
// null info is left alone.
void cmd_utl_free_type_info(cmd_type_info_t* info);

// One hyperlink at an object, as cmd_utl_strandlist lists it.
typedef struct cmd_strand_entry_s {
    dbid_t hlink;         // the hyperlink, in the listed VOB
    dbid_t from_object;   // its from-object (0: none)
    dbid_t to_object;     // its to-object (0: none; it may lie in another VOB)
    dbid_t hltype;        // the hyperlink's type in the listed VOB
    char* type_name;
    char* from_text;      // null when the hyperlink has none
    char* to_text;        // null when the hyperlink has none
} cmd_strand_entry_t;

// The hyperlinks of `vob` at `object`, in the order they were made: those
// whose from-end is the object (`sides` 1), whose to-end is (2), or both (3),
// of the type `hltype` (0: every type). *entries_out is an array of
// *count_out entries placed with their texts in `area` (valid until the area
// is emptied); none gives count 0. TBS_ST_ERROR for area 0, null outputs or
// bad sides; TBS_ST_NOT_FOUND for a bad handle or an object not in the VOB.
int cmd_utl_strandlist(vob_t vob, dbid_t object, dbid_t hltype, int sides, stg_area_t area,
                       cmd_strand_entry_t** entries_out, int* count_out);
}

namespace morvex {
class Vob;
}

namespace morvex::cmd {
// The handle of the VOB with this tag (Error kNotFound when not registered);
// the same as morvex::api::vob_handle.
vob_t vob_handle(const std::string& vob_tag);
// The open VOB of a handle in this thread's store (Error kNotFound for a bad handle).
Vob& vob_of(vob_t vob);
// The tag of a handle's VOB (Error kNotFound for a bad handle).
std::string vob_tag_of(vob_t vob);
}  // namespace morvex::cmd
