// Trigger-type definitions as values, their conversion to and from the
// platform's record, and the trigger-type update request.
#include <cstring>

#include "mxl/mxl_messages.h"
#include "mxl/mxl_trigger_type_info.h"

namespace {

// Highest action kind the MXL_TriggerTypeAction constructor accepts; the range is 0 to 6
// inclusive, and the unsigned type makes a lower check needless.
constexpr unsigned kMaxActionKind = 6;

// Operations are packed 32 to a word. Bit 37, for example, is tested as word 37 / 32 = 1 with mask
// 1 << 5. to_record writes with the same arithmetic, so the two must change together.
bool has_operation_bit(const vob_trtype_info_t& record, int bit) {
    return (record.operations[bit / 32] & (1u << (bit % 32))) != 0;
}

}  // namespace

// The three empty lists here are the starting values the default MXL_TriggerTypeInfo constructor
// gives its list members.
const MXL_VobOperationList mxl_empty_vob_operation_list(32);
const MXL_TriggerTypeActionList mxl_empty_trigger_action_list(32);
const MXL_TriggerTypeRestrictionList mxl_empty_trigger_restriction_list(32);

// ---- actions and restrictions

MXL_TriggerTypeAction::MXL_TriggerTypeAction(GCL_Status& status, unsigned kind, const char* text) {
    // Clearing first means one status can be reused for a run of actions, each construction
    // reporting just its own result. from_record depends on this.
    status.clear();
    // An out-of-range kind still yields a usable object: kind 7 sets the status and is stored as
    // 0, and the text is kept. Callers have to look at the status to tell this from a real kind 0.
    if (kind > kMaxActionKind) {
        status.set(MXL_ST_WRONG_UPDATE_KIND);
        kind = 0;
    }
    kind_ = kind;
    // A null text leaves text_ as default-constructed and is not treated as an error.
    if (text) text_ = GCL_String(text);
}

MXL_TriggerTypeRestriction::MXL_TriggerTypeRestriction(GCL_Status& status, const int& first, const int& second)
    : first_(first), second_(second) {
    status.clear();
}

// ---- the definition

MXL_TriggerTypeInfo::MXL_TriggerTypeInfo()
    : operations_(mxl_empty_vob_operation_list),
      actions_(mxl_empty_trigger_action_list),
      restrictions_(mxl_empty_trigger_restriction_list),
      users_(gcl_empty_os_user_list) {}

MXL_TriggerTypeInfo::MXL_TriggerTypeInfo(bool first_flag, bool second_flag, int first_value, int second_value,
                                         const MXL_VobOperationList& operations,
                                         const MXL_TriggerTypeActionList& actions, const GCL_OSUserList& users,
                                         const MXL_TriggerTypeRestrictionList& restrictions)
    : first_flag_(first_flag),
      second_flag_(second_flag),
      first_value_(first_value),
      second_value_(second_value),
      operations_(operations),
      actions_(actions),
      restrictions_(restrictions),
      users_(users) {}

// Delegates to the default constructor so that the members are initialised before the assignment
// runs. A new member therefore has to be added to operator=, and to operator== as well, or copies
// will silently lose it.
MXL_TriggerTypeInfo::MXL_TriggerTypeInfo(const MXL_TriggerTypeInfo& other) : MXL_TriggerTypeInfo() { *this = other; }

MXL_TriggerTypeInfo& MXL_TriggerTypeInfo::operator=(const MXL_TriggerTypeInfo& other) {
    if (&other == this) return *this;
    first_flag_ = other.first_flag_;
    second_flag_ = other.second_flag_;
    first_value_ = other.first_value_;
    second_value_ = other.second_value_;
    operations_ = other.operations_;
    actions_ = other.actions_;
    restrictions_ = other.restrictions_;
    users_ = other.users_;
    return *this;
}

bool MXL_TriggerTypeInfo::operator==(const MXL_TriggerTypeInfo& other) const {
    return first_flag_ == other.first_flag_ && second_flag_ == other.second_flag_ &&
           first_value_ == other.first_value_ && second_value_ == other.second_value_ &&
           operations_ == other.operations_ && actions_ == other.actions_ && restrictions_ == other.restrictions_ &&
           users_ == other.users_;
}

void MXL_TriggerTypeInfo::clear() {
    first_flag_ = false;
    second_flag_ = false;
    operations_.Clear();
    actions_.Clear();
    restrictions_.Clear();
    users_.Clear();
}

// Replaces the whole definition. The lists are emptied first because the loops below append. The
// record is just read; freeing it stays with the caller.
void MXL_TriggerTypeInfo::from_record(const vob_trtype_info_t& record) {
    operations_.Clear();
    actions_.Clear();
    restrictions_.Clear();
    users_.Clear();
    first_flag_ = record.first_flag != 0;
    second_flag_ = record.second_flag != 0;
    first_value_ = record.first_value;
    second_value_ = record.second_value;
    GCL_Status own;
    // Each array is optional in the record, so a null pointer is skipped whatever its count says.
    if (record.actions)
        for (int i = 0; i < record.action_count; ++i) {
            MXL_TriggerTypeAction action(own, record.actions[i].kind, record.actions[i].text);
            // An action with an unknown kind is left out and the rest go on: for kinds 2, 7, 3 the
            // list receives 2 and 3, since constructing the third action clears the failure of the
            // second.
            if (own.ok()) actions_.Append(action);
        }
    if (record.users)
        for (int i = 0; i < record.user_count; ++i)
            if (record.users[i]) users_.Append(GCL_OSUser(own, GCL_String(record.users[i])));
    if (record.restrictions)
        for (int i = 0; i < record.restriction_count; ++i)
            restrictions_.Append(
                MXL_TriggerTypeRestriction(own, record.restrictions[i].first, record.restrictions[i].second));
    // The list holds operation numbers that start at 1 while the record's bits start at 0, so bit
    // 0 becomes operation 1 and bit 37 becomes operation 38.
    for (int bit = 0; bit < VOB_OP_COUNT; ++bit)
        if (has_operation_bit(record, bit)) operations_.Append(bit + 1);
}

// Builds the platform record with its arrays and strings allocated in `area`. It can stop halfway
// when an allocation fails, and the record must still be fit to free then, because redefine frees
// it in either case.
void MXL_TriggerTypeInfo::to_record(GCL_Status& status, vob_trtype_info_t& record, stg_area_t area) const {
    // Null pointers and zero counts are what an early return leaves for the parts not reached yet,
    // and what an empty list leaves for good. The operation words also need to start at zero, as
    // bits are OR-ed into them below.
    std::memset(&record, 0, sizeof record);
    status.clear();
    record.first_flag = first_flag_ ? 1 : 0;
    record.second_flag = second_flag_ ? 1 : 0;
    record.first_value = first_value_;
    record.second_value = second_value_;
    auto out_of_memory = [&] { status.set(MXL_ST_BAD_VALUE); };

    if (unsigned n = actions_.Length()) {
        auto* entries = static_cast<vob_trtype_action_t*>(stg_alloc(area, n * sizeof(vob_trtype_action_t)));
        if (!entries) return out_of_memory();
        std::memset(entries, 0, n * sizeof(vob_trtype_action_t));
        record.actions = entries;
        for (unsigned i = 0; i < n; ++i) {
            const MXL_TriggerTypeAction& action = actions_.GetAt(i);
            char* text = stg_area_strdup(area, action.text().c_str());
            if (!text) return out_of_memory();
            entries[i] = {action.kind(), text};
            // Raised entry by entry, so after a failed string copy the count covers exactly the
            // entries whose text is set. If the third copy fails, it stays at 2.
            record.action_count = static_cast<std::int32_t>(i + 1);
        }
    }
    if (unsigned n = users_.Length()) {
        auto* names = static_cast<char**>(stg_alloc(area, n * sizeof(char*)));
        if (!names) return out_of_memory();
        record.users = names;
        for (unsigned i = 0; i < n; ++i) {
            char* name = stg_area_strdup(area, users_.GetAt(i).name().c_str());
            if (!name) return out_of_memory();
            names[i] = name;
            // The names array is not zeroed, so this count is the one thing that keeps a reader of
            // a partly filled record away from unset pointers.
            record.user_count = static_cast<std::int32_t>(i + 1);
        }
    }
    if (unsigned n = restrictions_.Length()) {
        auto* pairs = static_cast<vob_trtype_restriction_t*>(stg_alloc(area, n * sizeof(vob_trtype_restriction_t)));
        if (!pairs) return out_of_memory();
        record.restrictions = pairs;
        for (unsigned i = 0; i < n; ++i)
            pairs[i] = {restrictions_.GetAt(i).first(), restrictions_.GetAt(i).second()};
        // Set once after the loop, since filling the pairs allocates nothing and cannot stop
        // midway.
        record.restriction_count = static_cast<std::int32_t>(n);
    }
    // Reverses the numbering of from_record: operation 38 sets bit 37. Walking the bits rather
    // than the list means duplicates set one bit and numbers outside 1 to VOB_OP_COUNT are
    // ignored.
    for (int bit = 0; bit < VOB_OP_COUNT; ++bit)
        if (operations_.Location(bit + 1) != -1) record.operations[bit / 32] |= 1u << (bit % 32);
}

// ---- the update request

MXL_TriggerTypeUpdate::MXL_TriggerTypeUpdate(const MXL_Update& other) : MXL_TypeObjUpdate(other) {
    // The check guards the static_cast below. An update of another kind is accepted, but only its
    // base part is taken over, and info_ and changes_ keep their initial values.
    if (!other.is_a(10)) return;
    const auto& same = static_cast<const MXL_TriggerTypeUpdate&>(other);
    info_ = same.info_;
    changes_ = same.changes_;
}

// This setter and the seven after it raise the same kInfo bit, so the update records that the
// definition was touched but not which part of it.
void MXL_TriggerTypeUpdate::set_first_flag(bool flag) {
    info_.set_first_flag(flag);
    changes_ |= kInfo;
}

void MXL_TriggerTypeUpdate::set_second_flag(bool flag) {
    info_.set_second_flag(flag);
    changes_ |= kInfo;
}

void MXL_TriggerTypeUpdate::set_first_value(int value) {
    info_.set_first_value(value);
    changes_ |= kInfo;
}

void MXL_TriggerTypeUpdate::set_second_value(int value) {
    info_.set_second_value(value);
    changes_ |= kInfo;
}

void MXL_TriggerTypeUpdate::set_operations(const MXL_VobOperationList& list) {
    info_.set_operations(list);
    changes_ |= kInfo;
}

void MXL_TriggerTypeUpdate::set_actions(const MXL_TriggerTypeActionList& list) {
    info_.set_actions(list);
    changes_ |= kInfo;
}

void MXL_TriggerTypeUpdate::set_restrictions(const MXL_TriggerTypeRestrictionList& list) {
    info_.set_restrictions(list);
    changes_ |= kInfo;
}

void MXL_TriggerTypeUpdate::set_users(const GCL_OSUserList& list) {
    info_.set_users(list);
    changes_ |= kInfo;
}
