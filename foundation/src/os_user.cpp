/*
 * Maps operating system users and groups between names and identifiers through the sysutl calls,
 * and gathers them into a credentials object. Users and groups store a name, so to_sid,
 * home_directory and primary_group query the platform on each call. Results come back through
 * GCL_Status: cleared on success, 1002 for an unknown name in an identifier lookup, 1001 for other
 * failures. Credentials own a user, a group and a group list on the heap, built from a record or
 * created on first access.
 */
#include "foundation/os_user.h"

namespace {

constexpr int kGeneralFailure = 1001;
constexpr int kNotFound = 1002;

// The status for an identifier lookup of a name: 0 ok, 2 no such name, else a failure.
void set_lookup_result(GCL_Status& status, int result) {
    if (result == 0) status.clear();
    else status.set(result == SYSUTL_NO_SUCH_NAME ? kNotFound : kGeneralFailure);
}

// A name from the platform, or the empty name and 1001 when there is none.
GCL_String name_or_failure(GCL_Status& status, const char* name) {
    if (!name) {
        status.set(kGeneralFailure);
        return GCL_String(nullptr);
    }
    status.clear();
    return GCL_String(name);
}

}  // namespace

// ---- GCL_OSUser ----

GCL_OSUser::GCL_OSUser(GCL_Status& status) : name_(name_or_failure(status, sysutl_myloginname())) {}

// A null identifier skips the lookup and ends as 1001 with an empty name, just like a failed one.
GCL_OSUser::GCL_OSUser(GCL_Status& status, const GCL_OSIdentifier* identifier)
    : name_(name_or_failure(status, identifier ? sysutl_usid_to_user(identifier, 1, 0) : nullptr)) {}

// The name is taken as given, without asking the platform whether it exists; an unknown one shows
// up in later lookups.
GCL_OSUser::GCL_OSUser(GCL_Status& status, const GCL_String& name) : name_(name) { status.clear(); }

GCL_String GCL_OSUser::full_name() const {
    // Falls back to the account name when the platform has no full name.
    if (const char* full = sysutl_user_to_fullname(name_.c_str())) return GCL_String(full);
    return name_;
}

GCL_String GCL_OSUser::home_directory(GCL_Status& status) const {
    char buffer[1024];
    // Nonzero means success here, the reverse of the identifier lookups, where 0 does.
    if (sysutl_get_homedir(name_.c_str(), sizeof buffer, buffer) != 0) {
        status.clear();
        return GCL_String(buffer);
    }
    status.set(kGeneralFailure);
    return GCL_String(nullptr);
}

void GCL_OSUser::to_sid(GCL_OSIdentifier* out, GCL_Status& status) const {
    GCL_ImsgCapture capture(status);
    set_lookup_result(status, sysutl_user_to_usid(name_.c_str(), 0, out));
}

GCL_OSGroup GCL_OSUser::primary_group(GCL_Status& status) const {
    GCL_ImsgCapture capture(status);
    GCL_OSIdentifier identifier{};
    // Two lookups in a row: user name to group identifier, then identifier to group name. If the
    // first fails, its status is kept and an empty group is returned; otherwise the GCL_OSGroup
    // constructor sets the status.
    const int result = sysutl_user_to_gsid(name_.c_str(), 0, &identifier);
    if (result != 0) {
        set_lookup_result(status, result);
        return GCL_OSGroup();
    }
    return GCL_OSGroup(status, &identifier);
}

// ---- GCL_OSGroup ----

GCL_OSGroup::GCL_OSGroup(GCL_Status& status) : name_(name_or_failure(status, sysutl_mygroupname())) {}

GCL_OSGroup::GCL_OSGroup(GCL_Status& status, const GCL_OSIdentifier* identifier)
    : name_(name_or_failure(status, identifier ? sysutl_gsid_to_group(identifier, 1, 0) : nullptr)) {}

GCL_OSGroup::GCL_OSGroup(GCL_Status& status, const GCL_String& name) : name_(name) { status.clear(); }

void GCL_OSGroup::to_sid(GCL_OSIdentifier* out, GCL_Status& status) const {
    GCL_ImsgCapture capture(status);
    set_lookup_result(status, sysutl_group_to_gsid(name_.c_str(), 0, out));
}

const GCL_OSUserList gcl_empty_os_user_list(32);

// ---- GCL_OSCredentials ----

GCL_OSCredentials::GCL_OSCredentials(GCL_Status& status, const GCL_OSCredentialsRecord& record) {
    // Each step runs only if the one before succeeded. The member pointers must already be null,
    // since a failure here leads to clear(), which deletes all three.
    user_ = new GCL_OSUser(status, &record.user);
    if (status.ok()) group_ = new GCL_OSGroup(status, &record.primary_group);
    if (status.ok()) {
        // The count comes with the record; one beyond the record's room
        // would read past it.
        if (record.group_count < 0 || record.group_count > SYSUTL_MAX_GROUP_SIDS) {
            status.set(kGeneralFailure);
        } else {
            groups_ = new GCL_OSGroupList(8);
            // The first group that cannot be resolved ends the loop.
            for (int i = 0; i < record.group_count && status.ok(); ++i) {
                const GCL_OSIdentifier identifier = record.groups[i];
                GCL_OSGroup further(status, &identifier);
                if (status.ok()) groups_->Insert(further);
            }
        }
    }
    if (status.failed()) {
        // All or nothing: one failed lookup drops the user and groups already built.
        clear();
        status.checkpoint();
    }
}

GCL_OSCredentials::GCL_OSCredentials(const GCL_OSCredentials& other)
    : user_(other.user_ ? new GCL_OSUser(*other.user_) : nullptr),
      group_(other.group_ ? new GCL_OSGroup(*other.group_) : nullptr),
      groups_(other.groups_ ? new GCL_OSGroupList(*other.groups_) : nullptr) {}

GCL_OSCredentials& GCL_OSCredentials::operator=(const GCL_OSCredentials& other) {
    // Without this test, clear() would delete the very objects about to be copied.
    if (&other == this) return *this;
    clear();
    if (other.user_) user_ = new GCL_OSUser(*other.user_);
    if (other.group_) group_ = new GCL_OSGroup(*other.group_);
    if (other.groups_) groups_ = new GCL_OSGroupList(*other.groups_);
    return *this;
}

void GCL_OSCredentials::clear() {
    delete user_;
    delete group_;
    delete groups_;
    // Nulling lets the object be filled again, and makes a second clear() harmless.
    user_ = nullptr;
    group_ = nullptr;
    groups_ = nullptr;
}

// Creates an empty user on first access, so the reference can be filled in place. The object keeps
// ownership, and the reference dangles after clear() or an assignment; group() and groups() work
// the same way.
GCL_OSUser& GCL_OSCredentials::user() {
    if (!user_) user_ = new GCL_OSUser();
    return *user_;
}

GCL_OSGroup& GCL_OSCredentials::group() {
    if (!group_) group_ = new GCL_OSGroup();
    return *group_;
}

GCL_OSGroupList& GCL_OSCredentials::groups() {
    if (!groups_) groups_ = new GCL_OSGroupList(8);
    return *groups_;
}
