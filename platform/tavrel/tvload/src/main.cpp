// tvload: the tracker's load tool. Imports the schema changes of an integration
// package into a database:
//   tvload importintegration <user> <password> <schema> <record type> <package> <revision>
//          <schema description> <mode> <form>
// The user must be an administrator of the schema's database. Any failure leaves
// the schema as it was and ends with exit code 1 (2 for a bad command line).
//
// A caller that keeps the password off every command line leaves the password
// argument empty and names, in TVLOAD_PASSWORD_FD, a descriptor it hands down
// (a pipe, or 0 for standard input); the password is everything read from it
// up to its end, without one final line end.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "tavrel/store/database.h"
#include "tavrel/store/error.h"

namespace {

const char* kUsage =
    "usage: tvload importintegration <user> <password> <schema> <record type> <package> <revision>\n"
    "              <schema description file> morvexonly <form>\n"
    "With TVLOAD_PASSWORD_FD=<descriptor> set, <password> is empty and the password is read from the descriptor.\n";

// The password handed down through the descriptor TVLOAD_PASSWORD_FD names, or
// nothing when it names none.
std::optional<std::string> password_from_descriptor() {
    const char* named = std::getenv("TVLOAD_PASSWORD_FD");
    if (!named || !*named) return std::nullopt;
    char* end = nullptr;
    long fd = std::strtol(named, &end, 10);
    if (*end != '\0' || fd < 0 || fd > 1024) throw tavrel::StoreError("TVLOAD_PASSWORD_FD names no descriptor");
    std::string password;
    char buffer[512];
    for (;;) {
        ssize_t n = ::read(int(fd), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw tavrel::StoreError("cannot read the password from descriptor " + std::string(named));
        password.append(buffer, std::size_t(n));
    }
    if (fd > 2) ::close(int(fd));
    if (!password.empty() && password.back() == '\n') {
        password.pop_back();
        if (!password.empty() && password.back() == '\r') password.pop_back();
    }
    return password;
}

std::string read_description(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw tavrel::StoreError("cannot read the schema description '" + path + "'");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 11 || std::string(argv[1]) != "importintegration") {
        std::cerr << "tvload: bad command line\n" << kUsage;
        return 2;
    }
    const std::string user = argv[2], schema = argv[4], record_type = argv[5];
    std::string password = argv[3];
    const std::string package_name = argv[6], revision = argv[7], description = argv[8], mode = argv[9],
                      form = argv[10];
    try {
        if (auto handed = password_from_descriptor()) {
            if (!password.empty())
                throw tavrel::StoreError("a password argument and TVLOAD_PASSWORD_FD were both given");
            password = *handed;
        }
        if (mode != "morvexonly") throw tavrel::StoreError("unknown import mode '" + mode + "' (expected morvexonly)");
        tavrel::SchemaPackage package = tavrel::parse_schema_package(read_description(description));
        if (package.name != package_name || std::to_string(package.revision) != revision)
            throw tavrel::StoreError("the schema description holds package '" + package.name + "' revision " +
                                     std::to_string(package.revision) + ", not '" + package_name + "' revision " +
                                     revision);
        tavrel::Database db(schema);
        tavrel::UserInfo who = db.authenticate(user, password);
        if (!who.admin) throw tavrel::StoreError("the user '" + user + "' may not change the schema '" + schema + "'");
        db.apply_package(package, record_type, form);
        std::cout << "tvload: imported package '" << package.name << "' revision " << package.revision
                  << " into schema '" << schema << "' for record type '" << record_type << "' (form '" << form
                  << "')\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "tvload: " << e.what() << "\n";
        return 1;
    }
}
