#pragma once
// Path and VOB helpers of the platform library that the configuration
// program relies on. Windows texts stay Windows texts: the script paths are
// written into trigger types that run on Windows as well as here, so both
// separators are understood.
#include <string>

#include "morvex/cmd/cmd_api.h"

namespace tvconfig {

struct PathParts {
    std::string dir;    // without the separator before the leaf; empty when there is none
    std::string leaf;   // the last component
};

// Splits at the last '\' or '/': \\host\share\dir\config.pl -> \\host\share\dir + config.pl.
PathParts strip_leaf(const std::string& path);
// \\host\share... (or //host/share...).
bool is_unc_path(const std::string& path);
// /x, \x, or a drive and a separator (C:\x).
bool is_absolute_path(const std::string& path);
// An absolute path of a UNIX host: absolute and rooted at "/" (a drive or a
// backslash root is a Windows path).
bool is_unix_absolute_path(const std::string& path);

// The VOB of a tag (kind 4 resolution): 0 and the handle the type calls
// take, or the platform's status.
int resolve_vob(const std::string& tag, vob_t* vob);

// Meta-types of the type kinds the page lists.
enum MetaType { kElementType = 13, kBranchType = 14, kTriggerType = 17 };
// The meta-type of a type-kind word ("trtype", "brtype", "eltype"); 0 for another word.
int meta_type_of(const std::string& word);

}  // namespace tvconfig
