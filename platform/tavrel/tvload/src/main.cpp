// tvload: the tracker's load tool. Imports the schema changes of an integration
// package into a database:
//   tvload importintegration <user> <password> <schema> <record type> <package> <revision>
//          <schema description> <mode> <form>
// The user must be an administrator of the schema's database. Any failure leaves
// the schema as it was and ends with exit code 1 (2 for a bad command line).
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tavrel/store/database.h"
#include "tavrel/store/error.h"

namespace {

const char* kUsage =
    "usage: tvload importintegration <user> <password> <schema> <record type> <package> <revision>\n"
    "              <schema description file> morvexonly <form>\n";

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
    const std::string user = argv[2], password = argv[3], schema = argv[4], record_type = argv[5];
    const std::string package_name = argv[6], revision = argv[7], description = argv[8], mode = argv[9],
                      form = argv[10];
    try {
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
