#pragma once
// The two ways of logging on: with a user's password (slow on purpose: the
// password hash is expensive), or with the login ticket `tv login` left for the
// calling operating-system user (fast: one hash and one lookup).
#include <cstdint>
#include <memory>
#include <string>

#include "tavrel/store/session.h"

namespace tavrel {

// Opens `database` and a session of `login` after checking the password.
// Throws StoreError with a description for a missing database or wrong credentials.
std::shared_ptr<Session> logon_with_password(const std::string& database, const std::string& login,
                                             const std::string& password);

// Reads the caller's ticket file, opens the database it names and checks the ticket.
// Throws StoreError for a missing, unreadable, expired or foreign ticket.
std::shared_ptr<Session> logon_with_ticket();

// `tv login`: checks the password, issues a ticket valid for `lifetime_seconds` and
// writes the caller's ticket file. Returns the user.
UserInfo make_login_ticket(const std::string& database, const std::string& login, const std::string& password,
                           std::int64_t lifetime_seconds);

// `tv logout`: revokes the caller's ticket and removes the file (no error when none).
void drop_login_ticket();

}  // namespace tavrel
