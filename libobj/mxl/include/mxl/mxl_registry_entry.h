#pragma once
// Tag-registry entries as the library writes and reads them: a generic
// entry (a UUID and a list of strings kept in key 18), the entry of a tag
// (tag name, host, global path, comment, region), and the holder of one
// platform entry structure. Kinds and keys: morvex/rgy.h.
#include <ostream>

#include "foundation/gcl_string.h"
#include "foundation/handle.h"
#include "foundation/handle_list.h"
#include "foundation/status.h"
#include "morvex/rgy.h"
#include "mxl/mxl_host.h"
#include "mxl/mxl_ids.h"

// "," : what joins the strings of an entry's list in key 18.
extern const GCL_String mxl_string_list_separator;

// Owns one platform entry structure (or none) and frees it when it goes.
class MXL_RgyEntryInfo {
public:
    MXL_RgyEntryInfo() = default;
    // A new empty entry of `kind`; the status takes the platform's result.
    MXL_RgyEntryInfo(GCL_Status& status, int kind);
    ~MXL_RgyEntryInfo() { release(); }
    MXL_RgyEntryInfo(const MXL_RgyEntryInfo&) = delete;
    MXL_RgyEntryInfo& operator=(const MXL_RgyEntryInfo&) = delete;

    // 1067 when an entry is held already (it is kept); else as the constructor.
    void create(GCL_Status& status, int kind);
    bool is_empty() const { return entry_ == nullptr; }
    rgy_entry_t* entry() const { return entry_; }
    // For platform calls that fill the holder.
    rgy_entry_t** entry_address() { return &entry_; }
    // Frees the held entry; a failure is logged as an internal error. The
    // holder is empty afterwards either way.
    void release();

private:
    rgy_entry_t* entry_ = nullptr;
};

class MXL_RegistryDescriptor {
public:
    MXL_RegistryDescriptor() = default;
    MXL_RegistryDescriptor(int kind, const GCL_String& text) : kind_(kind), text_(text) {}
    MXL_RegistryDescriptor(int kind, const GCL_String& text, int kind_2, const GCL_String& text_2)
        : kind_(kind), text_(text), kind_2_(kind_2), text_2_(text_2) {}
    int kind() const { return kind_; }
    const GCL_String& text() const { return text_; }
    int kind_2() const { return kind_2_; }
    const GCL_String& text_2() const { return text_2_; }

private:
    int kind_ = 41;
    GCL_String text_;
    int kind_2_ = 41;
    GCL_String text_2_;
};

class MXL_RegistryEntryRep : public GCL_Body {
public:
    MXL_RegistryEntryRep();
    // Reads the string list (key 18) of a platform entry; a missing key is an
    // empty list, another failure the status's code with an empty list. The
    // UUID is not part of what is read: it stays null.
    MXL_RegistryEntryRep(GCL_Status& status, const rgy_entry_t* entry);
    // The other's UUID and a deep copy of its list.
    MXL_RegistryEntryRep(const MXL_RegistryEntryRep& other);
    MXL_RegistryEntryRep& operator=(const MXL_RegistryEntryRep& other);
    ~MXL_RegistryEntryRep() override = default;

    bool is_null() const override;
    // Equal UUIDs, between bodies of the same class.
    bool is_equal(const GCL_Body* other) const override;
    std::ostream& print(std::ostream& out) const override;

    virtual const MXL_Uuid& uuid_ref() const { return uuid_; }
    virtual void uuid(GCL_Status& status, MXL_Uuid& out) const;
    virtual const GCL_HandleList& strings_ref() const { return strings_; }
    virtual void strings(GCL_Status& status, GCL_HandleList& out) const;
    virtual unsigned hash() const;
    virtual int kind() const { return 7; }
    virtual MXL_RegistryDescriptor descriptor() const { return MXL_RegistryDescriptor(); }
    // Writes the list into the holder's entry (key 18, joined with ",").
    virtual void write(GCL_Status& status, MXL_RgyEntryInfo& info) const;
    // Null UUID, empty list.
    virtual void clear();

    void set_uuid(const MXL_Uuid& uuid) { uuid_ = uuid; }
    void set_strings(const GCL_HandleList& strings);

protected:
    // Key 18 of `entry` into the list.
    void read_strings(GCL_Status& status, const rgy_entry_t* entry);
    void write_strings(GCL_Status& status, MXL_RgyEntryInfo& info) const;

private:
    MXL_Uuid uuid_;
    GCL_HandleList strings_{32};
};

bool operator==(const MXL_RegistryEntryRep& a, const MXL_RegistryEntryRep& b);
bool operator!=(const MXL_RegistryEntryRep& a, const MXL_RegistryEntryRep& b);

class MXL_RegistryEntryTagRep : public MXL_RegistryEntryRep {
public:
    MXL_RegistryEntryTagRep();
    // The list, then (when that worked) keys 10, 3, 2, 11 (optional) and 9.
    // A failure: its code in the status and a cleared body.
    MXL_RegistryEntryTagRep(GCL_Status& status, const rgy_entry_t* entry);
    MXL_RegistryEntryTagRep(const MXL_RegistryEntryTagRep& other);
    MXL_RegistryEntryTagRep& operator=(const MXL_RegistryEntryTagRep& other);
    ~MXL_RegistryEntryTagRep() override = default;

    bool is_null() const override;
    // Equal tag names, regions and UUIDs.
    bool is_equal(const GCL_Body* other) const override;
    std::ostream& print(std::ostream& out) const override;
    // The list, then keys 10, 3, 2 ("<no-gpath>" for an empty global path), 11, 9.
    void write(GCL_Status& status, MXL_RgyEntryInfo& info) const override;
    // Also empties tag name, global path and comment and resets the host;
    // the region stays.
    void clear() override;

    virtual const GCL_String& tag_name_ref() const { return tag_name_; }
    virtual void tag_name(GCL_Status& status, GCL_String& out) const;
    virtual const MXL_Host& host_ref() const { return host_; }
    virtual void host(GCL_Status& status, MXL_Host& out) const;
    virtual const GCL_String& global_path_ref() const { return global_path_; }
    virtual void global_path(GCL_Status& status, GCL_String& out) const;
    virtual const GCL_String& comment_ref() const { return comment_; }
    virtual void comment(GCL_Status& status, GCL_String& out) const;
    virtual const GCL_String& region_ref() const { return region_; }
    virtual void region(GCL_Status& status, GCL_String& out) const;

    void set_tag_name(const GCL_String& text) { tag_name_ = text; }
    void set_host(const MXL_Host& host) { host_ = host; }
    void set_global_path(const GCL_String& text) { global_path_ = text; }
    void set_comment(const GCL_String& text) { comment_ = text; }
    void set_region(const GCL_String& text) { region_ = text; }

private:
    GCL_String tag_name_;
    MXL_Host host_;
    GCL_String global_path_;
    GCL_String comment_;
    GCL_String region_;
};

bool operator!=(const MXL_RegistryEntryTagRep& a, const MXL_RegistryEntryTagRep& b);

class MXL_RegistryEntry : public GCL_Handle<MXL_RegistryEntryRep> {
public:
    MXL_RegistryEntry();   // the nil body
    MXL_RegistryEntry(MXL_RegistryEntryRep* rep) : GCL_Handle<MXL_RegistryEntryRep>(rep) {}
    MXL_RegistryEntry(const MXL_RegistryEntry&) = default;
    MXL_RegistryEntry& operator=(const MXL_RegistryEntry&) = default;

    void uuid(GCL_Status& status, MXL_Uuid& out) const;
    const MXL_Uuid& uuid_ref() const;
    void strings(GCL_Status& status, GCL_HandleList& out) const;
    const GCL_HandleList& strings_ref() const;
    int kind() const { return rep() ? rep()->kind() : 7; }
    MXL_RegistryDescriptor descriptor() const { return rep() ? rep()->descriptor() : MXL_RegistryDescriptor(); }
    void write(GCL_Status& status, MXL_RgyEntryInfo& info) const;
};

class MXL_RegistryEntryTag : public MXL_RegistryEntry {
public:
    MXL_RegistryEntryTag();   // the tag class's own nil body
    MXL_RegistryEntryTag(MXL_RegistryEntryTagRep* rep) : MXL_RegistryEntry(rep) {}
    MXL_RegistryEntryTag(const MXL_RegistryEntryTag&) = default;
    MXL_RegistryEntryTag& operator=(const MXL_RegistryEntryTag&) = default;
    // Narrowing: shares the body only when it is a tag entry's; else no body.
    explicit MXL_RegistryEntryTag(const MXL_RegistryEntry& entry);

    MXL_RegistryEntryTagRep* tag_rep() const { return dynamic_cast<MXL_RegistryEntryTagRep*>(rep()); }

    // A handle without body gives 1001 and leaves `out` unchanged.
    void tag_name(GCL_Status& status, GCL_String& out) const;
    void host(GCL_Status& status, MXL_Host& out) const;
    void global_path(GCL_Status& status, GCL_String& out) const;
    void comment(GCL_Status& status, GCL_String& out) const;
    void region(GCL_Status& status, GCL_String& out) const;
    const GCL_String& tag_name_ref() const;
    const MXL_Host& host_ref() const;
    const GCL_String& global_path_ref() const;
    const GCL_String& comment_ref() const;
    const GCL_String& region_ref() const;
};
