/*
 * Finds the program a trigger action names and runs it as a child process with extra environment
 * variables. run_action splits the action into words, resolve_trigger_program maps the first word
 * to an executable in one of the program folders, and the remaining words become the arguments.
 * The call blocks until the child ends. A result with started false carries the reason in error,
 * while a program that ran reports its exit code.
 */
#include "morvex/ops/trigger_runner.h"

#include "morvex/cmd/tokenizer.h"
#include "win/module.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace morvex::ops {

namespace {

namespace fs = std::filesystem;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "C:\bin\tvtrigger_coci.exe" -> "tvtrigger_coci"
std::string program_name(const std::string& word) {
    std::size_t slash = word.find_last_of("\\/");
    std::string name = slash == std::string::npos ? word : word.substr(slash + 1);
    // At most one ending goes, and its case does not matter: "X.EXE" gives "X", "x.bat.exe" gives
    // "x.bat". The size test keeps a bare ".exe" from becoming an empty name.
    for (const char* ending : {".exe", ".bat", ".cmd"}) {
        std::size_t n = std::strlen(ending);
        if (name.size() > n && lower(name.substr(name.size() - n)) == ending) {
            name.resize(name.size() - n);
            break;
        }
    }
    return name;
}

// The name is appended to a folder path, so an empty name or a dot entry would point at a
// directory instead of a program.
bool plausible_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20; });
}

std::vector<fs::path> program_folders() {
    std::vector<fs::path> folders{win::executable_dir()};
    fs::path bin = win::bin_dir();
    // When both folders are the same, listing it once avoids probing each candidate twice.
    if (bin != folders.front()) folders.push_back(bin);
    return folders;
}

bool is_executable_file(const fs::path& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool is_null_set_command(const std::vector<std::string>& words) {
    return words.size() >= 3 && lower(program_name(words[0])) == "cmd" && lower(words[1]) == "/c" &&
           lower(words[2]) == "set";
}

}  // namespace

std::optional<fs::path> resolve_trigger_program(const std::string& word, std::string& error) {
    std::string name = program_name(word);
    if (!plausible_name(name)) {
        error = "\"" + word + "\" does not name a program";
        return std::nullopt;
    }
    // The executable's folder is tried before the bin folder, so it wins when both hold the name.
    // The folder written in the action plays no part, because program_name has dropped it.
    for (const fs::path& folder : program_folders()) {
        fs::path candidate = folder / name;
        if (is_executable_file(candidate)) return candidate;
    }
    error = "trigger program \"" + name + "\" is not installed";
    return std::nullopt;
}

ActionResult run_action(const std::string& action, const std::map<std::string, std::string>& env) {
    ActionResult result;
    std::vector<std::string> words = cmd::split_blanks(action);
    if (words.empty()) {
        result.error = "the trigger action is empty";
        return result;
    }
    auto program = resolve_trigger_program(words[0], result.error);
    if (!program) {
        // Checked only after the lookup has failed. "cmd /c set" then counts as started without
        // any process being run, and the lookup error is cleared so that the caller sees no
        // failure.
        if (is_null_set_command(words)) {
            result.started = true;
            result.error.clear();
        }
        return result;
    }
    result.error.clear();

    std::vector<std::string> env_texts;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        std::string key = entry.substr(0, entry.find('='));
        // Inherited entries that env also defines are left out, so the child gets one value per
        // key and the one from env wins.
        if (!env.count(key)) env_texts.push_back(std::move(entry));
    }
    for (const auto& [key, value] : env) env_texts.push_back(key + "=" + value);

    std::string path = program->string();
    std::vector<char*> argv;
    argv.push_back(path.data());
    for (std::size_t i = 1; i < words.size(); ++i) argv.push_back(words[i].data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // Pointers are taken only once env_texts is complete, since a later push_back could move the
    // strings. words, path and env_texts must outlive the spawn call.
    for (std::string& e : env_texts) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), envp.data());
    // posix_spawn returns the error number itself, so rc and not errno goes to strerror.
    if (rc != 0) {
        result.error = "cannot start trigger program \"" + path + "\": " + std::strerror(rc);
        return result;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        // A signal caught by this process can interrupt the wait while the child still runs, so
        // EINTR means wait again.
        if (errno != EINTR) {
            result.error = std::string("lost the trigger program: ") + std::strerror(errno);
            return result;
        }
    }
    result.started = true;
    // A child killed by a signal has no exit status, so it maps to 128 plus the signal number:
    // signal 9 gives 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace morvex::ops
