/*
 * Turns config spec text into an ordered list of rules and uses that list to pick one version of
 * an element for a view. Parsing checks the text up front and stops at the first bad line, so
 * selection works on rules whose form is already settled. Selection walks the rules from top to
 * bottom and asks the VOB for what a matching rule names. Rules hold branch and label names rather
 * than object numbers, so one spec can serve several VOBs.
 */
#include "morvex/store/config_spec.h"

#include <fnmatch.h>

#include <sstream>

#include "morvex/store/names.h"
#include "morvex/store/status.h"
#include "morvex/store/vob.h"

namespace morvex {

namespace {

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string normalise_pattern(std::string p) {
    for (auto& c : p)
        if (c == '\\') c = '/';
    while (!p.empty() && p[0] == '/') p.erase(0, 1);
    return p.empty() ? "*" : p;
}

bool matches(const ConfigRule& r, const ElementRecord& e) {
    if (r.scope == ConfigRule::Scope::File && e.directory) return false;
    if (r.scope == ConfigRule::Scope::Directory && !e.directory) return false;
    if (r.pattern == "*") return true;
    return fnmatch(r.pattern.c_str(), e.path.c_str(), 0) == 0;
}

}  // namespace

ConfigSpec ConfigSpec::parse(const std::string& text) {
    ConfigSpec spec;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        auto w = words_of(line);
        if (w.empty()) continue;
        auto bad = [&](const std::string& why) {
            fail(kBadName, "Config spec line " + std::to_string(number) + " (\"" + line + "\"): " + why);
        };
        if (w[0] != "element") bad("only \"element\" rules are known");
        ConfigRule r;
        std::size_t i = 1;
        if (i < w.size() && (w[i] == "-file" || w[i] == "-directory")) {
            r.scope = w[i] == "-file" ? ConfigRule::Scope::File : ConfigRule::Scope::Directory;
            ++i;
        }
        // i stands at the pattern here, so exactly two words must remain: three words in all
        // without a scope option, four with one.
        if (w.size() != i + 2) bad("expected \"element [-file|-directory] <pattern> <version>\"");
        r.pattern = normalise_pattern(w[i]);
        const std::string& sel = w[i + 1];
        // The order of these tests matters: CHECKEDOUT and -none would also pass as type names, so
        // the label case comes last.
        if (sel == "CHECKEDOUT") {
            r.kind = ConfigRule::Kind::CheckedOut;
        } else if (sel == "-none") {
            r.kind = ConfigRule::Kind::None;
        } else if (sel.rfind("...", 0) == 0) {
            // Dropping the dots leaves an ordinary branch path: ".../bugfix/LATEST" gives the
            // parts "bugfix" and "LATEST".
            auto parts = names::split_branch_path(sel.substr(3));
            if (parts.size() != 2 || parts[1] != "LATEST") bad("expected .../<branch>/LATEST");
            r.kind = ConfigRule::Kind::Latest;
            r.any_depth = true;
            r.branches = {parts[0]};
        } else if (names::is_separator(sel[0])) {
            auto v = names::parse_version_selector(sel);
            if (!v || v->branches.empty() || v->branches[0] != "main") bad("\"" + sel + "\" is not a version selector");
            if (v->kind == names::VersionSelector::Kind::CheckedOut) bad("use CHECKEDOUT without a branch");
            r.kind = v->kind == names::VersionSelector::Kind::Latest ? ConfigRule::Kind::Latest : ConfigRule::Kind::Number;
            r.branches = v->branches;
            r.number = v->number;
        } else if (names::is_valid_type_name(sel)) {
            r.kind = ConfigRule::Kind::Label;
            r.label = sel;
        } else {
            bad("\"" + sel + "\" is not a version selector");
        }
        spec.rules_.push_back(std::move(r));
    }
    return spec;
}

// A matching rule that finds no version falls through to the next one, which is how an element
// without a checkout in this view gets from a CHECKEDOUT rule to \main\LATEST. A -none rule ends
// the search at once with 0, the same result as running out of rules.
Dbid ConfigSpec::select(Vob& vob, const ElementRecord& e, const std::string& view_tag) const {
    for (const auto& r : rules_) {
        if (!matches(r, e)) continue;
        switch (r.kind) {
        case ConfigRule::Kind::None: return 0;
        case ConfigRule::Kind::CheckedOut:
            for (const auto& v : vob.versions(e.dbid))
                if (v.checked_out() && v.checkout_view == view_tag) return v.dbid;
            break;
        case ConfigRule::Kind::Latest: {
            std::optional<BranchRecord> b;
            if (r.any_depth) {
                // The first branch in creation order whose last part has the name is taken, so
                // "\main\a\bugfix" answers to "bugfix". If that branch has no checked-in version,
                // the rule yields nothing; later candidates are not tried.
                for (const auto& candidate : vob.branches(e.dbid)) {
                    auto parts = names::split_branch_path(candidate.path);
                    if (!parts.empty() && parts.back() == r.branches[0]) {
                        b = candidate;
                        break;
                    }
                }
            } else {
                b = vob.find_branch(e.dbid, names::join_branch_path(r.branches));
            }
            if (b)
                if (auto v = vob.latest(b->dbid)) return v->dbid;
            break;
        }
        case ConfigRule::Kind::Number:
            if (auto v = vob.find_version(e.dbid, names::join_branch_path(r.branches) + "\\" + std::to_string(r.number)))
                return v->dbid;
            break;
        case ConfigRule::Kind::Label:
            // The label name is looked up per VOB at this point, so a VOB without that label type
            // just passes on to the next rule.
            if (auto t = vob.find_named(kMtLabelType, r.label))
                if (auto v = vob.labelled_version(e.dbid, *t)) return *v;
            break;
        }
    }
    return 0;
}

}  // namespace morvex
