#pragma once
// The host folder: where every stand-in keeps its persistent state.
#include <filesystem>
#include <string>

#include "win/types.h"

namespace win {

// The host root: $TVMX_HOST when set and not empty, else
// $XDG_DATA_HOME/tvmx/host, else $HOME/.local/share/tvmx/host (the home folder
// of the password database when HOME is unset). Read anew on every call, so a
// test that changes TVMX_HOST is seen at once. The folder is not created.
std::filesystem::path host_root();

// host_root(), created (with its missing parents, see win/host_files.h) when
// it does not exist. Throws std::filesystem::filesystem_error when it cannot be.
std::filesystem::path ensure_host_root();

// The name of the operating-system user this process runs as (effective uid),
// from the password database; "uid<N>" when the uid has no entry.
std::string current_user_name();

// This machine's name (gethostname), without a domain part.
std::string computer_name();

}  // namespace win

// Win32 shapes. *size in: buffer size in characters; out: characters written
// including the NUL. FALSE with ERROR_INSUFFICIENT_BUFFER (and *size set to
// the size needed) when the buffer is too small.
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);
// As above, but on success *size excludes the NUL (as Windows does).
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);
