#pragma once
// Folders and files the stand-ins make in the host.
//
// Whatever the umask, nothing made here is writable by others: folders are
// made 0775 and files 0664, narrowed by the umask. The umask still decides
// the group's bits, so users who share a host through a group (a setgid host
// root of that group, umask 002) can all write its folders and stores, and a
// user with umask 022 keeps the host to themselves. Folders and files that
// exist already are left as they are.
#include <sys/types.h>

#include <filesystem>
#include <string_view>
#include <system_error>

namespace win {

inline constexpr mode_t kHostFolderMode = 0775;
inline constexpr mode_t kHostFileMode = 0664;

// Makes `folder` and every missing folder above it (kHostFolderMode). True
// when `folder` itself was made; false when it was there already, or with
// `ec` set when it cannot be made (not_a_directory: something else is there).
bool make_host_folders(const std::filesystem::path& folder, std::error_code& ec);
// As above; throws std::filesystem::filesystem_error.
bool make_host_folders(const std::filesystem::path& folder);

// A folder in which every user of the host keeps entries of their own (the
// temporary folders, the login tickets): made as make_host_folders does, and
// sticky, so that no user may remove or replace another's entry.
bool make_shared_host_folder(const std::filesystem::path& folder, std::error_code& ec);

// Creates `file` empty (kHostFileMode) when it does not exist. Done before
// SQLite opens a new store: it would make the file 0644, and it gives a
// store's log files the store's mode. Any failure is left to the open.
void prepare_store_file(const std::filesystem::path& file);

// Appends `text` to `file`, made with kHostFileMode when missing. False when
// it cannot be opened or written whole.
bool append_host_file(const std::filesystem::path& file, std::string_view text);

// Writes `text` as the whole of `file`, made with kHostFileMode when missing
// (a file that exists keeps its mode). False when it cannot be opened or
// written whole.
bool write_host_file(const std::filesystem::path& file, std::string_view text);

}  // namespace win
