#include "platform_calls.h"

#include "morvex/fileutl.h"
#include "morvex/vob_utl.h"

namespace tvconfig {

namespace {
constexpr std::size_t kPathSize = 1024;
constexpr int kVobKind = 4;
}  // namespace

PathParts strip_leaf(const std::string& path) {
    char dir[kPathSize] = {};
    char leaf[kPathSize] = {};
    if (fileutl_strip_leaf(path.c_str(), sizeof dir, dir, sizeof leaf, leaf) != 0) return {"", path};
    return {dir, leaf};
}

bool is_unc_path(const std::string& path) { return fileutl_is_unc_pn(path.c_str()) != 0; }

bool is_absolute_path(const std::string& path) { return fileutl_is_abspn(path.c_str()) != 0; }

bool is_unix_absolute_path(const std::string& path) { return is_absolute_path(path) && path[0] == '/'; }

int resolve_vob(const std::string& tag, vob_t* vob) {
    *vob = 0;
    vob_t resolved = 0;
    int status = vob_resolve_general(tag.c_str(), kVobKind, 0, 0, &resolved, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr);
    if (status != 0) return status;
    // The type calls take the command library's handle of the VOB, which is
    // not (yet) the one the VOB library hands out.
    try {
        *vob = morvex::cmd::vob_handle(tag);
    } catch (...) {
        return TBS_ST_NOT_FOUND;
    }
    return 0;
}

int meta_type_of(const std::string& word) {
    return vob_utl_objsel_kind_to_mtype(vob_utl_str_to_objsel_kind(word.c_str()));
}

}  // namespace tvconfig
