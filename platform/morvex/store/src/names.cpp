/*
 * Checks, splits and joins the textual names of the store: VOB and view tags, type names, branch
 * paths, version selectors and element paths. Both separators are accepted on input, while the
 * joining functions write "\" for branches and "/" for elements. Most functions report a bad name
 * through their result; canonical_vob_tag fails with kBadName instead.
 */
#include "morvex/store/names.h"

#include <cctype>

#include "morvex/store/status.h"

namespace morvex::names {

bool is_separator(char c) { return c == '\\' || c == '/'; }

static bool plain_name(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (is_separator(c) || c == ' ' || c == '\t' || c == '\n' || c == '@' || c == ',' || c == '\0') return false;
    return s != "." && s != "..";
}

// The leaf may not hold a separator itself, so "\proj" and "/proj" give "proj" but "\a\b" is
// refused.
std::optional<std::string> vob_tag_leaf(std::string_view tag) {
    if (tag.size() < 2 || !is_separator(tag[0])) return std::nullopt;
    std::string_view leaf = tag.substr(1);
    if (!plain_name(leaf)) return std::nullopt;
    return std::string(leaf);
}

std::string canonical_vob_tag(std::string_view tag) {
    auto leaf = vob_tag_leaf(tag);
    if (!leaf) fail(kBadName, "\"" + std::string(tag) + "\" is not a valid VOB tag (expected \\name)");
    return "\\" + *leaf;
}

bool is_valid_view_tag(std::string_view tag) {
    // The tag serves as a folder name under the views folder, where "." and ".." would name other
    // folders.
    if (tag.empty() || tag.size() > 200 || tag == "." || tag == "..") return false;
    for (char c : tag)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
    return true;
}

// A name of digits alone is refused, as it would read like a version number at the end of a
// selector: "12" fails, "v12" passes.
bool is_valid_type_name(std::string_view name) {
    if (!plain_name(name) || name.size() > 200) return false;
    bool digits = true;
    for (char c : name)
        if (!std::isdigit(static_cast<unsigned char>(c))) digits = false;
    return !digits;
}

// An empty result means the path is malformed, since a valid one has at least one part.
std::vector<std::string> split_branch_path(std::string_view path) {
    std::vector<std::string> parts;
    if (path.empty() || !is_separator(path[0])) return {};
    std::size_t pos = 1;
    // The "<=" lets a trailing separator produce one more, empty part, which plain_name refuses;
    // "\main\" is therefore invalid rather than equal to "\main".
    while (pos <= path.size()) {
        std::size_t end = pos;
        while (end < path.size() && !is_separator(path[end])) ++end;
        std::string_view part = path.substr(pos, end - pos);
        if (!plain_name(part)) return {};
        parts.emplace_back(part);
        pos = end + 1;
        if (end == path.size()) break;
    }
    return parts;
}

std::string join_branch_path(const std::vector<std::string>& branches) {
    std::string out;
    for (const auto& b : branches) out += "\\" + b;
    return out;
}

// The last part picks the version and the parts before it form the branch: "\main\bugfix\3" gives
// branches main and bugfix with number 3. At least one branch is required.
std::optional<VersionSelector> parse_version_selector(std::string_view text) {
    auto parts = split_branch_path(text);
    if (parts.size() < 2) return std::nullopt;
    VersionSelector sel;
    std::string last = parts.back();
    parts.pop_back();
    sel.branches = parts;
    if (last == "LATEST") {
        sel.kind = VersionSelector::Kind::Latest;
    } else if (last == "CHECKEDOUT") {
        sel.kind = VersionSelector::Kind::CheckedOut;
    } else {
        // Nine digits, at most 999999999, fit a 32-bit int, so stoi below cannot overflow.
        if (last.size() > 9) return std::nullopt;
        for (char c : last)
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        sel.kind = VersionSelector::Kind::Number;
        sel.number = std::stoi(last);
    }
    return sel;
}

// Splits at the first marker. The extended flag tells "a.c@@", with an empty version part, from
// plain "a.c".
ExtendedName split_extended(std::string_view text) {
    ExtendedName out;
    std::size_t at = text.find(kExtendedMarker);
    if (at == std::string_view::npos) {
        out.path = std::string(text);
        return out;
    }
    out.path = std::string(text.substr(0, at));
    out.version = std::string(text.substr(at + kExtendedMarker.size()));
    out.extended = true;
    return out;
}

// Here an empty list is valid and means the VOB root; nullopt marks a bad path. Empty and "."
// parts are dropped, so "src//./a.c" gives "src" and "a.c", while ".." is refused instead of being
// resolved.
std::optional<std::vector<std::string>> split_element_path(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos < path.size()) {
        std::size_t end = pos;
        while (end < path.size() && !is_separator(path[end])) ++end;
        std::string_view part = path.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." || part.find(kExtendedMarker) != std::string_view::npos) return std::nullopt;
        for (char c : part)
            if (c == '\0' || c == '\n') return std::nullopt;
        parts.emplace_back(part);
    }
    return parts;
}

std::string join_element_path(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return out;
}

}  // namespace morvex::names
