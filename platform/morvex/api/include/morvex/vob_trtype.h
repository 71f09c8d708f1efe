#pragma once
// Trigger-type definitions: reading one as the platform's trigger-type
// record and redefining a trigger type from one.
//
// The record (vob_trtype_info_t) is the one the command interpreter's
// cmd_utl_get_type_info gives back: two flags, two values, the set of
// operations that fire it (bit i of operations[] stands for operation number
// i+1, 1-112), its actions {kind 0-6, command text}, the users it exempts and
// its restrictions {meta-type of the restricting type, that type's dbid}.
#include <cstdint>

#include "morvex/vob.h"
#include "morvex/vob_ob.h"

extern "C" {

// A trigger type's definition (the platform's trigger-type record).
typedef struct vob_trtype_action_s {
    std::uint32_t kind;   // 0-6: 6 Windows command, 5 UNIX command, 4 any platform
    char* text;           // exactly as written
} vob_trtype_action_t;

typedef struct vob_trtype_restriction_s {
    std::int32_t first;    // meta-type of the restricting type: 13 element type, 14 branch type
    std::int32_t second;   // that type's dbid
} vob_trtype_restriction_t;

typedef struct vob_trtype_info_s {
    std::int32_t first_flag;      // fires before the operation (else after)
    std::int32_t second_flag;     // applies to every element (else where attached)
    std::int32_t first_value;     // 1: element trigger type
    std::int32_t second_value;
    std::uint32_t operations[4];  // bit i (word i/32, bit i%32): operation number i+1
    std::int32_t action_count;
    vob_trtype_action_t* actions;
    std::int32_t user_count;
    char** users;
    std::int32_t restriction_count;
    vob_trtype_restriction_t* restrictions;
} vob_trtype_info_t;

// An operation that can fire a trigger type, numbered 1 to 112.
typedef std::int32_t vob_op_t;
enum { VOB_OP_COUNT = 112 };

// Fills *info with the definition of the trigger type `trtype`. Arrays and
// texts are platform heap blocks (area 1); free them with
// vob_trtype_free_info. `flag` is accepted as callers pass it (1).
// TBS_ST_NOT_FOUND for a bad handle or object; TBS_ST_ERROR for an object
// that is no trigger type (then *info is zeroed and needs no free).
int vob_trtype_get_info(vob_t vob, dbid_t trtype, int flag, vob_trtype_info_t* info);

// Replaces the definition of the trigger type with *info (its name, owner,
// comment and the objects it is attached to stay). Action kinds above 6,
// operation bits above 111 and negative counts are TBS_ST_ERROR, and
// nothing changes. Only the type's owner or a privileged caller:
// TBS_ST_PERMISSION.
int vob_trtype_redefine(vob_t vob, dbid_t trtype, const vob_trtype_info_t* info, const char* view_tag,
                        const vob_event_info_t* event);

// Frees the arrays and texts of a record filled by vob_trtype_get_info or
// built by a caller from area-1 (heap) blocks, and zeroes the record (the
// record itself is the caller's). NULL pointers inside are skipped.
void vob_trtype_free_info(vob_trtype_info_t* info);

}
