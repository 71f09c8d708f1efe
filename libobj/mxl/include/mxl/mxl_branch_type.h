#pragma once
// Branch types: the type of every branch. Redefinition from an update
// request (occurrence and globalness; branch types have no master kind), printing.
#include <ostream>

#include "foundation/gcl_string.h"
#include "foundation/status.h"
#include "mxl/mxl_type_obj.h"
#include "mxl/mxl_update.h"

class MXL_BranchTypeRep : public MXL_TypeObjRep {
public:
    enum { kMetaType = 14 };
    MXL_BranchTypeRep() = default;
    // The object, its meta-type tested (1072 on a mismatch; the body still holds it).
    MXL_BranchTypeRep(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
        : MXL_TypeObjRep(status, vob, static_cast<int>(kMetaType), dbid) {}
    MXL_BranchTypeRep(GCL_Status& status, const MXL_ObjSelector& selector) : MXL_TypeObjRep(status, selector, kMetaType) {}
    MXL_BranchTypeRep(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_Vob& vob)
        : MXL_TypeObjRep(status, selector, kMetaType, vob) {}
    void redefine(GCL_Status& status, const MXL_BranchTypeUpdate& update, const GCL_String& comment) const;

    // The redefinition (nothing without type changes), then comment, owner
    // and group; a failed redefinition is reported when the rest succeeded.
    void apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) override;
    std::ostream& print(std::ostream& out) const override;
};

class MXL_BranchType : public MXL_TypeObj {
public:
    using rep_type = MXL_BranchTypeRep;
    MXL_BranchType();   // the nil body
    // Shares the body when it is of this family, else holds none.
    MXL_BranchType(const MXL_VobObject& object);
    MXL_BranchType(GCL_Status& status, const MXL_ObjSelector& selector);
    MXL_BranchType(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_Vob& vob);
    MXL_BranchType(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid);
    MXL_BranchType(MXL_BranchTypeRep* rep) : MXL_TypeObj(rep) {}
    MXL_BranchType(const MXL_BranchType&) = default;
    MXL_BranchType& operator=(const MXL_BranchType&) = default;

    MXL_BranchTypeRep* rep() const { return static_cast<MXL_BranchTypeRep*>(body_); }

    void apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) const {
        family()->apply(status, update, comment);
    }

private:
    MXL_BranchTypeRep* family() const;
};
