#pragma once
// Label types: the type of every label. Redefinition from an update request
// (occurrence, globalness, master kind), printing.
#include <ostream>

#include "foundation/gcl_string.h"
#include "foundation/status.h"
#include "mxl/mxl_type_obj.h"
#include "mxl/mxl_update.h"

class MXL_LabelTypeRep : public MXL_TypeObjRep {
public:
    enum { kMetaType = 20 };
    MXL_LabelTypeRep() = default;
    // The object, its meta-type tested (1072 on a mismatch; the body still holds it).
    MXL_LabelTypeRep(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
        : MXL_TypeObjRep(status, vob, static_cast<int>(kMetaType), dbid) {}
    MXL_LabelTypeRep(GCL_Status& status, const MXL_ObjSelector& selector) : MXL_TypeObjRep(status, selector, kMetaType) {}
    MXL_LabelTypeRep(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_Vob& vob)
        : MXL_TypeObjRep(status, selector, kMetaType, vob) {}
    void redefine(GCL_Status& status, const MXL_LabelTypeUpdate& update, const GCL_String& comment) const;

    // The redefinition (nothing without type changes), then comment, owner
    // and group; a failed redefinition is reported when the rest succeeded.
    void apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) override;
    std::ostream& print(std::ostream& out) const override;
};

class MXL_LabelType : public MXL_TypeObj {
public:
    using rep_type = MXL_LabelTypeRep;
    MXL_LabelType();   // the nil body
    // Shares the body when it is of this family, else holds none.
    MXL_LabelType(const MXL_VobObject& object);
    MXL_LabelType(GCL_Status& status, const MXL_ObjSelector& selector);
    MXL_LabelType(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_Vob& vob);
    MXL_LabelType(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid);
    MXL_LabelType(MXL_LabelTypeRep* rep) : MXL_TypeObj(rep) {}
    MXL_LabelType(const MXL_LabelType&) = default;
    MXL_LabelType& operator=(const MXL_LabelType&) = default;

    MXL_LabelTypeRep* rep() const { return static_cast<MXL_LabelTypeRep*>(body_); }

    void apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) const {
        family()->apply(status, update, comment);
    }

private:
    MXL_LabelTypeRep* family() const;
};
