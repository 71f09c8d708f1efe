// The host folder and the identity of this process's user and machine.
#include "win/host.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "win/host_files.h"
#include "win/process.h"
#include "win/text.h"

namespace win {
namespace {

// Works out where host data lives and what to call the current user and machine, then hands both
// names out through Windows-style buffer calls. Lookups fall back step by step, from the
// environment or the system's own records to a fixed or computed value. An environment variable
// set to an empty string counts as unset.
const char* non_empty_env(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

std::string home_folder() {
    if (const char* home = non_empty_env("HOME")) return home;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

// A failed call for want of room reports the size with the NUL; on success the flag decides. For
// "bob" a short buffer gets 4 back, while a finished copy reports 4 with the flag and 3 without
// it.
template <typename Char>
BOOL copy_out(const std::basic_string<Char>& text, Char* buffer, LPDWORD size, bool count_nul_on_success) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD needed = static_cast<DWORD>(text.size() + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, text.c_str(), needed * sizeof(Char));
    *size = count_nul_on_success ? needed : needed - 1;
    return TRUE;
}

}  // namespace

std::filesystem::path host_root() {
    // This variable names the host folder itself; the two fallbacks below are base folders that
    // get "tvmx/host" appended.
    if (const char* host = non_empty_env("TVMX_HOST")) return host;
    if (const char* data = non_empty_env("XDG_DATA_HOME")) return std::filesystem::path(data) / "tvmx" / "host";
    return std::filesystem::path(home_folder()) / ".local" / "share" / "tvmx" / "host";
}

std::filesystem::path ensure_host_root() {
    std::filesystem::path root = host_root();
    make_host_folders(root);
    return root;
}

std::string current_user_name() {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name &&
        *found->pw_name)
        return found->pw_name;
    return "uid" + std::to_string(geteuid());
}

std::string computer_name() {
    // The last byte is held back and stays zero, so a name cut short is still terminated.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "localhost";
    std::string n(name);
    // Only the host part is kept: "box.lan" becomes "box".
    auto dot = n.find('.');
    if (dot != std::string::npos) n.resize(dot);
    return n.empty() ? "localhost" : n;
}

}  // namespace win

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
    return win::copy_out(win::narrow_to_wide(win::current_user_name()), buffer, size, true);
}
BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
    return win::copy_out(win::current_user_name(), buffer, size, true);
}
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
    return win::copy_out(win::narrow_to_wide(win::computer_name()), buffer, size, false);
}
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
    return win::copy_out(win::computer_name(), buffer, size, false);
}
