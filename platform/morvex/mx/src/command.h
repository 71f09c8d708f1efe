#pragma once
// mx subcommands. Each lives in its own source file and registers itself:
//
//   static int run_mkfoo(mx::Args& args) {
//       auto opts = args.parse({.values = {"-c"}, .flags = {"--force"}});
//       ...
//       mx::print("Created foo.\n");
//       return 0;
//   }
//   MX_COMMAND(mkfoo, "mkfoo", "make a foo", "mkfoo [-c comment] [--force] NAME", run_mkfoo);
//
// A handler returns the exit code. Throwing mx::UsageError prints the
// message and the usage and exits 2; throwing morvex::Error prints the
// message and exits 1. Output goes through the platform's message
// procedures (print: standard output, warn/error: standard error).
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace mx {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OptionSpec {
    std::set<std::string> values = {};   // options that take a value: "-c", "--spec"
    std::set<std::string> flags = {};    // options without one: "--dir"
    std::set<std::string> multi = {};    // value options that may repeat: "--load"
};

struct Options {
    std::map<std::string, std::string> values;
    std::map<std::string, std::vector<std::string>> multi;
    std::set<std::string> flags;
    std::vector<std::string> positional;

    bool has(const std::string& flag) const { return flags.count(flag) != 0; }
    // The option's value, or `fallback` when it was not given.
    std::string value(const std::string& option, const std::string& fallback = {}) const;
    // Exactly n positional words, else UsageError.
    void expect_positional(std::size_t min, std::size_t max) const;
};

struct Args {
    std::string command;
    std::vector<std::string> words;   // after the command name
    // Parses "-c X", "--spec=X", flags and "--" (the rest is positional).
    // An unknown option, a missing value or a repeated single option gives UsageError.
    Options parse(const OptionSpec& spec) const;
};

using Handler = int (*)(Args&);

struct CommandInfo {
    const char* name;
    const char* summary;
    const char* usage;
    Handler run;
};

void register_command(const CommandInfo& info);
const CommandInfo* find_command(const std::string& name);
std::vector<CommandInfo> all_commands();   // by name

struct Registration {
    explicit Registration(const CommandInfo& info) { register_command(info); }
};

#define MX_COMMAND(id, name, summary, usage, handler) \
    static ::mx::Registration mx_registration_##id(::mx::CommandInfo{name, summary, usage, handler})

void print(const std::string& text);   // standard output
void warn(const std::string& text);    // standard error, warning class
void error(const std::string& text);   // standard error, error class

// Reads a whole file, or standard input for "-"; morvex::Error when it cannot.
std::string read_input(const std::string& path);

}  // namespace mx
