/*
 * Gives C callers the command interpreter and the type lookups of a VOB. The work of each entry
 * point runs inside api::guarded, so inner code reports trouble by throwing and the caller gets an
 * int. Output parameters are cleared before the guarded part and set only when the whole result
 * exists, so a failed call leaves them null or zero. Type lists live in the caller's storage area,
 * while a type record is heap memory to be released with cmd_utl_free_type_info.
 */
#include "morvex/cmd/cmd_api.h"

#include <cstring>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/cmd/interpreter.h"
#include "morvex/imsg.h"
#include "morvex/store/store.h"

namespace morvex::cmd {

vob_t vob_handle(const std::string& vob_tag) { return api::vob_handle(vob_tag); }

Vob& vob_of(vob_t vob) { return api::vob_of(vob); }

// Looks the tag up by the replica of the handle; a handle that outlives its registration gives
// kNotFound.
std::string vob_tag_of(vob_t vob) {
    auto tag = api::store().find_vob_by_replica(api::vob_replica(vob));
    if (!tag) fail(kNotFound, "The VOB of this handle is no longer registered.");
    return tag->tag;
}

}  // namespace morvex::cmd

using namespace morvex;

namespace {

using api::heap_array;
using api::heap_text;

vob_trtype_info_t* trigger_record(const TriggerTypeDef& def) {
    auto* record = heap_array<vob_trtype_info_t>(1);
    try {
        api::fill_trigger_record(def, record);
    } catch (...) {
        // A throw while filling leaves a half-built record: its members must go before the record
        // that points to them.
        vob_trtype_free_info(record);
        stg_free(record);
        throw;
    }
    return record;
}

void free_trigger_record(vob_trtype_info_t* record) {
    if (!record) return;
    vob_trtype_free_info(record);
    stg_free(record);
}

}  // namespace

extern "C" int cmdsyn_exec(const char* command_line, stg_area_t) {
    return api::guarded("cmdsyn_exec", [&] {
        if (!command_line) fail(kFailed, "No command line given.");
        cmd::CommandResult result = cmd::Interpreter(api::store()).execute(command_line);
        for (const std::string& line : result.output) imsg_emit(IMSG_CLASS_INFO, (line + "\n").c_str());
        if (result.ok()) return;
        // The last message is held back for fail, which ends the call with the command's code: of
        // three messages, two are reported here and the third is thrown. Writing i + 1 < size()
        // keeps an empty list from wrapping round.
        for (std::size_t i = 0; i + 1 < result.messages.size(); ++i) api::report_error(result.messages[i]);
        fail(result.code, result.messages.empty() ? std::string("Command failed.") : result.messages.back());
    });
}

extern "C" int cmd_utl_get_types(stg_area_t area, vob_t vob, int mtype, int, dbid_t** ids_out, char*** names_out,
                                 int* count_out) {
    if (ids_out) *ids_out = nullptr;
    if (names_out) *names_out = nullptr;
    if (count_out) *count_out = 0;
    return api::guarded("cmd_utl_get_types", [&] {
        if (!ids_out || !names_out || !count_out) fail(kFailed, "cmd_utl_get_types: null output pointer.");
        if (area == STG_AREA_NONE) fail(kFailed, "cmd_utl_get_types: no storage area.");
        if (!is_type_mtype(mtype)) fail(kFailed, "cmd_utl_get_types: not a type meta-type: " + std::to_string(mtype));
        Vob& store_vob = cmd::vob_of(vob);
        std::vector<std::pair<Dbid, std::string>> types;
        // Ids come in pages of 256, each page starting from the next value of the one before; an
        // empty page or a next of 0 ends the listing.
        Dbid after = 0;
        while (true) {
            IdPage page = store_vob.list_objects(mtype, after, 256);
            for (std::int64_t id : page.ids)
                if (auto object = store_vob.object(id)) types.emplace_back(id, object->name);
            if (page.ids.empty() || page.next == 0) break;
            after = page.next;
        }
        // The extra slot keeps the request above zero bytes when no type is found, so null here
        // means a failed allocation.
        auto* ids = static_cast<dbid_t*>(stg_alloc(area, sizeof(dbid_t) * (types.size() + 1)));
        auto* names = static_cast<char**>(stg_alloc(area, sizeof(char*) * (types.size() + 1)));
        if (!ids || !names) throw std::bad_alloc();
        for (std::size_t i = 0; i < types.size(); ++i) {
            ids[i] = types[i].first;
            names[i] = stg_area_strdup(area, types[i].second.c_str());
            if (!names[i]) throw std::bad_alloc();
        }
        *ids_out = ids;
        *names_out = names;
        *count_out = static_cast<int>(types.size());
    });
}

extern "C" int cmd_utl_get_type_info(const char* name, vob_t vob, dbid_t id, int mtype, int, stg_area_t,
                                     cmd_type_info_t* info) {
    if (info) std::memset(info, 0, sizeof *info);
    return api::guarded("cmd_utl_get_type_info", [&] {
        if (!info) fail(kFailed, "cmd_utl_get_type_info: null record.");
        Vob& store_vob = cmd::vob_of(vob);
        std::optional<TypeRecord> type;
        // A non-zero id wins over the name. The lookup by id takes no mtype, so the check below
        // turns a type of another kind into kNotFound; id 0 with a null name ends there too.
        if (id != 0) type = store_vob.type(id);
        else if (name) type = store_vob.find_type(mtype, name);
        if (!type || type->object.mtype != mtype)
            fail(kNotFound, std::string(mtype_name(mtype)) + " not found: \"" + (name ? name : "") + "\".");
        // Built in a zeroed local so that the cleanup after a throw finds null in the members not
        // yet reached.
        cmd_type_info_t result{};
        try {
            result.mtype = mtype;
            result.dbid = type->dbid();
            result.name = heap_text(type->name());
            result.comment = heap_text(type->comment);
            result.owner = heap_text(type->object.owner);
            result.group = heap_text(type->object.group);
            result.shared = type->master_kind == 1 ? 1 : 0;
            if (mtype == kMtTriggerType) result.trtype = trigger_record(type->trigger);
        } catch (...) {
            cmd_utl_free_type_info(&result);
            throw;
        }
        *info = result;
    });
}

extern "C" void cmd_utl_free_type_info(cmd_type_info_t* info) {
    if (!info) return;
    stg_free(info->name);
    stg_free(info->comment);
    stg_free(info->owner);
    stg_free(info->group);
    free_trigger_record(info->trtype);
    // Drops the freed pointers; the record itself stays with the caller.
    std::memset(info, 0, sizeof *info);
}
