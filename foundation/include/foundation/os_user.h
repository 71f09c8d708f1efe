#pragma once
// Users and groups of the operating system, held by name, and the
// credentials record of the platform turned into them. Every lookup goes
// through the platform's sysutl_* calls and reports through its status:
// 1001 when no name is found for an identifier or no current user or group,
// 1002 when the identifier lookup of a name finds no such name, 1001 for
// any other failure; the object then keeps the empty name.
#include "foundation/gcl_string.h"
#include "foundation/nx_collection.h"
#include "foundation/status.h"
#include "morvex/sysutl.h"

// The platform's 34-byte security identifier and credentials record.
typedef sysutl_sid_t GCL_OSIdentifier;
typedef sysutl_credentials_t GCL_OSCredentialsRecord;

class GCL_OSGroup;

class GCL_OSUser {
public:
    GCL_OSUser() = default;
    // The current login name; success clears the status.
    explicit GCL_OSUser(GCL_Status& status);
    // The user of an identifier; success clears the status.
    GCL_OSUser(GCL_Status& status, const GCL_OSIdentifier* identifier);
    // Takes the name and clears the status.
    GCL_OSUser(GCL_Status& status, const GCL_String& name);

    bool operator==(const GCL_OSUser& other) const { return name_.compare(other.name_) == 0; }
    bool operator!=(const GCL_OSUser& other) const { return !(*this == other); }

    GCL_String name() const { return name_; }
    // The account's full name, else the login name.
    GCL_String full_name() const;
    GCL_String home_directory(GCL_Status& status) const;
    // The identifier of the name, under a capture of the platform's messages.
    void to_sid(GCL_OSIdentifier* out, GCL_Status& status) const;
    // The user's primary group, under a capture; the empty group on failure.
    GCL_OSGroup primary_group(GCL_Status& status) const;

private:
    GCL_String name_{nullptr};
};

class GCL_OSGroup {
public:
    GCL_OSGroup() = default;
    // The current primary group; success clears the status.
    explicit GCL_OSGroup(GCL_Status& status);
    GCL_OSGroup(GCL_Status& status, const GCL_OSIdentifier* identifier);
    GCL_OSGroup(GCL_Status& status, const GCL_String& name);

    bool operator==(const GCL_OSGroup& other) const { return name_.compare(other.name_) == 0; }
    bool operator!=(const GCL_OSGroup& other) const { return !(*this == other); }

    GCL_String name() const { return name_; }
    void to_sid(GCL_OSIdentifier* out, GCL_Status& status) const;

private:
    GCL_String name_{nullptr};
};

class GCL_OSUserList : public NX_TDynamicList<GCL_OSUser, GCL_OSUserList> {
public:
    explicit GCL_OSUserList(unsigned chunk_size = 32) : NX_TDynamicList(chunk_size) {}
    GCL_OSUserList(const GCL_OSUserList& other) = default;
    using NX_TDynamicList::operator=;
};

class GCL_OSGroupList : public NX_TDynamicList<GCL_OSGroup, GCL_OSGroupList> {
public:
    explicit GCL_OSGroupList(unsigned chunk_size = 8) : NX_TDynamicList(chunk_size) {}
    GCL_OSGroupList(const GCL_OSGroupList& other) = default;
    using NX_TDynamicList::operator=;
};

// The empty user list (chunk size 32).
extern const GCL_OSUserList gcl_empty_os_user_list;

class GCL_OSCredentials {
public:
    GCL_OSCredentials() = default;
    // User, primary group, then the further groups (each inserted at the
    // front, so they read in reverse order of the record). The first failed
    // lookup, or a record whose group count is out of range, leaves the
    // object empty and the status at 1001 (or the lookup's code).
    GCL_OSCredentials(GCL_Status& status, const GCL_OSCredentialsRecord& record);
    GCL_OSCredentials(const GCL_OSCredentials& other);
    GCL_OSCredentials& operator=(const GCL_OSCredentials& other);
    ~GCL_OSCredentials() { clear(); }

    void clear();
    // The member, created empty on first use.
    GCL_OSUser& user();
    GCL_OSGroup& group();
    GCL_OSGroupList& groups();
    void set_user(const GCL_OSUser& user) { this->user() = user; }
    void set_group(const GCL_OSGroup& group) { this->group() = group; }
    void set_groups(const GCL_OSGroupList& groups) { this->groups() = groups; }

    bool has_user() const { return user_ != nullptr; }
    bool has_group() const { return group_ != nullptr; }
    bool has_groups() const { return groups_ != nullptr; }

private:
    GCL_OSUser* user_ = nullptr;
    GCL_OSGroup* group_ = nullptr;
    GCL_OSGroupList* groups_ = nullptr;
};
