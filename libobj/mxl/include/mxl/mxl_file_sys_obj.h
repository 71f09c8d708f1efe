#pragma once
// File-system objects and elements. A file-system object is a VOB object
// that has a pathname in a view and a protection mode (elements, branches
// and versions); an element is a file or directory under version control,
// with its leaf name, element type, attached trigger types, the directory
// test and the checkout of the version its view selects.
//
// Accepted meta-types: a file-system object is one of 2, 3, 4, 5, 6, 7, 8,
// 9, 11, 26; an element one of 2, 4, 5; a directory element has 2. A body
// that fails a meta-type check is reset so that it holds no object.
#include "foundation/gcl_string.h"
#include "foundation/handle_list.h"
#include "foundation/status.h"
#include "mxl/mxl_obj_selector.h"
#include "mxl/mxl_view_tag.h"
#include "mxl/mxl_vob.h"
#include "mxl/mxl_vob_object.h"

class MXL_ElementType;

// Whether a meta-type is one of the accepted sets above.
bool mxl_is_file_sys_meta_type(int meta_type);
bool mxl_is_element_meta_type(int meta_type);

class MXL_FileSysObjRep : public MXL_VobObjectRep {
public:
    MXL_FileSysObjRep() = default;
    // With check: the meta-type is read; an accepted one clears the status,
    // another gives 1055, a failed read keeps its code.
    MXL_FileSysObjRep(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid, bool check);
    // Resolved from the selector; a meta-type outside the accepted set resets
    // the body, gives 1072 and prints main message 46 with its name.
    MXL_FileSysObjRep(GCL_Status& status, const MXL_ObjSelector& selector);

    std::ostream& print(std::ostream& out) const override;
    // The object's pathname in that view as a pathname selector; the base
    // form when there is none.
    void make_selector(GCL_Status& status, const MXL_ViewTag& view_tag, MXL_ObjSelector& out) const override;
    // The protection mode (the file-status record's mode word).
    virtual void mode(GCL_Status& status, int& out) const;
    // Sets the protection mode; success clears the status.
    virtual void set_mode(GCL_Status& status, const int& mode, const GCL_String& comment) const;

    // The pathname in the view without the version extension; on failure
    // the status holds the platform's code and out is empty. A view tag
    // whose name cannot be read leaves out unchanged.
    void pathname(GCL_Status& status, const MXL_ViewTag& view_tag, GCL_String& out) const;
    // The object's own pathname in the view (a version's or branch's with
    // its extension).
    void object_pathname(GCL_Status& status, const MXL_ViewTag& view_tag, GCL_String& out) const;

protected:
    // Resolves a pathname selector (kinds 0 and 1) with the general
    // resolver, any other kind by id; sets VOB, object and selector and
    // gives the meta-type. A failed meta-type read after an id resolve
    // prints main message 45.
    int resolve_file_sys(GCL_Status& status, const MXL_ObjSelector& selector);
    // Resets the body, sets 1072 and prints `message` with the meta-type's name.
    void reject_meta_type(GCL_Status& status, int message, int meta_type);
    // Reads the held object's meta-type: one that `accepts` takes is kept and
    // clears the status; another is rejected as above with `mismatch_message`;
    // a failed read resets the body and prints `unreadable_message`.
    void check_meta_type(GCL_Status& status, bool (*accepts)(int), int mismatch_message, int unreadable_message);
    // Holds the object a resolver found: the VOB of that handle, the object
    // and the selector it was found by; nothing changes when that VOB cannot
    // be opened (the status says why).
    void hold_resolved(GCL_Status& status, vob_t handle, dbid_t object, const MXL_ObjSelector& selector);
};

// The handle; everything of MXL_VobObject applies.
class MXL_FileSysObj : public MXL_VobObject {
public:
    using rep_type = MXL_FileSysObjRep;
    MXL_FileSysObj();   // the nil body
    MXL_FileSysObj(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid, bool check);
    MXL_FileSysObj(GCL_Status& status, const MXL_ObjSelector& selector);
    // The same body when it is a file-system object's, else no body.
    explicit MXL_FileSysObj(const MXL_VobObject& object);
    MXL_FileSysObj(MXL_FileSysObjRep* rep) : MXL_VobObject(rep) {}
    MXL_FileSysObj(const MXL_FileSysObj&) = default;
    MXL_FileSysObj& operator=(const MXL_FileSysObj&) = default;

    MXL_FileSysObjRep* rep() const { return static_cast<MXL_FileSysObjRep*>(body_); }
    void set_rep(MXL_FileSysObjRep* rep) { set_body(rep); }

    void pathname(GCL_Status& status, const MXL_ViewTag& view_tag, GCL_String& out) const {
        held()->pathname(status, view_tag, out);
    }
    void object_pathname(GCL_Status& status, const MXL_ViewTag& view_tag, GCL_String& out) const {
        held()->object_pathname(status, view_tag, out);
    }
    void mode(GCL_Status& status, int& out) const { held()->mode(status, out); }
    void set_mode(GCL_Status& status, const int& mode, const GCL_String& comment) const {
        held()->set_mode(status, mode, comment);
    }

protected:
    // The body, or the nil body when the handle holds none.
    MXL_FileSysObjRep* held() const;
};

class MXL_ElementRep : public MXL_FileSysObjRep {
public:
    MXL_ElementRep() = default;
    // A meta-type other than 2, 4, 5 resets the body, gives 1072 and prints
    // main message 2; a failed read prints message 3.
    MXL_ElementRep(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid);
    // Tries the element resolver on the selector's name first (a
    // version-extended pathname gives its element), then the general one.
    MXL_ElementRep(GCL_Status& status, const MXL_ObjSelector& selector);

    std::ostream& print(std::ostream& out) const override;

    void leaf_name(GCL_Status& status, const MXL_ViewTag& view_tag, GCL_String& out) const;
    void element_type(GCL_Status& status, MXL_ElementType& out) const;
    // Fills `out` with MXL_TriggerType handles: the trigger types attached
    // to the element (flag 1) or those that apply without being attached
    // (flag 0). A nil element gives an empty list and a cleared status.
    void list_trigger_types(GCL_Status& status, GCL_HandleList& out, int flag) const;
    bool is_directory(GCL_Status& status, bool& out) const;
    // Checks out the version that the view of the element's selector
    // selects. first_option false reserves the branch; second_option is
    // passed to the platform as its flag 0x80. A selector text longer than
    // the platform's 1023 characters gives 1001 and does nothing.
    void checkout(GCL_Status& status, const GCL_String& comment, bool first_option, bool second_option) const;
};

class MXL_Element : public MXL_FileSysObj {
public:
    using rep_type = MXL_ElementRep;
    MXL_Element();   // the nil body
    MXL_Element(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid);
    MXL_Element(GCL_Status& status, const MXL_ObjSelector& selector);
    // The same body when it is an element's, else no body.
    explicit MXL_Element(const MXL_VobObject& object);
    MXL_Element(MXL_ElementRep* rep) : MXL_FileSysObj(rep) {}
    MXL_Element(const MXL_Element&) = default;
    MXL_Element& operator=(const MXL_Element&) = default;

    MXL_ElementRep* rep() const { return static_cast<MXL_ElementRep*>(body_); }
    void set_rep(MXL_ElementRep* rep) { set_body(rep); }

    void leaf_name(GCL_Status& status, const MXL_ViewTag& view_tag, GCL_String& out) const {
        held()->leaf_name(status, view_tag, out);
    }
    void element_type(GCL_Status& status, MXL_ElementType& out) const { held()->element_type(status, out); }
    void trigger_types_flagged(GCL_Status& status, GCL_HandleList& out) const {
        held()->list_trigger_types(status, out, 1);
    }
    void trigger_types_unflagged(GCL_Status& status, GCL_HandleList& out) const {
        held()->list_trigger_types(status, out, 0);
    }
    bool is_directory(GCL_Status& status, bool& out) const { return held()->is_directory(status, out); }
    void checkout(GCL_Status& status, const GCL_String& comment, bool first_option, bool second_option) const {
        held()->checkout(status, comment, first_option, second_option);
    }

protected:
    // The body, or the nil body when the handle holds none.
    MXL_ElementRep* held() const;
};
