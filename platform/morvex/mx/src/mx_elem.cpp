// mx mkelem / mkbranch / mkver / mklabel / rmlabel / lsvtree.
#include <filesystem>

#include "command.h"
#include "morvex/store/names.h"
#include "morvex/store/status.h"
#include "mx_support.h"
#include "win/host_files.h"

namespace {

using namespace morvex;

// The two options are tested by presence, not by value, so --content "" together with --file is
// still refused. With neither option the result is an empty string.
std::string content_of(const mx::Options& o) {
    if (o.values.count("--content") && o.values.count("--file"))
        throw mx::UsageError("give --content or --file, not both");
    return o.values.count("--file") ? mx::read_input(o.value("--file")) : o.value("--content");
}

int run_mkelem(mx::Args& args) {
    auto o = args.parse({.values = {"-c", "--eltype", "--content", "--file"}, .flags = {"--dir"}});
    o.expect_positional(1, 1);
    auto l = mx::locate_new(o.positional[0]);
    if (!l.version_text.empty()) throw mx::UsageError("a new element takes no \"@@\" part");
    bool dir = o.has("--dir");
    std::string content = content_of(o);
    if (dir && !content.empty()) throw mx::UsageError("a directory has no content");
    auto event = EventInfo::current(o.value("-c"));
    Dbid id = l.db->create_element(l.element.path, dir, o.value("--eltype"), content, event);
    auto e = *l.db->element(id);
    // Through a view the new element appears in its folder at once.
    if (l.view) {
        std::filesystem::path p = l.view->root / names::vob_tag_leaf(l.vob.tag).value() / e.path;
        std::error_code ec;
        if (dir) win::make_host_folders(p, ec);
        else win::write_host_file(p, content);
    }
    mx::print("Created element \"" + mx::element_name(l.vob, e) + "\" (" + (dir ? "directory" : "file") + ").");
    return 0;
}

// The branch type comes first on the command line and the element second. The type is looked up in
// the element's own VOB because create_branch takes a dbid of that database.
int run_mkbranch(mx::Args& args) {
    auto o = args.parse({.values = {"-c"}});
    o.expect_positional(2, 2);
    auto l = mx::locate(o.positional[1]);
    auto brtype = l.db->find_type(kMtBranchType, o.positional[0]);
    if (!brtype) fail(kNotFound, "Branch type \"" + o.positional[0] + "\" does not exist in VOB " + l.vob.tag);
    // Without "@@" this is the version the view selects when the element was named through a view,
    // and the latest on the main branch otherwise.
    auto from = mx::version_of(l);
    Dbid b = l.db->create_branch(l.element.dbid, brtype->dbid(), from.dbid, EventInfo::current(o.value("-c")));
    mx::print("Created branch \"" + l.db->branch(b)->path + "\" from \"" + mx::element_name(l.vob, l.element) + "@@" +
              from.id_string() + "\".");
    return 0;
}

// Here the text after "@@" names a branch, not a version: "\proj\src\a.c@@\main\dev" adds to
// \main\dev, and no "@@" adds to \main. With neither --content nor --file the new version has
// empty content.
int run_mkver(mx::Args& args) {
    auto o = args.parse({.values = {"-c", "--content", "--file"}});
    o.expect_positional(1, 1);
    auto l = mx::locate(o.positional[0]);
    auto branch = mx::branch_of(l);
    Dbid v = l.db->create_version(branch.dbid, content_of(o), EventInfo::current(o.value("-c")));
    mx::print("Created version \"" + mx::element_name(l.vob, l.element) + "@@" + l.db->version(v)->id_string() + "\".");
    return 0;
}

// The label goes on one version, the one version_of picks, so without "@@" the result can differ
// between a view pathname and a VOB path. The label type must already exist in the element's VOB;
// it is not made on the fly.
int run_mklabel(mx::Args& args) {
    auto o = args.parse({.values = {"-c"}, .flags = {"--replace"}});
    o.expect_positional(2, 2);
    auto l = mx::locate(o.positional[1]);
    auto lbtype = l.db->find_type(kMtLabelType, o.positional[0]);
    if (!lbtype) fail(kNotFound, "Label type \"" + o.positional[0] + "\" does not exist in VOB " + l.vob.tag);
    auto v = mx::version_of(l);
    l.db->add_label(v.dbid, lbtype->dbid(), o.has("--replace"), EventInfo::current(o.value("-c")));
    mx::print("Created label \"" + lbtype->name() + "\" on \"" + mx::element_name(l.vob, l.element) + "\" version \"" +
              v.id_string() + "\".");
    return 0;
}

// Without "@@" the default is not the one mklabel uses: the command looks for whichever version of
// the element carries the label, so the user need not know where it sits.
int run_rmlabel(mx::Args& args) {
    auto o = args.parse({});
    o.expect_positional(2, 2);
    auto l = mx::locate(o.positional[1]);
    auto lbtype = l.db->find_type(kMtLabelType, o.positional[0]);
    if (!lbtype) fail(kNotFound, "Label type \"" + o.positional[0] + "\" does not exist in VOB " + l.vob.tag);
    // A version named after "@@" always gives a value here, so the "has no label" failure below
    // can arise only from the search by label.
    auto v = l.version_text.empty() ? l.db->labelled_version(l.element.dbid, lbtype->dbid()) : mx::version_of(l).dbid;
    if (!v) fail(kNotFound, "\"" + mx::element_name(l.vob, l.element) + "\" has no label " + lbtype->name());
    l.db->remove_label(*v, lbtype->dbid(), EventInfo::current());
    mx::print("Removed label \"" + lbtype->name() + "\" from \"" + mx::element_name(l.vob, l.element) + "\".");
    return 0;
}

// The version tree: each branch, then its versions with their labels.
int run_lsvtree(mx::Args& args) {
    auto o = args.parse({});
    o.expect_positional(1, 1);
    auto l = mx::locate(o.positional[0]);
    // The listing is gathered in one string and printed at the end, so a failure on the way prints
    // only the error and no partial tree.
    std::string name = mx::element_name(l.vob, l.element), text;
    for (const auto& b : l.db->branches(l.element.dbid)) {
        text += name + "@@" + b.path + "\n";
        for (const auto& v : l.db->versions_on_branch(b.dbid)) {
            text += name + "@@" + v.id_string();
            std::string labels;
            // The separator is added only once a label is there, giving "REL1, REL2" with no comma
            // at either end.
            for (const auto& lb : l.db->labels(v.dbid)) labels += (labels.empty() ? "" : ", ") + lb.name;
            if (!labels.empty()) text += " (" + labels + ")";
            // A checked-out version shows who holds it, so a full line can read
            // "\proj\a.c@@\main\2 (REL1, REL2) [view v1, user1]".
            if (v.checked_out()) text += " [view " + v.checkout_view + ", " + v.checkout_user + "]";
            text += "\n";
        }
    }
    mx::print(text);
    return 0;
}

}  // namespace

// The first macro argument becomes part of a static object's name, so it must be a plain
// identifier and differ from the others in this file. The constructor of that object does the
// registering, which is why nothing here calls the handlers directly.
MX_COMMAND(mkelem, "mkelem", "make a file or directory element with version \\main\\0",
           "mkelem [--dir] [--eltype TYPE] [--content TEXT | --file FILE] [-c COMMENT] ELEMENT", run_mkelem);
MX_COMMAND(mkbranch, "mkbranch", "make a branch of an element at a version (default \\main\\LATEST)",
           "mkbranch [-c COMMENT] BRTYPE ELEMENT[@@VERSION]", run_mkbranch);
MX_COMMAND(mkver, "mkver", "add a checked-in version at the end of a branch (default \\main)",
           "mkver [--content TEXT | --file FILE] [-c COMMENT] ELEMENT[@@BRANCH]", run_mkver);
MX_COMMAND(mklabel, "mklabel", "attach a label to a version", "mklabel [--replace] [-c COMMENT] LBTYPE ELEMENT[@@VERSION]",
           run_mklabel);
MX_COMMAND(rmlabel, "rmlabel", "remove a label from an element's version", "rmlabel LBTYPE ELEMENT[@@VERSION]",
           run_rmlabel);
MX_COMMAND(lsvtree, "lsvtree", "list an element's branches and versions", "lsvtree ELEMENT", run_lsvtree);
