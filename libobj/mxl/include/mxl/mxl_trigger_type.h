#pragma once
// Trigger types: type objects of a VOB (meta-type 17) whose definition
// (MXL_TriggerTypeInfo) tells the platform which operations fire them, what
// they run, which objects they are restricted to and which users they exempt.
#include <ostream>

#include "foundation/os_user.h"
#include "foundation/status.h"
#include "mxl/mxl_trigger_type_info.h"
#include "mxl/mxl_type_obj.h"

class MXL_TriggerTypeRep : public MXL_TypeObjRep {
public:
    MXL_TriggerTypeRep() = default;
    MXL_TriggerTypeRep(GCL_Status& status, const MXL_ObjSelector& selector);
    MXL_TriggerTypeRep(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_Vob& vob);
    // Another meta-type than 17 gives 1072.
    MXL_TriggerTypeRep(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid);
    ~MXL_TriggerTypeRep() override = default;

    // The definition; `out` is replaced by it. Success clears the status.
    void info(GCL_Status& status, MXL_TriggerTypeInfo& out) const;
    // Redefines the type when the update has type changes (with the
    // update's definition when it carries one, else the current one), then
    // applies comment, owner and group. A failed redefinition does not stop
    // the second part; the caller sees its status when that part succeeded.
    void apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) override;
    std::ostream& print(std::ostream& out) const override;
    // The type part of apply: nothing without type changes, else the
    // update's definition (or the current one) sent to the platform.
    void redefine(GCL_Status& status, const MXL_TriggerTypeUpdate& update, const GCL_String& comment) const;
};

class MXL_TriggerType : public MXL_TypeObj {
public:
    using rep_type = MXL_TriggerTypeRep;
    MXL_TriggerType();   // the nil body
    // The same body when it is a trigger type's, else no body.
    explicit MXL_TriggerType(const MXL_VobObject& object);
    MXL_TriggerType(GCL_Status& status, const MXL_ObjSelector& selector);
    MXL_TriggerType(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_Vob& vob);
    MXL_TriggerType(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid);
    MXL_TriggerType(MXL_TriggerTypeRep* rep) : MXL_TypeObj(rep) {}
    MXL_TriggerType(const MXL_TriggerType&) = default;
    MXL_TriggerType& operator=(const MXL_TriggerType&) = default;

    MXL_TriggerTypeRep* rep() const { return static_cast<MXL_TriggerTypeRep*>(body_); }
    void set_rep(MXL_TriggerTypeRep* rep) { set_body(rep); }

    void info(GCL_Status& status, MXL_TriggerTypeInfo& out) const { held()->info(status, out); }
    // Each reads the whole definition; on failure `out` is left alone.
    void first_flag(GCL_Status& status, bool& out) const;
    void second_flag(GCL_Status& status, bool& out) const;
    void first_value(GCL_Status& status, int& out) const;
    void second_value(GCL_Status& status, int& out) const;
    void operations(GCL_Status& status, MXL_VobOperationList& out) const;
    void actions(GCL_Status& status, MXL_TriggerTypeActionList& out) const;
    void restrictions(GCL_Status& status, MXL_TriggerTypeRestrictionList& out) const;
    void users(GCL_Status& status, GCL_OSUserList& out) const;
    void apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) const {
        held()->apply(status, update, comment);
    }

protected:
    // The body, or the nil body when the handle holds none.
    MXL_TriggerTypeRep* held() const;
};
