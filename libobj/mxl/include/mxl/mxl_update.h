/*
 * Carries a set of optional edits through a class hierarchy in which each level that has settings
 * keeps its own values and its own private change word. A caller fills a request through setters;
 * the receiver asks is_a to learn which levels exist, then a has_ method before it reads each
 * value. The has_changes overrides test their own word first and then call the base, so one
 * virtual call covers the levels below the object's class as well. Constructors taking an
 * MXL_Update carry settings from one kind of request to another.
 */
#pragma once
// Update requests: plain value objects that collect the changes a caller
// wants made to one VOB object and hand them, in one call, to the object's
// apply operation. Each class belongs to one level of the VOB-object
// hierarchy; each setting carries a bit in its level's change word, so an
// apply changes exactly what was set. A default request changes nothing.
//
// Kinds: 1 VOB object, 2 named object, 3 type, 5 branch type, 6 label type,
// 7 element type, 8 attribute type, 9 hyperlink type (10 trigger type is
// made elsewhere); no class has kind 4. is_a(k) is true for the class's own
// kind and every kind of its bases.
#include "foundation/gcl_string.h"
#include "foundation/handle_list.h"
#include "foundation/os_user.h"
#include "mxl/mxl_value.h"

class MXL_Update {
public:
    // Written out because declaring the copy constructor suppresses the implicit default
    // constructor, which derived classes need.
    MXL_Update() = default;
    MXL_Update(const MXL_Update&) = default;
    // Not virtual, and this class has no fields: assigning through two MXL_Update references
    // copies no settings. Assign through the concrete type instead.
    MXL_Update& operator=(const MXL_Update&) = default;
    virtual ~MXL_Update() = default;
    virtual int kind() const = 0;
    // Lets a receiver holding only an MXL_Update reference find out which level it may cast to;
    // kind() alone would not match derived requests.
    virtual bool is_a(int kind) const = 0;
    virtual bool has_changes() const = 0;
};

class MXL_VobObjectUpdate : public MXL_Update {
public:
    // Values are distinct powers of two within one level only. Every class that declares Bits
    // starts again at 1, so kComment and the next level's kName are both 1; a word must be tested
    // with the constants of the class that owns it.
    enum Bits { kComment = 1, kOwner = 2, kGroup = 4 };
    MXL_VobObjectUpdate() = default;
    MXL_VobObjectUpdate(const MXL_VobObjectUpdate&) = default;
    MXL_VobObjectUpdate& operator=(const MXL_VobObjectUpdate&) = default;
    // Takes this level's settings when `other` is_a(1).
    explicit MXL_VobObjectUpdate(const MXL_Update& other);

    int kind() const override { return 1; }
    bool is_a(int kind) const override { return kind == 1; }
    bool has_changes() const override { return changes_ != 0; }
    // The mask is 2 | 4 = 6: a word of 5 (comment and group) gives 4, so true, while a word of 1
    // (comment alone) gives 0, so false.
    bool has_protection_changes() const { return (changes_ & (kOwner | kGroup)) != 0; }

    GCL_String comment() const { return comment_; }
    GCL_OSUser owner() const { return owner_; }
    GCL_OSGroup group() const { return group_; }
    bool has_comment() const { return changes_ & kComment; }
    bool has_owner() const { return changes_ & kOwner; }
    bool has_group() const { return changes_ & kGroup; }
    void set_comment(const GCL_String& comment);
    void set_owner(const GCL_OSUser& owner);
    void set_group(const GCL_OSGroup& group);
    int vob_object_changes() const { return changes_; }

private:
    GCL_String comment_;
    int changes_ = 0;
    GCL_OSUser owner_;
    GCL_OSGroup group_;
};

class MXL_NamedObjUpdate : public MXL_VobObjectUpdate {
public:
    enum Bits { kName = 1 };
    MXL_NamedObjUpdate() = default;
    MXL_NamedObjUpdate(const MXL_NamedObjUpdate&) = default;
    MXL_NamedObjUpdate& operator=(const MXL_NamedObjUpdate&) = default;
    // Chosen when the argument's static type is MXL_Update or another class outside this branch of
    // the hierarchy. An argument typed as this class or one derived from it picks the copy
    // constructor instead, which slices off the deeper levels.
    explicit MXL_NamedObjUpdate(const MXL_Update& other);

    int kind() const override { return 2; }
    // Each level accepts its own number and passes the rest down, so a kind 7 request answers true
    // for 7, 3, 2 and 1 but false for its sibling 5.
    bool is_a(int kind) const override { return kind == 2 || MXL_VobObjectUpdate::is_a(kind); }
    bool has_changes() const override { return changes_ != 0 || MXL_VobObjectUpdate::has_changes(); }

    GCL_String name() const { return name_; }
    bool has_name() const { return changes_ & kName; }
    void set_name(const GCL_String& name);

private:
    GCL_String name_;
    int changes_ = 0;
};

class MXL_TypeObjUpdate : public MXL_NamedObjUpdate {
public:
    enum Bits { kOccurs = 1, kGlobalness = 2, kMasterKind = 4 };
    MXL_TypeObjUpdate() = default;
    MXL_TypeObjUpdate(const MXL_TypeObjUpdate&) = default;
    MXL_TypeObjUpdate& operator=(const MXL_TypeObjUpdate&) = default;
    explicit MXL_TypeObjUpdate(const MXL_Update& other);

    int kind() const override { return 3; }
    bool is_a(int kind) const override { return kind == 3 || MXL_NamedObjUpdate::is_a(kind); }
    bool has_changes() const override { return changes_ != 0 || MXL_NamedObjUpdate::has_changes(); }
    // This level's settings changed (derived type levels add their own).
    virtual bool has_type_changes() const { return changes_ != 0; }

    // Reads 0 both when unset and when set to 0; only has_occurs() tells these apart. The same
    // holds for the other two numbers here.
    int occurs() const { return occurs_; }
    int globalness() const { return globalness_; }
    int master_kind() const { return master_kind_; }
    bool has_occurs() const { return changes_ & kOccurs; }
    bool has_globalness() const { return changes_ & kGlobalness; }
    bool has_master_kind() const { return changes_ & kMasterKind; }
    void set_occurs(int occurs);
    void set_globalness(int globalness);
    void set_master_kind(int master_kind);
    // Not virtual and limited to this level's word: an element type request with only ptime set
    // returns 0 here, although has_type_changes() is true.
    int type_changes() const { return changes_; }

private:
    int occurs_ = 0;
    int globalness_ = 0;
    int master_kind_ = 0;
    int changes_ = 0;
};

// Adds no settings, so the inherited change tests are already complete and only the kind differs.
class MXL_BranchTypeUpdate : public MXL_TypeObjUpdate {
public:
    MXL_BranchTypeUpdate() = default;
    explicit MXL_BranchTypeUpdate(const MXL_Update& other) : MXL_TypeObjUpdate(other) {}
    int kind() const override { return 5; }
    bool is_a(int kind) const override { return kind == 5 || MXL_TypeObjUpdate::is_a(kind); }
};

class MXL_LabelTypeUpdate : public MXL_TypeObjUpdate {
public:
    MXL_LabelTypeUpdate() = default;
    // Passes the request on as an MXL_Update, so the base's converting constructor runs and
    // decides which settings are taken.
    explicit MXL_LabelTypeUpdate(const MXL_Update& other) : MXL_TypeObjUpdate(other) {}
    int kind() const override { return 6; }
    bool is_a(int kind) const override { return kind == 6 || MXL_TypeObjUpdate::is_a(kind); }
};

class MXL_ElementTypeUpdate : public MXL_TypeObjUpdate {
public:
    enum Bits { kSupertype = 1, kTypeManager = 2, kPtime = 4, kMergeType = 8 };
    MXL_ElementTypeUpdate() = default;
    explicit MXL_ElementTypeUpdate(const MXL_Update& other);

    int kind() const override { return 7; }
    bool is_a(int kind) const override { return kind == 7 || MXL_TypeObjUpdate::is_a(kind); }
    bool has_changes() const override { return changes_ != 0 || MXL_TypeObjUpdate::has_changes(); }
    bool has_type_changes() const override { return changes_ != 0 || MXL_TypeObjUpdate::has_type_changes(); }

    // The object handle of an element type in the same VOB.
    std::int64_t supertype() const { return supertype_; }
    GCL_String type_manager() const { return type_manager_; }
    // False is also the unset value, so a request to turn the setting off is visible only through
    // has_ptime().
    bool ptime() const { return ptime_; }
    int merge_type() const { return merge_type_; }
    bool has_supertype() const { return changes_ & kSupertype; }
    bool has_type_manager() const { return changes_ & kTypeManager; }
    bool has_ptime() const { return changes_ & kPtime; }
    bool has_merge_type() const { return changes_ & kMergeType; }
    void set_supertype(const std::int64_t& type_handle);
    void set_type_manager(const GCL_String& name);
    void set_ptime(bool ptime);
    void set_merge_type(int merge_type);

private:
    std::int64_t supertype_ = 0;
    GCL_String type_manager_;
    bool ptime_ = false;
    int merge_type_ = 0;
    int changes_ = 0;
};

class MXL_AttributeTypeUpdate : public MXL_TypeObjUpdate {
public:
    // One bit covers the whole definition: has_info() cannot say whether the kind, default text,
    // limits or enumerated values were meant to change.
    enum Bits { kInfo = 1 };
    MXL_AttributeTypeUpdate() = default;
    explicit MXL_AttributeTypeUpdate(const MXL_Update& other);

    int kind() const override { return 8; }
    bool is_a(int kind) const override { return kind == 8 || MXL_TypeObjUpdate::is_a(kind); }
    bool has_changes() const override { return changes_ != 0 || MXL_TypeObjUpdate::has_changes(); }
    bool has_type_changes() const override { return changes_ != 0 || MXL_TypeObjUpdate::has_type_changes(); }

    MXL_AttributeTypeInfo info() const { return info_; }
    bool has_info() const { return changes_ & kInfo; }
    void set_info(const MXL_AttributeTypeInfo& info);

private:
    MXL_AttributeTypeInfo info_;
    int changes_ = 0;
};

class MXL_HyperlinkTypeUpdate : public MXL_TypeObjUpdate {
public:
    // Separate from the inherited kOccurs, which is also 1 but lives in the type level's word;
    // setting one leaves the other alone.
    enum Bits { kFromOccurs = 1, kToOccurs = 2, kAttributeTypes = 4 };
    MXL_HyperlinkTypeUpdate() = default;
    explicit MXL_HyperlinkTypeUpdate(const MXL_Update& other);

    int kind() const override { return 9; }
    bool is_a(int kind) const override { return kind == 9 || MXL_TypeObjUpdate::is_a(kind); }
    bool has_changes() const override { return changes_ != 0 || MXL_TypeObjUpdate::has_changes(); }
    bool has_type_changes() const override { return changes_ != 0 || MXL_TypeObjUpdate::has_type_changes(); }

    int from_occurs() const { return from_occurs_; }
    int to_occurs() const { return to_occurs_; }
    // MXL_AttributeType handles.
    GCL_HandleList attribute_types() const { return attribute_types_; }
    bool has_from_occurs() const { return changes_ & kFromOccurs; }
    bool has_to_occurs() const { return changes_ & kToOccurs; }
    // Separates a request for an empty list from no request at all, since attribute_types() alone
    // cannot show the difference.
    bool has_attribute_types() const { return changes_ & kAttributeTypes; }
    void set_from_occurs(int occurs);
    void set_to_occurs(int occurs);
    void set_attribute_types(const GCL_HandleList& types);

private:
    int from_occurs_ = 0;
    int to_occurs_ = 0;
    GCL_HandleList attribute_types_{32};
    int changes_ = 0;
};
