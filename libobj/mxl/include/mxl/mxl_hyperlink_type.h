#pragma once
// Hyperlink types: the type of every hyperlink, with the occurrence of each
// end and the attribute types its hyperlinks may carry. Queries,
// redefinition from an update request, printing.
#include <ostream>

#include "foundation/gcl_string.h"
#include "foundation/status.h"
#include "foundation/handle_list.h"
#include "mxl/mxl_type_obj.h"
#include "mxl/mxl_update.h"

class MXL_HyperlinkTypeRep : public MXL_TypeObjRep {
public:
    enum { kMetaType = 16 };
    MXL_HyperlinkTypeRep() = default;
    // The object, without a meta-type test.
    MXL_HyperlinkTypeRep(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
        : MXL_TypeObjRep(status, vob, dbid) {}
    MXL_HyperlinkTypeRep(GCL_Status& status, const MXL_ObjSelector& selector) : MXL_TypeObjRep(status, selector, kMetaType) {}
    MXL_HyperlinkTypeRep(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_Vob& vob)
        : MXL_TypeObjRep(status, selector, kMetaType, vob) {}
    // On failure `out` is left alone.
    void from_occurs(GCL_Status& status, int& out) const;
    void to_occurs(GCL_Status& status, int& out) const;
    // Appends the type's attribute types (MXL_AttributeType handles), all of them.
    void attribute_types(GCL_Status& status, GCL_HandleList& out) const;
    void redefine(GCL_Status& status, const MXL_HyperlinkTypeUpdate& update, const GCL_String& comment) const;

    // The redefinition (nothing without type changes), then comment, owner
    // and group; a failed redefinition is reported when the rest succeeded.
    void apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) override;
    std::ostream& print(std::ostream& out) const override;
};

class MXL_HyperlinkType : public MXL_TypeObj {
public:
    using rep_type = MXL_HyperlinkTypeRep;
    MXL_HyperlinkType();   // the nil body
    // Shares the body when it is of this family, else holds none.
    MXL_HyperlinkType(const MXL_VobObject& object);
    MXL_HyperlinkType(GCL_Status& status, const MXL_ObjSelector& selector);
    MXL_HyperlinkType(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_Vob& vob);
    MXL_HyperlinkType(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid);
    MXL_HyperlinkType(MXL_HyperlinkTypeRep* rep) : MXL_TypeObj(rep) {}
    MXL_HyperlinkType(const MXL_HyperlinkType&) = default;
    MXL_HyperlinkType& operator=(const MXL_HyperlinkType&) = default;

    MXL_HyperlinkTypeRep* rep() const { return static_cast<MXL_HyperlinkTypeRep*>(body_); }

    void apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) const {
        family()->apply(status, update, comment);
    }

private:
    MXL_HyperlinkTypeRep* family() const;
};
