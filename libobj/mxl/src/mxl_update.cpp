// Update requests: setters that mark their bit, and the converting copies
// that take the levels a request shares with the class it is converted to.
#include "mxl/mxl_update.h"

// Collects the changes wanted for an object as field values plus a bit mask, changes_, that tells
// which fields were set. Setters store a value and raise its bit; they check nothing and never
// lower a bit. Converting copies run from the base class outward: each level asks is_a for its own
// code and adds its fields only if the source has that level. A hyperlink request converted to an
// element one therefore keeps the object, name and type fields and leaves the element fields
// alone.
MXL_VobObjectUpdate::MXL_VobObjectUpdate(const MXL_Update& other) {
    // This test is what makes the cast below valid. The assignment then takes just this class's
    // part of the source.
    if (!other.is_a(1)) return;
    *this = static_cast<const MXL_VobObjectUpdate&>(other);
}

// The bit is raised even for an empty comment, so asking for an empty text differs from not
// asking.
void MXL_VobObjectUpdate::set_comment(const GCL_String& comment) {
    comment_ = comment;
    changes_ |= kComment;
}
void MXL_VobObjectUpdate::set_owner(const GCL_OSUser& owner) {
    owner_ = owner;
    changes_ |= kOwner;
}
void MXL_VobObjectUpdate::set_group(const GCL_OSGroup& group) {
    group_ = group;
    changes_ |= kGroup;
}

MXL_NamedObjUpdate::MXL_NamedObjUpdate(const MXL_Update& other) : MXL_VobObjectUpdate(other) {
    if (!other.is_a(2)) return;
    const auto& named = static_cast<const MXL_NamedObjUpdate&>(other);
    name_ = named.name_;
    // The mask is taken whole, not filtered to this level, so it can hold bits for fields that
    // only the source's class has.
    changes_ = named.changes_;
}

void MXL_NamedObjUpdate::set_name(const GCL_String& name) {
    name_ = name;
    changes_ |= kName;
}

// By the time this test runs, the base constructor has already copied the object and name levels.
// Returning early keeps those.
MXL_TypeObjUpdate::MXL_TypeObjUpdate(const MXL_Update& other) : MXL_NamedObjUpdate(other) {
    if (!other.is_a(3)) return;
    const auto& type = static_cast<const MXL_TypeObjUpdate&>(other);
    occurs_ = type.occurs_;
    globalness_ = type.globalness_;
    master_kind_ = type.master_kind_;
    changes_ = type.changes_;
}

// The number is stored unchecked, so a bad one is not noticed here.
void MXL_TypeObjUpdate::set_occurs(int occurs) {
    occurs_ = occurs;
    changes_ |= kOccurs;
}
void MXL_TypeObjUpdate::set_globalness(int globalness) {
    globalness_ = globalness;
    changes_ |= kGlobalness;
}
void MXL_TypeObjUpdate::set_master_kind(int master_kind) {
    master_kind_ = master_kind;
    changes_ |= kMasterKind;
}

// Codes 7, 8 and 9 are siblings on top of level 3. A request of one kind passes only its shared
// levels to another.
MXL_ElementTypeUpdate::MXL_ElementTypeUpdate(const MXL_Update& other) : MXL_TypeObjUpdate(other) {
    if (!other.is_a(7)) return;
    const auto& element = static_cast<const MXL_ElementTypeUpdate&>(other);
    supertype_ = element.supertype_;
    type_manager_ = element.type_manager_;
    ptime_ = element.ptime_;
    merge_type_ = element.merge_type_;
    changes_ = element.changes_;
}

void MXL_ElementTypeUpdate::set_supertype(const std::int64_t& type_handle) {
    supertype_ = type_handle;
    changes_ |= kSupertype;
}
void MXL_ElementTypeUpdate::set_type_manager(const GCL_String& name) {
    type_manager_ = name;
    changes_ |= kTypeManager;
}
// Raising the bit for false as well lets a request switch the setting off, which the bare bool
// could not express.
void MXL_ElementTypeUpdate::set_ptime(bool ptime) {
    ptime_ = ptime;
    changes_ |= kPtime;
}
void MXL_ElementTypeUpdate::set_merge_type(int merge_type) {
    merge_type_ = merge_type;
    changes_ |= kMergeType;
}

MXL_AttributeTypeUpdate::MXL_AttributeTypeUpdate(const MXL_Update& other) : MXL_TypeObjUpdate(other) {
    if (!other.is_a(8)) return;
    const auto& attribute = static_cast<const MXL_AttributeTypeUpdate&>(other);
    info_ = attribute.info_;
    changes_ = attribute.changes_;
}

// The assignment copies the texts and the enum list into storage of this request, so the caller
// may change or destroy info afterwards.
void MXL_AttributeTypeUpdate::set_info(const MXL_AttributeTypeInfo& info) {
    info_ = info;
    changes_ |= kInfo;
}

MXL_HyperlinkTypeUpdate::MXL_HyperlinkTypeUpdate(const MXL_Update& other) : MXL_TypeObjUpdate(other) {
    if (!other.is_a(9)) return;
    const auto& hyperlink = static_cast<const MXL_HyperlinkTypeUpdate&>(other);
    from_occurs_ = hyperlink.from_occurs_;
    to_occurs_ = hyperlink.to_occurs_;
    attribute_types_ = hyperlink.attribute_types_;
    changes_ = hyperlink.changes_;
}

// Both ends have their own field and bit, so one can be changed without naming the other.
void MXL_HyperlinkTypeUpdate::set_from_occurs(int occurs) {
    from_occurs_ = occurs;
    changes_ |= kFromOccurs;
}
void MXL_HyperlinkTypeUpdate::set_to_occurs(int occurs) {
    to_occurs_ = occurs;
    changes_ |= kToOccurs;
}
void MXL_HyperlinkTypeUpdate::set_attribute_types(const GCL_HandleList& types) {
    attribute_types_ = types;
    changes_ |= kAttributeTypes;
}
