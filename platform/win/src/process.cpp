// Starting and waiting for processes, and the command-file runner.
#include "win/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <fstream>
#include <iostream>
#include <sstream>

#include "win/module.h"
#include "win/text.h"

// Starts child processes with an adjusted environment and folder, and interprets simple batch
// files on top of that. ChildProcess owns at most one running child and always reaps it, whether
// by wait, by reuse or on destruction; run_process is a start followed by a wait. run_command_file
// reads a file line by line, handles a few built-in verbs itself and passes other lines to
// run_process, stopping at the first non-zero status. Quoting and splitting are a pair:
// quote_for_command_file writes what the runner's percent step and split_words undo.
extern char** environ;

namespace win {
namespace {

std::filesystem::path resolve_program(const std::filesystem::path& program) {
    std::filesystem::path path = program;
    // A bare name is looked up in bin_dir, not in PATH.
    if (program.string().find('/') == std::string::npos) path = bin_dir() / program;
    std::error_code ec;
    // If "tool.exe" is absent but "tool" exists, the latter is used, so command lines written for
    // Windows names still work. Otherwise the path is returned unchanged and the failure shows up
    // when it is started.
    if (!std::filesystem::exists(path, ec) && compare_nocase(path.extension().string(), ".exe") == 0) {
        std::filesystem::path bare = path;
        bare.replace_extension();
        if (std::filesystem::exists(bare, ec)) return bare;
    }
    return path;
}

std::vector<std::string> child_environment(const ProcessOptions& options) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        std::string name = entry.substr(0, entry.find('='));
        // Overridden names are dropped from the inherited set first, so no name appears twice. An
        // override without a value is not added back below, which removes the variable from the
        // child.
        if (!options.env.count(name)) env.push_back(std::move(entry));
    }
    for (const auto& [name, value] : options.env)
        if (value) env.push_back(name + "=" + *value);
    return env;
}

int decode_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Uses the shell convention, so a child killed by signal 9 gives 137 and does not look like an
    // ordinary small exit code.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

std::string trim(std::string_view s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool parse_status(const std::string& text, int& value) {
    if (text.empty()) return false;
    try {
        std::size_t used = 0;
        value = std::stoi(text, &used, 10);
        // The whole text must be a number. For "5x" value is already 5 when false comes back, so
        // callers must not rely on it after a failure.
        return used == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

// What one command-file line does to the run.
struct LineResult {
    // A default result means carry on; status is used only when stop is set.
    bool stop = false;
    int status = 0;
};

}  // namespace

// Blocks until the child has ended, so it leaves no zombie behind.
ChildProcess::~ChildProcess() { wait(); }

// The source gives up its pid, so only one object ever waits for the child.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The child held so far is reaped first; overwriting its pid would lose it.
        wait();
        pid_ = other.pid_;
        other.pid_ = -1;
    }
    return *this;
}

bool ChildProcess::start(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const ProcessOptions& options, std::error_code& ec) {
    ec.clear();
    // A child from an earlier start is waited for before its pid is replaced.
    wait();
    std::filesystem::path path = resolve_program(program);
    std::vector<std::string> argv_s{path.string()};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<std::string> env_s = child_environment(options);
    std::vector<char*> argv, envp;
    // These pointers refer into argv_s, and those below into env_s, so neither vector may change
    // until posix_spawn returns.
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The folder changes in the child only; this process keeps its own.
    if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    pid_t pid = -1;
    int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (rc != 0) {
        ec = std::error_code(rc, std::generic_category());
        return false;
    }
    pid_ = pid;
    return true;
}

int ChildProcess::wait() {
    // Without a child, or after an earlier wait, the result is -1, which no decoded exit or signal
    // status can equal.
    if (pid_ <= 0) return -1;
    int status = 0;
    pid_t rc;
    do {
        // A signal handler can interrupt the wait while the child still runs, so it is repeated.
        rc = waitpid(pid_, &status, 0);
    } while (rc < 0 && errno == EINTR);
    pid_ = -1;
    return rc < 0 ? -1 : decode_status(status);
}

int run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                const ProcessOptions& options, std::error_code& ec) {
    ChildProcess child;
    if (!child.start(program, args, options, ec)) return -1;
    return child.wait();
}

namespace {
// Splits, also giving where each word starts in `line`.
std::vector<std::string> split_words(std::string_view line, std::vector<std::size_t>* starts) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, quoted = false;
    for (std::size_t i = 0; i < line.size();) {
        char c = line[i];
        if (c == '\\') {
            std::size_t begin = i;
            std::size_t n = 0;
            while (i < line.size() && line[i] == '\\') ++n, ++i;
            // Backslashes are special only before a quote: each pair gives one, and an odd one
            // left over makes the quote literal. Three and a quote yield one backslash and a quote
            // character; two and a quote yield one backslash, and the quote is left for the next
            // round to open or close quoting.
            if (i < line.size() && line[i] == '"') {
                word.append(n / 2, '\\');
                if (n % 2) {
                    word.push_back('"');
                    ++i;
                }
            } else {
                word.append(n, '\\');
            }
            // The start is where the run began, since i has already moved past it.
            if (!in_word && starts) starts->push_back(begin);
            in_word = true;
            continue;
        }
        bool blank = (c == ' ' || c == '\t') && !quoted;
        if (!blank && !in_word && starts) starts->push_back(i);
        if (c == '"') {
            quoted = !quoted;
            // An opening quote starts a word even with nothing in it, so "" yields an empty
            // argument.
            in_word = true;
        } else if (blank) {
            if (in_word) words.push_back(std::move(word));
            word.clear();
            in_word = false;
        } else {
            word.push_back(c);
            in_word = true;
        }
        ++i;
    }
    // The last word has no blank after it; an unclosed quote simply runs to the end of the line.
    if (in_word) words.push_back(std::move(word));
    return words;
}
}  // namespace

std::vector<std::string> split_command_line(std::string_view line) { return split_words(line, nullptr); }

std::string quote_for_command_file(std::string_view argument) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            out.push_back('\\');
            continue;
        }
        if (c == '"') {
            // One copy of the run is already written, so a backslash and a quote come out as three
            // backslashes and a quote, which split_words reads back as the original two
            // characters.
            out.append(backslashes + 1, '\\');   // the run doubled, plus one for the quote
            out.push_back('"');
        } else if (c == '%') {
            out += "%%";
        } else {
            out.push_back(c);
        }
        backslashes = 0;
    }
    out.append(backslashes, '\\');   // before the closing quote, doubled
    out.push_back('"');
    return out;
}

int run_command_file(const std::filesystem::path& path, const ProcessOptions& options, std::error_code& ec) {
    ec.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return -1;
    }
    // Works on a copy, so cd lines affect later commands without changing the caller's options.
    ProcessOptions current = options;
    int last = 0;
    std::string raw;

    // Runs one command line; returns whether the file goes on.
    std::function<LineResult(std::string)> run_line = [&](std::string line) -> LineResult {
        while (!line.empty() && line.front() == '@') line = trim(line.substr(1));
        if (line.empty() || line.rfind("::", 0) == 0) return {};
        std::vector<std::size_t> starts;
        std::vector<std::string> words = split_words(line, &starts);
        if (words.empty()) return {};
        std::string verb = lower_ascii(words[0]);
        if (verb == "rem" || verb == "pause") return {};
        // A lone drive letter such as "d:" selects a drive in a batch file and has no effect here.
        if (verb.size() == 2 && verb[1] == ':' && std::isalpha(static_cast<unsigned char>(verb[0]))) return {};
        if (verb == "echo") {
            // Cut from the line itself, not rebuilt from words, so inner spacing and quotes are
            // printed as written.
            std::string rest = words.size() > 1 ? trim(line.substr(starts[1])) : std::string();
            std::string l = lower_ascii(rest);
            // The flush puts the text out before a following child writes to the same output.
            if (l != "off" && l != "on") std::cout << rest << std::endl;
            return {};
        }
        if (verb == "cd" || verb == "chdir") {
            std::size_t at = 1;
            if (at < words.size() && lower_ascii(words[at]) == "/d") ++at;
            if (at < words.size()) {
                std::filesystem::path dir = words[at];
                // A relative folder builds on the current one: "sub" after /a/b gives /a/b/sub.
                current.cwd = dir.is_absolute() || current.cwd.empty() ? dir : current.cwd / dir;
                std::error_code dir_ec;
                last = std::filesystem::is_directory(current.cwd, dir_ec) ? 0 : 1;
            }
            return {last != 0, last};
        }
        if (verb == "exit") {
            std::size_t at = 1;
            if (at < words.size() && lower_ascii(words[at]) == "/b") ++at;
            int status = last;
            // An unreadable argument falls back to the last status, undoing what parse_status may
            // have stored.
            if (at < words.size() && !parse_status(words[at], status)) status = last;
            return {true, status};
        }
        if (verb == "if") {
            std::size_t at = 1;
            bool negate = at < words.size() && lower_ascii(words[at]) == "not";
            if (negate) ++at;
            int level = 0;
            if (at + 2 <= words.size() && lower_ascii(words[at]) == "errorlevel" && parse_status(words[at + 1], level)) {
                // "errorlevel 2" holds for a status of 2 or more, not just 2, and "not" turns that
                // round.
                bool holds = (last >= level) != negate;
                if (!holds) return {};
                // The rest of the line after the level is the command.
                if (at + 2 >= words.size()) return {};
                // The remainder is passed on as raw text because its quoting must be split afresh;
                // it may be another "if".
                return run_line(line.substr(starts[at + 2]));
            }
        }
        std::vector<std::string> args(words.begin() + 1, words.end());
        std::error_code run_ec;
        int status = run_process(words[0], args, current, run_ec);
        // A negative status means the child could not be started or waited for; a start error is
        // passed on, anything else becomes io_error.
        if (status < 0) {
            ec = run_ec ? run_ec : std::make_error_code(std::errc::io_error);
            return {true, -1};
        }
        last = status;
        return {status != 0, status};
    };

    while (std::getline(in, raw)) {
        // The file is read in binary mode and trim strips only blanks and tabs, so the carriage
        // return of a CRLF ending is removed here.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string line = trim(raw);
        // Batch files double a '%' that is meant literally.
        std::string unescaped;
        for (std::size_t i = 0; i < line.size(); ++i) {
            unescaped.push_back(line[i]);
            // Skips the second of a pair, so "50%%" becomes "50%" while a single '%' stays. It
            // runs before splitting, inside quotes as well.
            if (line[i] == '%' && i + 1 < line.size() && line[i + 1] == '%') ++i;
        }
        LineResult r = run_line(unescaped);
        if (r.stop) return r.status;
    }
    return last;
}

}  // namespace win
