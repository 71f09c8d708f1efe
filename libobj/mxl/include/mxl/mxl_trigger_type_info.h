#pragma once
// A trigger type's definition as a value: which operations fire it, what
// it does, which objects it is restricted to and which users it exempts,
// convertible to and from the platform's trigger-type record; and the update
// request that carries a new definition to a trigger type's apply.
//
// The library stores and passes the two flags, the two values, the
// operation numbers (1-112), the action kinds (0-6: 5 UNIX command, 6
// Windows command) and the restriction pairs unchanged; their meaning is the
// platform's. Action texts are command lines that the platform runs at every
// firing operation: callers that build them from outside input decide what
// every user's operations run.
#include "foundation/gcl_string.h"
#include "foundation/nx_collection.h"
#include "foundation/os_user.h"
#include "foundation/status.h"
#include "morvex/stg.h"
#include "morvex/vob_trtype.h"
#include "mxl/mxl_update.h"

class MXL_TriggerTypeAction {
public:
    MXL_TriggerTypeAction() = default;   // kind 0, empty text
    // Clears the status; a kind above 6 becomes 0 with status 1; a null
    // text leaves the text empty.
    MXL_TriggerTypeAction(GCL_Status& status, unsigned kind, const char* text);
    MXL_TriggerTypeAction(const MXL_TriggerTypeAction&) = default;
    MXL_TriggerTypeAction& operator=(const MXL_TriggerTypeAction&) = default;

    bool operator==(const MXL_TriggerTypeAction& other) const {
        return kind_ == other.kind_ && text_.compare(other.text_) == 0;
    }
    bool operator!=(const MXL_TriggerTypeAction& other) const { return !(*this == other); }

    unsigned kind() const { return kind_; }
    GCL_String text() const { return text_; }

private:
    unsigned kind_ = 0;
    GCL_String text_;
};

class MXL_TriggerTypeRestriction {
public:
    MXL_TriggerTypeRestriction() = default;
    // Stores both and clears the status.
    MXL_TriggerTypeRestriction(GCL_Status& status, const int& first, const int& second);
    MXL_TriggerTypeRestriction(const MXL_TriggerTypeRestriction&) = default;
    MXL_TriggerTypeRestriction& operator=(const MXL_TriggerTypeRestriction&) = default;

    bool operator==(const MXL_TriggerTypeRestriction& other) const {
        return first_ == other.first_ && second_ == other.second_;
    }
    bool operator!=(const MXL_TriggerTypeRestriction& other) const { return !(*this == other); }

    // The meta-type of the restricting type (13 element type, 14 branch type).
    int first() const { return first_; }
    // That type's object handle.
    int second() const { return second_; }

private:
    int first_ = 0;
    int second_ = 0;
};

class MXL_VobOperationList : public NX_TDynamicList<vob_op_t, MXL_VobOperationList> {
public:
    explicit MXL_VobOperationList(unsigned chunk_size = 32) : NX_TDynamicList(chunk_size) {}
    MXL_VobOperationList(const MXL_VobOperationList& other) = default;
    using NX_TDynamicList::operator=;
};

class MXL_TriggerTypeActionList : public NX_TDynamicList<MXL_TriggerTypeAction, MXL_TriggerTypeActionList> {
public:
    explicit MXL_TriggerTypeActionList(unsigned chunk_size = 32) : NX_TDynamicList(chunk_size) {}
    MXL_TriggerTypeActionList(const MXL_TriggerTypeActionList& other) = default;
    using NX_TDynamicList::operator=;
};

class MXL_TriggerTypeRestrictionList
    : public NX_TDynamicList<MXL_TriggerTypeRestriction, MXL_TriggerTypeRestrictionList> {
public:
    explicit MXL_TriggerTypeRestrictionList(unsigned chunk_size = 32) : NX_TDynamicList(chunk_size) {}
    MXL_TriggerTypeRestrictionList(const MXL_TriggerTypeRestrictionList& other) = default;
    using NX_TDynamicList::operator=;
};

// The empty lists (chunk size 32) that every definition made by the
// library starts from; they live from static initialisation to exit.
extern const MXL_VobOperationList mxl_empty_vob_operation_list;
extern const MXL_TriggerTypeActionList mxl_empty_trigger_action_list;
extern const MXL_TriggerTypeRestrictionList mxl_empty_trigger_restriction_list;

class MXL_TriggerTypeInfo {
public:
    // Flags false, values 0, the four lists empty.
    MXL_TriggerTypeInfo();
    // Note the users before the restrictions.
    MXL_TriggerTypeInfo(bool first_flag, bool second_flag, int first_value, int second_value,
                        const MXL_VobOperationList& operations, const MXL_TriggerTypeActionList& actions,
                        const GCL_OSUserList& users, const MXL_TriggerTypeRestrictionList& restrictions);
    MXL_TriggerTypeInfo(const MXL_TriggerTypeInfo& other);
    MXL_TriggerTypeInfo& operator=(const MXL_TriggerTypeInfo& other);
    virtual ~MXL_TriggerTypeInfo() = default;

    bool operator==(const MXL_TriggerTypeInfo& other) const;
    bool operator!=(const MXL_TriggerTypeInfo& other) const { return !(*this == other); }

    bool first_flag() const { return first_flag_; }
    bool second_flag() const { return second_flag_; }
    int first_value() const { return first_value_; }
    int second_value() const { return second_value_; }
    const MXL_VobOperationList& operations() const { return operations_; }
    const MXL_TriggerTypeActionList& actions() const { return actions_; }
    const MXL_TriggerTypeRestrictionList& restrictions() const { return restrictions_; }
    const GCL_OSUserList& users() const { return users_; }
    MXL_VobOperationList& operations() { return operations_; }
    MXL_TriggerTypeActionList& actions() { return actions_; }
    MXL_TriggerTypeRestrictionList& restrictions() { return restrictions_; }
    GCL_OSUserList& users() { return users_; }

    void set_first_flag(bool flag) { first_flag_ = flag; }
    void set_second_flag(bool flag) { second_flag_ = flag; }
    void set_first_value(int value) { first_value_ = value; }
    void set_second_value(int value) { second_value_ = value; }
    void set_operations(const MXL_VobOperationList& list) { operations_ = list; }
    void set_actions(const MXL_TriggerTypeActionList& list) { actions_ = list; }
    void set_restrictions(const MXL_TriggerTypeRestrictionList& list) { restrictions_ = list; }
    void set_users(const GCL_OSUserList& list) { users_ = list; }

    // Both flags false and the four lists emptied; the two values stay.
    void clear();

    // Takes the record's definition. The lists are emptied first, so
    // reading into a used information gives exactly the record's lists.
    // Actions of a kind above 6 and operation bits above 111 are left out.
    void from_record(const vob_trtype_info_t& record);
    // Writes the definition into `record`: flags as 0 or 1, the arrays and
    // texts allocated in `area` (1: the platform heap, freed by
    // vob_trtype_free_info). Operation numbers outside 1-112 are left out.
    // The status is 1001 (and the record holds what was written so far,
    // still freeable) when the area gives no memory.
    void to_record(GCL_Status& status, vob_trtype_info_t& record, stg_area_t area) const;

private:
    bool first_flag_ = false;
    bool second_flag_ = false;
    int first_value_ = 0;
    int second_value_ = 0;
    MXL_VobOperationList operations_;
    MXL_TriggerTypeActionList actions_;
    MXL_TriggerTypeRestrictionList restrictions_;
    GCL_OSUserList users_;
};

// Kind 10: a type update that can also carry a new definition (bit 1).
class MXL_TriggerTypeUpdate : public MXL_TypeObjUpdate {
public:
    enum Bits { kInfo = 1 };
    MXL_TriggerTypeUpdate() = default;
    // The base levels' settings, then the definition and its bit when the
    // source is_a(10).
    explicit MXL_TriggerTypeUpdate(const MXL_Update& other);
    MXL_TriggerTypeUpdate(const MXL_TriggerTypeUpdate& other) = default;
    // Every level's settings (unlike an assignment of the definition alone,
    // which would apply the target's stale comment, owner or type settings).
    MXL_TriggerTypeUpdate& operator=(const MXL_TriggerTypeUpdate& other) = default;

    int kind() const override { return 10; }
    bool is_a(int kind) const override { return kind == 10 || MXL_TypeObjUpdate::is_a(kind); }
    bool has_changes() const override { return changes_ != 0 || MXL_TypeObjUpdate::has_changes(); }
    bool has_type_changes() const override { return changes_ != 0 || MXL_TypeObjUpdate::has_type_changes(); }

    const MXL_TriggerTypeInfo& info() const { return info_; }
    MXL_TriggerTypeInfo& info() { return info_; }
    bool has_info() const { return changes_ & kInfo; }

    void set_first_flag(bool flag);
    void set_second_flag(bool flag);
    void set_first_value(int value);
    void set_second_value(int value);
    void set_operations(const MXL_VobOperationList& list);
    void set_actions(const MXL_TriggerTypeActionList& list);
    void set_restrictions(const MXL_TriggerTypeRestrictionList& list);
    void set_users(const GCL_OSUserList& list);

private:
    MXL_TriggerTypeInfo info_;
    int changes_ = 0;
};
