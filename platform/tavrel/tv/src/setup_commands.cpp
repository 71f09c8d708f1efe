/*
 * Makes databases, maintains their users, manages the login ticket and prints a schema. Commands
 * that change users open the database directly and go through a common administrator check before
 * writing, while whoami relies on the session behind the ticket. Passwords are read from standard
 * input rather than taken as arguments. Options are checked before a database is made or opened,
 * so a bad command line changes nothing.
 */
#include <unistd.h>

#include <iostream>

#include "commands.h"
#include "tavrel/store/database.h"
#include "tavrel/store/error.h"
#include "tavrel/store/logon.h"

namespace tv {
namespace {

using tavrel::StoreError;

// Checks a lower bound only; refusing surplus arguments is left to the calling command.
void need(const Args& args, std::size_t at_least, const char* what) {
    if (args.size() < at_least) throw UsageError(std::string("missing ") + what);
}

// Once a database has an administrator, changing its users needs an
// administrator's login ticket for that database.
void require_admin_once_there_is_one(const tavrel::Database& db) {
    bool has_admin = false;
    for (const auto& u : db.users()) has_admin = has_admin || u.admin;
    // A database without an administrator passes with no ticket at all, which is how the first
    // administrator can be added.
    if (!has_admin) return;
    auto session = tavrel::logon_with_ticket();
    // Both parts matter: an administrator's ticket for another database is refused, and so is an
    // ordinary user's ticket for this one.
    if (session->database().name() != db.name() || !session->user().admin)
        throw StoreError("changing the users of '" + db.name() + "' needs the login ticket of one of its administrators");
}

}  // namespace

std::string read_secret_line() {
    std::string line;
    if (!std::getline(std::cin, line)) throw UsageError("no password on standard input");
    // Input with CRLF line ends would otherwise leave a '\r' at the end of the password. An empty
    // line is returned as an empty string; it is the end of input that throws.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

int cmd_mkdb(const Args& args) {
    need(args, 1, "database name");
    tavrel::SchemaLevel level = tavrel::SchemaLevel::Newer;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--schema" && i + 1 < args.size()) {
            // Stepping i here consumes the option's value, so the loop does not take it for
            // another option.
            const std::string& v = args[++i];
            if (v == "newer") level = tavrel::SchemaLevel::Newer;
            else if (v == "older") level = tavrel::SchemaLevel::Older;
            else throw UsageError("--schema takes 'newer' or 'older'");
        } else {
            throw UsageError("unexpected '" + args[i] + "'");
        }
    }
    tavrel::Database::create(args[0], level);
    std::cout << "made Tavrel database '" << args[0] << "' ("
              << (level == tavrel::SchemaLevel::Newer ? "newer" : "older") << " schema)\n";
    return 0;
}

int cmd_useradd(const Args& args) {
    need(args, 2, "database name and login");
    tavrel::UserInfo user{args[1], "", false};
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--admin") user.admin = true;
        else if (args[i] == "--fullname" && i + 1 < args.size()) user.fullname = args[++i];
        else throw UsageError("unexpected '" + args[i] + "'");
    }
    tavrel::Database db(args[0]);
    require_admin_once_there_is_one(db);
    // The password is read after the administrator check has passed, so a refused caller fails
    // without any input being consumed.
    db.add_user(user, read_secret_line());
    std::cout << "added user '" << user.login << "'" << (user.admin ? " (administrator)" : "") << "\n";
    return 0;
}

int cmd_passwd(const Args& args) {
    need(args, 2, "database name and login");
    if (args.size() > 2) throw UsageError("unexpected '" + args[2] + "'");
    tavrel::Database db(args[0]);
    // The check applies to any login, one's own included: once there is an administrator, an
    // ordinary user cannot change a password here.
    require_admin_once_there_is_one(db);
    db.set_password(args[1], read_secret_line());
    std::cout << "password of '" << args[1] << "' changed\n";
    return 0;
}

int cmd_login(const Args& args) {
    need(args, 2, "database name and login");
    long long hours = 12;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--hours" && i + 1 < args.size()) {
            try {
                // std::stoll throws for text that is not a number and for a number too large for
                // long long; both end in the same usage message.
                hours = std::stoll(args[++i]);
            } catch (const std::exception&) {
                throw UsageError("--hours takes a number");
            }
            // The upper limit is 24 * 366 = 8784 hours. Checking it before the multiplication
            // below keeps the lifetime to at most 8784 * 3600 = 31622400 seconds; the default of
            // 12 hours gives 43200.
            if (hours < 1 || hours > 24 * 366) throw UsageError("--hours takes 1 to 8784");
        } else {
            throw UsageError("unexpected '" + args[i] + "'");
        }
    }
    tavrel::UserInfo user = tavrel::make_login_ticket(args[0], args[1], read_secret_line(), hours * 3600);
    std::cout << "logged on to '" << args[0] << "' as '" << user.login << "' for " << hours << " hours\n";
    return 0;
}

int cmd_logout(const Args& args) {
    if (!args.empty()) throw UsageError("logout takes no arguments");
    tavrel::drop_login_ticket();
    std::cout << "logged off\n";
    return 0;
}

int cmd_whoami(const Args& args) {
    if (!args.empty()) throw UsageError("whoami takes no arguments");
    auto session = tavrel::logon_with_ticket();
    std::cout << session->user().login << "@" << session->database().name() << "\n";
    return 0;
}

}  // namespace tv

namespace tv {

int cmd_schema(const Args& args) {
    if (args.size() != 1) throw UsageError("schema takes a database name");
    tavrel::Database db(args[0]);
    // This refers to the schema obtained from db, so db has to stay alive while the listing is
    // printed.
    const tavrel::Schema& schema = db.schema();
    std::cout << "schema " << db.name() << " revision " << schema.revision() << "\n";
    for (const auto& [name, revision] : schema.packages()) std::cout << "package " << name << " " << revision << "\n";
    for (const auto& type : schema.record_types()) {
        std::cout << "recordtype " << type.name
                  << (type.kind == tavrel::RecordTypeKind::Request ? " request" : " auxiliary") << "\n";
        // The referenced type and "required" appear just where they apply, as in "  field objects
        // reference_list mx_vob_object".
        for (const auto& f : type.fields)
            std::cout << "  field " << f.name << " " << tavrel::field_kind_name(f.kind)
                      << (f.ref_type.empty() ? "" : " " + f.ref_type) << (f.required ? " required" : "") << "\n";
        for (const auto& a : type.actions) std::cout << "  action " << a << "\n";
        for (const auto& [form, fields] : type.forms) {
            std::cout << "  form " << form << ":";
            for (const auto& f : fields) std::cout << " " << f;
            std::cout << "\n";
        }
    }
    return 0;
}

}  // namespace tv
