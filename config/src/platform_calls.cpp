#include "platform_calls.h"

#include <cctype>

#include "morvex/vob.h"

namespace tvconfig {

PathParts strip_leaf(const std::string& path) {
    std::size_t at = path.find_last_of("\\/");
    if (at == std::string::npos) return {"", path};
    return {path.substr(0, at), path.substr(at + 1)};
}

bool is_unc_path(const std::string& path) {
    auto sep = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() < 5 || !sep(path[0]) || !sep(path[1]) || sep(path[2])) return false;
    std::size_t host_end = path.find_first_of("\\/", 2);
    return host_end != std::string::npos && host_end + 1 < path.size() && !sep(path[host_end + 1]);
}

bool is_absolute_path(const std::string& path) {
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
           (path[2] == '\\' || path[2] == '/');
}

int resolve_vob(const std::string& tag, vob_t* vob) {
    *vob = 0;
    vob_t checked = 0;
    int status = vob_resolve_vob(tag.c_str(), 0, &checked);
    if (status != 0) return status;
    // The type calls take the command library's handle of the VOB.
    try {
        *vob = morvex::cmd::vob_handle(tag);
    } catch (...) {
        return TBS_ST_NOT_FOUND;
    }
    return 0;
}

int meta_type_of(const std::string& word) {
    if (word == "trtype") return kTriggerType;
    if (word == "brtype") return kBranchType;
    if (word == "eltype") return kElementType;
    return 0;
}

}  // namespace tvconfig
