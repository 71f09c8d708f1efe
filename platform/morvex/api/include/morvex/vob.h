#pragma once
// VOB handles and the hyperlink listing of an object.
//
// A vob_t names one VOB (by its replica) for the life of the process: the
// same VOB always gets the same handle, 0 is no VOB. Every library of the
// platform hands out handles from this one table (morvex::api::vob_handle).
//
// Listings follow the platform's protocol (as the registry's, morvex/rgy.h):
// cursor 0 starts; a call that delivers entries leaves a non-zero cursor;
// the end is a call that delivers nothing and gives back cursor 0. A cursor
// left open is closed with vob_ob_cursor_close.
#include <cstdint>
#include <string>

#include "morvex/tbs.h"

extern "C" {

typedef std::uintptr_t vob_t;
typedef std::int64_t dbid_t;
typedef std::uintptr_t vob_cursor_t;
// A hyperlink of the listed VOB: its dbid there.
typedef std::int64_t vob_hlinkh_t;

// The VOB with this tag ("\proj" or "/proj") in the default region.
// TBS_ST_NOT_FOUND for an unknown tag, TBS_ST_BAD_NAME for a malformed one.
// `flag` is reserved (0).
int vob_resolve_vob(const char* tag, int flag, vob_t* vob);

// The hyperlinks known in `vob` whose from-end (to_side 0) or to-end
// (to_side 1) is `object`, of the type `type_filter` (0: any type), in dbid
// order, at most `max` a call: those kept in `vob` and, at the to-end, those
// kept in another VOB by their handle here (vob_hlink.h), each once.
// TBS_ST_NOT_FOUND for a bad handle or an object that is not in the VOB
// (nothing delivered, cursor 0).
int vob_obj_next_hlinks(vob_t vob, dbid_t object, dbid_t type_filter, int to_side, vob_cursor_t* cursor, int max,
                        vob_hlinkh_t* hlinks, int* count);

// Ends a listing of the VOB's that is still open and sets *cursor to 0; a
// cursor of 0 does nothing. TBS_ST_ERROR for a cursor that is not open.
int vob_ob_cursor_close(vob_t vob, vob_cursor_t* cursor);

}

namespace morvex {
class Vob;
struct Uuid;
}

namespace morvex::api {
// The handle of the VOB with this tag (Error kNotFound when not registered).
vob_t vob_handle(const std::string& vob_tag);
// The handle of the VOB with this replica UUID (registered or not).
vob_t vob_handle(const Uuid& replica);
// The replica of a handle (Error kNotFound for a bad handle).
Uuid vob_replica(vob_t vob);
// The open VOB of a handle in this thread's store (Error kNotFound).
Vob& vob_of(vob_t vob);
}  // namespace morvex::api
