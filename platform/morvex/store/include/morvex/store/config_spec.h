#pragma once
// Config specs: the rules by which a view selects one version of each
// element. Supported rule lines (first match wins; "#" starts a comment):
//   element <pattern> CHECKEDOUT
//   element <pattern> <branch path>\LATEST      e.g. \main\LATEST, \main\dev\LATEST
//   element <pattern> .../<branch>/LATEST       the branch of that type, wherever it sprouts
//   element <pattern> <branch path>\<number>
//   element <pattern> <label>
//   element <pattern> -none
// <pattern> is "*" or a glob over the element's VOB-relative path ("src/*",
// "*.c"); an optional "-file" or "-directory" before it limits the kind.
#include <optional>
#include <string>
#include <vector>

#include "morvex/store/objects.h"

namespace morvex {

class Vob;

struct ConfigRule {
    enum class Scope { Any, File, Directory } scope = Scope::Any;
    std::string pattern;
    enum class Kind { CheckedOut, Latest, Number, Label, None } kind = Kind::Latest;
    std::vector<std::string> branches;   // for Latest and Number
    bool any_depth = false;              // ".../<branch>/LATEST"
    int number = 0;
    std::string label;
};

class ConfigSpec {
public:
    // Throws Error(kBadName) naming the first bad line.
    static ConfigSpec parse(const std::string& text);

    const std::vector<ConfigRule>& rules() const { return rules_; }

    // The version the spec selects for the element in a view with this tag
    // (checkouts of that view only); 0 when no rule selects one.
    Dbid select(Vob& vob, const ElementRecord& element, const std::string& view_tag) const;

private:
    std::vector<ConfigRule> rules_;
};

}  // namespace morvex
