#include "morvex/store/registry.h"

#include <sqlite3.h>

#include <tuple>

#include "morvex/store/sqlite.h"
#include "morvex/store/status.h"
#include "win/host_files.h"

namespace morvex {

namespace {
// The constructor accepts only this exact number, while create lets lower ones through and stamps
// them with it. As create only adds missing tables, a changed column would need a migration step
// there.
constexpr int kRegistrySchema = 1;

// AUTOINCREMENT keeps the ids of deleted entries from being used again. The entries_kind index
// ends in id, so a page of one kind and region can be read in id order without sorting. PRIMARY
// KEY(entry, key) allows one value per key, and a view tag is unique across all regions.
const char* const kRegistryTables = R"(
CREATE TABLE IF NOT EXISTS regions(name TEXT PRIMARY KEY);
CREATE TABLE IF NOT EXISTS settings(name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS hosts(name TEXT PRIMARY KEY);
CREATE TABLE IF NOT EXISTS params(number INTEGER PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS entries(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kind INTEGER NOT NULL,
  region TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS entries_kind ON entries(kind, region, id);
CREATE TABLE IF NOT EXISTS entry_keys(
  entry INTEGER NOT NULL REFERENCES entries(id) ON DELETE CASCADE,
  key INTEGER NOT NULL,
  value TEXT NOT NULL,
  PRIMARY KEY(entry, key));
CREATE INDEX IF NOT EXISTS entry_keys_value ON entry_keys(key, value);
CREATE TABLE IF NOT EXISTS views(
  uuid TEXT PRIMARY KEY,
  tag TEXT NOT NULL UNIQUE,
  region TEXT NOT NULL,
  snapshot INTEGER NOT NULL,
  root TEXT NOT NULL,
  storage TEXT NOT NULL,
  config_spec TEXT NOT NULL,
  load_rules TEXT NOT NULL,
  owner TEXT NOT NULL,
  host TEXT NOT NULL,
  comment TEXT NOT NULL);
)";

// Tags belong to a region; add stores object entries with an empty one.
bool is_tag_kind(int kind) { return kind == kRgyViewTag || kind == kRgyVobTag; }

// The key that names an object entry uniquely.
int identity_key(int kind) {
    switch (kind) {
    case kRgyViewObject: return kKeyViewUuid;
    case kRgyVobObject: return kKeyReplicaUuid;
    // Both tag kinds are identified by name, and add looks for that name within one region, so two
    // regions may hold the same tag.
    default: return kKeyTagName;
    }
}

// A plain range test, which needs the kinds to be contiguous. A new kind has to fall inside the
// range and be considered in is_tag_kind and identity_key as well.
void check_kind(int kind) {
    if (kind < kRgyViewObject || kind > kRgyVobTag)
        fail(kFailed, "Registry kind " + std::to_string(kind) + " does not exist");
}

// Reads rows (id, region, key, value) ordered by id into entries.
RegistryPage read_page(sql::Stmt& s, int kind) {
    RegistryPage page;
    while (s.step()) {
        std::int64_t id = s.int64(0);
        // The rows of one entry are adjacent, so a change of id starts a new entry. Rows with ids
        // 7, 7 and 9 give two entries, and next becomes 9.
        if (page.entries.empty() || page.entries.back().id != id) {
            RegistryEntry e;
            e.id = id;
            e.kind = kind;
            e.region = s.text(1);
            page.entries.push_back(std::move(e));
        }
        // The LEFT JOIN yields one row with a NULL key for an entry that has no keys; it still
        // becomes an entry, with an empty map.
        if (!s.is_null(2)) page.entries.back().keys[s.integer(2)] = s.text(3);
    }
    // An empty page has no last id to continue from, so callers end a listing on empty entries and
    // not on next.
    if (!page.entries.empty()) page.next = page.entries.back().id;
    return page;
}
}  // namespace

// The pointer leads into keys, so it must not outlive the entry. Null means the key is absent,
// which is different from an empty value.
const std::string* RegistryEntry::find(int key) const {
    auto it = keys.find(key);
    return it == keys.end() ? nullptr : &it->second;
}

void Registry::create(const Host& host) {
    win::make_host_folders(host.registry_file().parent_path());
    sql::Db db(host.registry_file(), true);
    int version = db.schema_version();
    if (version > kRegistrySchema)
        fail(kStoreDamaged, "Registry " + host.registry_file().string() + " has a newer schema (" +
                                std::to_string(version) + ")");
    sql::Transaction tx(db);
    db.exec(kRegistryTables);
    sql::Stmt(db, "INSERT OR IGNORE INTO regions(name) VALUES(?)").bind(1, kDefaultRegion).run();
    sql::Stmt(db, "INSERT OR IGNORE INTO settings(name, value) VALUES('default_region', ?)")
        .bind(1, kDefaultRegion)
        .run();
    sql::Stmt(db, "INSERT OR IGNORE INTO hosts(name) VALUES(?)").bind(1, Host::host_name()).run();
    db.set_schema_version(kRegistrySchema);
    tx.commit();
}

// A process resolves the same few tags and UUIDs many times (every property of
// an automation object looks its VOB up again). An answer is kept while no
// connection has committed a change since: PRAGMA data_version tells of other
// connections' commits, the connection's own change count of its own. Inside a
// transaction nothing is kept or used, since the transaction may roll back.
struct Registry::FindMemo {
    static constexpr std::size_t kMaxPages = 256;
    std::int64_t data_version = -1;
    std::int64_t own_changes = -1;
    std::map<std::tuple<int, std::string, int, std::string, std::int64_t, int>, RegistryPage> pages;
    std::optional<std::string> default_region;
};

// Opens without the create flag, so a missing file is an error here and does not turn into an
// empty database.
Registry::Registry(const Host& host) : memo_(std::make_unique<FindMemo>()) {
    host.require_initialised();
    db_ = std::make_unique<sql::Db>(host.registry_file(), false);
    int version = db_->schema_version();
    if (version != kRegistrySchema)
        fail(kStoreDamaged, "Registry " + host.registry_file().string() + " has schema version " +
                                std::to_string(version) + ", expected " + std::to_string(kRegistrySchema));
}

// Defined here because FindMemo is complete only in this file, and unique_ptr needs the complete
// type to delete it.
Registry::~Registry() = default;

sql::Db& Registry::db() { return *db_; }

// Returns the id of the new entry. The identity key of the kind must be present and not empty. A
// tag without a region goes into the default region; a region given for an object entry is
// dropped.
std::int64_t Registry::add(const RegistryEntry& entry) {
    check_kind(entry.kind);
    const int key = identity_key(entry.kind);
    const std::string* identity = entry.find(key);
    if (!identity || identity->empty())
        fail(kFailed, "A registry entry of kind " + std::to_string(entry.kind) + " needs key " + std::to_string(key));
    std::string region = is_tag_kind(entry.kind) ? entry.region : std::string();
    if (is_tag_kind(entry.kind) && region.empty()) region = default_region();
    if (is_tag_kind(entry.kind) && !has_region(region))
        fail(kNotFound, "The region \"" + region + "\" does not exist");

    sql::Transaction tx(*db_);
    // For an object entry the region is empty, so the search covers all regions; a tag is searched
    // in its own. The open transaction makes find bypass the memo, and its write lock keeps
    // another connection from adding the same identity before the INSERT.
    if (!find(entry.kind, region, key, *identity, 0, 1).entries.empty())
        fail(kDuplicate, "A registry entry already exists for \"" + region + ":" + *identity + "\"");
    sql::Stmt(*db_, "INSERT INTO entries(kind, region) VALUES(?, ?)").bind(1, entry.kind).bind(2, region).run();
    std::int64_t id = db_->last_insert_id();
    sql::Stmt put(*db_, "INSERT INTO entry_keys(entry, key, value) VALUES(?, ?, ?)");
    for (const auto& [k, v] : entry.keys) {
        // The region key of a tag is written once, below, from the checked region. Copying the
        // caller's value too would break PRIMARY KEY(entry, key) and might disagree with the
        // region column.
        if (k == kKeyRegion && is_tag_kind(entry.kind)) continue;
        // SQLite refuses new bindings on a statement that has been stepped and not reset, and
        // Stmt::bind does not look at the return code.
        put.reset();
        put.bind(1, id).bind(2, k).bind(3, v).run();
    }
    if (is_tag_kind(entry.kind)) {
        put.reset();
        put.bind(1, id).bind(2, static_cast<int>(kKeyRegion)).bind(3, region).run();
    }
    tx.commit();
    return id;
}

// Swaps the whole set of keys: a key that is missing from entry is gone afterwards. Kind and
// region stay as stored, whatever entry.kind and entry.region say.
void Registry::replace(const RegistryEntry& entry) {
    sql::Transaction tx(*db_);
    auto old = get(entry.id);
    if (!old) fail(kNotFound, "Registry entry " + std::to_string(entry.id) + " does not exist");
    sql::Stmt(*db_, "DELETE FROM entry_keys WHERE entry = ?").bind(1, entry.id).run();
    sql::Stmt put(*db_, "INSERT INTO entry_keys(entry, key, value) VALUES(?, ?, ?)");
    for (const auto& [k, v] : entry.keys) {
        if (k == kKeyRegion && is_tag_kind(old->kind)) continue;
        put.reset();
        put.bind(1, entry.id).bind(2, k).bind(3, v).run();
    }
    // The region column is not updated, so the region key is rebuilt from the stored entry to keep
    // the two equal.
    if (is_tag_kind(old->kind)) {
        put.reset();
        put.bind(1, entry.id).bind(2, static_cast<int>(kKeyRegion)).bind(3, old->region).run();
    }
    tx.commit();
}

// The keys go with the entry through ON DELETE CASCADE, which works only because Db turns
// foreign_keys on for each connection.
void Registry::remove(std::int64_t id) {
    sql::Transaction tx(*db_);
    sql::Stmt(*db_, "DELETE FROM entries WHERE id = ?").bind(1, id).run();
    // SQLite leaves cascaded rows out of this count, so 0 means that no entry had the id.
    if (db_->changes() == 0) fail(kNotFound, "Registry entry " + std::to_string(id) + " does not exist");
    tx.commit();
}

// No row at all means the entry does not exist; an entry without keys still gives one row, with a
// NULL key.
std::optional<RegistryEntry> Registry::get(std::int64_t id) {
    sql::Stmt s(*db_,
                "SELECT e.id, e.region, k.key, k.value, e.kind FROM entries e LEFT JOIN entry_keys k ON k.entry = e.id "
                "WHERE e.id = ?");
    s.bind(1, id);
    RegistryEntry e;
    bool found = false;
    while (s.step()) {
        found = true;
        e.id = s.int64(0);
        e.region = s.text(1);
        e.kind = s.integer(4);
        if (!s.is_null(2)) e.keys[s.integer(2)] = s.text(3);
    }
    if (!found) return std::nullopt;
    return e;
}

RegistryPage Registry::list(int kind, const std::string& region, std::int64_t after, int max) {
    check_kind(kind);
    // SQLite takes a negative LIMIT as no limit, so such a max must not reach the query.
    if (max < 1) return {};
    // One query per case, so that each page starts where the last one ended
    // (by the kind/region index, or in id order for every region) instead of
    // sorting every entry of the kind again: a listing stays linear.
    sql::Stmt s(*db_, region.empty()
                          ? "SELECT e.id, e.region, k.key, k.value FROM "
                            "(SELECT id, region FROM entries WHERE +kind = ?1 AND id > ?3 ORDER BY id LIMIT ?4) e "
                            "LEFT JOIN entry_keys k ON k.entry = e.id ORDER BY e.id"
                          : "SELECT e.id, e.region, k.key, k.value FROM "
                            "(SELECT id, region FROM entries WHERE kind = ?1 AND region = ?2 AND id > ?3 "
                            " ORDER BY id LIMIT ?4) e LEFT JOIN entry_keys k ON k.entry = e.id ORDER BY e.id");
    // In both queries LIMIT sits in the inner SELECT and so counts entries, not key rows. The plus
    // sign in +kind keeps SQLite off the entries_kind index, which is ordered by region before id.
    s.bind(1, kind).bind(3, after).bind(4, max);
    if (!region.empty()) s.bind(2, region);
    return read_page(s, kind);
}

bool Registry::refresh_memo() {
    if (sqlite3_get_autocommit(db_->handle()) == 0) return false;
    std::int64_t version = -1;
    {
        sql::Stmt v(*db_, "PRAGMA data_version");
        if (v.step()) version = v.int64(0);
    }
    std::int64_t changes = sqlite3_total_changes64(db_->handle());
    if (version != memo_->data_version || changes != memo_->own_changes ||
        memo_->pages.size() >= FindMemo::kMaxPages) {
        memo_->pages.clear();
        memo_->default_region.reset();
        memo_->data_version = version;
        memo_->own_changes = changes;
    }
    return true;
}

RegistryPage Registry::find(int kind, const std::string& region, int key, const std::string& value,
                            std::int64_t after, int max) {
    check_kind(kind);
    if (max < 1) return {};
    return find_kept(refresh_memo(), kind, region, key, value, after, max);
}

RegistryPage Registry::find_kept(bool keep, int kind, const std::string& region, int key, const std::string& value,
                                 std::int64_t after, int max) {
    auto memo_key = std::make_tuple(kind, region, key, value, after, max);
    if (keep) {
        auto it = memo_->pages.find(memo_key);
        if (it != memo_->pages.end()) return it->second;
    }
    RegistryPage page = find_in_store(kind, region, key, value, after, max);
    if (keep) memo_->pages.emplace(std::move(memo_key), page);
    return page;
}

std::pair<std::optional<RegistryEntry>, std::optional<RegistryEntry>> Registry::find_vob_tag_entries(
    const std::string& tag) {
    const bool keep = refresh_memo();
    std::string region;
    if (keep && memo_->default_region) {
        region = *memo_->default_region;
    } else {
        region = default_region();
        if (keep) memo_->default_region = region;
    }
    RegistryPage tags = find_kept(keep, kRgyVobTag, region, kKeyTagName, tag, 0, 1);
    if (tags.entries.empty()) return {};
    std::optional<RegistryEntry> object;
    if (const std::string* replica = tags.entries.front().find(kKeyReplicaUuid)) {
        RegistryPage objects = find_kept(keep, kRgyVobObject, "", kKeyReplicaUuid, *replica, 0, 1);
        if (!objects.entries.empty()) object = objects.entries.front();
    }
    return {tags.entries.front(), std::move(object)};
}

// The inner SELECT picks the matching ids, and the join then loads all keys of those entries, not
// just the one searched for. Values are compared byte by byte, so case matters.
RegistryPage Registry::find_in_store(int kind, const std::string& region, int key, const std::string& value,
                                     std::int64_t after, int max) {
    sql::Stmt s(*db_,
                "SELECT e.id, e.region, k.key, k.value FROM "
                "(SELECT id, region FROM entries WHERE kind = ?1 AND (?2 = '' OR region = ?2) AND id > ?3 "
                "   AND id IN (SELECT entry FROM entry_keys WHERE key = ?5 AND value = ?6) "
                " ORDER BY id LIMIT ?4) e LEFT JOIN entry_keys k ON k.entry = e.id ORDER BY e.id");
    s.bind(1, kind).bind(2, region).bind(3, after).bind(4, max).bind(5, key).bind(6, value);
    return read_page(s, kind);
}

std::vector<std::string> Registry::regions() {
    std::vector<std::string> out;
    sql::Stmt s(*db_, "SELECT name FROM regions ORDER BY name");
    while (s.step()) out.push_back(s.text(0));
    return out;
}

void Registry::add_region(const std::string& name) {
    if (name.empty() || name.find_first_of(" \t\n,:") != std::string::npos)
        fail(kBadName, "\"" + name + "\" is not a valid region name");
    // The check and the INSERT share one write lock, so two processes cannot both find the name
    // free.
    sql::Transaction tx(*db_);
    if (has_region(name)) fail(kDuplicate, "The region \"" + name + "\" exists already");
    sql::Stmt(*db_, "INSERT INTO regions(name) VALUES(?)").bind(1, name).run();
    tx.commit();
}

bool Registry::has_region(const std::string& name) {
    sql::Stmt s(*db_, "SELECT 1 FROM regions WHERE name = ?");
    s.bind(1, name);
    return s.step();
}

// create inserts this setting, so a registry that it set up has a row here.
std::string Registry::default_region() {
    sql::Stmt s(*db_, "SELECT value FROM settings WHERE name = 'default_region'");
    if (!s.step()) fail(kNotFound, "Unable to determine default region");
    return s.text(0);
}

// The region must exist first, because add falls back on this name for tags that give none.
void Registry::set_default_region(const std::string& name) {
    sql::Transaction tx(*db_);
    if (!has_region(name)) fail(kNotFound, "The region name \"" + name + "\" does not exist");
    sql::Stmt(*db_, "INSERT OR REPLACE INTO settings(name, value) VALUES('default_region', ?)").bind(1, name).run();
    tx.commit();
}

std::vector<std::string> Registry::hosts() {
    std::vector<std::string> out;
    sql::Stmt s(*db_, "SELECT name FROM hosts ORDER BY name");
    while (s.step()) out.push_back(s.text(0));
    return out;
}

// Adding a host that is already known changes nothing and is no error.
void Registry::add_host(const std::string& name) {
    if (name.empty()) fail(kBadName, "A host name must not be empty");
    sql::Stmt(*db_, "INSERT OR IGNORE INTO hosts(name) VALUES(?)").bind(1, name).run();
}

// A host's broker texts live in the settings table ("host-os:<name>",
// "host-options:<name>"), so hosts need no schema of their own.
std::optional<Registry::HostInfo> Registry::host(const std::string& name) {
    sql::Stmt known(*db_, "SELECT 1 FROM hosts WHERE name = ?");
    known.bind(1, name);
    // The row in hosts decides whether a host is known; broker texts alone do not make one.
    if (!known.step()) return std::nullopt;
    HostInfo info{name, {}, {}};
    sql::Stmt s(*db_, "SELECT name, value FROM settings WHERE name IN (?1, ?2)");
    // The rows come in no promised order, so each is assigned by its prefix: "host-os:alpha" fills
    // os, the other one options. A text without a row stays empty.
    s.bind(1, "host-os:" + name).bind(2, "host-options:" + name);
    while (s.step()) (s.text(0).rfind("host-os:", 0) == 0 ? info.os : info.options) = s.text(1);
    return info;
}

// Adds the host if it is new and overwrites both texts, also with empty ones.
void Registry::set_host(const HostInfo& info) {
    if (info.name.empty()) fail(kBadName, "A host name must not be empty");
    sql::Transaction tx(*db_);
    sql::Stmt(*db_, "INSERT OR IGNORE INTO hosts(name) VALUES(?)").bind(1, info.name).run();
    sql::Stmt put(*db_, "INSERT OR REPLACE INTO settings(name, value) VALUES(?, ?)");
    put.bind(1, "host-os:" + info.name).bind(2, info.os).run();
    put.reset();
    put.bind(1, "host-options:" + info.name).bind(2, info.options).run();
    tx.commit();
}

// An unset parameter gives nullopt, while one set to empty text gives an empty string.
std::optional<std::string> Registry::param(int number) {
    sql::Stmt s(*db_, "SELECT value FROM params WHERE number = ?");
    s.bind(1, number);
    if (!s.step()) return std::nullopt;
    return s.text(0);
}

void Registry::set_param(int number, const std::string& text) {
    sql::Stmt(*db_, "INSERT OR REPLACE INTO params(number, value) VALUES(?, ?)").bind(1, number).bind(2, text).run();
}

// Clearing a parameter that is not set is an error, unlike setting one twice.
void Registry::clear_param(int number) {
    sql::Stmt(*db_, "DELETE FROM params WHERE number = ?").bind(1, number).run();
    if (db_->changes() == 0) fail(kNotFound, "Platform parameter " + std::to_string(number) + " is not set");
}

}  // namespace morvex
