/*
 * Turns the names typed on the command line into VOB, element, branch and version records, and
 * turns records back into names for messages. A command first locates an element, which yields its
 * database, its record, the view if one was used and the raw text after "@@". Only then does it
 * ask for a branch or a version, because the same "@@" text is read as one or the other depending
 * on the command. Lookups that find nothing throw through fail, while naming an object that is
 * gone gives a placeholder.
 */
#include "mx_support.h"

#include "morvex/api_support.h"
#include "morvex/store/names.h"
#include "morvex/store/status.h"

namespace mx {

using namespace morvex;

Store& store() { return api::store(); }

static Located locate_impl(const std::string& text, bool must_exist) {
    Located l;
    auto ext = names::split_extended(text);
    l.version_text = ext.version;
    std::string element_path;
    // The store gets the whole text first, "@@" part included. Only when it cannot resolve it is
    // the text taken apart here as a VOB tag and a path, and then no view is set.
    if (auto resolved = store().resolve(text)) {
        l.vob = resolved->vob;
        l.view = resolved->view;
        element_path = resolved->element_path;
    } else {
        auto parts = names::split_element_path(ext.path);
        if (ext.path.empty() || !names::is_separator(ext.path[0]) || !parts || parts->empty())
            fail(kBadName, "\"" + text + "\" names no element (expected \\vob\\path or a pathname in a view)");
        // The first part is the tag and the rest the element's path: "/proj/src/a.c" looks up
        // "\proj" and leaves src and a.c. "\proj" alone leaves an empty path, which element_name
        // shows as just the tag.
        auto vob = store().find_vob_tag("\\" + parts->front());
        if (!vob) fail(kNotFound, "\"" + text + "\" is not in a VOB (no VOB tag \\" + parts->front() + ")");
        l.vob = *vob;
        element_path = names::join_element_path(std::vector<std::string>(parts->begin() + 1, parts->end()));
    }
    l.db = &store().vob_at(l.vob.storage);
    // For a new element only the path is filled in. The record has no stored element behind it, so
    // branch_of and version_of must not be used on this result.
    if (!must_exist) {
        l.element.path = element_path;
        return l;
    }
    auto e = l.db->find_element(element_path);
    if (!e) fail(kNotFound, "\"" + text + "\" is not an element");
    l.element = *e;
    return l;
}

Located locate(const std::string& text) { return locate_impl(text, true); }
Located locate_new(const std::string& text) { return locate_impl(text, false); }

// The text after "@@" is taken whole as a branch path, and an empty one means \main.
BranchRecord branch_of(const Located& l) {
    std::string path = l.version_text.empty() ? "\\main" : l.version_text;
    auto b = l.db->find_branch(l.element.dbid, path);
    if (!b) fail(kNotFound, "Element \"" + element_name(l.vob, l.element) + "\" has no branch " + path);
    return *b;
}

// Needs a result of locate, since it uses the element's dbid and main branch.
VersionRecord version_of(Located& l) {
    if (l.version_text.empty()) {
        Dbid v = 0;
        // Inside a view only the view's own selection counts. If it selects nothing, v stays 0 and
        // the call fails; it does not fall back to the latest version on the main branch.
        if (l.view) v = store().selected_version(*l.view, *l.db, l.element.dbid);
        else if (auto latest = l.db->latest(l.element.main_branch)) v = latest->dbid;
        if (!v) fail(kNotFound, "No version of \"" + element_name(l.vob, l.element) + "\" is selected");
        return *l.db->version(v);
    }
    auto v = l.db->find_version(l.element.dbid, l.version_text);
    if (!v) fail(kNotFound, "Element \"" + element_name(l.vob, l.element) + "\" has no version " + l.version_text);
    return *v;
}

// Printed names use backslashes throughout, so path "src/a.c" in \proj becomes "\proj\src\a.c".
// The path is changed in a copy, and the record keeps its own form.
std::string element_name(const VobTagRecord& vob, const ElementRecord& e) {
    std::string name = vob.tag;
    if (!e.path.empty()) {
        std::string p = e.path;
        for (auto& c : p)
            if (c == '/') c = '\\';
        name += "\\" + p;
    }
    return name;
}

// Elements, versions and the VOB object come out in forms that the commands accept as input again,
// such as "\proj\src\a.c@@\main\2" and "vob:\proj". Branches and versions need a second lookup to
// get the element they belong to.
std::string object_name(Vob& db, const VobTagRecord& vob, Dbid dbid) {
    auto o = db.object(dbid);
    if (!o) return "<object " + std::to_string(dbid) + " of " + vob.tag + ">";
    if (is_element_mtype(o->mtype)) return element_name(vob, *db.element(dbid));
    if (is_version_mtype(o->mtype)) {
        auto v = db.version(dbid);
        return element_name(vob, *db.element(v->element)) + "@@" + v->id_string();
    }
    if (o->mtype == kMtBranch) {
        auto b = db.branch(dbid);
        return element_name(vob, *db.element(b->element)) + "@@" + b->path;
    }
    if (o->mtype == kMtVob) return "vob:" + vob.tag;
    if (o->mtype == kMtHyperlink) return o->name + "@" + std::to_string(dbid) + "@" + vob.tag;
    return std::string(mtype_kind_word(o->mtype)) + ":" + o->name + "@" + vob.tag;
}

// The second test also turns down a word that stands for some kind of object other than a type.
// "trtype" is accepted, so callers that cannot handle trigger types must refuse them.
int type_kind(const std::string& word) {
    int mtype = mtype_from_kind_word(word);
    if (!is_type_mtype(mtype)) fail(kBadName, "\"" + word + "\" is not a type kind (eltype, brtype, lbtype, attype, hltype, trtype)");
    return mtype;
}

}  // namespace mx
