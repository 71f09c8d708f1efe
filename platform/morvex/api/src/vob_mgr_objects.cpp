// Listing, creating and deleting the types of a VOB over the store.
#include <memory>
#include <string>

#include "morvex/api_support.h"
#include "morvex/stg.h"
#include "morvex/vob_mgr.h"
#include "object_calls_support.h"

namespace {

using namespace morvex;

using morvex::api::event_from;

// Holds where a listing in vob_ob_next_objs stands between two calls. The after field is the last
// id handed out, or 0 while none has been given.
struct ObjectCursor : api::Cursor {
    vob_t vob = 0;
    int mtype = 0;
    Dbid after = 0;
};

// The text form of a value record of the description.
std::optional<std::string> text_of(const vob_value_t* value) {
    // An absent value gives nullopt, which stays distinct from a value whose text is empty.
    if (!value) return std::nullopt;
    char* text = nullptr;
    if (int rc = vob_val_value_to_str(value, 0, 1, &text); rc != 0) fail(rc, "A value of the description has no text");
    // The text is copied before stg_free gives its buffer back; a null text counts as empty.
    std::string copy = text ? text : "";
    stg_free(text);
    return copy;
}

// Turns the caller's value description into the form a TypeRecord keeps. A null description gives
// a default definition; otherwise the kind and the enumeration are checked before a value is
// converted.
AttributeTypeDef definition_of(const vob_attype_vinfo_t* info) {
    AttributeTypeDef def;
    if (!info) return def;
    if (info->kind < kValInteger || info->kind > kValOpaque) fail(kFailed, "The value description has no valid kind");
    // A count above 0 needs an array, since the loop below indexes it. With a count of 0 or less
    // the loop does not run and the pointer is not read.
    if (info->enum_count > 0 && !info->enum_values)
        fail(kFailed, "The value description lacks the enumerated values it counts");
    def.value_kind = info->kind;
    def.default_value = text_of(info->default_value);
    def.lower = text_of(info->lower);
    def.lower_exclusive = info->lower_exclusive != 0;
    def.upper = text_of(info->upper);
    def.upper_exclusive = info->upper_exclusive != 0;
    for (int i = 0; i < info->enum_count; ++i) def.enum_values.push_back(*text_of(&info->enum_values[i]));
    return def;
}

// Fills the fields that the create calls share; callers add what is special to their kind. A null
// name becomes an empty one, and the comment is taken from the event if it has one.
TypeRecord record_of(int mtype, const char* name, int occurs, int globalness, int master_kind,
                     const vob_event_info_t* event) {
    TypeRecord t;
    t.object.mtype = mtype;
    t.object.name = name ? name : "";
    t.occurs = occurs;
    t.globalness = globalness;
    t.master_kind = master_kind;
    if (event && event->comment) t.comment = event->comment;
    return t;
}

dbid_t create(vob_t vob, const TypeRecord& record, const vob_event_info_t* event, dbid_t* out) {
    // Tested before the store is changed, so a caller with no place for the id does not leave
    // behind a type it cannot name.
    if (!out) fail(kFailed, "a type creation needs a place for the new type");
    *out = api::vob_of(vob).create_type(record, event_from(event));
    return *out;
}

int remove(const char* call, int mtype, vob_t vob, dbid_t type, const vob_event_info_t* event) {
    return api::guarded(call, [&] {
        // The result is dropped: the lookup runs for its failure alone, and it must stay ahead of
        // the removal so that a failure leaves the type in place.
        api::type_of(vob, type, mtype);
        api::vob_of(vob).remove_type(type, event_from(event));
    });
}

}  // namespace

extern "C" {

// Hands out ids page by page. A cursor of 0 starts a listing, and the cursor set here is passed
// back until a call gives a count of 0, which closes it. With five objects, a max of 2 and full
// pages, the calls give 2, 2, 1 and then 0 ids.
int vob_ob_next_objs(vob_t vob, int mtype, vob_cursor_t* cursor, int max, dbid_t* objects, int* count) {
    if (count) *count = 0;
    return api::guarded("vob_ob_next_objs", [&] {
        if (!cursor || !objects || !count || max < 1) fail(kFailed, "vob_ob_next_objs: bad arguments");
        ObjectCursor fresh;
        ObjectCursor* c = &fresh;
        if (*cursor != 0) {
            c = api::find_cursor<ObjectCursor>(*cursor);
            // The VOB must be the one the listing began with. The mtype argument is not compared:
            // later calls go by the one kept in the cursor.
            if (!c || c->vob != vob) fail(kFailed, "vob_ob_next_objs: the cursor is not open");
        } else {
            fresh.vob = vob;
            fresh.mtype = mtype;
        }
        IdPage page = api::vob_of(c->vob).list_objects(c->mtype, c->after, max);
        if (page.ids.empty()) {
            // An empty first page has no cursor to close, as one is opened only after ids were
            // found.
            if (*cursor != 0) api::close_cursor(*cursor);
            *cursor = 0;
            return;
        }
        for (std::size_t i = 0; i < page.ids.size(); ++i) objects[i] = page.ids[i];
        *count = static_cast<int>(page.ids.size());
        // Must come before the cursor is opened below. On a first call c points at fresh, and the
        // copy made there has to carry the new position, or the second call would repeat the first
        // page.
        c->after = page.ids.back();
        if (*cursor == 0) *cursor = api::open_cursor(std::make_unique<ObjectCursor>(fresh));
    });
}

int vob_attype_create(vob_t vob, const char* name, int occurs, int globalness, int, int master_kind,
                      const vob_attype_vinfo_t* info, const char*, const vob_event_info_t* event, dbid_t* out) {
    return api::guarded("vob_attype_create", [&] {
        TypeRecord t = record_of(kMtAttributeType, name, occurs, globalness, master_kind, event);
        // Converted before create runs, so a bad description fails with no type made.
        t.attribute = definition_of(info);
        create(vob, t, event, out);
    });
}

int vob_brtype_create(vob_t vob, const char* name, int occurs, int globalness, int, const char*,
                      const vob_event_info_t* event, dbid_t* out) {
    return api::guarded("vob_brtype_create", [&] {
        create(vob, record_of(kMtBranchType, name, occurs, globalness, 0, event), event, out);
    });
}

int vob_eltype_create(vob_t vob, const char* name, const char* manager, dbid_t supertype, int globalness, int, int,
                      int, int ptime, int merge_type, const char*, const vob_event_info_t* event, dbid_t* out) {
    return api::guarded("vob_eltype_create", [&] {
        TypeRecord t = record_of(kMtElementType, name, 0, globalness, 0, event);
        t.manager = manager ? manager : "";
        t.supertype = supertype;
        t.ptime = ptime != 0;
        t.merge_type = merge_type;
        create(vob, t, event, out);
    });
}

int vob_hltype_create(vob_t vob, const char* name, int from_occurs, int to_occurs, int globalness, int,
                      int master_kind, const dbid_t* attypes, int attype_count, const char*,
                      const vob_event_info_t* event, dbid_t* out) {
    return api::guarded("vob_hltype_create", [&] {
        // A null list is accepted with a count of 0, where assign gets an empty range.
        if (attype_count < 0 || (attype_count > 0 && !attypes)) fail(kFailed, "vob_hltype_create: bad arguments");
        // The two ends have occurrence values of their own, so the general one is recorded as 0.
        TypeRecord t = record_of(kMtHyperlinkType, name, 0, globalness, master_kind, event);
        t.from_occurs = from_occurs;
        t.to_occurs = to_occurs;
        t.attribute_types.assign(attypes, attypes + attype_count);
        create(vob, t, event, out);
    });
}

int vob_lbtype_create(vob_t vob, const char* name, int occurs, int globalness, int, int master_kind, const char*,
                      const vob_event_info_t* event, dbid_t* out) {
    return api::guarded("vob_lbtype_create", [&] {
        create(vob, record_of(kMtLabelType, name, occurs, globalness, master_kind, event), event, out);
    });
}

int vob_attype_delete(vob_t vob, dbid_t type, int, const char*, const vob_event_info_t* event) {
    return remove("vob_attype_delete", kMtAttributeType, vob, type, event);
}
int vob_brtype_delete(vob_t vob, dbid_t type, int, const char*, const vob_event_info_t* event) {
    return remove("vob_brtype_delete", kMtBranchType, vob, type, event);
}
int vob_eltype_delete(vob_t vob, dbid_t type, int, const char*, const vob_event_info_t* event) {
    return remove("vob_eltype_delete", kMtElementType, vob, type, event);
}
int vob_hltype_delete(vob_t vob, dbid_t type, int, const char*, const vob_event_info_t* event) {
    return remove("vob_hltype_delete", kMtHyperlinkType, vob, type, event);
}
int vob_lbtype_delete(vob_t vob, dbid_t type, int, const char*, const vob_event_info_t* event) {
    return remove("vob_lbtype_delete", kMtLabelType, vob, type, event);
}

}
