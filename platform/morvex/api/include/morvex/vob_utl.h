#pragma once
// Object selectors, what a name resolves to, and which VOBs are mounted.
//
// A selector is "[kind:]name[@context]": an optional kind word and colon, the
// name, and after the last single "@" (not one of an "@@") the VOB context,
// itself a VOB selector ("\proj" or "vob:\proj"). Pathnames (kind 1) and VOBs
// (kind 4) have no context part: a pathname is all name ("a.c@@\main\1"),
// and a VOB's name is its tag. Kinds and their words:
//   1 pname   2 oid      3 dbid     4 vob      5 eltype   6 brtype
//   7 attype  8 trtype   9 lbtype  10 hltype  11 hlink   12 replica
// An object id name is either UUID text form; a dbid is a decimal number;
// a hyperlink's name is "<type>@<dbid>".
#include <cstdint>

#include "morvex/stg.h"
#include "morvex/tbs.h"
#include "morvex/vob.h"

extern "C" {

enum {
    VOB_OBJSEL_NONE = 0,
    VOB_OBJSEL_PNAME = 1,
    VOB_OBJSEL_OID = 2,
    VOB_OBJSEL_DBID = 3,
    VOB_OBJSEL_VOB = 4,
    VOB_OBJSEL_ELTYPE = 5,
    VOB_OBJSEL_BRTYPE = 6,
    VOB_OBJSEL_ATTYPE = 7,
    VOB_OBJSEL_TRTYPE = 8,
    VOB_OBJSEL_LBTYPE = 9,
    VOB_OBJSEL_HLTYPE = 10,
    VOB_OBJSEL_HLINK = 11,
    VOB_OBJSEL_REPLICA = 12,
};
enum { VOB_OBJSEL_TEXT_SIZE = 1024 };

// Splits a selector. *out_kind is the kind its word names (0 without one);
// `kind` says how a text without a word is read. name and context are
// buffers of VOB_OBJSEL_TEXT_SIZE bytes; the context is "" when the text
// names none. TBS_ST_BAD_NAME for an empty or malformed text, or one whose
// parts do not fit.
int vob_utl_parse_objsel(const char* text, int kind, int* out_kind, char* name, char* context);
// The text of a selector (the inverse of parsing) into buffer
// (VOB_OBJSEL_TEXT_SIZE bytes). TBS_ST_BAD_NAME for an empty name, a kind
// outside the table, or a text that does not fit.
int vob_utl_create_objsel(int kind, const char* name, const char* context, char* buffer);

// Kind words and meta-types. Unknown words, kinds and meta-types give 0 (the
// word of an unknown kind is ""; never NULL).
int vob_utl_str_to_objsel_kind(const char* word);
int vob_utl_mtype_to_objsel_kind(int mtype);
int vob_utl_objsel_kind_to_mtype(int kind);
const char* vob_utl_objsel_kind_to_str(int kind);

// Resolves a selector of `kind` (0: the kind its word names, else a
// pathname) to a VOB handle, the object's dbid and meta-type (any out pointer
// may be NULL). A selector without a context uses `vob` when it is not 0.
// VOBs (kind 4) are named by tag or by a pathname inside one of their views;
// pathnames name an element inside a view or as "\tag\path", with "@@" a
// branch or version. `flag` and the reserved arguments are not used.
// TBS_ST_NOT_FOUND when nothing has that name, TBS_ST_BAD_NAME for a
// malformed selector. Quiet: the caller reports failures.
int vob_resolve_general(const char* text, int kind, vob_t vob, int flag, vob_t* vob_out, dbid_t* dbid_out,
                        void* reserved1, int* mtype_out, void* reserved2, void* reserved3, void* reserved4);

// Whether the VOB tag is mounted on this host (the Hodra mount table); 0 for
// "" or NULL or when the table cannot be read. Prints nothing.
int vob_utl_is_mounted_vob_pname(const char* tag);
// Every mounted VOB tag, in order, as an array of texts in `area` (valid
// until the area is emptied). `flag` is reserved. TBS_ST_ERROR for area 0 or
// 1, or when the table cannot be read.
int vob_utl_get_mounted_vob_pnames(stg_area_t area, int flag, char*** names, int* count);

// The replica UUID of the VOB whose storage folder this is (the VOB-object
// entry with that storage path, key 5). TBS_ST_NOT_FOUND when none.
int vob_ob_stg_pname_to_replica_uuid(const char* storage_path, tbs_uuid_t* out);

// The tag of the view whose root holds `path` (absolute, or relative to the
// current folder) into tag (256 bytes). TBS_ST_NO_VIEW when it is in none.
// Quiet unless `quiet` is 0.
int vob_utl_get_view_from_path(const char* path, int quiet, char* tag);

}
