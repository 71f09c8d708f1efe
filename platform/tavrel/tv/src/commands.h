#pragma once
// The subcommands of `tv`. Each takes its words after the subcommand name,
// writes its results to standard output and returns the exit code; errors are
// thrown as tavrel::StoreError (or UsageError) and reported by main.
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace tv {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Args = std::vector<std::string>;

int cmd_mkdb(const Args& args);
int cmd_useradd(const Args& args);
int cmd_passwd(const Args& args);
int cmd_login(const Args& args);
int cmd_logout(const Args& args);
int cmd_whoami(const Args& args);
int cmd_create(const Args& args);
int cmd_show(const Args& args);
int cmd_modify(const Args& args);
int cmd_changeset(const Args& args);
int cmd_query(const Args& args);
int cmd_savequery(const Args& args);
int cmd_install(const Args& args);
int cmd_schema(const Args& args);

// The first line of standard input (a password; never taken from the command line).
std::string read_secret_line();

}  // namespace tv
