#pragma once
// Temporary folders and files.
//
// Every user has a private temporary folder in the host:
// <host>/tmp/<user>/, mode 0700, owned by the user. <host>/tmp is shared by the
// host's users and created sticky, like /tmp, but never writable by others
// (win/host_files.h: a host is shared through a group).
// Before the folder is handed out it is checked: it must be a real folder (not
// a symbolic link), owned by this process's effective user, with mode 0700
// exactly. A folder that fails the check is refused, never used or repaired
// (someone may have had access to it).
#include <filesystem>
#include <system_error>

#include "win/types.h"

namespace win {

// The private temporary folder, created when missing; an empty path with `ec`
// set when it cannot be made or fails the checks: permission_denied (owned by
// another user, or a mode other than 0700), too_many_symbolic_link_levels (a
// symbolic link), not_a_directory; or the error of creating it.
std::filesystem::path private_temp_dir(std::error_code& ec);

// Creates a new file exclusively (O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
// mode 0600) and returns its descriptor, which the caller closes; -1 with `ec`
// set (file_exists when it exists, also as a symbolic link).
int create_exclusive(const std::filesystem::path& path, std::error_code& ec);

// Creates a new, uniquely named file "<prefix><random>.tmp" in `folder`
// (default: the private temporary folder) exclusively, mode 0600; returns its
// path and sets `fd` (the caller closes it). Empty path with `ec` on failure.
std::filesystem::path create_temp_file(const std::filesystem::path& folder, std::string_view prefix,
                                       int& fd, std::error_code& ec);

}  // namespace win

// Win32 shape: the private temporary folder with a trailing '/'. Returns the
// length without the NUL when it fits in `bufferLength` characters, else the
// size needed including the NUL (nothing written). 0 on failure (GetLastError:
// ERROR_ACCESS_DENIED when the folder failed the checks, ERROR_PATH_NOT_FOUND
// when it cannot be created).
DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer);
DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer);
