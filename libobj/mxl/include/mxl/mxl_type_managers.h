#pragma once
// The type managers of a VOB: one per family of types, through which types
// of the family are listed, created and deleted in the VOB; the hyperlink
// manager also creates, deletes and lists hyperlinks.
//
// Creates take the new type's name from a selector whose kind must be the
// family's or none (else 1072, "Object selector has invalid type" and no
// platform call). A failed create or delete leaves `out` as it was.
// Listings fetch 32 a call and close a cursor they leave early.
#include "foundation/gcl_string.h"
#include "foundation/handle_list.h"
#include "foundation/status.h"
#include "mxl/mxl_ids.h"
#include "mxl/mxl_obj_selector.h"
#include "mxl/mxl_vob.h"

class MXL_AttributeType;
class MXL_AttributeTypeInfo;
class MXL_BranchType;
class MXL_ElementType;
class MXL_Hyperlink;
class MXL_HyperlinkType;
class MXL_LabelType;
class MXL_VobObject;

// Main-table position printed for a name selector of another family.
enum { MXL_MSG_BAD_SELECTOR_TYPE = 36 };   // "Object selector has invalid type: \"%s\".\n"

class MXL_AttributeTypeManager : public MXL_TypeManagerBase {
public:
    using MXL_TypeManagerBase::MXL_TypeManagerBase;
    // The family's types of the VOB, obsolete ones only when asked.
    void list_types(GCL_Status& status, GCL_HandleList& out, bool include_obsolete) const;
    void create_type(GCL_Status& status, const MXL_ObjSelector& name, int occurs, int globalness, int master_kind,
                     const MXL_AttributeTypeInfo& info, const GCL_String& comment, MXL_AttributeType& out) const;
    void delete_type(GCL_Status& status, const MXL_AttributeType& type, bool flag, const GCL_String& comment) const;
};

class MXL_BranchTypeManager : public MXL_TypeManagerBase {
public:
    using MXL_TypeManagerBase::MXL_TypeManagerBase;
    void list_types(GCL_Status& status, GCL_HandleList& out, bool include_obsolete) const;
    void create_type(GCL_Status& status, const MXL_ObjSelector& name, int occurs, int globalness,
                     const GCL_String& comment, MXL_BranchType& out) const;
    void delete_type(GCL_Status& status, const MXL_BranchType& type, bool flag, const GCL_String& comment) const;
};

class MXL_ElementTypeManager : public MXL_TypeManagerBase {
public:
    using MXL_TypeManagerBase::MXL_TypeManagerBase;
    void list_types(GCL_Status& status, GCL_HandleList& out, bool include_obsolete) const;
    // The merge type of a new element type is 0.
    void create_type(GCL_Status& status, const MXL_ObjSelector& name, const GCL_String& manager_name,
                     const dbid_t& supertype, int globalness, bool preserve_time, const GCL_String& comment,
                     MXL_ElementType& out) const;
    void delete_type(GCL_Status& status, const MXL_ElementType& type, bool flag, const GCL_String& comment) const;
};

class MXL_LabelTypeManager : public MXL_TypeManagerBase {
public:
    using MXL_TypeManagerBase::MXL_TypeManagerBase;
    void list_types(GCL_Status& status, GCL_HandleList& out, bool include_obsolete) const;
    void create_type(GCL_Status& status, const MXL_ObjSelector& name, int occurs, int globalness, int master_kind,
                     const GCL_String& comment, MXL_LabelType& out) const;
    void delete_type(GCL_Status& status, const MXL_LabelType& type, bool flag, const GCL_String& comment) const;
};

class MXL_HyperlinkManager : public MXL_TypeManagerBase {
public:
    using MXL_TypeManagerBase::MXL_TypeManagerBase;
    // Hyperlink types.
    void list_types(GCL_Status& status, GCL_HandleList& out, bool include_obsolete) const;
    // `attribute_types` is a list of MXL_AttributeType handles.
    void create_type(GCL_Status& status, const MXL_ObjSelector& name, int from_occurs, int to_occurs,
                     int globalness, int master_kind, const GCL_HandleList& attribute_types,
                     const GCL_String& comment, MXL_HyperlinkType& out) const;
    void delete_type(GCL_Status& status, const MXL_HyperlinkType& type, bool flag, const GCL_String& comment) const;

    // Hyperlinks. The creates do nothing when handed a failed status. The
    // full form links from x (with text t1) to b (with text t2); c and t3
    // are further platform arguments passed as given.
    void create_hyperlink(GCL_Status& status, const MXL_HyperlinkType& type, const MXL_VobObject& x,
                          const GCL_String& t1, const GCL_String& t2, const MXL_VobObject& b, const MXL_VobObject& c,
                          const GCL_String& t3, bool f1, bool f2, const GCL_String& comment, const GCL_String& t4,
                          MXL_Hyperlink& out) const;
    // The short form: from c (text t1) to b (text t2).
    void create_hyperlink(GCL_Status& status, const MXL_HyperlinkType& type, const GCL_String& t1,
                          const MXL_VobObject& b, const GCL_String& t3, const MXL_VobObject& c, const GCL_String& t2,
                          bool f1, bool f2, const GCL_String& comment, const GCL_String& t4, MXL_Hyperlink& out) const;
    // A hyperlink of the VOB's well-known hyperlink type `number` from a to b.
    void create_wk_hyperlink(GCL_Status& status, const MXL_VobObject& a, const MXL_VobObject& b, int number,
                             const GCL_String& comment, const GCL_String& t, MXL_Hyperlink& out) const;
    // `unused` is not read.
    void delete_hyperlink(GCL_Status& status, const MXL_Hyperlink& hyperlink, const GCL_String& comment,
                          int unused = 0) const;
    // The object's hyperlinks kept in this manager's VOB as composites:
    // direction 1 where it is the from-end, 2 the to-end, 0 both (from-end
    // ones first); of one type, of any type, or of a well-known type.
    void list_object_hyperlinks(GCL_Status& status, GCL_HandleList& out, const MXL_VobObject& object,
                                const MXL_HyperlinkType& type, int direction) const;
    void list_object_hyperlinks(GCL_Status& status, GCL_HandleList& out, const MXL_VobObject& object,
                                int direction) const;
    void list_object_hyperlinks(GCL_Status& status, GCL_HandleList& out, const MXL_VobObject& object,
                                const int& number, int direction) const;
};
