#pragma once
// Find-fixes: the versions of chosen elements that lie between a base and a
// final configuration, reported one by one to the caller's procedure.
//
// For each element, the base version B and the final version F are chosen by
// their selectors: a label type name ("REL1"), a version selector
// ("\main\0", "\main\LATEST", "\main\dev\3"), or a branch type anywhere in
// the version tree ("...\dev\0", "...\dev\LATEST"); "/" may stand for "\".
// A null final selector means the version the pathname's view selects. The
// versions between are F and its predecessors back to (not including) B,
// oldest first. When B is not on F's line of descent the walk stops at their
// common ancestor; when the element has no base version (it was made after
// the base configuration) it stops before \main\0. An element without a
// final version reports nothing.
//
// Selectors are read against the types of each pathname's VOB. A text that
// is no selector (kBadName), or one that names a label or branch type the
// VOB does not have (kNotFound), fails that pathname with a message; it
// never stands for "no base version". "No base version" means the element
// lacks a label its VOB has: the element was made after the base
// configuration was labelled. An element lacking the base's branch or
// version reports nothing.
#include <cstdint>
#include <string>

#include "morvex/cmd/cmd_api.h"
#include "morvex/stg.h"

extern "C" {

// Called once per element before its versions, with its pathname.
typedef int (*cmd_findfixes_elem_proc_t)(vob_t vob, dbid_t element, const char* pathname, void* data);
// Called once per version found; `reserved` is null.
typedef int (*cmd_findfixes_version_proc_t)(vob_t vob, dbid_t version, void* reserved, void* data);

typedef struct cmd_findfixes_args_s {
    std::int32_t reserved0;             // 0
    stg_area_t area;                    // the caller's storage area (may be 0)
    char** pathnames;                   // pathnames of elements in a view
    std::int32_t pathname_count;
    std::int32_t whole_vob;             // 1: each pathname stands for every element of its VOB
    std::int32_t reserved1;             // 0
    std::int32_t include_final;         // 1: F itself is reported (0: only its predecessors)
    std::int32_t reserved2[5];          // 0
    const char* base_selector;          // required
    const char* final_selector;         // null: the version selected by the view
    std::int32_t descend;               // 1: a directory covers the elements below it
    cmd_findfixes_elem_proc_t element_proc;      // may be null
    void* element_data;
    cmd_findfixes_version_proc_t version_proc;   // may be null
    void* version_data;
} cmd_findfixes_args_t;

// Runs the search. A procedure that returns non-zero stops it, and that value
// is returned. Otherwise 0, or the code of the first pathname that could not
// be searched (its message printed through the error procedure; the other
// pathnames are still searched). TBS_ST_ERROR for a null block, no base
// selector, or a negative count.
int cmd_findfixes(cmd_findfixes_args_t* args);
}

namespace morvex {
class Vob;
}

namespace morvex::ops {

// A selector text read against one VOB's types.
struct Selector {
    enum class Kind { Label, AnyDepthBranch, Version } kind = Kind::Version;
    std::string text;           // as given
    std::int64_t label = 0;     // Label: the label type's dbid
    std::string branch;         // AnyDepthBranch: the branch type's name ("dev")
    std::string version;        // AnyDepthBranch: the version part ("0", "LATEST")
};
// Throws Error(kBadName) for a text that is no selector, Error(kNotFound)
// for one naming a label or branch type that `vob` does not have.
Selector read_selector(Vob& vob, const std::string& text);
// The version of `element` that the selector chooses; 0 when it has none.
std::int64_t select_version(Vob& vob, std::int64_t element, const Selector& selector);

}  // namespace morvex::ops
