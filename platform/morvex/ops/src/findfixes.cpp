#include "morvex/ops/findfixes.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/store/names.h"
#include "morvex/store/sqlite.h"
#include "morvex/store/store.h"

namespace morvex::ops {

namespace {

// "...\dev\LATEST" -> {"dev", "LATEST"}; nothing for other texts.
std::optional<std::pair<std::string, std::string>> any_depth_branch(const std::string& selector) {
    if (selector.size() < 4 || selector.compare(0, 3, "...") != 0 || !names::is_separator(selector[3]))
        return std::nullopt;
    std::string rest = selector.substr(4);
    std::size_t sep = rest.find_first_of("\\/");
    // Both parts must be non-empty, so "...\dev" and "...\dev\" are refused. Only the first
    // separator splits: "...\dev\sub\3" gives "dev" and "sub\3".
    if (sep == std::string::npos || sep == 0 || sep + 1 == rest.size()) return std::nullopt;
    return std::make_pair(rest.substr(0, sep), rest.substr(sep + 1));
}

std::string last_branch_name(const std::string& branch_path) {
    auto parts = names::split_branch_path(branch_path);
    return parts.empty() ? std::string() : parts.back();
}

[[noreturn]] void not_a_selector(const std::string& text) {
    fail(kBadName, "\"" + text + "\" is not a version selector.");
}

// Every branch of a version selector must be a branch type of the VOB.
void require_branch_types(Vob& vob, const std::string& text, const std::string& version_part) {
    auto parsed = names::parse_version_selector(version_part);
    if (!parsed) not_a_selector(text);
    for (const std::string& branch : parsed->branches)
        if (!vob.find_type(kMtBranchType, branch)) fail(kNotFound, "Branch type not found: \"" + branch + "\".");
}

}  // namespace

Selector read_selector(Vob& vob, const std::string& text) {
    Selector s;
    s.text = text;
    if (text.empty()) fail(kBadName, "An empty version selector.");
    if (text.compare(0, 3, "...") == 0) {
        auto branch = any_depth_branch(text);
        if (!branch) not_a_selector(text);
        require_branch_types(vob, text, "\\" + branch->first + "\\" + branch->second);
        s.kind = Selector::Kind::AnyDepthBranch;
        s.branch = branch->first;
        s.version = branch->second;
        return s;
    }
    if (names::is_separator(text[0])) {
        require_branch_types(vob, text, text);
        s.kind = Selector::Kind::Version;
        return s;
    }
    if (!names::is_valid_type_name(text)) not_a_selector(text);
    auto label = vob.find_type(kMtLabelType, text);
    if (!label) fail(kNotFound, "Label type not found: \"" + text + "\".");
    s.kind = Selector::Kind::Label;
    s.label = label->dbid();
    return s;
}

std::int64_t select_version(Vob& vob, std::int64_t element, const Selector& selector) {
    switch (selector.kind) {
    case Selector::Kind::AnyDepthBranch:
        for (const BranchRecord& b : vob.branches(element)) {
            if (last_branch_name(b.path) != selector.branch) continue;
            auto v = vob.find_version(element, b.path + "\\" + selector.version);
            return v ? v->dbid : 0;
        }
        return 0;
    case Selector::Kind::Version: {
        auto v = vob.find_version(element, selector.text);
        return v ? v->dbid : 0;
    }
    case Selector::Kind::Label:
        return vob.labelled_version(element, selector.label).value_or(0);
    }
    return 0;
}

namespace {

class Search {
public:
    explicit Search(const cmd_findfixes_args_t& args) : args_(args) {}

    // 0 to go on, or a procedure's non-zero answer.
    int pathname(const std::string& path) {
        Store& store = api::store();
        auto where = store.resolve(path);
        if (!where) fail(kNotFound, "Pathname is not within a VOB: \"" + path + "\".");
        Vob& vob = store.vob(where->vob.tag);
        // The search and the procedures' reads of each version see one snapshot.
        sql::ReadScope snapshot(vob.db());
        vob_t handle = cmd::vob_handle(where->vob.tag);
        auto top = vob.find_element(where->element_path);
        if (!top) fail(kNotFound, "Not a Morvex element: \"" + path + "\".");
        std::vector<ElementRecord> elements;
        if (args_.whole_vob) {
            elements = vob.elements();
        } else {
            elements.push_back(*top);
            if (top->directory && args_.descend) {
                std::string prefix = top->path.empty() ? std::string() : top->path + "/";
                for (const ElementRecord& e : vob.elements())
                    if (e.dbid != top->dbid && e.path.compare(0, prefix.size(), prefix) == 0) elements.push_back(e);
            }
        }
        // The selectors name types of this VOB; one that names nothing fails the pathname.
        const Selector base = read_selector(vob, args_.base_selector);
        std::optional<Selector> final_selector;
        if (args_.final_selector) final_selector = read_selector(vob, args_.final_selector);
        std::string leaf = names::vob_tag_leaf(where->vob.tag).value_or("");
        for (const ElementRecord& e : elements) {
            std::filesystem::path element_path = where->view.root / leaf;
            if (!e.path.empty()) element_path /= e.path;
            if (args_.element_proc) {
                if (int stop = args_.element_proc(handle, e.dbid, element_path.string().c_str(), args_.element_data))
                    return stop;
            }
            if (int stop = element(vob, handle, where->view, e, base, final_selector)) return stop;
        }
        return 0;
    }

private:
    int element(Vob& vob, vob_t handle, const ViewRecord& view, const ElementRecord& e, const Selector& base_selector,
                const std::optional<Selector>& final_selector) {
        Dbid final_version = final_selector ? select_version(vob, e.dbid, *final_selector)
                                            : api::store().selected_version(view, vob, e.dbid);
        if (final_version == 0) return 0;
        Dbid base = select_version(vob, e.dbid, base_selector);
        // Only a missing label says the element was made after the base; an
        // element without the base's branch or version has nothing between.
        if (base == 0 && base_selector.kind != Selector::Kind::Label) return 0;
        // The element's versions in one query, each with its predecessor; the
        // walks follow them, found by a binary search in dbid order.
        const std::vector<std::pair<Dbid, Dbid>> predecessors = vob.predecessors(e.dbid);
        auto predecessor = [&](Dbid v) -> std::optional<Dbid> {
            auto it = std::lower_bound(predecessors.begin(), predecessors.end(), v,
                                       [](const std::pair<Dbid, Dbid>& p, Dbid dbid) { return p.first < dbid; });
            // The walks start at versions of the element, and a predecessor
            // is one of its versions: none is looked for anywhere else.
            if (it != predecessors.end() && it->first == v) return it->second;
            return std::nullopt;
        };
        std::set<Dbid> stops;   // B and its ancestors
        for (Dbid v = base; v != 0;) {
            stops.insert(v);
            v = predecessor(v).value_or(0);
        }
        std::vector<Dbid> found;
        for (Dbid v = final_version; v != 0 && !stops.count(v);) {
            auto before = predecessor(v);
            if (!before) break;
            if (base == 0 && *before == 0) break;   // \main\0 of an element made later
            found.push_back(v);
            v = *before;
        }
        if (!args_.include_final && !found.empty() && found.front() == final_version) found.erase(found.begin());
        if (!found.empty() && args_.version_proc) vob.read_ahead_element(e.dbid);
        std::reverse(found.begin(), found.end());
        for (Dbid v : found)
            if (args_.version_proc)
                if (int stop = args_.version_proc(handle, v, nullptr, args_.version_data)) return stop;
        return 0;
    }

    const cmd_findfixes_args_t& args_;
};

}  // namespace

}  // namespace morvex::ops

extern "C" int cmd_findfixes(cmd_findfixes_args_t* args) {
    using namespace morvex;
    int stopped = 0;
    int first_error = 0;
    int rc = api::guarded("cmd_findfixes", [&] {
        if (!args) fail(kFailed, "cmd_findfixes: no argument block.");
        if (!args->base_selector || !*args->base_selector) fail(kFailed, "cmd_findfixes: no base selector.");
        if (args->pathname_count < 0 || (args->pathname_count > 0 && !args->pathnames))
            fail(kFailed, "cmd_findfixes: bad pathname list.");
        ops::Search search(*args);
        for (int i = 0; i < args->pathname_count && stopped == 0; ++i) {
            const char* path = args->pathnames[i];
            try {
                stopped = search.pathname(path ? path : "");
            } catch (const Error& e) {   // this pathname only; the others are still searched
                api::report_error(e.what());
                if (first_error == 0) first_error = e.code();
            }
        }
    });
    if (rc != 0) return rc;
    // A procedure's stop value outranks the code of an earlier pathname that failed.
    return stopped != 0 ? stopped : first_error;
}
