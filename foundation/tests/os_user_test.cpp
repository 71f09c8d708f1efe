// Users, groups and credentials over the machine's own accounts.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

#include "foundation/os_user.h"
#include "tvmx_test/temp_host.h"

namespace {

// Uses the stored length, so a zero byte inside the text would not cut the comparison short.
std::string str(const GCL_String& s) { return std::string(s.c_str(), s.length()); }

// Takes the expected names from the system's account database by the real user id, so the tests
// run under whatever account starts them.
class OSUserTest : public testing::Test {
protected:
    void SetUp() override {
        // A value left in the tester's environment must not influence who counts as the current
        // user.
        unsetenv("MORVEX_USER");
        const passwd* pw = getpwuid(getuid());
        ASSERT_NE(pw, nullptr);
        // The strings are copied at once because the C library may reuse the record behind pw in
        // later lookups.
        me = pw->pw_name;
        home = pw->pw_dir;
        const group* gr = getgrgid(pw->pw_gid);
        ASSERT_NE(gr, nullptr);
        my_group = gr->gr_name;
    }
    tvmx_test::TempHost host;
    std::string me, home, my_group;
};

TEST_F(OSUserTest, CurrentUserAndGroup) {
    // Starting from a failure code shows that a successful lookup sets the status back to 0.
    GCL_Status status(1001);
    GCL_OSUser user(status);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(str(user.name()), me);
    EXPECT_EQ(str(user.home_directory(status)), home);
    EXPECT_EQ(status.code(), 0);
    EXPECT_FALSE(user.full_name().length() == 0);
    status.set(1001);
    GCL_OSGroup group(status);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(str(group.name()), my_group);
    // Reached through the user this time, and must equal the group found for the process itself.
    GCL_OSGroup primary = user.primary_group(status);
    EXPECT_EQ(status.code(), 0);
    EXPECT_TRUE(primary == group);
}

TEST_F(OSUserTest, IdentifiersRoundTripAndFailuresReport) {
    GCL_Status status;
    GCL_OSUser root(status, GCL_String("root"));
    GCL_OSIdentifier sid{};
    // Turns the name into an identifier, which the constructor below turns back into a name.
    root.to_sid(&sid, status);
    ASSERT_EQ(status.code(), 0);
    status.set(1001);
    GCL_OSUser back(status, &sid);
    EXPECT_EQ(status.code(), 0);  // success clears the status
    EXPECT_EQ(str(back.name()), "root");

    GCL_OSGroup daemon_group(status, GCL_String("daemon"));
    daemon_group.to_sid(&sid, status);
    ASSERT_EQ(status.code(), 0);
    GCL_OSGroup group_back(status, &sid);
    EXPECT_EQ(str(group_back.name()), "daemon");

    struct Case { const char* name; int code; };
    // An unknown name gives 1002 from the identifier and primary group lookups, while
    // home_directory reports 1001 for the same user.
    for (const Case c : {Case{"no-such-user-here", 1002}}) {
        GCL_OSUser ghost(status, GCL_String(c.name));
        ghost.to_sid(&sid, status);
        EXPECT_EQ(status.code(), c.code);
        // The failed lookup still returns a group object, one with an empty name.
        GCL_OSGroup none = ghost.primary_group(status);
        EXPECT_EQ(status.code(), c.code);
        EXPECT_EQ(none.name().length(), 0u);
        GCL_OSGroup no_group(status, GCL_String(c.name));
        no_group.to_sid(&sid, status);
        EXPECT_EQ(status.code(), c.code);
        EXPECT_EQ(ghost.home_directory(status).length(), 0u);
        EXPECT_EQ(status.code(), 1001);
        EXPECT_EQ(str(ghost.full_name()), c.name);  // no full name: the login name
    }
    // A zeroed identifier names no user, so the lookup gives 1001 and the name stays empty.
    GCL_OSIdentifier wrong_kind{};
    GCL_OSUser nobody(status, &wrong_kind);
    EXPECT_EQ(status.code(), 1001);
    EXPECT_EQ(nobody.name().length(), 0u);
}

TEST_F(OSUserTest, NamesCompareBytewise) {
    GCL_Status status;
    // None of these names has to exist on the machine: equality looks at the names only, and case
    // counts.
    EXPECT_TRUE(GCL_OSUser(status, GCL_String("a")) == GCL_OSUser(status, GCL_String("a")));
    EXPECT_TRUE(GCL_OSUser(status, GCL_String("a")) != GCL_OSUser(status, GCL_String("A")));
    EXPECT_TRUE(GCL_OSUser() == GCL_OSUser(status, GCL_String("")));
    GCL_OSUserList users(4);
    users.Append(GCL_OSUser(status, GCL_String("x")));
    users.Append(GCL_OSUser(status, GCL_String("y")));
    // Location compares with the same equality, so a newly built user with the same name is found.
    EXPECT_EQ(users.Location(GCL_OSUser(status, GCL_String("y"))), 1);
    GCL_OSUserList copy(users);
    EXPECT_TRUE(copy == users);
    GCL_OSUserList assigned(2);
    assigned = users;
    EXPECT_EQ(assigned.Length(), 2u);
    // As with other collections, assignment copies the items but keeps the target's chunk size.
    EXPECT_EQ(assigned.ChunkSize(), 2u);
    EXPECT_TRUE(gcl_empty_os_user_list.IsEmpty());
    EXPECT_EQ(gcl_empty_os_user_list.ChunkSize(), 32u);
}

class CredentialsTest : public OSUserTest {
protected:
    // Asks the platform directly, so the records are built without the classes under test. A
    // failed lookup marks the test as failed but still returns the zeroed identifier.
    GCL_OSIdentifier user_sid(const char* name) {
        GCL_OSIdentifier sid{};
        EXPECT_EQ(sysutl_user_to_usid(name, 0, &sid), 0) << name;
        return sid;
    }
    GCL_OSIdentifier group_sid(const char* name) {
        GCL_OSIdentifier sid{};
        EXPECT_EQ(sysutl_group_to_gsid(name, 0, &sid), 0) << name;
        return sid;
    }
    // User root, primary group root, further groups daemon and bin.
    GCL_OSCredentialsRecord root_with_two_groups() {
        // Value-initialised, so the group slots beyond group_count are zero.
        GCL_OSCredentialsRecord record{};
        record.user = user_sid("root");
        record.primary_group = group_sid("root");
        record.group_count = 2;
        record.groups[0] = group_sid("daemon");
        record.groups[1] = group_sid("bin");
        return record;
    }
};

TEST_F(CredentialsTest, FurtherGroupsReadInReverseOrder) {
    const GCL_OSCredentialsRecord record = root_with_two_groups();
    GCL_Status status;
    GCL_OSCredentials credentials(status, record);
    ASSERT_EQ(status.code(), 0);
    EXPECT_EQ(str(credentials.user().name()), "root");
    EXPECT_EQ(str(credentials.group().name()), "root");
    ASSERT_EQ(credentials.groups().Length(), 2u);
    // The record holds daemon at 0 and bin at 1; the list gives them back as bin, daemon. Code
    // that indexes groups() must not expect the record's order.
    EXPECT_EQ(str(credentials.groups()[0].name()), "bin");
    EXPECT_EQ(str(credentials.groups()[1].name()), "daemon");

    GCL_OSCredentials copy(credentials);
    // Self-assignment must keep the user, group and list that the object holds.
    copy = copy;
    EXPECT_EQ(str(copy.groups()[1].name()), "daemon");
    GCL_OSCredentials assigned;
    assigned = credentials;
    // Clearing the source after the assignment shows that the assigned object does not depend on
    // it.
    credentials.clear();
    EXPECT_FALSE(credentials.has_user());
    EXPECT_EQ(str(assigned.user().name()), "root");
}

TEST_F(CredentialsTest, AFailedLookupLeavesNothing) {
    // Each spoil function damages one field of an otherwise good record, so the failure can come
    // from that field alone.
    struct Case { const char* name; void (*spoil)(GCL_OSCredentialsRecord&); };
    const Case cases[] = {
        {"unknown primary group", [](GCL_OSCredentialsRecord& r) { r.primary_group = GCL_OSIdentifier{}; }},
        {"unknown further group", [](GCL_OSCredentialsRecord& r) { r.groups[1] = GCL_OSIdentifier{}; }},
        {"unknown user", [](GCL_OSCredentialsRecord& r) { r.user = GCL_OSIdentifier{}; }},
        {"negative count", [](GCL_OSCredentialsRecord& r) { r.group_count = -1; }},
        {"count beyond the record", [](GCL_OSCredentialsRecord& r) { r.group_count = SYSUTL_MAX_GROUP_SIDS + 1; }},
    };
    for (const Case& c : cases) {
        // Built anew for each case, since spoil changes the record in place.
        GCL_OSCredentialsRecord record = root_with_two_groups();
        c.spoil(record);
        GCL_Status status;
        GCL_OSCredentials credentials(status, record);
        EXPECT_EQ(status.code(), 1001) << c.name;
        // The result is all or nothing: with an unknown second group, the user and primary group
        // that could be found must not be kept either.
        EXPECT_FALSE(credentials.has_user() || credentials.has_group() || credentials.has_groups()) << c.name;
    }
    GCL_OSCredentials empty;
    // Asking an empty object for its user gives a user with an empty name, and a second call
    // returns that same object, so a reference to it can be held.
    GCL_OSUser& first = empty.user();
    EXPECT_EQ(&first, &empty.user());
    EXPECT_EQ(first.name().length(), 0u);
    empty.set_groups(GCL_OSGroupList(3));
    EXPECT_TRUE(empty.groups().IsEmpty());
}

}  // namespace
