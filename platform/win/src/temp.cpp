// Private temporary folders and exclusive file creation.
#include "win/temp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "win/host.h"
#include "win/host_files.h"
#include "win/process.h"
#include "win/text.h"

namespace win {
namespace {

// The generic category holds errno values as std::errc conditions, which is what lets callers here
// compare the result with values such as std::errc::file_exists.
std::error_code errno_code(int e) { return std::error_code(e, std::generic_category()); }

// mkdir that accepts an existing entry (checked afterwards by the caller).
bool make_folder(const std::filesystem::path& path, mode_t mode, std::error_code& ec) {
    if (::mkdir(path.c_str(), mode) == 0) {
        // The umask may have narrowed the mode; set what we asked for.
        if (::chmod(path.c_str(), mode) != 0) {
            ec = errno_code(errno);
            return false;
        }
        return true;
    }
    // EEXIST says nothing about what the entry is, and its mode is left alone, because the chmod
    // above runs only for a folder made by this call.
    if (errno == EEXIST) return true;
    ec = errno_code(errno);
    return false;
}

// Looks at the entry itself through lstat, so a link to a suitable folder is still refused. The
// mode must equal 0700 exactly: the 07777 mask also compares the set-id and sticky bits, so both
// 0750 and 01700 fail.
bool check_private(const std::filesystem::path& path, std::error_code& ec) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        ec = errno_code(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        ec = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    if (st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) {
        ec = std::make_error_code(std::errc::permission_denied);
        return false;
    }
    return true;
}

// Follows the Win32 size convention. For a 7-character path, a length of 8 copies text and
// terminator and returns 7; a length of 7, or a null buffer, copies nothing and returns 8, the
// size needed.
template <typename Char>
DWORD copy_temp_path(const std::basic_string<Char>& text, Char* buffer, DWORD length) {
    if (!buffer || length <= text.size()) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(Char));
    return static_cast<DWORD>(text.size());
}

// Returns an empty string on failure, with the last error already set, so the callers only have to
// return 0.
std::string temp_path_text() {
    std::error_code ec;
    auto dir = private_temp_dir(ec);
    if (ec) {
        SetLastError(ec == std::errc::permission_denied || ec == std::errc::too_many_symbolic_link_levels ||
                             ec == std::errc::not_a_directory
                         ? ERROR_ACCESS_DENIED
                         : ERROR_PATH_NOT_FOUND);
        return {};
    }
    std::string text = dir.string();
    // Callers append a file name directly to the result, so it has to end in a separator.
    if (text.empty() || text.back() != '/') text.push_back('/');
    return text;
}

}  // namespace

std::filesystem::path private_temp_dir(std::error_code& ec) {
    ec.clear();
    std::filesystem::path host = host_root();
    make_host_folders(host, ec);
    if (ec) return {};
    std::filesystem::path shared = host / "tmp";
    make_shared_host_folder(shared, ec);
    if (ec) return {};
    struct stat st {};
    if (::lstat(shared.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        ec = std::make_error_code(S_ISLNK(st.st_mode) ? std::errc::too_many_symbolic_link_levels
                                                      : std::errc::not_a_directory);
        return {};
    }
    std::filesystem::path mine = shared / current_user_name();
    if (!make_folder(mine, 0700, ec)) return {};
    if (!check_private(mine, ec)) return {};
    return mine;
}

// O_EXCL makes the call fail if the name exists at all, even as a dangling link. The caller owns
// the returned descriptor; on failure it is -1 and ec is set.
int create_exclusive(const std::filesystem::path& path, std::error_code& ec) {
    ec.clear();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) ec = errno_code(errno);
    return fd;
}

std::filesystem::path create_temp_file(const std::filesystem::path& folder, std::string_view prefix, int& fd,
                                       std::error_code& ec) {
    fd = -1;
    std::filesystem::path dir = folder;
    if (dir.empty()) {
        dir = private_temp_dir(ec);
        if (ec) return {};
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Two 32-bit values printed as eight hex digits each make 16 characters, plus the
        // terminator.
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%08x%08x", random(), random());
        std::filesystem::path candidate = dir / (std::string(prefix) + suffix + ".tmp");
        fd = create_exclusive(candidate, ec);
        if (fd >= 0) return candidate;
        // Only a name that is already taken is worth another draw; other errors would just repeat.
        if (ec != std::errc::file_exists) return {};
    }
    // After 100 taken names, fd is -1 and ec still holds file_exists from the last attempt.
    return {};
}

}  // namespace win

DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
    std::string text = win::temp_path_text();
    if (text.empty()) return 0;
    return win::copy_temp_path(win::narrow_to_wide(text), buffer, bufferLength);
}

DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer) {
    std::string text = win::temp_path_text();
    if (text.empty()) return 0;
    return win::copy_temp_path(text, buffer, bufferLength);
}
