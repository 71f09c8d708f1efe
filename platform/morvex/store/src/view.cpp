#include "morvex/store/view.h"

#include <cstdlib>

#include "morvex/store/config_spec.h"
#include "morvex/store/names.h"
#include "morvex/store/sqlite.h"
#include "morvex/store/status.h"
#include "win/host_files.h"

namespace morvex {

namespace {

std::string join_rules(const std::vector<std::string>& rules) {
    std::string out;
    for (const auto& r : rules) {
        // The rules are stored as one text with a newline between them, so a rule with a newline
        // inside would come back from split_rules as two.
        if (r.find('\n') != std::string::npos) fail(kBadName, "A load rule must be one line");
        if (!out.empty()) out += '\n';
        out += r;
    }
    return out;
}

std::vector<std::string> split_rules(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(pos, end - pos));
        // For the last rule end is text.size(), so pos lands one past it and the loop stops.
        // "a\nb" gives "a" with pos 2, then "b" with pos 4. Empty text gives no rules, and a
        // closing newline adds no empty one.
        pos = end + 1;
    }
    return out;
}

// The order is a contract: read_view reads these columns by index 0 to 10, and the INSERT in
// create binds them as 1 to 11. A new column has to be added in all three places.
const char* const kViewColumns =
    "uuid, tag, region, snapshot, root, storage, config_spec, load_rules, owner, host, comment";

ViewRecord read_view(const sql::Stmt& s) {
    ViewRecord v;
    // A stored UUID that does not parse becomes the null UUID here; the row is still returned.
    v.uuid = Uuid::parse(s.text(0)).value_or(Uuid{});
    v.tag = s.text(1);
    v.region = s.text(2);
    v.snapshot = s.integer(3) != 0;
    v.root = s.text(4);
    v.storage = s.text(5);
    v.config_spec = s.text(6);
    v.load_rules = split_rules(s.text(7));
    v.owner = s.text(8);
    v.host = s.text(9);
    v.comment = s.text(10);
    return v;
}

}  // namespace

Views::Views(Registry& registry) : registry_(registry) {}

ViewRecord Views::create(const std::string& tag, bool snapshot, const std::string& config_spec,
                         const std::vector<std::string>& load_rules, const std::string& comment) {
    if (!names::is_valid_view_tag(tag)) fail(kBadName, "\"" + tag + "\" is not a valid view tag");
    // A view's storage is "<tag>.vws" beside its root: a tag of that form
    // would share (and on removal delete) another view's storage.
    if (tag.size() > 4 && tag.compare(tag.size() - 4, 4, ".vws") == 0)
        fail(kBadName, "\"" + tag + "\" is not a valid view tag (it ends in \".vws\")");
    std::string spec = config_spec.empty() ? std::string(kDefaultConfigSpec) : config_spec;
    ConfigSpec::parse(spec);   // refuse a bad spec before anything is written
    auto& db = registry_.db();
    std::filesystem::path views_dir = std::filesystem::path(db.file()).parent_path().parent_path() / "views";
    ViewRecord v;
    v.uuid = Uuid::generate();
    v.tag = tag;
    v.snapshot = snapshot;
    v.root = views_dir / tag;
    v.storage = views_dir / (tag + ".vws");
    v.config_spec = spec;
    v.load_rules = load_rules;
    v.owner = EventInfo::current().user;
    v.host = Host::host_name();
    v.comment = comment;
    {
        sql::Transaction tx(db);
        v.region = registry_.default_region();
        if (find(tag)) fail(kDuplicate, "View tag \"" + tag + "\" exists already");
        RegistryEntry object;
        object.kind = kRgyViewObject;
        object.keys = {{kKeyViewUuid, v.uuid.to_string()}, {kKeyStoragePath, v.storage.string()}, {kKeyHost, v.host}};
        registry_.add(object);
        RegistryEntry entry;
        entry.kind = kRgyViewTag;
        entry.region = v.region;
        entry.keys = {{kKeyTagName, tag},          {kKeyHost, v.host},
                      {kKeyGlobalPath, v.storage.string()}, {kKeyViewUuid, v.uuid.to_string()}};
        if (!comment.empty()) entry.keys[kKeyComment] = comment;
        registry_.add(entry);
        sql::Stmt(db, std::string("INSERT INTO views(") + kViewColumns + ") VALUES(?,?,?,?,?,?,?,?,?,?,?)")
            .bind(1, v.uuid.to_string())
            .bind(2, tag)
            .bind(3, v.region)
            .bind(4, snapshot ? 1 : 0)
            .bind(5, v.root.string())
            .bind(6, v.storage.string())
            .bind(7, spec)
            .bind(8, join_rules(load_rules))
            .bind(9, v.owner)
            .bind(10, v.host)
            .bind(11, comment)
            .run();
        // Folders made here go again when the view is not made after all;
        // folders that were there before stay as they were.
        std::error_code ec;
        const bool made_root = win::make_host_folders(v.root, ec);
        const bool made_storage = !ec && win::make_host_folders(v.storage, ec);
        auto remove_made = [&] {
            std::error_code ignored;
            if (made_root) std::filesystem::remove_all(v.root, ignored);
            if (made_storage) std::filesystem::remove_all(v.storage, ignored);
        };
        if (ec) {
            remove_made();
            fail(kFailed, "Cannot create the folders of view " + tag + ": " + ec.message());
        }
        try {
            // A VOB appears in every view as the folder named by its tag.
            for (auto page = registry_.list(kRgyVobTag, v.region, 0, 256); !page.entries.empty();
                 page = registry_.list(kRgyVobTag, v.region, page.next, 256)) {
                for (const auto& e : page.entries)
                    if (auto* t = e.find(kKeyTagName))
                        if (auto leaf = names::vob_tag_leaf(*t)) win::make_host_folders(v.root / *leaf, ec);
            }
            tx.commit();
        } catch (...) {
            remove_made();
            throw;
        }
    }
    return v;
}

void Views::remove(const std::string& tag) {
    auto& db = registry_.db();
    sql::Transaction tx(db);
    auto v = find(tag);
    if (!v) fail(kNotFound, "View tag \"" + tag + "\" does not exist");
    // create adds one entry of each kind with the view's UUID, so a single page of 64 is ample for
    // a view made there.
    for (int kind : {kRgyViewTag, kRgyViewObject}) {
        auto page = registry_.find(kind, "", kKeyViewUuid, v->uuid.to_string(), 0, 64);
        for (const auto& e : page.entries) registry_.remove(e.id);
    }
    sql::Stmt(db, "DELETE FROM views WHERE tag = ?").bind(1, tag).run();
    tx.commit();
    // The folders go last because they cannot be brought back: if a step before the commit throws,
    // the view's files are untouched. Errors are dropped, so files may stay behind although the
    // view is gone from the database.
    std::error_code ec;
    std::filesystem::remove_all(v->root, ec);
    std::filesystem::remove_all(v->storage, ec);
}

std::optional<ViewRecord> Views::find(const std::string& tag) {
    sql::Stmt s(registry_.db(), std::string("SELECT ") + kViewColumns + " FROM views WHERE tag = ?");
    s.bind(1, tag);
    if (!s.step()) return std::nullopt;
    return read_view(s);
}

std::optional<ViewRecord> Views::find(const Uuid& uuid) {
    sql::Stmt s(registry_.db(), std::string("SELECT ") + kViewColumns + " FROM views WHERE uuid = ?");
    s.bind(1, uuid.to_string());
    if (!s.step()) return std::nullopt;
    return read_view(s);
}

ViewRecord Views::require(const std::string& tag) {
    auto v = find(tag);
    if (!v) fail(kNotFound, "View tag \"" + tag + "\" does not exist");
    return *v;
}

std::vector<ViewRecord> Views::all() {
    std::vector<ViewRecord> out;
    sql::Stmt s(registry_.db(), std::string("SELECT ") + kViewColumns + " FROM views ORDER BY tag");
    while (s.step()) out.push_back(read_view(s));
    return out;
}

void Views::set_config_spec(const std::string& tag, const std::string& text) {
    // The result is thrown away; the call is there to throw on a bad spec before the row changes.
    // Unlike in create, an empty text is not replaced by the default spec.
    ConfigSpec::parse(text);
    auto& db = registry_.db();
    sql::Transaction tx(db);
    // Without this an unknown tag would update no row and look like success.
    require(tag);
    sql::Stmt(db, "UPDATE views SET config_spec = ? WHERE tag = ?").bind(1, text).bind(2, tag).run();
    tx.commit();
}

void Views::set_load_rules(const std::string& tag, const std::vector<std::string>& rules) {
    auto& db = registry_.db();
    sql::Transaction tx(db);
    auto v = require(tag);
    if (!v.snapshot) fail(kFailed, "View " + tag + " is not a snapshot view; it has no load rules");
    sql::Stmt(db, "UPDATE views SET load_rules = ? WHERE tag = ?").bind(1, join_rules(rules)).bind(2, tag).run();
    tx.commit();
}

std::optional<Views::PathInView> Views::view_of_path(const std::filesystem::path& path) {
    std::filesystem::path views_dir = std::filesystem::path(registry_.db().file()).parent_path().parent_path() / "views";
    // Works on the text of the path, so the path need not exist and symbolic links are not
    // followed. With views in /srv/views, /srv/views/bob/x/../a.c gives the tag "bob" and the rest
    // "a.c".
    std::filesystem::path p = std::filesystem::absolute(path).lexically_normal();
    std::filesystem::path rel = p.lexically_relative(views_dir.lexically_normal());
    // ".." in front means the path lies outside the views folder, "." that it is the folder
    // itself, and an empty result that no relative path exists.
    if (rel.empty() || *rel.begin() == ".." || *rel.begin() == ".") return std::nullopt;
    auto it = rel.begin();
    std::string tag = it->string();
    // A path inside a storage folder finds no view here, because create refuses tags ending in
    // ".vws".
    auto v = find(tag);
    if (!v) return std::nullopt;
    std::string rest;
    for (++it; it != rel.end(); ++it) {
        // A trailing slash shows up as an empty last element; skipping it makes "bob/src/" and
        // "bob/src" give the same rest. The view's root gives an empty rest.
        if (it->empty()) continue;
        if (!rest.empty()) rest += '/';
        rest += it->string();
    }
    return PathInView{*v, rest};
}

// An unset variable and an empty one both give "". The tag is not looked up, so it may name a view
// that does not exist.
std::string Views::set_view_tag() {
    const char* v = std::getenv("MORVEX_SET_VIEW");
    return v ? v : "";
}

}  // namespace morvex
