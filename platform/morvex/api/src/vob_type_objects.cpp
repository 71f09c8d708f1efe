// Calls on named objects and types of a VOB over the store.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/stg.h"
#include "morvex/store/vob.h"
#include "morvex/vob_type.h"
#include "object_calls_support.h"

namespace {

using morvex::Error;
using morvex::api::vob_of;

using morvex::fail;

using morvex::api::event_from;

using morvex::api::type_of;

using morvex::api::copy_out;

// Globalness 3 is a request to keep the stored value. Values 0 to 2 replace it, and others fail
// without changing the record.
void keep_or_set_globalness(morvex::TypeRecord& record, int globalness) {
    if (globalness == 3) return;
    if (globalness < 0 || globalness > 3) fail(morvex::kFailed, "Globalness " + std::to_string(globalness) + " is out of range");
    record.globalness = globalness;
}

// Accepts 0 up to and including highest. The first argument opens the message, so 4 against a
// limit of 3 gives "Occurrence 4 is out of range".
void check_range(const char* what, int value, int highest) {
    if (value < 0 || value > highest) fail(morvex::kFailed, std::string(what) + " " + std::to_string(value) + " is out of range");
}

using morvex::api::next_ids;

std::string value_text(const vob_value_t& value) {
    char* text = nullptr;
    if (int rc = vob_val_value_to_str(&value, 0, 1, &text)) fail(rc, "A value of the description has no text form");
    std::string copy = text ? text : "";
    stg_free(text);
    return copy;
}

// Builds the stored definition from the caller's description, with each value turned into text.
// The kinds accepted, 1 to 5, are those kind_word can name, so the result can be read back by
// vob_attype_get_info.
morvex::AttributeTypeDef definition_of(const vob_attype_vinfo_t& info) {
    if (info.kind < 1 || info.kind > 5) fail(morvex::kFailed, "Value kind " + std::to_string(info.kind) + " is out of range");
    if (info.enum_count > 0 && !info.enum_values)
        fail(morvex::kFailed, "The value description lacks the enumerated values it counts");
    morvex::AttributeTypeDef def;
    def.value_kind = info.kind;
    // A null default or bound leaves the field unset, which stays distinct from an empty text.
    if (info.default_value) def.default_value = value_text(*info.default_value);
    if (info.lower) def.lower = value_text(*info.lower);
    def.lower_exclusive = info.lower_exclusive != 0;
    if (info.upper) def.upper = value_text(*info.upper);
    def.upper_exclusive = info.upper_exclusive != 0;
    // A count of zero or below adds nothing, so the type ends up with no enumerated values.
    for (int i = 0; i < info.enum_count; ++i) def.enum_values.push_back(value_text(info.enum_values[i]));
    return def;
}

// Kinds count from 1 and the array from 0, so kind 4 gives words[3], "string". Kinds outside 1 to
// 5 give null, which vob_attype_get_info handles separately.
const char* kind_word(int kind) {
    static const char* const words[] = {"integer", "real", "time", "string", "opaque"};
    return kind >= 1 && kind <= 5 ? words[kind - 1] : nullptr;
}

// The pointer borrows the optional's own storage, so it holds only while that optional lives
// unchanged.
const char* text_or_null(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

}  // namespace

extern "C" {

const char* vob_utl_mtype_to_str(int mtype) { return morvex::mtype_name(mtype); }

int vob_obj_set_name(vob_t vob, dbid_t object, int, const char* new_name, const char*, const vob_event_info_t* event,
                     int, int) {
    return morvex::api::guarded("vob_obj_set_name", [&] {
        // Only a null name is refused here. An empty one goes on to the rename itself.
        if (!new_name) fail(morvex::kFailed, "vob_obj_set_name: no name");
        vob_of(vob).rename(static_cast<morvex::Dbid>(object), new_name, event_from(event));
    });
}

int vob_type_get_globalness(vob_t vob, dbid_t type, int* out) {
    // Set before the guarded part, so a failed call leaves 0 in out instead of an old value.
    if (out) *out = 0;
    return morvex::api::guarded("vob_type_get_globalness", [&] {
        if (!out) fail(morvex::kFailed, "vob_type_get_globalness: bad arguments");
        *out = type_of(vob, type).globalness;
    });
}

int vob_type_find_gtype(vob_t vob, dbid_t type, vob_t* global_vob, dbid_t* global_type) {
    return morvex::api::guarded("vob_type_find_gtype", [&] {
        if (!global_vob || !global_type) fail(morvex::kFailed, "vob_type_find_gtype: bad arguments");
        (void)type_of(vob, type);
        *global_vob = vob;
        *global_type = type;
    });
}

int vob_type_get_master_kind(vob_t vob, dbid_t type, int* out) {
    if (out) *out = 0;
    return morvex::api::guarded("vob_type_get_master_kind", [&] {
        if (!out) fail(morvex::kFailed, "vob_type_get_master_kind: bad arguments");
        *out = type_of(vob, type).master_kind;
    });
}

// Lists the direct supertype only, so there is one id or none. To climb further, the caller asks
// again with the id it received.
int vob_type_next_supertypes(vob_t vob, dbid_t type, vob_cursor_t* cursor, int max, dbid_t* types, int* count) {
    return morvex::api::guarded("vob_type_next_supertypes", [&] {
        next_ids("vob_type_next_supertypes", cursor, max, types, count, [&] {
            std::vector<dbid_t> ids;
            morvex::TypeRecord record = type_of(vob, type, morvex::kMtElementType);
            // A supertype of 0 means that the element type has none, and the list stays empty.
            if (record.supertype) ids.push_back(record.supertype);
            return ids;
        });
    });
}

// Finds the element type whose manager name applies to this one and returns both its id and the
// name. If there is none, the owner is 0 and the name is empty.
int vob_type_find_mgr_name(vob_t vob, dbid_t eltype, dbid_t* owner, int size, char* name) {
    if (owner) *owner = 0;
    if (name && size > 0) name[0] = '\0';
    return morvex::api::guarded("vob_type_find_mgr_name", [&] {
        if (!owner) fail(morvex::kFailed, "vob_type_find_mgr_name: bad arguments");
        (void)type_of(vob, eltype, morvex::kMtElementType);
        morvex::Vob& v = vob_of(vob);
        morvex::Dbid found = v.manager_owner(static_cast<morvex::Dbid>(eltype));
        // The owner is stored after the name has been copied, so if the copy fails the caller
        // still sees 0.
        copy_out(found ? v.type(found)->manager : std::string(), size, name);
        *owner = found;
    });
}

int vob_eltype_get_info(vob_t vob, dbid_t eltype, int* first, int* second) {
    return morvex::api::guarded("vob_eltype_get_info", [&] {
        // Both results are optional and are written only after the type has been found. A failed
        // call leaves them as they were.
        morvex::TypeRecord record = type_of(vob, eltype, morvex::kMtElementType);
        if (first) *first = 0;
        if (second) *second = record.ptime ? 1 : 0;
    });
}

int vob_eltype_get_mergetype(vob_t vob, dbid_t eltype, int* merge_type) {
    return morvex::api::guarded("vob_eltype_get_mergetype", [&] {
        if (!merge_type) fail(morvex::kFailed, "vob_eltype_get_mergetype: bad arguments");
        *merge_type = type_of(vob, eltype, morvex::kMtElementType).merge_type;
    });
}

int vob_hltype_get_occurs(vob_t vob, dbid_t hltype, int* from_occurs, int* to_occurs) {
    return morvex::api::guarded("vob_hltype_get_occurs", [&] {
        morvex::TypeRecord record = type_of(vob, hltype, morvex::kMtHyperlinkType);
        if (from_occurs) *from_occurs = record.from_occurs;
        if (to_occurs) *to_occurs = record.to_occurs;
    });
}

// Hands out the attribute types attached to a hyperlink type. The function passed in supplies the
// whole list, while next_ids deals with the cursor and the page size.
int vob_type_next_attr_types(vob_t vob, dbid_t hltype, vob_cursor_t* cursor, int max, dbid_t* attypes, int* count) {
    return morvex::api::guarded("vob_type_next_attr_types", [&] {
        next_ids("vob_type_next_attr_types", cursor, max, attypes, count,
                 [&] { return type_of(vob, hltype, morvex::kMtHyperlinkType).attribute_types; });
    });
}

// Builds a newly allocated description from the stored texts. Until that works, out stays null.
int vob_attype_get_info(vob_t vob, dbid_t attype, int, vob_attype_vinfo_t** out) {
    if (out) *out = nullptr;
    return morvex::api::guarded("vob_attype_get_info", [&] {
        if (!out) fail(morvex::kFailed, "vob_attype_get_info: bad arguments");
        // A local copy, because the pointers collected below refer to its strings. It has to stay
        // alive and unchanged until vob_attype_strs_to_vinfo returns.
        const morvex::AttributeTypeDef def = type_of(vob, attype, morvex::kMtAttributeType).attribute;
        if (!kind_word(def.value_kind)) {
            // A kind without name: nothing but the kind to describe.
            auto* info = static_cast<vob_attype_vinfo_t*>(stg_malloc(sizeof(vob_attype_vinfo_t)));
            if (!info) fail(morvex::kFailed, "out of storage");
            *info = vob_attype_vinfo_t{};
            info->kind = def.value_kind;
            *out = info;
            // Leaves only the guarded body, which counts as a normal end and not as a failure.
            return;
        }
        std::vector<const char*> enums;
        for (const std::string& text : def.enum_values) enums.push_back(text.c_str());
        // The stored texts are parsed back into values of their kind. If that fails, the stored
        // definition is reported as damaged, under the code the parser gave. An empty enumeration
        // is passed as null.
        int rc = vob_attype_strs_to_vinfo(kind_word(def.value_kind), text_or_null(def.default_value),
                                          text_or_null(def.lower), def.lower_exclusive ? 1 : 0, text_or_null(def.upper),
                                          def.upper_exclusive ? 1 : 0, enums.empty() ? nullptr : enums.data(),
                                          static_cast<int>(enums.size()), 0, out);
        if (rc != 0) fail(rc, "The stored definition of attribute type " + std::to_string(attype) + " is damaged");
    });
}

// Reads the stored record, changes a copy and writes it back in one step. Each check runs before
// redefine_type, so a rejected argument leaves the stored type as it was.
int vob_attype_redefine(vob_t vob, dbid_t attype, int occurs, int globalness, int, int master_kind,
                        const vob_attype_vinfo_t* info, const char*, const vob_event_info_t* event) {
    return morvex::api::guarded("vob_attype_redefine", [&] {
        if (!info) fail(morvex::kFailed, "vob_attype_redefine: no value description");
        morvex::TypeRecord record = type_of(vob, attype, morvex::kMtAttributeType);
        check_range("Occurrence", occurs, 3);
        check_range("Master kind", master_kind, 2);
        record.occurs = occurs;
        record.master_kind = master_kind;
        keep_or_set_globalness(record, globalness);
        // Replaces the whole value definition. A default, bound or enumeration missing from the
        // description is removed, not kept.
        record.attribute = definition_of(*info);
        vob_of(vob).redefine_type(record, event_from(event));
    });
}

// Sets occurrence and globalness only. The other fields, the master kind among them, go back as
// they were read.
int vob_brtype_redefine(vob_t vob, dbid_t brtype, int occurs, int globalness, int, const char*,
                        const vob_event_info_t* event) {
    return morvex::api::guarded("vob_brtype_redefine", [&] {
        morvex::TypeRecord record = type_of(vob, brtype, morvex::kMtBranchType);
        check_range("Occurrence", occurs, 3);
        record.occurs = occurs;
        keep_or_set_globalness(record, globalness);
        vob_of(vob).redefine_type(record, event_from(event));
    });
}

int vob_lbtype_redefine(vob_t vob, dbid_t lbtype, int occurs, int globalness, int, int master_kind, const char*,
                        const vob_event_info_t* event) {
    return morvex::api::guarded("vob_lbtype_redefine", [&] {
        // The lookup asks for a label type, so an id of another kind is not redefined by this
        // call.
        morvex::TypeRecord record = type_of(vob, lbtype, morvex::kMtLabelType);
        check_range("Occurrence", occurs, 3);
        check_range("Master kind", master_kind, 2);
        record.occurs = occurs;
        record.master_kind = master_kind;
        keep_or_set_globalness(record, globalness);
        vob_of(vob).redefine_type(record, event_from(event));
    });
}

// Only globalness has a value that means "keep". Manager, supertype, ptime and merge type are
// overwritten on each call, so a caller who wants to change one must pass the current values of
// the others.
int vob_eltype_redefine(vob_t vob, dbid_t eltype, const char* manager, dbid_t supertype, int globalness, int, int,
                        int, int ptime, int merge_type, const char*, const vob_event_info_t* event) {
    return morvex::api::guarded("vob_eltype_redefine", [&] {
        morvex::TypeRecord record = type_of(vob, eltype, morvex::kMtElementType);
        // A null manager clears the stored name, and likewise a supertype of 0 leaves the type
        // without one.
        record.manager = manager ? manager : "";
        record.supertype = static_cast<morvex::Dbid>(supertype);
        keep_or_set_globalness(record, globalness);
        record.ptime = ptime != 0;
        record.merge_type = merge_type;
        vob_of(vob).redefine_type(record, event_from(event));
    });
}

int vob_hltype_redefine(vob_t vob, dbid_t hltype, int from_occurs, int to_occurs, int globalness, int, int master_kind,
                        const dbid_t* attypes, int attype_count, const char*, const vob_event_info_t* event) {
    return morvex::api::guarded("vob_hltype_redefine", [&] {
        // A null array is allowed when the count is 0.
        if (attype_count < 0 || (attype_count > 0 && !attypes)) fail(morvex::kFailed, "vob_hltype_redefine: bad arguments");
        morvex::TypeRecord record = type_of(vob, hltype, morvex::kMtHyperlinkType);
        check_range("Occurrence", from_occurs, 3);
        check_range("Occurrence", to_occurs, 3);
        check_range("Master kind", master_kind, 2);
        record.from_occurs = from_occurs;
        record.to_occurs = to_occurs;
        record.master_kind = master_kind;
        keep_or_set_globalness(record, globalness);
        // The list is replaced, not extended, so a count of 0 detaches the attribute types the
        // hyperlink type had.
        record.attribute_types.assign(attypes, attypes + attype_count);
        vob_of(vob).redefine_type(record, event_from(event));
    });
}

}  // extern "C"
