// Trigger-type definitions over the store.
#include <cstring>
#include <new>
#include <string>

#include "morvex/api_support.h"
#include "morvex/stg.h"
#include "morvex/sysutl.h"
#include "morvex/vob_trtype.h"
#include "object_calls_support.h"

namespace {

using morvex::Error;
using morvex::api::vob_of;

// Operations are numbered from 1 to 112 and stored as bits across 32-bit words. That fills three
// words and the low 16 bits of the fourth.
constexpr int kOperations = 112;

using morvex::api::heap_array;
using morvex::api::heap_text;

using morvex::api::event_from;

// Returns the full type record, but only for a trigger type. Other objects, including types of
// another kind, fail with kFailed.
morvex::TypeRecord trigger_type(morvex::Vob& v, dbid_t trtype) {
    v.require_object(trtype);
    auto type = v.type(trtype);
    if (!type || type->object.mtype != morvex::kMtTriggerType)
        throw Error(morvex::kFailed, "Object " + std::to_string(trtype) + " is not a trigger type");
    return *type;
}

// Checks the caller's record and converts it into the store's form. The counts and array pointers
// are checked before any array is read, and a failure discards the half-built definition.
morvex::TriggerTypeDef definition_of(const vob_trtype_info_t& info) {
    if (info.action_count < 0 || info.user_count < 0 || info.restriction_count < 0)
        throw Error(morvex::kFailed, "The trigger-type record has a negative count");
    // A null array is accepted as long as its count is 0.
    if ((info.action_count && !info.actions) || (info.user_count && !info.users) ||
        (info.restriction_count && !info.restrictions))
        throw Error(morvex::kFailed, "The trigger-type record lacks an array it counts");
    // The shift by 16 leaves the upper half of the fourth word, whose bits would stand for
    // operations 113 to 128.
    if (info.operations[3] >> (kOperations - 96))
        throw Error(morvex::kFailed, "The trigger-type record names an operation above 112");
    morvex::TriggerTypeDef def;
    def.first_flag = info.first_flag != 0;
    def.second_flag = info.second_flag != 0;
    def.first_value = info.first_value;
    def.second_value = info.second_value;
    // Bit i stands for operation i + 1. Operation 34, for instance, is bit 33, found in word 1 at
    // bit 1.
    for (int i = 0; i < kOperations; ++i)
        if (info.operations[i / 32] & (1u << (i % 32))) def.operations.push_back(i + 1);
    for (int i = 0; i < info.action_count; ++i) {
        const vob_trtype_action_t& a = info.actions[i];
        // Kinds 0 to 6 are accepted. A null text is stored as an empty one.
        if (a.kind > 6) throw Error(morvex::kFailed, "Trigger action kind " + std::to_string(a.kind) + " does not exist");
        def.actions.push_back({static_cast<int>(a.kind), a.text ? a.text : ""});
    }
    // Null entries are skipped, so the stored list can be shorter than user_count.
    for (int i = 0; i < info.user_count; ++i)
        if (info.users[i]) def.users.emplace_back(info.users[i]);
    for (int i = 0; i < info.restriction_count; ++i)
        def.restrictions.push_back({info.restrictions[i].first, info.restrictions[i].second});
    return def;
}

}  // namespace

namespace morvex::api {

// The reverse of definition_of. The record must be zeroed beforehand, because operation bits are
// OR-ed in and the counts are incremented from what they hold. The arrays and texts it allocates
// are released by vob_trtype_free_info.
void fill_trigger_record(const TriggerTypeDef& def, vob_trtype_info_t* out) {
    out->first_flag = def.first_flag ? 1 : 0;
    out->second_flag = def.second_flag ? 1 : 0;
    out->first_value = def.first_value;
    out->second_value = def.second_value;
    // Stored numbers outside 1 to 112 are left out, which keeps the index inside the four words.
    for (int op : def.operations)
        if (op >= 1 && op <= kOperations) out->operations[(op - 1) / 32] |= 1u << ((op - 1) % 32);
    out->actions = heap_array<vob_trtype_action_t>(def.actions.size());
    for (const auto& action : def.actions) {
        // The count rises only with each finished entry: since C++17 the right side of the
        // assignment runs first. If a text cannot be made, cleanup does not visit its entry.
        out->actions[out->action_count].kind = static_cast<std::uint32_t>(action.kind);
        out->actions[out->action_count++].text = heap_text(action.text);
    }
    out->users = heap_array<char*>(def.users.size());
    for (const auto& user : def.users) out->users[out->user_count++] = heap_text(user);
    out->restrictions = heap_array<vob_trtype_restriction_t>(def.restrictions.size());
    for (const auto& r : def.restrictions)
        out->restrictions[out->restriction_count++] = {r.first, static_cast<std::int32_t>(r.second)};
}

}  // namespace morvex::api

extern "C" {

int vob_trtype_get_info(vob_t vob, dbid_t trtype, int, vob_trtype_info_t* info) {
    // Cleared before anything can fail, so the caller may pass the record to vob_trtype_free_info
    // whatever the result. The filling step also depends on it.
    if (info) std::memset(info, 0, sizeof *info);
    return morvex::api::guarded("vob_trtype_get_info", [&] {
        if (!info) throw Error(morvex::kFailed, "vob_trtype_get_info: bad arguments");
        morvex::TypeRecord type = trigger_type(vob_of(vob), trtype);
        try {
            morvex::api::fill_trigger_record(type.trigger, info);
        } catch (...) {
            // Releases whatever was built before the failure and leaves the record zeroed again.
            vob_trtype_free_info(info);
            throw;
        }
    });
}

int vob_trtype_redefine(vob_t vob, dbid_t trtype, const vob_trtype_info_t* info, const char*,
                        const vob_event_info_t* event) {
    return morvex::api::guarded("vob_trtype_redefine", [&] {
        if (!info) throw Error(morvex::kFailed, "vob_trtype_redefine: bad arguments");
        morvex::Vob& v = vob_of(vob);
        morvex::TypeRecord type = trigger_type(v, trtype);
        const char* caller = sysutl_myloginname();
        if (!credutl_is_privileged() && (!caller || type.object.owner != caller))
            throw Error(morvex::kPermission, "Only the owner of a trigger type or a privileged user may redefine it");
        // The trigger definition is replaced as a whole, and the rest of the type record is kept
        // as read. A bad description throws here, before redefine_type is reached.
        type.trigger = definition_of(*info);
        v.redefine_type(type, event_from(event));
    });
}

// Frees what the record points to but not the record itself, which belongs to the caller. Null is
// accepted.
void vob_trtype_free_info(vob_trtype_info_t* info) {
    if (!info) return;
    if (info->actions)
        for (int i = 0; i < info->action_count; ++i) stg_free(info->actions[i].text);
    stg_free(info->actions);
    if (info->users)
        for (int i = 0; i < info->user_count; ++i) stg_free(info->users[i]);
    stg_free(info->users);
    stg_free(info->restrictions);
    // Drops the freed pointers and their counts, so a second call on the same record does not free
    // them again.
    std::memset(info, 0, sizeof *info);
}

}
