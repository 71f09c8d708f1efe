#pragma once
// Starting the program of a trigger action.
//
// The first word of the action names the program: a folder part and an
// ".exe", ".bat" or ".cmd" ending are dropped (`C:\bin\tvtrigger_coci.exe`
// names `tvtrigger_coci`), and the name is looked up among the installed
// programs: the folder of the running program, then the bin folder of the
// installation (win::bin_dir()). Nothing is looked up on PATH or in the
// current folder. The action's words, split on
// blanks and tabs only (no quote processing), are the program's arguments.
//
// `cmd /c set NAME=VALUE` (the no-op action of a platform with nothing to
// run) only sets a variable in a process that ends at once; it succeeds
// without starting anything when no `cmd` program is installed.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace morvex::ops {

struct ActionResult {
    bool started = false;     // false: the program could not be found or started
    int exit_code = 0;        // the program's exit status; 128+N when killed by signal N
    std::string error;        // why it was not started (empty otherwise)
};

// Maps an action's first word to the installed program, or nothing (with the
// reason in `error`).
std::optional<std::filesystem::path> resolve_trigger_program(const std::string& word,
                                                             std::string& error);

// Runs the action text `action` with the variables `env` added to (or
// replacing in) this process's environment, and waits for it. Standard input,
// output and error are this process's.
ActionResult run_action(const std::string& action, const std::map<std::string, std::string>& env);

}  // namespace morvex::ops
