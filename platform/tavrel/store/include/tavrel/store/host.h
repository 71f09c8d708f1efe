#pragma once
// Where the tracker keeps its databases inside the host folder.
#include <filesystem>
#include <string>

namespace tavrel {

// The host root: TVMX_HOST, else $XDG_DATA_HOME/tvmx/host, else ~/.local/share/tvmx/host.
std::filesystem::path host_root();

// <host>/tavrel, created (mode 0755) when missing. Throws StoreError when it cannot be made.
std::filesystem::path tracker_folder();

// True for a usable database name: 1-64 characters of letters, digits, '_', '-' and '.',
// not beginning with '.'. Names are used as file names, so nothing else is accepted.
bool is_valid_database_name(const std::string& name);

// <host>/tavrel/<name>.db. Throws StoreError for an invalid name.
std::filesystem::path database_path(const std::string& name);

}  // namespace tavrel
