#pragma once
// Naming objects on the command line. An element is named by its VOB tag and
// its path ("\proj\src\a.c", "/proj/src/a.c") or by a pathname inside a view
// ("<host>/views/v1/proj/src/a.c"); "@@" adds a branch or a version
// ("\proj\src\a.c@@\main\dev", "...@@\main\2").
#include <optional>
#include <string>

#include "morvex/store/store.h"

namespace mx {

// The process's store (the C API's per-thread store).
morvex::Store& store();

struct Located {
    morvex::VobTagRecord vob;
    morvex::Vob* db = nullptr;
    morvex::ElementRecord element;
    std::optional<morvex::ViewRecord> view;   // when named through a view
    std::string version_text;                 // after "@@", as given ("" when none)
};

// Finds the element; morvex::Error(kNotFound / kBadName) when it is not there.
Located locate(const std::string& text);
// The element path of a new element (which need not exist yet).
Located locate_new(const std::string& text);

// The branch named after "@@" (default \main).
morvex::BranchRecord branch_of(const Located& l);
// The version named after "@@", or with none the version the view selects
// (through a view) or \main\LATEST.
morvex::VersionRecord version_of(Located& l);

// "\proj\src\a.c" for an element; "\proj\src\a.c@@\main\2" for a version.
std::string element_name(const morvex::VobTagRecord& vob, const morvex::ElementRecord& e);
// A readable name of any object of a VOB.
std::string object_name(morvex::Vob& db, const morvex::VobTagRecord& vob, morvex::Dbid dbid);

// "brtype" -> 14 etc.; morvex::Error(kBadName) for an unknown kind word.
int type_kind(const std::string& word);

}  // namespace mx
