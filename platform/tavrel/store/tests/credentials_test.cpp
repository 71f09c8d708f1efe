/*
 * Tests password hashing, user logins, tickets and the ticket file, from plain functions up to a
 * whole Database. The tests that need a database or a ticket file make a TempHost first. Refusals
 * are expected as a StoreError, except from verify_password, which returns false.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tavrel/store/credentials.h"
#include "tavrel/store/database.h"
#include "tavrel/store/error.h"
#include "tvmx_test/temp_host.h"

using namespace tavrel;

TEST(Credentials, Sha256MatchesKnownDigests) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Credentials, PasswordsAreSaltedAndChecked) {
    // Two hashes of one password differ, so they cannot be compared as text; verify_password must
    // get the salt from the stored hash.
    std::string h1 = hash_password("s3cret"), h2 = hash_password("s3cret");
    EXPECT_NE(h1, h2);
    EXPECT_EQ(h1.find("s3cret"), std::string::npos);
    EXPECT_TRUE(verify_password("s3cret", h1));
    EXPECT_FALSE(verify_password("s3cret!", h1));
    EXPECT_FALSE(verify_password("s3cret", "garbage"));
}

TEST(Credentials, UsersAuthenticateOnlyWithTheirPassword) {
    tvmx_test::TempHost host;
    Database::create("SAMPL", SchemaLevel::Newer);
    Database db("SAMPL");
    db.add_user({"alice", "Alice", true}, "right");
    // A login already taken and a login with a space are both refused, and the first alice keeps
    // her password.
    EXPECT_THROW(db.add_user({"alice", "", false}, "x"), StoreError);
    EXPECT_THROW(db.add_user({"bad name", "", false}, "x"), StoreError);
    EXPECT_EQ(db.authenticate("alice", "right").login, "alice");
    EXPECT_THROW(db.authenticate("alice", "wrong"), StoreError);
    EXPECT_THROW(db.authenticate("nobody", "right"), StoreError);
    db.set_password("alice", "new");
    EXPECT_THROW(db.authenticate("alice", "right"), StoreError);
    EXPECT_NO_THROW(db.authenticate("alice", "new"));
}

TEST(Credentials, TicketsAreValidOnlyForTheirUserAndLifetime) {
    tvmx_test::TempHost host;
    Database::create("SAMPL", SchemaLevel::Newer);
    Database db("SAMPL");
    db.add_user({"alice", "Alice", false}, "pw");
    std::uint32_t uid = getuid();
    std::string token = db.issue_ticket("alice", uid, 3600);
    EXPECT_EQ(db.check_ticket(token, uid).login, "alice");
    // The ticket is bound to the uid it was issued for, and one extra character makes the token
    // invalid.
    EXPECT_THROW(db.check_ticket(token, uid + 1), StoreError);
    EXPECT_THROW(db.check_ticket(token + "0", uid), StoreError);
    // A negative lifetime gives a ticket that has already expired, so the test need not wait.
    std::string expired = db.issue_ticket("alice", uid, -1);
    EXPECT_THROW(db.check_ticket(expired, uid), StoreError);
    db.revoke_tickets("alice", uid);
    EXPECT_THROW(db.check_ticket(token, uid), StoreError);
    EXPECT_THROW(db.issue_ticket("nobody", uid, 60), StoreError);
}

TEST(Credentials, TicketFileMustBePrivate) {
    tvmx_test::TempHost host;
    EXPECT_THROW(read_ticket_file(), StoreError);
    write_ticket_file({"SAMPL", "alice", "abc"});
    struct stat st {};
    ASSERT_EQ(stat(ticket_file_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    TicketFile t = read_ticket_file();
    EXPECT_EQ(t.database, "SAMPL");
    EXPECT_EQ(t.login, "alice");
    EXPECT_EQ(t.token, "abc");
    // Only the mode changes here, so the refusal below comes from the permissions and not from the
    // content that was read above.
    chmod(ticket_file_path().c_str(), 0644);
    EXPECT_THROW(read_ticket_file(), StoreError);
    remove_ticket_file();
    EXPECT_THROW(read_ticket_file(), StoreError);
}
