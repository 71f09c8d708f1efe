#pragma once
// Running the project's programs from tests: arguments, extra environment,
// standard input, and what came back (exit code, standard output and error).
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tvmx_test {

struct RunResult {
    int exit_code = -1;       // the process's exit status; 128+N when killed by signal N
    std::string out;          // standard output
    std::string err;          // standard error
};

struct RunOptions {
    std::map<std::string, std::string> env;   // added to (or replacing in) this process's environment
    std::vector<std::string> unset_env;       // removed from the child's environment
    std::optional<std::string> stdin_text;    // written to the child's standard input
    std::string cwd;                          // empty: the current folder
};

// Runs `program` (an absolute path, or a name looked up in the build's bin/).
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options = {});

// Paths into the build tree.
std::string bin_path(const std::string& name);   // <build>/bin/<name>
std::string lib_path(const std::string& name);   // <build>/lib/<name>
std::string source_path(const std::string& rel); // <source>/<rel>

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

}  // namespace tvmx_test
