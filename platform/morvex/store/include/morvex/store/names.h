#pragma once
// Morvex names: VOB tags ("\proj"), branch paths ("\main\dev"), version
// selectors ("\main\3", "\main\LATEST", "\main\CHECKEDOUT") and extended names
// ("file@@\main\2"). Every parser accepts "/" wherever "\" is accepted; texts
// handed to the stores are kept exactly as given.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvex::names {

inline constexpr std::string_view kExtendedMarker = "@@";

bool is_separator(char c);

// "\proj" or "/proj" -> "proj"; nullopt unless the text is one separator
// followed by a non-empty name without separators, blanks or "@@".
std::optional<std::string> vob_tag_leaf(std::string_view tag);

// A canonical tag: "\" + leaf. Throws Error(kBadName) for a malformed tag.
std::string canonical_vob_tag(std::string_view tag);

// A view tag is a plain name: letters, digits, ".", "_", "-"; not empty.
bool is_valid_view_tag(std::string_view tag);

// A type or label name: non-empty, no blank, separator, "@" or ",", not a
// number.
bool is_valid_type_name(std::string_view name);

// The parts of a branch path: "\main\dev" -> {"main", "dev"}; empty when malformed.
std::vector<std::string> split_branch_path(std::string_view path);
std::string join_branch_path(const std::vector<std::string>& branches);

// A version selector: a branch path followed by a number, LATEST or CHECKEDOUT.
struct VersionSelector {
    std::vector<std::string> branches;   // {"main", "dev"}
    enum class Kind { Number, Latest, CheckedOut } kind = Kind::Latest;
    int number = 0;
};
std::optional<VersionSelector> parse_version_selector(std::string_view text);

// Splits "path@@\main\3" into the path and the version part ("" when absent).
struct ExtendedName {
    std::string path;
    std::string version;   // the text after "@@", as given
    bool extended = false;
};
ExtendedName split_extended(std::string_view text);

// Splits a relative element path at either separator; "." parts dropped,
// ".." refused (nullopt), so a path never leaves its VOB.
std::optional<std::vector<std::string>> split_element_path(std::string_view path);
std::string join_element_path(const std::vector<std::string>& parts);   // joined with "/"

}  // namespace morvex::names
