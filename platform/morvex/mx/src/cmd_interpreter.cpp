// mx cmd: one command line through the platform's command interpreter, the
// same one the configuration program uses (mktrtype, mkhltype, rmtype, ...).
#include "command.h"
#include "morvex/cmd/cmd_api.h"

namespace {

int run_cmd(mx::Args& args) {
    // The words are the interpreter's, options included: nothing is parsed here.
    std::vector<std::string> words = args.words;
    if (!words.empty() && words.front() == "--") words.erase(words.begin());
    if (words.empty()) throw mx::UsageError("no command line given");
    // One word is the whole line, quotes and all. Several words are joined by
    // blanks; a word that holds a blank (or is empty) was one quoted word of
    // the caller's shell, so it is quoted again to stay one word.
    std::string line;
    if (words.size() == 1) {
        line = words.front();
    } else {
        for (const std::string& word : words) {
            bool requote = (word.empty() || word.find_first_of(" \t") != std::string::npos) &&
                           word.find('"') == std::string::npos;
            if (!line.empty()) line += ' ';
            line += requote ? "\"" + word + "\"" : word;
        }
    }
    return cmdsyn_exec(line.c_str(), 0) == 0 ? 0 : 1;
}

}  // namespace

MX_COMMAND(cmd, "cmd", "run an interpreter command line (mktrtype, mkhltype, mkbrtype, mkeltype, mklbtype, rmtype, lstype)",
           "cmd 'COMMAND LINE' | cmd WORD...", run_cmd);
