// Last error, environment, time and identity calls of the process.
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "win/process.h"
#include "win/text.h"

namespace {

// Kept per thread, so a failing call on one thread does not disturb the code another thread is
// about to read.
thread_local DWORD t_last_error = 0;

template <typename Char>
DWORD copy_value(const std::basic_string<Char>& value, Char* buffer, DWORD size) {
    // Too small a buffer yields the needed size with the NUL, success the length without it: for
    // "abc", size 3 returns 4 and copies nothing, size 4 copies and returns 3.
    if (!buffer || size <= value.size()) return static_cast<DWORD>(value.size() + 1);
    std::memcpy(buffer, value.c_str(), (value.size() + 1) * sizeof(Char));
    return static_cast<DWORD>(value.size());
}

bool valid_name(const char* name) { return name && *name && !std::strchr(name, '='); }

}  // namespace

DWORD GetLastError() { return t_last_error; }
void SetLastError(DWORD error) { t_last_error = error; }

// A POSIX exit status keeps eight bits, so 259 ends the process with 3.
void ExitProcess(UINT exitCode) { std::exit(static_cast<int>(exitCode & 0xFF)); }

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    const char* value = name ? std::getenv(name) : nullptr;
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return copy_value(std::string(value), buffer, size);
}

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
    if (!name) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    const char* value = std::getenv(win::wide_to_narrow(win::wide_view(name)).c_str());
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return copy_value(win::narrow_to_wide(value), buffer, size);
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
    // Names that setenv would refuse are stopped here, so a failure further down can be reported
    // as lack of memory.
    if (!valid_name(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int rc = value ? setenv(name, value, 1) : unsetenv(name);
    if (rc != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string n = win::wide_to_narrow(win::wide_view(name));
    // A null value means removal and has to stay null; an empty string would set the variable to
    // an empty value instead.
    if (!value) return SetEnvironmentVariableA(n.c_str(), nullptr);
    std::string v = win::wide_to_narrow(win::wide_view(value));
    return SetEnvironmentVariableA(n.c_str(), v.c_str());
}

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

DWORD GetTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The product is formed in 64 bits and then cut to 32, so the count wraps after about 49.7
    // days; 12 s and 345678901 ns give 12345.
    return static_cast<DWORD>(static_cast<unsigned long long>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}
