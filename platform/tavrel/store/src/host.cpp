#include "tavrel/store/host.h"

#include <sys/stat.h>

#include <cstdlib>
#include <system_error>

#include "tavrel/store/error.h"
#include "win/host_files.h"

namespace tavrel {

std::filesystem::path host_root() {
    // A variable that is set but empty counts as unset. Without the first two, HOME=/home/u gives
    // /home/u/.local/share/tvmx/host.
    if (const char* host = std::getenv("TVMX_HOST"); host && *host) return host;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "tvmx" / "host";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / ".local" / "share" / "tvmx" / "host";
}

std::filesystem::path tracker_folder() {
    std::filesystem::path folder = host_root() / "tavrel";
    std::error_code ec;
    win::make_host_folders(folder, ec);
    if (ec) throw StoreError("cannot create the tracker folder " + folder.string() + ": " + ec.message());
    return folder;
}

bool is_valid_database_name(const std::string& name) {
    // With no slash allowed and no leading dot, names such as 'a/b' or '..' cannot point outside
    // the tracker folder.
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::filesystem::path database_path(const std::string& name) {
    if (!is_valid_database_name(name))
        throw StoreError("'" + name + "' is not a valid Tavrel database name (letters, digits, '_', '-', '.')");
    return tracker_folder() / (name + ".db");
}

}  // namespace tavrel
