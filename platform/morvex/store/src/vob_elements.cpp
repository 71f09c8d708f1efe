// VOB store: elements, branches, versions and labels.
#include "morvex/store/names.h"
#include "morvex/store/sqlite.h"
#include "morvex/store/status.h"
#include "morvex/store/vob.h"
#include "vob_schema.h"

namespace morvex {

using namespace vob_detail;

namespace vob_detail {

ElementRecord read_element(const sql::Stmt& s, int first) {
    ElementRecord e;
    e.dbid = s.int64(first);
    e.parent = s.int64(first + 1);
    e.path = s.text(first + 2);
    e.directory = s.integer(first + 3) != 0;
    e.eltype = s.int64(first + 4);
    e.main_branch = s.int64(first + 5);
    return e;
}

VersionRecord read_version(const sql::Stmt& s, int first) {
    VersionRecord v;
    v.dbid = s.int64(first);
    v.element = s.int64(first + 1);
    v.branch = s.int64(first + 2);
    v.number = s.integer(first + 3);
    v.predecessor = s.int64(first + 4);
    v.branch_path = s.text(first + 5);
    v.checkout_view = s.text(first + 6);
    v.checkout_user = s.text(first + 7);
    v.reserved = s.integer(first + 8) != 0;
    return v;
}

}  // namespace vob_detail

namespace {

// read_element reads these by index 0 to 5, so the order here and there must change together.
const char* const kElementColumns = "dbid, parent, path, directory, eltype, main_branch";
// The prefixes v and b fit the join in query_versions, and read_version reads the columns by index
// 0 to 8. The branch path is taken from the branches table and is not stored with the version.
const char* const kVersionColumns =
    "v.dbid, v.element, v.branch, v.number, v.predecessor, b.path, v.checkout_view, v.checkout_user, v.reserved";

// The condition is pasted into the SQL as it is, so it must come from code and not from input. It
// may also carry ORDER BY and LIMIT, and it needs exactly one parameter, ?1, for arg. The tables
// go by the names v and b in it.
std::vector<VersionRecord> query_versions(sql::Db& db, const std::string& where, std::int64_t arg) {
    std::vector<VersionRecord> out;
    sql::Stmt s(db, std::string("SELECT ") + kVersionColumns +
                        " FROM versions v JOIN branches b ON b.dbid = v.branch WHERE " + where);
    s.bind(1, arg);
    while (s.step()) out.push_back(read_version(s));
    return out;
}

// Adds the object and the version row for numbered versions and checkouts alike; a checkout is a
// version with a negative number. No event is written, since the callers log different operations.
// Numbered versions are passed with empty view and user and reserved set, the same state checkin
// leaves behind.
Dbid insert_version(sql::Db& db, const ElementRecord& element, Dbid branch, int number, Dbid predecessor,
                    const std::string& view, const std::string& user, bool reserved, const std::string& content,
                    const EventInfo& event) {
    Dbid v = insert_object(db, element.directory ? kMtDirVersion : kMtFileVersion, "", event);
    sql::Stmt(db,
              "INSERT INTO versions(dbid, element, branch, number, predecessor, checkout_view, checkout_user, "
              "reserved, content) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, v)
        .bind(2, element.dbid)
        .bind(3, branch)
        .bind(4, number)
        .bind(5, predecessor)
        .bind(6, view)
        .bind(7, user)
        .bind(8, reserved ? 1 : 0)
        .bind_blob(9, content.data(), content.size())
        .run();
    return v;
}

}  // namespace

// --- elements ---

Dbid Vob::create_element(const std::string& path, bool directory, const std::string& eltype_name,
                         const std::string& content, const EventInfo& event) {
    auto parts = names::split_element_path(path);
    if (!parts) fail(kBadName, "\"" + path + "\" is not a valid element path");
    // Looking up and storing the rejoined path makes different spellings of one path meet in the
    // same row.
    std::string canonical = names::join_element_path(*parts);
    sql::Transaction tx(*db_);
    // Stays 0 for the root alone, and remove_element recognises the root by it.
    Dbid parent = 0;
    if (!parts->empty()) {
        // All parts but the last name the parent: src, lib, a.c gives the directory made of src
        // and lib. With a single part the list is empty, which is the path of the root. Parents
        // are not made on the way; they must exist.
        std::vector<std::string> dir(parts->begin(), parts->end() - 1);
        auto parent_element = find_element(names::join_element_path(dir));
        if (!parent_element) fail(kNotFound, "Directory \"" + names::join_element_path(dir) + "\" is not an element");
        if (!parent_element->directory) fail(kFailed, "\"" + parent_element->path + "\" is not a directory element");
        parent = parent_element->dbid;
    } else if (info_.root_element != 0 || well_known(kWkRootElement)) {
        // info_ is a copy from when the store was loaded and may be older than the root, so the
        // wellknown table is asked as well.
        fail(kDuplicate, "The VOB root exists already");
    }
    if (find_element(canonical)) fail(kDuplicate, "Element \"" + canonical + "\" exists already");
    std::string type_name = eltype_name.empty() ? (directory ? "directory" : "file") : eltype_name;
    auto eltype = find_type(kMtElementType, type_name);
    if (!eltype) fail(kNotFound, "Element type \"" + type_name + "\" does not exist in VOB " + info_.created_tag);
    // The rule goes by the name, in both directions: a directory must use the type "directory",
    // and a file must not. Supertypes are not considered.
    if ((type_name == "directory") != directory)
        fail(kFailed, "Element type \"" + type_name + "\" does not fit a " + (directory ? "directory" : "file"));
    auto main = well_known(kWkMainBranchType);
    if (!main) fail(kStoreDamaged, "The VOB has no main branch type");

    ElementRecord e;
    // The root has no last part to be named by, so its object is called ".".
    e.dbid = insert_object(*db_, directory ? kMtDirElement : kMtFileElement, parts->empty() ? "." : parts->back(), event);
    e.parent = parent;
    e.path = canonical;
    e.directory = directory;
    e.eltype = eltype->dbid();
    // Element and main branch refer to each other. Both objects are therefore inserted first,
    // which gives their dbids, and the two detail rows can then be written complete.
    Dbid branch = insert_object(*db_, kMtBranch, "main", event);
    // from_version 0 says that the main branch sprouts from no version.
    sql::Stmt(*db_, "INSERT INTO branches(dbid, element, brtype, from_version, path) VALUES(?, ?, ?, 0, ?)")
        .bind(1, branch)
        .bind(2, e.dbid)
        .bind(3, *main)
        .bind(4, "\\main")
        .run();
    e.main_branch = branch;
    sql::Stmt(*db_, "INSERT INTO elements(dbid, parent, path, directory, eltype, main_branch) VALUES(?, ?, ?, ?, ?, ?)")
        .bind(1, e.dbid)
        .bind(2, e.parent)
        .bind(3, e.path)
        .bind(4, directory ? 1 : 0)
        .bind(5, e.eltype)
        .bind(6, branch)
        .run();
    // An element starts with version 0, which holds the given content and has no predecessor, so a
    // checkout has something to start from.
    Dbid v0 = insert_version(*db_, e, branch, 0, 0, "", "", true, content, event);
    insert_event(*db_, e.dbid, kEvCreate, "mkelem", event);
    insert_event(*db_, branch, kEvCreate, "mkbranch", event);
    insert_event(*db_, v0, kEvCreate, "mkelem", event);
    tx.commit();
    return e.dbid;
}

std::optional<ElementRecord> Vob::element(Dbid dbid) {
    if (const ElementRecord* known = elements_read_.find(db_->snapshot(), dbid)) return *known;
    static const std::string sql = std::string("SELECT ") + kElementColumns + " FROM elements WHERE dbid = ?";
    sql::Stmt s(*db_, sql);
    s.bind(1, dbid);
    if (!s.step()) return std::nullopt;
    ElementRecord e = read_element(s);
    elements_read_.put(db_->snapshot(), dbid, e);
    return e;
}

std::optional<ElementRecord> Vob::find_element(const std::string& path) {
    auto parts = names::split_element_path(path);
    // A path that is not valid is treated like one that does not exist.
    if (!parts) return std::nullopt;
    sql::Stmt s(*db_, std::string("SELECT ") + kElementColumns + " FROM elements WHERE path = ?");
    s.bind(1, names::join_element_path(*parts));
    if (!s.step()) return std::nullopt;
    return read_element(s);
}

std::vector<ElementRecord> Vob::children(Dbid directory) {
    std::vector<ElementRecord> out;
    // Returns direct children only. The second condition keeps an element that is its own parent
    // out of its own list.
    sql::Stmt s(*db_, std::string("SELECT ") + kElementColumns + " FROM elements WHERE parent = ? AND dbid != ? ORDER BY path");
    s.bind(1, directory).bind(2, directory);
    while (s.step()) out.push_back(read_element(s));
    return out;
}

std::vector<ElementRecord> Vob::elements() {
    std::vector<ElementRecord> out;
    sql::Stmt s(*db_, std::string("SELECT ") + kElementColumns + " FROM elements ORDER BY path");
    while (s.step()) out.push_back(read_element(s));
    return out;
}

void Vob::remove_element(Dbid dbid, const EventInfo& event) {
    sql::Transaction tx(*db_);
    auto e = element(dbid);
    if (!e) fail(kNotFound, "Element " + std::to_string(dbid) + " does not exist");
    if (e->parent == 0) fail(kFailed, "The VOB root cannot be removed");
    // Elements below are not removed along with a directory; the caller has to empty it first,
    // deepest level first.
    if (e->directory && !children(dbid).empty()) fail(kFailed, "Directory \"" + e->path + "\" is not empty");
    // The versions, the branches and the element each have a row of their own in objects. One
    // statement finds them all while the versions and branches rows that lead to them are still
    // there. ?1 stands in three places but is bound once.
    sql::Stmt(*db_, "DELETE FROM objects WHERE dbid IN (SELECT dbid FROM versions WHERE element = ?1) "
                    "OR dbid IN (SELECT dbid FROM branches WHERE element = ?1) OR dbid = ?1")
        .bind(1, dbid)
        .run();
    // Triggers and locks refer to the element by number and are cleared by hand, so none is left
    // pointing at a removed object.
    sql::Stmt(*db_, "DELETE FROM triggers WHERE object = ?").bind(1, dbid).run();
    sql::Stmt(*db_, "DELETE FROM locks WHERE object = ?").bind(1, dbid).run();
    insert_event(*db_, dbid, kEvRemove, "rmelem", event);
    tx.commit();
}

// --- branches ---

Dbid Vob::create_branch(Dbid element_dbid, Dbid brtype, Dbid from_version, const EventInfo& event) {
    sql::Transaction tx(*db_);
    auto e = element(element_dbid);
    if (!e) fail(kNotFound, "Element " + std::to_string(element_dbid) + " does not exist");
    auto t = type(brtype);
    if (!t || t->object.mtype != kMtBranchType) fail(kNotFound, "Branch type " + std::to_string(brtype) + " does not exist");
    auto from = version(from_version);
    // Without the second test a branch could be rooted in a version of another element.
    if (!from || from->element != element_dbid)
        fail(kNotFound, "Version " + std::to_string(from_version) + " is not a version of \"" + e->path + "\"");
    // A checkout's content can still change through set_content, and uncheckout deletes it, so it
    // is no fixed starting point.
    if (from->checked_out()) fail(kCheckedOut, "A branch cannot sprout from a checkout");
    if (t->object.name == "main") fail(kDuplicate, "Every element has its \\main branch already");
    // The path grows from the branch of the source version: type "dev" on a version of \main gives
    // \main\dev, and "fix" on a version of that branch gives \main\dev\fix.
    std::string path = from->branch_path + "\\" + t->name();
    // One branch of a type per element (the usual "one per element" occurrence).
    sql::Stmt dup(*db_, "SELECT path FROM branches WHERE element = ? AND brtype = ?");
    dup.bind(1, element_dbid).bind(2, brtype);
    if (dup.step()) fail(kDuplicate, "Element \"" + e->path + "\" has branch " + dup.text(0) + " already");
    Dbid b = insert_object(*db_, kMtBranch, t->name(), event);
    sql::Stmt(*db_, "INSERT INTO branches(dbid, element, brtype, from_version, path) VALUES(?, ?, ?, ?, ?)")
        .bind(1, b)
        .bind(2, element_dbid)
        .bind(3, brtype)
        .bind(4, from_version)
        .bind(5, path)
        .run();
    // Version 0 of the new branch copies the content of the source version and names it as
    // predecessor, so the branch can be read before its first checkin.
    insert_version(*db_, *e, b, 0, from_version, "", "", true, content(from_version), event);
    insert_event(*db_, b, kEvCreate, "mkbranch", event);
    tx.commit();
    return b;
}

std::optional<BranchRecord> Vob::branch(Dbid dbid) {
    sql::Stmt s(*db_, "SELECT dbid, element, brtype, from_version, path FROM branches WHERE dbid = ?");
    s.bind(1, dbid);
    if (!s.step()) return std::nullopt;
    return BranchRecord{s.int64(0), s.int64(1), s.int64(2), s.int64(3), s.text(4)};
}

std::optional<BranchRecord> Vob::find_branch(Dbid element_dbid, const std::string& branch_path) {
    // The path is split and joined again so that it matches the stored form. A path without parts
    // finds nothing.
    auto parts = names::split_branch_path(branch_path);
    if (parts.empty()) return std::nullopt;
    sql::Stmt s(*db_, "SELECT dbid, element, brtype, from_version, path FROM branches WHERE element = ? AND path = ?");
    s.bind(1, element_dbid).bind(2, names::join_branch_path(parts));
    if (!s.step()) return std::nullopt;
    return BranchRecord{s.int64(0), s.int64(1), s.int64(2), s.int64(3), s.text(4)};
}

std::vector<BranchRecord> Vob::branches(Dbid element_dbid) {
    std::vector<BranchRecord> out;
    sql::Stmt s(*db_, "SELECT dbid, element, brtype, from_version, path FROM branches WHERE element = ? ORDER BY dbid");
    s.bind(1, element_dbid);
    while (s.step()) out.push_back({s.int64(0), s.int64(1), s.int64(2), s.int64(3), s.text(4)});
    return out;
}

// --- versions ---

std::optional<VersionRecord> Vob::version(Dbid dbid) {
    if (const VersionRecord* known = versions_read_.find(db_->snapshot(), dbid)) return *known;
    auto v = query_versions(*db_, "v.dbid = ?1", dbid);
    if (v.empty()) return std::nullopt;
    versions_read_.put(db_->snapshot(), dbid, v.front());
    return v.front();
}

std::vector<VersionRecord> Vob::versions(Dbid element_dbid) {
    // The comparison gives 0 for numbered versions and 1 for checkouts, so within a branch the
    // numbers 0, 1, 2 come first and checkouts last, although their negative number would sort
    // them to the front.
    return query_versions(*db_, "v.element = ?1 ORDER BY v.branch, v.number < 0, v.number", element_dbid);
}

std::vector<std::pair<Dbid, Dbid>> Vob::predecessors(Dbid element_dbid) {
    // In the order of the element index, which holds both: no sort.
    sql::Stmt s(*db_, "SELECT dbid, predecessor FROM versions WHERE element = ?1 ORDER BY dbid");
    s.bind(1, element_dbid);
    std::vector<std::pair<Dbid, Dbid>> out;
    while (s.step()) out.emplace_back(s.int64(0), s.int64(1));
    return out;
}

std::vector<VersionRecord> Vob::versions_on_branch(Dbid branch_dbid) {
    // The same order as in versions: numbered ones ascending, then checkouts.
    return query_versions(*db_, "v.branch = ?1 ORDER BY v.number < 0, v.number", branch_dbid);
}

std::optional<VersionRecord> Vob::latest(Dbid branch_dbid) {
    // Leaves checkouts out, so create_version, checkout and checkin can count on from the result.
    // A branch with no numbered version gives nullopt.
    auto v = query_versions(*db_, "v.branch = ?1 AND v.number >= 0 ORDER BY v.number DESC LIMIT 1", branch_dbid);
    if (v.empty()) return std::nullopt;
    return v.front();
}

std::optional<VersionRecord> Vob::checkout_on(Dbid branch_dbid) {
    // A branch may have several checkouts in different views; this returns the one with the lowest
    // dbid. Use versions_on_branch to see them all.
    auto v = query_versions(*db_, "v.branch = ?1 AND v.number < 0 ORDER BY v.dbid LIMIT 1", branch_dbid);
    if (v.empty()) return std::nullopt;
    return v.front();
}

std::optional<VersionRecord> Vob::find_version(Dbid element_dbid, const std::string& selector) {
    auto sel = names::parse_version_selector(selector);
    if (!sel) return std::nullopt;
    auto b = find_branch(element_dbid, names::join_branch_path(sel->branches));
    if (!b) return std::nullopt;
    switch (sel->kind) {
    case names::VersionSelector::Kind::Latest: return latest(b->dbid);
    case names::VersionSelector::Kind::CheckedOut: return checkout_on(b->dbid);
    // A plain number has no method of its own and is looked up below.
    case names::VersionSelector::Kind::Number: break;
    }
    sql::Stmt s(*db_, "SELECT dbid FROM versions WHERE branch = ? AND number = ?");
    s.bind(1, b->dbid).bind(2, sel->number);
    if (!s.step()) return std::nullopt;
    return version(s.int64(0));
}

std::string Vob::content(Dbid version_dbid) {
    sql::Stmt s(*db_, "SELECT content FROM versions WHERE dbid = ?");
    s.bind(1, version_dbid);
    // Throws for an unknown version, where version returns nullopt. An empty string therefore
    // means that the version is there and empty.
    if (!s.step()) fail(kNotFound, "Version " + std::to_string(version_dbid) + " does not exist");
    auto bytes = s.blob(0);
    return std::string(bytes.begin(), bytes.end());
}

Dbid Vob::create_version(Dbid branch_dbid, const std::string& data, const EventInfo& event) {
    sql::Transaction tx(*db_);
    auto b = branch(branch_dbid);
    if (!b) fail(kNotFound, "Branch " + std::to_string(branch_dbid) + " does not exist");
    auto e = element(b->element);
    auto last = latest(branch_dbid);
    // With 4 as the newest version the new one gets 5 and points back to 4. On a branch without
    // numbered versions it gets 0 and points to the version the branch came from.
    int number = last ? last->number + 1 : 0;
    // Adds a version without a checkout, and existing checkouts are not consulted. An unreserved
    // checkout made before this then has an outdated predecessor, and checkin will ask for a
    // merge.
    Dbid v = insert_version(*db_, *e, branch_dbid, number, last ? last->dbid : b->from_version, "", "", true, data, event);
    insert_event(*db_, v, kEvCreate, "checkin", event);
    tx.commit();
    return v;
}

Dbid Vob::checkout(Dbid branch_dbid, const std::string& view_tag, const std::string& user, bool reserved,
                   const EventInfo& event) {
    sql::Transaction tx(*db_);
    auto b = branch(branch_dbid);
    if (!b) fail(kNotFound, "Branch " + std::to_string(branch_dbid) + " does not exist");
    auto e = element(b->element);
    // Two rules for a branch: one checkout per view, and one reserved checkout in all. With a
    // reserved checkout in view "a", view "b" may still take an unreserved one but not a second
    // reserved one. The checks come before the insert so that the new row is not compared with
    // itself.
    for (const auto& v : versions_on_branch(branch_dbid)) {
        if (!v.checked_out()) continue;
        if (v.checkout_view == view_tag)
            fail(kCheckedOut, "Element \"" + e->path + "\" is checked out already in view " + view_tag);
        if (reserved && v.reserved)
            fail(kCheckedOut, "Element \"" + e->path + "\" has a reserved checkout on " + b->path + " in view " +
                                  v.checkout_view);
    }
    auto last = latest(branch_dbid);
    std::string data = last ? content(last->dbid) : std::string();
    // The checkout starts with a copy of the newest content. Its predecessor records what was
    // newest at this moment, and checkin compares it with the newest version then.
    Dbid v = insert_version(*db_, *e, branch_dbid, kCheckedOutNumber, last ? last->dbid : b->from_version, view_tag,
                            user, reserved, data, event);
    insert_event(*db_, v, kEvCheckout, "checkout", event);
    tx.commit();
    return v;
}

void Vob::set_content(Dbid version_dbid, const std::string& data) {
    sql::Transaction tx(*db_);
    auto v = version(version_dbid);
    if (!v) fail(kNotFound, "Version " + std::to_string(version_dbid) + " does not exist");
    // Numbered versions are fixed once checked in; only a checkout may have its content replaced.
    // No event is written for this.
    if (!v->checked_out()) fail(kNotCheckedOut, "Version " + v->id_string() + " is not a checkout");
    sql::Stmt(*db_, "UPDATE versions SET content = ? WHERE dbid = ?").bind_blob(1, data.data(), data.size()).bind(2, version_dbid).run();
    tx.commit();
}

int Vob::checkin(Dbid version_dbid, const std::string& data, const EventInfo& event) {
    sql::Transaction tx(*db_);
    auto v = version(version_dbid);
    if (!v) fail(kNotFound, "Version " + std::to_string(version_dbid) + " does not exist");
    if (!v->checked_out()) fail(kNotCheckedOut, "Version " + v->id_string() + " is not checked out");
    auto last = latest(v->branch);
    if (!v->reserved && last && last->dbid != v->predecessor)
        fail(kFailed, "The branch " + v->branch_path + " has a newer version than the checkout's predecessor; merge first");
    int number = last ? last->number + 1 : 0;
    sql::Stmt(*db_,
              "UPDATE versions SET number = ?, predecessor = ?, checkout_view = '', checkout_user = '', reserved = 1, "
              "content = ? WHERE dbid = ?")
        .bind(1, number)
        .bind(2, last ? last->dbid : v->predecessor)
        .bind_blob(3, data.data(), data.size())
        .bind(4, version_dbid)
        .run();
    // The checkin makes the version: its creation event, with the checkin's comment.
    insert_event(*db_, version_dbid, kEvCreate, "checkin", event);
    tx.commit();
    return number;
}

void Vob::uncheckout(Dbid version_dbid, const EventInfo& event) {
    sql::Transaction tx(*db_);
    auto v = version(version_dbid);
    if (!v) fail(kNotFound, "Version " + std::to_string(version_dbid) + " does not exist");
    if (!v->checked_out()) fail(kNotCheckedOut, "Version " + v->id_string() + " is not checked out");
    sql::Stmt(*db_, "DELETE FROM objects WHERE dbid = ?").bind(1, version_dbid).run();
    // Attributes refer to the object by number, so those set on the checkout are deleted as well.
    sql::Stmt(*db_, "DELETE FROM attributes WHERE object = ?").bind(1, version_dbid).run();
    // Logged on the element, since the checkout it concerns no longer exists.
    insert_event(*db_, v->element, kEvRemove, "uncheckout", event);
    tx.commit();
}

// The condition needs a parameter for query_versions, so the 0 is bound to ?1. This covers
// checkouts of the whole VOB, in all views.
std::vector<VersionRecord> Vob::checkouts() { return query_versions(*db_, "v.number < ?1 ORDER BY v.dbid", 0); }

// --- labels ---

void Vob::add_label(Dbid version_dbid, Dbid lbtype, bool replace, const EventInfo& event) {
    sql::Transaction tx(*db_);
    auto v = version(version_dbid);
    if (!v) fail(kNotFound, "Version " + std::to_string(version_dbid) + " does not exist");
    // A label marks a fixed state, while a checkout can still change or be deleted.
    if (v->checked_out()) fail(kCheckedOut, "A checkout cannot be labelled");
    auto t = type(lbtype);
    if (!t || t->object.mtype != kMtLabelType) fail(kNotFound, "Label type " + std::to_string(lbtype) + " does not exist");
    // A label type may sit on one version of an element at a time, which is why the labels table
    // holds the element too and the search goes by element, not by version.
    auto current = labelled_version(v->element, lbtype);
    // Labelling the same version again is refused even with replace set.
    if (current && *current == version_dbid) fail(kDuplicate, "Version " + v->id_string() + " has label " + t->name() + " already");
    if (current) {
        if (!replace) fail(kDuplicate, "Label " + t->name() + " is on another version of the element already");
        // Moving a label is a delete and an insert in one transaction. An event is written for the
        // version that receives the label; the one that loses it gets none.
        sql::Stmt(*db_, "DELETE FROM labels WHERE element = ? AND lbtype = ?").bind(1, v->element).bind(2, lbtype).run();
    }
    sql::Stmt(*db_, "INSERT INTO labels(version, lbtype, element) VALUES(?, ?, ?)")
        .bind(1, version_dbid)
        .bind(2, lbtype)
        .bind(3, v->element)
        .run();
    insert_event(*db_, version_dbid, kEvLabel, "mklabel", event);
    tx.commit();
}

void Vob::remove_label(Dbid version_dbid, Dbid lbtype, const EventInfo& event) {
    sql::Transaction tx(*db_);
    sql::Stmt(*db_, "DELETE FROM labels WHERE version = ? AND lbtype = ?").bind(1, version_dbid).bind(2, lbtype).run();
    // The count belongs to the last change on the connection, so it must be read before
    // insert_event adds a row. Zero means there was no such label, and no event is logged.
    if (db_->changes() == 0) fail(kNotFound, "Version " + std::to_string(version_dbid) + " has no such label");
    insert_event(*db_, version_dbid, kEvLabel, "rmlabel", event);
    tx.commit();
}

std::vector<LabelRecord> Vob::labels(Dbid version_dbid) {
    std::vector<LabelRecord> out;
    // The name comes from the type's object row, so a renamed label type shows its new name on
    // versions labelled before.
    sql::Stmt s(*db_, "SELECT l.version, l.lbtype, o.name FROM labels l JOIN objects o ON o.dbid = l.lbtype "
                      "WHERE l.version = ? ORDER BY o.name");
    s.bind(1, version_dbid);
    while (s.step()) out.push_back({s.int64(0), s.int64(1), s.text(2)});
    return out;
}

std::optional<Dbid> Vob::labelled_version(Dbid element_dbid, Dbid lbtype) {
    sql::Stmt s(*db_, "SELECT version FROM labels WHERE element = ? AND lbtype = ?");
    s.bind(1, element_dbid).bind(2, lbtype);
    if (!s.step()) return std::nullopt;
    return s.int64(0);
}

}  // namespace morvex
