/*
 * Classifies meta-types, translates between their numbers and words, and fills in who, where and
 * when for an event. The name lookups scan one shared table from the top, so where two rows share
 * a word, their order decides the match.
 */
#include "morvex/store/objects.h"

#include <grp.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "win/host.h"

namespace morvex {

// Relies on the numeric order of the constants: whatever lies between kMtElementType and
// kMtTriggerType counts as a type, and the label type is tested apart.
bool is_type_mtype(int m) { return (m >= kMtElementType && m <= kMtTriggerType) || m == kMtLabelType; }
bool is_element_mtype(int m) { return m == kMtDirElement || m == kMtFileElement; }
bool is_version_mtype(int m) { return m == kMtDirVersion || m == kMtFileVersion; }

namespace {
struct MtypeNames {
    int mtype;
    const char* name;
    const char* word;
};
const MtypeNames kMtypes[] = {
    {kMtDirElement, "directory element", "element"},
    {kMtDirVersion, "directory version", "version"},
    {kMtFileElement, "file element", "element"},
    {kMtFileVersion, "version", "version"},
    {kMtSymlink, "VOB symbolic link", "symlink"},
    {kMtHyperlink, "hyperlink", "hlink"},
    {kMtBranch, "branch", "branch"},
    {kMtVob, "versioned object base", "vob"},
    {kMtElementType, "element type", "eltype"},
    {kMtBranchType, "branch type", "brtype"},
    {kMtAttributeType, "attribute type", "attype"},
    {kMtHyperlinkType, "hyperlink type", "hltype"},
    {kMtTriggerType, "trigger type", "trtype"},
    {kMtReplica, "replica", "replica"},
    {kMtLabelType, "label type", "lbtype"},
};
}  // namespace

const char* mtype_name(int mtype) {
    for (const auto& m : kMtypes)
        if (m.mtype == mtype) return m.name;
    return "unknown";
}

const char* mtype_kind_word(int mtype) {
    for (const auto& m : kMtypes)
        if (m.mtype == mtype) return m.word;
    return "";
}

int mtype_from_kind_word(const std::string& word) {
    // "element" and "version" name two meta-types each; the file kind is the answer.
    if (word == "element") return kMtFileElement;
    // The directory rows stand first in the table, so without these two tests the scan would
    // answer with the directory kinds.
    if (word == "version") return kMtFileVersion;
    for (const auto& m : kMtypes)
        if (word == m.word) return m.mtype;
    return kMtNone;
}

EventInfo EventInfo::current(const std::string& comment) {
    EventInfo e;
    e.time = static_cast<std::int64_t>(std::time(nullptr));
    const char* user = std::getenv("MORVEX_USER");
    // An empty MORVEX_USER counts as unset.
    e.user = (user && *user) ? user : win::current_user_name();
    // A group id without an entry in the group database still gets a usable text, such as
    // "gid1234".
    if (struct group* g = getgrgid(getegid())) e.group = g->gr_name;
    else e.group = "gid" + std::to_string(getegid());
    e.host = win::computer_name();
    e.comment = comment;
    return e;
}

// Gives the form parse_version_selector reads: number 2 on "\main\bugfix" becomes
// "\main\bugfix\2", and a checkout ends in the word instead of its number.
std::string VersionRecord::id_string() const {
    return branch_path + "\\" + (checked_out() ? std::string("CHECKEDOUT") : std::to_string(number));
}

}  // namespace morvex
