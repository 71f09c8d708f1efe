#pragma once
// Attribute types: which values an attribute of the type may take. Reading
// the definition, redefining the type from an update request, printing.
#include <ostream>

#include "foundation/gcl_string.h"
#include "foundation/status.h"
#include "mxl/mxl_type_obj.h"
#include "mxl/mxl_update.h"
#include "mxl/mxl_value.h"

// Puts one '"' before and one after the text, with every '"' and '\' inside
// preceded by '\', so the platform reads the text back as it was.
void mxl_quote_text(GCL_String& text);

// The indentation one level deeper than the current one (for lists inside
// a printed block).
GCL_String mxl_deeper_indent();

class MXL_AttributeTypeRep : public MXL_TypeObjRep {
public:
    enum { kMetaType = 15 };
    MXL_AttributeTypeRep() = default;
    // The object, without a meta-type test.
    MXL_AttributeTypeRep(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
        : MXL_TypeObjRep(status, vob, dbid) {}
    MXL_AttributeTypeRep(GCL_Status& status, const MXL_ObjSelector& selector)
        : MXL_TypeObjRep(status, selector, kMetaType) {}
    MXL_AttributeTypeRep(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_Vob& vob)
        : MXL_TypeObjRep(status, selector, kMetaType, vob) {}

    // The definition replaces `out` (on failure `out` is left alone).
    void get_info(GCL_Status& status, MXL_AttributeTypeInfo& out) const;
    // Nothing happens without type changes. What the update leaves unset
    // keeps its current value; the first failing read stops with nothing changed.
    // String texts of the info (the update's or the type's) are plain strings:
    // each is stored exactly as given.
    void redefine(GCL_Status& status, const MXL_AttributeTypeUpdate& update, const GCL_String& comment) const;
    // The redefinition, then comment, owner and group; a failed
    // redefinition is reported when the rest succeeded.
    void apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) override;
    std::ostream& print(std::ostream& out) const override;
};

class MXL_AttributeType : public MXL_TypeObj {
public:
    using rep_type = MXL_AttributeTypeRep;
    MXL_AttributeType();   // the nil body
    // Shares the body when it is an attribute-type body, else holds none.
    MXL_AttributeType(const MXL_VobObject& object);
    MXL_AttributeType(GCL_Status& status, const MXL_ObjSelector& selector);
    MXL_AttributeType(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_Vob& vob);
    // No meta-type test.
    MXL_AttributeType(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid);
    MXL_AttributeType(MXL_AttributeTypeRep* rep) : MXL_TypeObj(rep) {}
    MXL_AttributeType(const MXL_AttributeType&) = default;
    MXL_AttributeType& operator=(const MXL_AttributeType&) = default;

    MXL_AttributeTypeRep* rep() const { return static_cast<MXL_AttributeTypeRep*>(body_); }

    void get_info(GCL_Status& status, MXL_AttributeTypeInfo& out) const { attype()->get_info(status, out); }
    void apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) const {
        attype()->apply(status, update, comment);
    }

private:
    MXL_AttributeTypeRep* attype() const;
};
