#pragma once
// Element types: the type of every element, with its type manager (its own
// or inherited from a supertype), supertype, preserve-time flag and merge
// type. Queries, redefinition from an update request, printing.
#include <ostream>

#include "foundation/gcl_string.h"
#include "foundation/status.h"
#include "mxl/mxl_type_obj.h"
#include "mxl/mxl_update.h"

class MXL_ElementType;

class MXL_ElementTypeRep : public MXL_TypeObjRep {
public:
    enum { kMetaType = 13 };
    MXL_ElementTypeRep() = default;
    // The object, its meta-type tested (1072 on a mismatch; the body still holds it).
    MXL_ElementTypeRep(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
        : MXL_TypeObjRep(status, vob, static_cast<int>(kMetaType), dbid) {}
    MXL_ElementTypeRep(GCL_Status& status, const MXL_ObjSelector& selector) : MXL_TypeObjRep(status, selector, kMetaType) {}
    MXL_ElementTypeRep(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_Vob& vob)
        : MXL_TypeObjRep(status, selector, kMetaType, vob) {}
    // The manager's name and the type that names it (this one or a
    // supertype it inherits from; 0 when none does). On failure "" and 0.
    void type_manager(GCL_Status& status, GCL_String& name, dbid_t& owner) const;
    void type_manager(GCL_Status& status, GCL_String& name) const;
    // `inherited` is true when a supertype names the manager (false on failure).
    void type_manager(GCL_Status& status, GCL_String& name, bool& inherited) const;
    // `owner` is the naming type (the nil handle when none names one).
    void type_manager(GCL_Status& status, GCL_String& name, MXL_ElementType& owner) const;
    // 1002 when the type has none.
    void supertype(GCL_Status& status, MXL_ElementType& out) const;
    void ptime(GCL_Status& status, bool& out) const;
    void merge_type(GCL_Status& status, int& out) const;
    // What the update leaves unset keeps its current value; a type that
    // names its own manager keeps it, one that inherits keeps inheriting.
    void redefine(GCL_Status& status, const MXL_ElementTypeUpdate& update, const GCL_String& comment) const;

    // The redefinition (nothing without type changes), then comment, owner
    // and group; a failed redefinition is reported when the rest succeeded.
    void apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) override;
    std::ostream& print(std::ostream& out) const override;
};

class MXL_ElementType : public MXL_TypeObj {
public:
    using rep_type = MXL_ElementTypeRep;
    MXL_ElementType();   // the nil body
    // Shares the body when it is of this family, else holds none.
    MXL_ElementType(const MXL_VobObject& object);
    MXL_ElementType(GCL_Status& status, const MXL_ObjSelector& selector);
    MXL_ElementType(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_Vob& vob);
    MXL_ElementType(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid);
    MXL_ElementType(MXL_ElementTypeRep* rep) : MXL_TypeObj(rep) {}
    MXL_ElementType(const MXL_ElementType&) = default;
    MXL_ElementType& operator=(const MXL_ElementType&) = default;

    MXL_ElementTypeRep* rep() const { return static_cast<MXL_ElementTypeRep*>(body_); }

    void apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) const {
        family()->apply(status, update, comment);
    }
    void supertype(GCL_Status& status, MXL_ElementType& out) const { family()->supertype(status, out); }
    void type_manager(GCL_Status& status, GCL_String& name) const { family()->type_manager(status, name); }
    void type_manager(GCL_Status& status, GCL_String& name, bool& inherited) const {
        family()->type_manager(status, name, inherited);
    }
    void type_manager(GCL_Status& status, GCL_String& name, MXL_ElementType& owner) const {
        family()->type_manager(status, name, owner);
    }
    void ptime(GCL_Status& status, bool& out) const { family()->ptime(status, out); }
    void merge_type(GCL_Status& status, int& out) const { family()->merge_type(status, out); }

private:
    MXL_ElementTypeRep* family() const;
};
