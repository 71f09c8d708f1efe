#pragma once
// Processes, environment, last-error and interlocked operations.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "win/types.h"

namespace win {

// How a child is started. `env` entries are added to (or replace) this
// process's environment; a value of std::nullopt removes the variable.
struct ProcessOptions {
    std::map<std::string, std::optional<std::string>> env;
    std::filesystem::path cwd;         // empty: this process's current folder
};

// Starts `program` (a path; a name without '/' is taken from bin_dir(), and a
// trailing ".exe" is dropped when no file has the name as given) with
// `args` as argv[1..] exactly as given (no shell, no splitting, no quoting) and
// waits for it. Returns its exit status (0-255), or 128+N when signal N ended
// it; -1 with `ec` set when it could not be started.
int run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                const ProcessOptions& options, std::error_code& ec);

// A started child, for callers that do something while it runs.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();   // waits for a child that was not waited for
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // As run_process, without waiting. False with `ec` when it cannot start.
    bool start(const std::filesystem::path& program, const std::vector<std::string>& args,
               const ProcessOptions& options, std::error_code& ec);
    // Waits and returns the exit status as run_process does; -1 when not started.
    int wait();
    int pid() const { return pid_; }

private:
    int pid_ = -1;
};

// Splits a command line into words: blanks (space, tab) separate words; double
// quotes group (and are removed); backslashes are literal except before a
// double quote, where 2n backslashes give n and the quote groups, and 2n+1 give
// n and a literal quote. Nothing else is special (no variables, no globbing).
std::vector<std::string> split_command_line(std::string_view line);

// One argument written so that a command file line gives it back exactly
// (split_command_line after the command file's "%%" -> "%" step): in double
// quotes, with quotes and the backslashes before them escaped and '%' doubled.
std::string quote_for_command_file(std::string_view argument);

// Runs a command file of our simple format: one command per line (CR LF or
// LF), a leading '@' dropped, "%%" read as '%' ("%VAR%" is not expanded), then
// split as above; each command is started as a process (run_process; the first
// word names the program) with `options`. Built in: empty lines, "rem", "::",
// "echo off"/"echo on" and a drive line ("C:") are skipped; "echo <text>"
// prints the text; "pause" does nothing; "cd [/d] <folder>" sets the folder of
// the following commands; "exit [/b] [N]" ends the file with N (default: the
// last status); "if [not] errorlevel N <command>" runs the command when the
// last status is (not) at least N. A command that exits with a non-zero status
// ends the file with that status. Returns the last status (0 for a file with
// no commands); -1 with `ec` when the file cannot be read or a command cannot
// be started.
int run_command_file(const std::filesystem::path& path, const ProcessOptions& options,
                     std::error_code& ec);

}  // namespace win

// Ends the process with the low 8 bits of `exitCode` as its status (exit
// handlers and static destructors run, as with exit()).
[[noreturn]] void ExitProcess(UINT exitCode);

// Environment variables (narrow: process code page; wide: converted).
// Returns the length without the NUL when the value fits in `size` characters,
// else the size needed including the NUL. 0 with ERROR_ENVVAR_NOT_FOUND when unset.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
// value nullptr removes the variable. FALSE with ERROR_INVALID_PARAMETER for
// an empty name or one containing '='.
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);

// The calling thread's last error code.
DWORD GetLastError();
void SetLastError(DWORD error);

void Sleep(DWORD milliseconds);
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
// Milliseconds since an arbitrary start (monotonic), wrapping at 2^32.
DWORD GetTickCount();

// Interlocked operations (sequentially consistent).
inline LONG InterlockedIncrement(LONG volatile* target) {
    return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* target) {
    return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}
inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange,
                                               PVOID comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}
