#pragma once
// Versions and branches of elements. Both are file-system objects with
// pathnames in views; neither has a protection mode of its own (mode and
// set_mode change nothing and leave the status as it was).
//
// Version meta-types: 3, 6, 8; branch: 11. A failed construction leaves a
// body that holds no object.
#include "foundation/gcl_string.h"
#include "foundation/handle_list.h"
#include "foundation/status.h"
#include "mxl/mxl_file_sys_obj.h"

class MXL_Branch;
class MXL_BranchType;
class MXL_Hyperlink;
class MXL_LabelType;

bool mxl_is_version_meta_type(int meta_type);

class MXL_VersionRep : public MXL_FileSysObjRep {
public:
    MXL_VersionRep() = default;
    // Another meta-type resets the body, gives 1072 and prints main message
    // 44 with its name; a failed read prints message 43 and keeps its code.
    MXL_VersionRep(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid);
    // A pathname selector is resolved as a version (`snapshot`: the path
    // lies in a snapshot view); when that fails (message 47) the general
    // resolver decides, with the meta-type check above.
    MXL_VersionRep(GCL_Status& status, const MXL_ObjSelector& selector, bool snapshot);

    void apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) override;
    // 3 (checkout) for a checked-out version, else 1 (creation); 1 when the
    // state cannot be read (logged as an internal error).
    int creation_event_kind() const override;
    void mode(GCL_Status&, int&) const override {}
    void set_mode(GCL_Status&, const int&, const GCL_String&) const override {}

    void version_id(GCL_Status& status, GCL_String& out) const;
    bool is_checked_out(GCL_Status& status) const;
    // Label types of the version (MXL_LabelType handles), at most max (-1:
    // all; a negative max other than -1 is 1001 and lists nothing).
    void labels(GCL_Status& status, GCL_HandleList& out, int max) const;
    void add_label(GCL_Status& status, const MXL_LabelType& type, const GCL_String& comment, bool flag) const;
    // Status 1 when the version carries no label of that type.
    void remove_label(GCL_Status& status, const MXL_LabelType& type, const GCL_String& comment) const;
    // first_option false reserves the branch; second_option is the
    // platform's flag 0x80.
    void checkout(GCL_Status& status, const MXL_ViewTag& view_tag, const GCL_String& comment, bool first_option,
                  bool second_option) const;
};

class MXL_Version : public MXL_FileSysObj {
public:
    using rep_type = MXL_VersionRep;
    MXL_Version();   // the nil body
    MXL_Version(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid);
    MXL_Version(GCL_Status& status, const MXL_ObjSelector& selector, bool snapshot);
    // The element's version with this id ("\main\3"); the platform's code
    // and the nil object when there is none.
    MXL_Version(GCL_Status& status, const MXL_Element& element, const GCL_String& version_id);
    explicit MXL_Version(const MXL_VobObject& object);
    MXL_Version(MXL_VersionRep* rep) : MXL_FileSysObj(rep) {}
    MXL_Version(const MXL_Version&) = default;
    MXL_Version& operator=(const MXL_Version&) = default;

    MXL_VersionRep* rep() const { return static_cast<MXL_VersionRep*>(body_); }
    void set_rep(MXL_VersionRep* rep) { set_body(rep); }

    // No predecessor (\main\0): status 0 and a default version.
    void predecessor(GCL_Status& status, MXL_Version& out) const;
    void version_id(GCL_Status& status, GCL_String& out) const { held()->version_id(status, out); }
    void element(GCL_Status& status, MXL_Element& out) const;
    void branch(GCL_Status& status, MXL_Branch& out) const;
    void labels(GCL_Status& status, GCL_HandleList& out, int max) const { held()->labels(status, out, max); }
    void add_label(GCL_Status& status, const MXL_LabelType& type, const GCL_String& comment, bool flag) const {
        held()->add_label(status, type, comment, flag);
    }
    void remove_label(GCL_Status& status, const MXL_LabelType& type, const GCL_String& comment) const {
        held()->remove_label(status, type, comment);
    }
    bool is_checked_out(GCL_Status& status) const { return held()->is_checked_out(status); }
    void merge_hyperlink(GCL_Status& status, const MXL_Version& other, MXL_Hyperlink& out) const;
    void checkout(GCL_Status& status, const MXL_ViewTag& view_tag, const GCL_String& comment, bool first_option,
                  bool second_option) const {
        held()->checkout(status, view_tag, comment, first_option, second_option);
    }
    // In the view named by the view context of the version's selector.
    void checkout(GCL_Status& status, const GCL_String& comment, bool first_option, bool second_option) const;

    // The version that the view selects for the element.
    static void version_in_view(GCL_Status& status, const MXL_Element& element, const MXL_ViewTag& view_tag,
                                MXL_Version& out, bool flag);

protected:
    // The body, or the nil body when the handle holds none.
    MXL_VersionRep* held() const;
};

class MXL_BranchRep : public MXL_FileSysObjRep {
public:
    MXL_BranchRep() = default;
    // Another meta-type than 11 gives 1072 and resets the body.
    MXL_BranchRep(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid);
    // Another meta-type than 11 resets the body, gives 1072 and prints main
    // message 42 with its name.
    MXL_BranchRep(GCL_Status& status, const MXL_ObjSelector& selector);

    void mode(GCL_Status&, int&) const override {}
    void set_mode(GCL_Status&, const int&, const GCL_String&) const override {}
};

class MXL_Branch : public MXL_FileSysObj {
public:
    using rep_type = MXL_BranchRep;
    MXL_Branch();   // the nil body
    MXL_Branch(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid);
    MXL_Branch(GCL_Status& status, const MXL_ObjSelector& selector);
    explicit MXL_Branch(const MXL_VobObject& object);
    MXL_Branch(MXL_BranchRep* rep) : MXL_FileSysObj(rep) {}
    MXL_Branch(const MXL_Branch&) = default;
    MXL_Branch& operator=(const MXL_Branch&) = default;

    MXL_BranchRep* rep() const { return static_cast<MXL_BranchRep*>(body_); }
    void set_rep(MXL_BranchRep* rep) { set_body(rep); }

    // Failures leave `out` untouched.
    void branch_type(GCL_Status& status, MXL_BranchType& out) const;
    // "\main\dev"; empty on failure.
    void pathname(GCL_Status& status, GCL_String& out) const;
    using MXL_FileSysObj::pathname;
    // The version the branch grows from (a default version for \main).
    void predecessor_version(GCL_Status& status, MXL_Version& out) const;
    void element(GCL_Status& status, MXL_Element& out) const;
    void latest_version(GCL_Status& status, MXL_Version& out) const;

protected:
    // The body, or the nil body when the handle holds none.
    MXL_BranchRep* held() const;
};
