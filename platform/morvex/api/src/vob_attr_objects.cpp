// Attributes and attached trigger types of objects over the store.
#include <memory>
#include <string>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/stg.h"
#include "morvex/vob_attr.h"
#include "object_calls_support.h"

namespace {

using namespace morvex;

using morvex::api::event_from;

struct AttributeCursor : api::Cursor {
    // Compared with the handle passed on each later call; a different handle is refused.
    vob_t vob = 0;
    dbid_t object = 0;
    Dbid after = 0;   // the last attribute type delivered
};

// Value records handed out by the last listing call of this thread.
struct ListedValues {
    // Owns the records: each was allocated by vob_val_str_to_value and is freed by clear(), at the
    // next listing or at thread exit.
    std::vector<vob_value_t*> records;
    void clear() {
        for (vob_value_t* record : records) vob_val_free_value(record);
        records.clear();
    }
    ~ListedValues() { clear(); }
};
ListedValues& listed() {
    // One set per thread, so a listing in one thread cannot free values another thread is still
    // reading.
    thread_local ListedValues values;
    return values;
}

// The store takes an attribute as a kind and a text, so the caller's value is converted here and
// parsed back by vob_obj_next_attrs. A failed conversion passes on its own status code.
AttributeValue value_of(const vob_value_t* value) {
    if (!value) fail(kFailed, "An attribute needs a value");
    char* text = nullptr;
    if (int rc = vob_val_value_to_str(value, 0, 1, &text); rc != 0) fail(rc, "The attribute's value has no text");
    AttributeValue out;
    out.kind = value->kind;
    // A conversion that succeeds without giving a text is stored as an empty string.
    out.text = text ? text : "";
    stg_free(text);
    return out;
}

}  // namespace

extern "C" {

int vob_obj_add_attr(vob_t vob, dbid_t object, dbid_t attype, const char*, int* spare, const vob_value_t* value, int,
                     const char*, const vob_event_info_t* event) {
    if (spare) *spare = 0;
    return api::guarded("vob_obj_add_attr", [&] {
        api::vob_of(vob).set_attribute(object, attype, value_of(value), event_from(event));
    });
}

int vob_obj_drop_attr(vob_t vob, dbid_t object, dbid_t attype, const char*, const vob_event_info_t* event) {
    return api::guarded("vob_obj_drop_attr", [&] {
        Vob& v = api::vob_of(vob);
        // Makes a missing object fail before the removal is tried.
        v.require_object(object);
        v.remove_attribute(object, attype, event_from(event));
    });
}

// Attributes are delivered in pages of at most max, resumed by attribute type. With types 5, 8 and
// 9 and max 2, the first call gives 5 and 8, the second skips up to 8 and gives 9, and the third
// gives nothing and closes the cursor.
int vob_obj_next_attrs(vob_t vob, dbid_t object, vob_cursor_t* cursor, int max, int, dbid_t* attypes,
                       vob_value_t* values, int* count) {
    if (count) *count = 0;
    return api::guarded("vob_obj_next_attrs", [&] {
        if (!cursor || !attypes || !values || !count || max < 1) fail(kFailed, "vob_obj_next_attrs: bad arguments");
        AttributeCursor fresh;
        AttributeCursor* c = &fresh;
        if (*cursor != 0) {
            c = api::find_cursor<AttributeCursor>(*cursor);
            if (!c || c->vob != vob) fail(kFailed, "vob_obj_next_attrs: the cursor is not open");
        } else {
            fresh.vob = vob;
            fresh.object = object;
        }
        Vob& v = api::vob_of(c->vob);
        if (*cursor == 0) v.require_object(c->object);
        // Frees what this thread's previous listing handed out, even one with another cursor, so
        // callers must be done with those values before they call again.
        listed().clear();
        int delivered = 0;
        for (const auto& [type, value] : v.attributes(c->object)) {
            // Resuming this way relies on the attributes coming in ascending type order; a lower
            // type after a higher one would be skipped.
            if (type <= c->after) continue;
            if (delivered == max) break;
            vob_value_t* record = nullptr;
            if (int rc = vob_val_str_to_value(value.kind, value.text.c_str(), 0, &record); rc != 0)
                fail(rc, "A stored attribute value cannot be read");
            // The record is kept because the copy below is shallow: pointers inside
            // values[delivered] still lead into the record's memory.
            listed().records.push_back(record);
            attypes[delivered] = type;
            values[delivered] = *record;
            ++delivered;
            c->after = type;
        }
        if (delivered == 0) {
            if (*cursor != 0) api::close_cursor(*cursor);
            *cursor = 0;
            return;
        }
        *count = delivered;
        // Copies fresh after the loop has moved its after field; copied earlier, the next call
        // would deliver this page again.
        if (*cursor == 0) *cursor = api::open_cursor(std::make_unique<AttributeCursor>(fresh));
    });
}

int vob_obj_add_trigger(vob_t vob, dbid_t object, dbid_t trtype, int, int, const char*,
                        const vob_event_info_t* event) {
    return api::guarded("vob_obj_add_trigger",
                        [&] { api::vob_of(vob).attach_trigger(object, trtype, event_from(event)); });
}

int vob_obj_drop_trigger(vob_t vob, dbid_t object, dbid_t trtype, int, const char*, const vob_event_info_t* event) {
    return api::guarded("vob_obj_drop_trigger", [&] {
        Vob& v = api::vob_of(vob);
        // Checked first so that an unknown object is reported as such, whatever its triggers.
        v.require_object(object);
        v.detach_trigger(object, trtype, event_from(event));
    });
}

}
