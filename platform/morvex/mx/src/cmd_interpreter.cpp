// mx cmd: one command line through the platform's command interpreter, the
// same one the configuration program uses (mktrtype, mkhltype, rmtype, ...).
#include "command.h"
#include "morvex/cmd/cmd_api.h"

namespace {

int run_cmd(mx::Args& args) {
    auto o = args.parse({});
    if (o.positional.empty()) throw mx::UsageError("no command line given");
    // Several words are one line joined by blanks; quote the line to keep its quotes.
    std::string line;
    for (const std::string& word : o.positional) line += (line.empty() ? "" : " ") + word;
    return cmdsyn_exec(line.c_str(), 0) == 0 ? 0 : 1;
}

}  // namespace

MX_COMMAND(cmd, "cmd", "run an interpreter command line (mktrtype, mkhltype, mkbrtype, mkeltype, mklbtype, rmtype, lstype)",
           "cmd 'COMMAND LINE'", run_cmd);
