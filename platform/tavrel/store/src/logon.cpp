/*
 * Turns a password or a saved ticket into an open session, and creates and removes that ticket. A
 * ticket lives both in the database and in a file, so the order matters: it is issued before the
 * file is written and revoked before the file is removed.
 */
#include "tavrel/store/logon.h"

#include <unistd.h>

#include "tavrel/store/credentials.h"
#include "tavrel/store/error.h"

namespace tavrel {

std::shared_ptr<Session> logon_with_password(const std::string& database, const std::string& login,
                                             const std::string& password) {
    auto db = std::make_shared<Database>(database);
    UserInfo user = db->authenticate(login, password);
    return Session::open(std::move(db), user);
}

std::shared_ptr<Session> logon_with_ticket() {
    TicketFile ticket = read_ticket_file();
    auto db = std::make_shared<Database>(ticket.database);
    UserInfo user = db->check_ticket(ticket.token, getuid());
    // The database says whose token this is, and the login kept beside it in the file must agree.
    if (user.login != ticket.login) throw StoreError("the Tavrel login ticket belongs to another user");
    return Session::open(std::move(db), user);
}

UserInfo make_login_ticket(const std::string& database, const std::string& login, const std::string& password,
                           std::int64_t lifetime_seconds) {
    Database db(database);
    UserInfo user = db.authenticate(login, password);
    std::string token = db.issue_ticket(login, getuid(), lifetime_seconds);
    try {
        write_ticket_file({database, login, token});
    } catch (...) {
        // The token is already in the database, but without its file nothing could present it
        // again.
        db.revoke_tickets(login, getuid());
        throw;
    }
    return user;
}

void drop_login_ticket() {
    try {
        TicketFile ticket = read_ticket_file();
        if (Database::exists(ticket.database)) Database(ticket.database).revoke_tickets(ticket.login, getuid());
    } catch (const StoreError&) {
        // No readable ticket: there is nothing to revoke, but the file still goes.
    }
    remove_ticket_file();
}

}  // namespace tavrel
