#pragma once
// Helpers the object calls over the store share (VOB-level calls, types,
// hyperlinks, attributes, elements, trigger types).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/store/objects.h"
#include "morvex/store/status.h"
#include "morvex/store/vob.h"
#include "morvex/vob.h"
#include "morvex/vob_ob.h"

namespace morvex::api {

// The change's who and when as the caller's event record gives them; a null
// record, a zero time or an empty user, group or host is the current one.
inline EventInfo event_from(const vob_event_info_t* event) {
    EventInfo info = EventInfo::current();
    if (!event) return info;
    auto seconds = static_cast<std::int64_t>(static_cast<std::uint64_t>(event->time[0]) |
                                             (static_cast<std::uint64_t>(event->time[1]) << 32));
    if (seconds != 0) info.time = seconds;
    if (event->user && *event->user) info.user = event->user;
    if (event->group && *event->group) info.group = event->group;
    if (event->host && *event->host) info.host = event->host;
    info.comment = event->comment ? event->comment : "";
    return info;
}

// Copies text with its NUL into the caller's buffer of `size` bytes; fails
// (leaving the buffer empty) when there is no buffer or the text does not fit.
inline void copy_out(const std::string& text, int size, char* out) {
    if (!out || size <= 0) fail(kFailed, "No buffer for the text");
    out[0] = '\0';
    if (text.size() + 1 > static_cast<std::size_t>(size)) fail(kFailed, "The text does not fit the buffer");
    std::memcpy(out, text.c_str(), text.size() + 1);
}

// The type `type` of the VOB, of meta-type `mtype` unless that is 0;
// kNotFound when the VOB has no such type.
inline TypeRecord type_of(vob_t vob, dbid_t type, int mtype = 0) {
    auto record = vob_of(vob).type(static_cast<Dbid>(type));
    if (!record || (mtype != 0 && record->object.mtype != mtype))
        fail(kNotFound, "Object " + std::to_string(type) + " is no " + (mtype ? mtype_name(mtype) : "type") +
                            " of the VOB");
    return *record;
}

// The type of a hyperlink (kept in `vob` or known there by its arrow) as
// `vob` knows it: a type dbid of `vob`, 0 when it has no type of that name.
Dbid hyperlink_type_in(vob_t vob, dbid_t hlink);

// A listing whose ids were read when it started.
struct IdListCursor : Cursor {
    std::vector<dbid_t> ids;
    std::size_t next = 0;
};

// One call of the listing protocol of `call` over the ids `collect` gives;
// collect runs once, when the listing starts (*cursor == 0).
template <class Collect>
void next_ids(const char* call, vob_cursor_t* cursor, int max, dbid_t* out, int* count, Collect&& collect) {
    if (!cursor || !out || !count || max < 1) fail(kFailed, std::string(call) + ": bad arguments");
    *count = 0;
    if (*cursor == 0) {
        auto list = std::make_unique<IdListCursor>();
        for (auto id : collect()) list->ids.push_back(static_cast<dbid_t>(id));
        if (list->ids.empty()) return;  // nothing: the listing ends at once
        *cursor = open_cursor(std::move(list));
    }
    auto* list = find_cursor<IdListCursor>(*cursor);
    if (!list) fail(kFailed, std::string(call) + ": cursor is not open");
    while (*count < max && list->next < list->ids.size()) out[(*count)++] = list->ids[list->next++];
    if (*count == 0) {
        close_cursor(*cursor);
        *cursor = 0;
    }
}

}  // namespace morvex::api
