// tv: the tracker's command-line tool for people and tests.
#include <cstring>
#include <iostream>
#include <map>

#include "commands.h"
#include "tavrel/store/error.h"

namespace {

// Goes to standard output when help is asked for, and to standard error after a usage mistake.
const char* kUsage =
    "usage: tv <command> [arguments]\n"
    "Setting up (passwords are read from the first line of standard input):\n"
    "  mkdb <db> [--schema newer|older]          make a database\n"
    "  schema <db>                                its revision, record types, fields, actions, forms\n"
    "  useradd <db> <login> [--admin] [--fullname <text>]\n"
    "  passwd <db> <login>\n"
    "  login <db> <login> [--hours <n>]           leave a login ticket for this user\n"
    "  logout | whoami\n"
    "  install [--version <text>]                 register this installation (default version 2.0)\n"
    "Records (through the login ticket):\n"
    "  create <type> [<field>=<value> | <field>+=<value>]...      prints the new id\n"
    "  show <type> <id> [--history]\n"
    "  modify <type> <id> <action> [<field>=<value> | <field>+=<value> | <field>-=<value>]...\n"
    "  changeset <type> <id>                      the versions in the record's change set\n"
    "  query <type> [--columns <a,b,...>] [--where <field>=<value>]... | query --public <path>\n"
    "  savequery <path> <type> [--columns <a,b,...>] [--where <field>=<value>]...\n";

}  // namespace

// Looks up the first word in a table of commands, hands the remaining words to the function found
// there and turns exceptions into exit codes. Help gives 0, a usage mistake 2 and another failure
// 1; otherwise the command's own result is returned.
int main(int argc, char** argv) {
    using Command = int (*)(const tv::Args&);
    const std::map<std::string, Command> commands = {
        {"mkdb", tv::cmd_mkdb},       {"useradd", tv::cmd_useradd}, {"passwd", tv::cmd_passwd},
        {"login", tv::cmd_login},     {"logout", tv::cmd_logout},   {"whoami", tv::cmd_whoami},
        {"create", tv::cmd_create},   {"show", tv::cmd_show},       {"modify", tv::cmd_modify},
        {"changeset", tv::cmd_changeset}, {"query", tv::cmd_query}, {"savequery", tv::cmd_savequery},
        {"install", tv::cmd_install}, {"schema", tv::cmd_schema},
    };
    // argc is tested first, so argv[1] is not read when no command was given.
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        (argc < 2 ? std::cerr : std::cout) << kUsage;
        return argc < 2 ? 2 : 0;
    }
    // find() is used because operator[] cannot be called on a const map and would otherwise insert
    // an unknown name with a null function.
    auto it = commands.find(argv[1]);
    if (it == commands.end()) {
        std::cerr << "tv: unknown command '" << argv[1] << "'\n" << kUsage;
        return 2;
    }
    try {
        // For "tv show defect X" the command receives "defect" and "X"; with no further words the
        // range is empty.
        return it->second(tv::Args(argv + 2, argv + argc));
    } catch (const tv::UsageError& e) {
        // UsageError is itself a std::exception, so its handler has to come first, or the usage
        // text and code 2 would never be reached.
        std::cerr << "tv " << argv[1] << ": " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "tv " << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
}
