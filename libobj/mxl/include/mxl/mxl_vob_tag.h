#pragma once
// VOB tags: the name under which a VOB is registered in a region of the tag
// registry and mounted on this host; what the registry knows about the tag
// and its VOB; whether it is mounted here; mounting and unmounting it.
#include "foundation/gcl_string.h"
#include "foundation/handle.h"
#include "foundation/status.h"
#include "morvex/rgy.h"
#include "mxl/mxl_ids.h"

class MXL_VobTagRep : public GCL_Body {
public:
    MXL_VobTagRep() = default;
    ~MXL_VobTagRep() override = default;

    bool is_null() const override { return tag_name.length() == 0; }
    // Equal tag names (whatever their regions).
    bool is_equal(const GCL_Body* other) const override;

    // Each leaves a cleared body on failure.
    void load_by_name(GCL_Status& status, const GCL_String& name, const GCL_String* region);
    void load_by_replica(GCL_Status& status, const MXL_Oid& replica);
    void load_by_family(GCL_Status& status, const MXL_Oid& family);
    void load_from_entry(GCL_Status& status, const rgy_entry_t* entry);
    // Both ids null and every text empty.
    void clear();

    MXL_Oid replica_oid;
    MXL_Oid family_oid;
    GCL_String region;
    GCL_String tag_name;
    GCL_String host;
    GCL_String storage_path;
    GCL_String global_path;
    GCL_String access;          // "public" for a public tag
    GCL_String mount_options;
    GCL_String comment;

private:
    bool fill_default_region(GCL_Status& status);
};

bool operator==(const MXL_VobTagRep& a, const MXL_VobTagRep& b);
bool operator!=(const MXL_VobTagRep& a, const MXL_VobTagRep& b);

class MXL_VobTag : public GCL_Handle<MXL_VobTagRep> {
public:
    MXL_VobTag();   // the nil body
    // The tag in the host's default region. Not found: 1002; two entries: 1067.
    MXL_VobTag(GCL_Status& status, const GCL_String& tag_name);
    MXL_VobTag(GCL_Status& status, const GCL_String& tag_name, const GCL_String& region);
    // The tag of a VOB replica in the default region.
    MXL_VobTag(GCL_Status& status, const MXL_Oid& replica);
    // From a VOB-tag entry (the entry stays the caller's).
    MXL_VobTag(GCL_Status& status, const rgy_entry_t* entry);
    MXL_VobTag(MXL_VobTagRep* rep) : GCL_Handle<MXL_VobTagRep>(rep) {}
    MXL_VobTag(const MXL_VobTag&) = default;
    MXL_VobTag& operator=(const MXL_VobTag&) = default;

    // Clear the status and copy the field (1001 for a handle without body).
    void replica_oid(GCL_Status& status, MXL_Oid& out) const;
    void family_oid(GCL_Status& status, MXL_Oid& out) const;
    void region(GCL_Status& status, GCL_String& out) const;
    void tag_name(GCL_Status& status, GCL_String& out) const;
    void host(GCL_Status& status, GCL_String& out) const;
    void storage_path(GCL_Status& status, GCL_String& out) const;
    void global_path(GCL_Status& status, GCL_String& out) const;
    void access(GCL_Status& status, GCL_String& out) const;
    void mount_options(GCL_Status& status, GCL_String& out) const;
    void comment(GCL_Status& status, GCL_String& out) const;

    // True when the tag is of the default region and mounted on this host. A
    // failed region query: its code in the status and false; otherwise the
    // status is cleared.
    bool is_mounted(GCL_Status& status) const;
    // The mount library's result for the tag of the body's region (already
    // mounted or not registered: 1001).
    void mount(GCL_Status& status) const;
    void unmount(GCL_Status& status) const;
};
