/*
 * Starts a program as a child process, collects what it writes and how it ends, and adds small
 * helpers for build paths and whole files. run() turns the arguments and the adjusted environment
 * into C arrays, spawns the child with pipes as its three standard streams, then loops on poll
 * until both outputs are closed, and only then waits for the exit status. A child that cannot be
 * started comes back as a result with an error text, while a failed pipe call throws. There is no
 * time limit: run() blocks until the child is done.
 */
#include "tvmx_test/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tvmx_test {
namespace {

// Removals come before additions, so a name found in both unset_env and env ends up set. Working
// on a map copy leaves this process's own environment untouched.
std::vector<std::string> child_environment(const RunOptions& options) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        if (eq == std::string::npos) continue;
        // Only the first '=' splits, so "A=b=c" gives the name "A" and the value "b=c".
        env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& name : options.unset_env) env.erase(name);
    for (const auto& [k, v] : options.env) env[k] = v;
    std::vector<std::string> out;
    for (const auto& [k, v] : env) out.push_back(k + "=" + v);
    return out;
}

// The pointers lead into the caller's strings, which must stay alive and unchanged until the spawn
// call returns. The closing null marks the end of the array for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

}  // namespace

std::string bin_path(const std::string& name) { return std::string(TVMX_BUILD_BIN_DIR) + "/" + name; }
std::string lib_path(const std::string& name) { return std::string(TVMX_BUILD_LIB_DIR) + "/" + name; }
std::string source_path(const std::string& rel) { return std::string(TVMX_SOURCE_DIR) + "/" + rel; }

RunResult run(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
    std::string path = program.find('/') == std::string::npos ? bin_path(program) : program;
    int out_pipe[2], err_pipe[2], in_pipe[2];
    // Close-on-exec leaves the child with just the dup2 copies made below. If it inherited the
    // write end of its own input pipe, it would never see the end of its input.
    if (pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC) || pipe2(in_pipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());

    std::vector<std::string> argv_s{path};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    auto env_s = child_environment(options);
    auto argv = pointers(argv_s);
    auto envp = pointers(env_s);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up the child's ends: while it held a write end of an output pipe,
    // reading that pipe would never report the end and the loop below would not finish.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (rc != 0) {
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(err_pipe[0]);
        RunResult failed;
        // posix_spawn returns the error number itself, so rc is used here and not errno; exit_code
        // keeps its -1.
        failed.err = "cannot start " + path + ": " + std::strerror(rc);
        return failed;
    }

    // Feed stdin and drain both outputs together so that no pipe fills up.
    std::string input = options.stdin_text.value_or("");
    size_t written = 0;
    // With nothing to send, closing at once gives the child an immediate end of input. The -1
    // marks the pipe as closed and keeps it out of the poll set.
    if (input.empty()) { close(in_pipe[1]); in_pipe[1] = -1; }
    RunResult result;
    bool out_open = true, err_open = true;
    // Writing to a child that has already closed its input would otherwise end this process; with
    // the signal ignored, write fails instead. The setting stays in force for the whole process
    // after run() returns.
    signal(SIGPIPE, SIG_IGN);
    while (out_open || err_open) {
        pollfd fds[3];
        int n = 0;
        // An index of -1 means the stream is not polled in this round.
        int out_i = -1, err_i = -1, in_i = -1;
        if (out_open) { fds[n] = {out_pipe[0], POLLIN, 0}; out_i = n++; }
        if (err_open) { fds[n] = {err_pipe[0], POLLIN, 0}; err_i = n++; }
        if (in_pipe[1] >= 0) { fds[n] = {in_pipe[1], POLLOUT, 0}; in_i = n++; }
        if (poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        char buf[65536];
        // A hang-up can arrive with output still in the pipe, so it only prompts another read; the
        // stream counts as closed once read returns no bytes.
        auto drain = [&](int idx, int fd, std::string& into, bool& open) {
            if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
            ssize_t got = read(fd, buf, sizeof buf);
            if (got > 0) into.append(buf, size_t(got));
            else open = false;
        };
        drain(out_i, out_pipe[0], result.out, out_open);
        drain(err_i, err_pipe[0], result.err, err_open);
        if (in_i >= 0 && (fds[in_i].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t put = write(in_pipe[1], input.data() + written, input.size() - written);
            if (put > 0) written += size_t(put);
            if (put <= 0 || written == input.size()) { close(in_pipe[1]); in_pipe[1] = -1; }
        }
    }
    if (in_pipe[1] >= 0) close(in_pipe[1]);
    close(out_pipe[0]);
    close(err_pipe[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A child killed by signal 9 gives 128 + 9 = 137.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result.exit_code = 128 + WTERMSIG(status);
    return result;
}

// A file that cannot be opened and an empty file look the same to the caller.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace tvmx_test
