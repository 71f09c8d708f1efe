#include "hodra/mount_table.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <sstream>

#include "win/host.h"
#include "win/host_files.h"

namespace hodra {

namespace {

constexpr int kFailed = 1001, kNotMounted = 1002, kDamaged = 1006, kBusy = 1012, kExists = 1067;

// Writes two lower-case digits per byte, high half first: 0x3f becomes "3f". unhex() depends on
// the lower case.
std::string hex(const Id16& id) {
    static const char d[] = "0123456789abcdef";
    std::string s;
    for (auto b : id) {
        s += d[b >> 4];
        s += d[b & 15];
    }
    return s;
}

// Expects lower-case digits as hex() writes them: "3f" gives 3 << 4 | 15 = 63. Short text leaves
// the remaining bytes zero, and an odd last digit is ignored.
Id16 unhex(const std::string& s) {
    Id16 id{};
    auto v = [](char c) { return c >= 'a' ? c - 'a' + 10 : c - '0'; };
    for (std::size_t i = 0; i < 16 && 2 * i + 1 < s.size(); ++i)
        id[i] = static_cast<std::uint8_t>(v(s[2 * i]) << 4 | v(s[2 * i + 1]));
    return id;
}

// One field a line, "name value" with "\n" and "\\" escaped in the value.
std::string escape(const std::string& s) {
    // A line feed would end the field early, and the backslash has to be doubled so that a literal
    // backslash followed by "n" does not come back as a line feed.
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// Reads left to right and consumes each escape as a pair, so a doubled backslash never combines
// with the character after it. A single backslash at the end is kept.
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            ++i;
            out += s[i] == 'n' ? '\n' : s[i];
        } else {
            out += s[i];
        }
    }
    return out;
}

// The mount point is left out because it is the row's key. The names must match those in
// deserialise(), and the three lines of a pool must stay in this order, since pool1 starts a new
// mapping.
std::string serialise(const MountEntry& e) {
    std::ostringstream o;
    o << "flags " << e.flags << "\nhost " << escape(e.host) << "\nport " << e.broker_port << "\nfs " << escape(e.fs_name)
      << "\nobj " << escape(e.object_path) << "\nstg " << escape(e.storage) << "\nfamily " << hex(e.family)
      << "\nreplica " << hex(e.replica) << "\ntimeo " << e.timeo << "\nretrans " << e.retrans << "\nacregmax "
      << e.acregmax << "\nacregmin " << e.acregmin << "\nacdirmax " << e.acdirmax << "\nacdirmin " << e.acdirmin
      << "\nxns " << escape(e.xnsuffix) << "\nexport " << e.export_id << "\nat " << e.mounted_at << "\nby "
      << escape(e.mounted_by) << "\n";
    for (const auto& p : e.pools)
        o << "pool1 " << escape(p.first) << "\npool2 " << escape(p.path) << "\npool3 " << escape(p.object_path) << "\n";
    return o.str();
}

// Fields may come in any order, apart from the pool lines. An unknown name is skipped and a
// missing one keeps its default, so a text with more or fewer fields can still be read.
MountEntry deserialise(const std::string& mount_point, const std::string& text) {
    MountEntry e;
    e.mount_point = mount_point;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        auto sp = line.find(' ');
        // Splits at the first space only, so a value may contain spaces itself. A line without a
        // space is a name with an empty value.
        std::string name = line.substr(0, sp), value = sp == std::string::npos ? "" : unescape(line.substr(sp + 1));
        // Parsed as long long, which holds the full range of the unsigned 32-bit fields before the
        // casts. An empty value counts as 0.
        auto num = [&] { return value.empty() ? 0LL : std::stoll(value); };
        // At the end of this chain pool2 and pool3 fill the mapping that the last pool1 added;
        // without one they are ignored.
        if (name == "flags") e.flags = static_cast<std::uint32_t>(num());
        else if (name == "host") e.host = value;
        else if (name == "port") e.broker_port = static_cast<std::uint32_t>(num());
        else if (name == "fs") e.fs_name = value;
        else if (name == "obj") e.object_path = value;
        else if (name == "stg") e.storage = value;
        else if (name == "family") e.family = unhex(value);
        else if (name == "replica") e.replica = unhex(value);
        else if (name == "timeo") e.timeo = static_cast<std::int32_t>(num());
        else if (name == "retrans") e.retrans = static_cast<std::int32_t>(num());
        else if (name == "acregmax") e.acregmax = static_cast<std::int32_t>(num());
        else if (name == "acregmin") e.acregmin = static_cast<std::int32_t>(num());
        else if (name == "acdirmax") e.acdirmax = static_cast<std::int32_t>(num());
        else if (name == "acdirmin") e.acdirmin = static_cast<std::int32_t>(num());
        else if (name == "xns") e.xnsuffix = value;
        else if (name == "export") e.export_id = static_cast<std::int32_t>(num());
        else if (name == "at") e.mounted_at = num();
        else if (name == "by") e.mounted_by = value;
        else if (name == "pool1") e.pools.push_back({value, "", ""});
        else if (name == "pool2" && !e.pools.empty()) e.pools.back().path = value;
        else if (name == "pool3" && !e.pools.empty()) e.pools.back().object_path = value;
    }
    return e;
}

}  // namespace

// "/proj/" and "\proj" both become "\proj". A lone separator is kept as "\", and an empty text
// stays empty. Letter case is not changed, so it counts in comparisons.
std::string canonical_mount_point(const std::string& mount_point) {
    std::string s = mount_point;
    for (auto& c : s)
        if (c == '/') c = '\\';
    while (s.size() > 1 && s.back() == '\\') s.pop_back();
    return s;
}

struct MountTable::Impl {
    sqlite3* db = nullptr;
    std::string file;

    // The low byte of an extended SQLite code is its primary code: 517 (0x205) gives 5,
    // SQLITE_BUSY. Busy and locked become 1012, and every other error 1006. The message is fetched
    // first, before another call on the connection can replace it.
    [[noreturn]] void raise(int rc) {
        std::string why = sqlite3_errmsg(db);
        int primary = rc & 0xFF;
        throw Error(primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? kBusy : kDamaged,
                    "Mount table " + file + ": " + why);
    }
    void exec(const char* sql) {
        if (int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK) raise(rc);
    }
    // The caller has to finalize the returned statement.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr); rc != SQLITE_OK) raise(rc);
        return s;
    }
    // Runs a statement with text parameters; returns the rows' two text columns.
    std::vector<std::pair<std::string, std::string>> run(const char* sql, const std::vector<std::string>& args) {
        sqlite3_stmt* s = prepare(sql);
        // SQL parameters are numbered from 1. SQLITE_TRANSIENT makes SQLite take its own copy of
        // each text.
        for (std::size_t i = 0; i < args.size(); ++i)
            sqlite3_bind_text(s, static_cast<int>(i + 1), args[i].c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::pair<std::string, std::string>> rows;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            auto col = [&](int c) {
                const unsigned char* t = sqlite3_column_text(s, c);
                // An SQL NULL reads as an empty string.
                return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
            };
            rows.emplace_back(col(0), sqlite3_column_count(s) > 1 ? col(1) : std::string());
        }
        // Finalized before the check, so that no statement stays open when raise() throws;
        // sqlite3_close refuses a connection that still has one.
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) raise(rc);
        return rows;
    }
};

MountTable::MountTable() : MountTable(win::host_root()) {}

MountTable::MountTable(const std::filesystem::path& host_root) : impl_(std::make_unique<Impl>()) {
    std::error_code ec;
    win::make_host_folders(host_root / "hodra", ec);
    impl_->file = (host_root / "hodra" / "mounts.db").string();
    win::prepare_store_file(impl_->file);
    if (sqlite3_open_v2(impl_->file.c_str(), &impl_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        std::string why = impl_->db ? sqlite3_errmsg(impl_->db) : "cannot open";
        sqlite3_close(impl_->db);
        impl_->db = nullptr;
        throw Error(kDamaged, "Mount table " + impl_->file + ": " + why);
    }
    sqlite3_busy_timeout(impl_->db, 10000);
    try {
        impl_->exec("PRAGMA journal_mode=WAL");
        impl_->exec(
            "CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL);"
            "CREATE TABLE IF NOT EXISTS mounts(mount_point TEXT PRIMARY KEY, data TEXT NOT NULL);"
            "CREATE TABLE IF NOT EXISTS settings(name TEXT PRIMARY KEY, value TEXT NOT NULL);"
            "INSERT INTO schema_version(version) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM schema_version);");
        auto v = impl_->run("SELECT version FROM schema_version", {});
        if (v.empty() || v.front().first != "1") throw Error(kDamaged, "Mount table " + impl_->file + " has an unknown schema");
    } catch (...) {
        sqlite3_close(impl_->db);
        impl_->db = nullptr;
        throw;
    }
}

MountTable::~MountTable() {
    if (impl_ && impl_->db) sqlite3_close(impl_->db);
}

void MountTable::mount(const MountEntry& entry) {
    std::string point = canonical_mount_point(entry.mount_point);
    if (point.empty()) throw Error(kFailed, "A mount needs a mount point");
    // Works on a copy: the time and user are set here, whatever the caller's entry holds.
    MountEntry e = entry;
    e.mount_point = point;
    e.mounted_at = static_cast<std::int64_t>(std::time(nullptr));
    e.mounted_by = win::current_user_name();
    // Takes the write lock before the lookup, so no other process can add the same mount point
    // between the check and the insert.
    impl_->exec("BEGIN IMMEDIATE");
    try {
        // Without this lookup a duplicate would break the primary key, and raise() would report a
        // damaged table (1006) instead of 1067.
        if (!impl_->run("SELECT mount_point FROM mounts WHERE mount_point = ?", {point}).empty())
            throw Error(kExists, point + " is mounted already");
        impl_->run("INSERT INTO mounts(mount_point, data) VALUES(?, ?)", {point, serialise(e)});
        impl_->exec("COMMIT");
    } catch (...) {
        // Called directly and with its result ignored, so that a failing rollback cannot replace
        // the error being rethrown.
        sqlite3_exec(impl_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void MountTable::unmount(const std::string& mount_point, const Id16* replica) {
    std::string point = canonical_mount_point(mount_point);
    impl_->exec("BEGIN IMMEDIATE");
    try {
        // find() uses the same connection, so it reads inside this transaction and the row cannot
        // change before the delete.
        auto found = find(point);
        // A null replica and one of all zeros both match any entry. Otherwise all 16 bytes must
        // agree, and a mismatch gives the same 1002 as a missing mount.
        bool any = !replica || std::all_of(replica->begin(), replica->end(), [](auto b) { return b == 0; });
        if (!found || (!any && found->replica != *replica)) throw Error(kNotMounted, point + " is not mounted");
        impl_->run("DELETE FROM mounts WHERE mount_point = ?", {point});
        impl_->exec("COMMIT");
    } catch (...) {
        sqlite3_exec(impl_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

int MountTable::unmount_all() {
    impl_->exec("BEGIN IMMEDIATE");
    try {
        // Counted under the write lock, so the number is exactly what the delete removes.
        int n = static_cast<int>(impl_->run("SELECT mount_point FROM mounts", {}).size());
        impl_->exec("DELETE FROM mounts");
        impl_->exec("COMMIT");
        return n;
    } catch (...) {
        sqlite3_exec(impl_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

bool MountTable::is_mounted(const std::string& mount_point) {
    // An empty mount point can never be stored, so the query is spared.
    if (mount_point.empty()) return false;
    return !impl_->run("SELECT mount_point FROM mounts WHERE mount_point = ?", {canonical_mount_point(mount_point)}).empty();
}

std::optional<MountEntry> MountTable::find(const std::string& mount_point) {
    std::string point = canonical_mount_point(mount_point);
    auto rows = impl_->run("SELECT mount_point, data FROM mounts WHERE mount_point = ?", {point});
    if (rows.empty()) return std::nullopt;
    // The entry carries the mount point as stored, in canonical form, not as the caller spelled
    // it.
    return deserialise(rows.front().first, rows.front().second);
}

std::vector<MountEntry> MountTable::all() {
    std::vector<MountEntry> out;
    for (const auto& [point, data] : impl_->run("SELECT mount_point, data FROM mounts ORDER BY mount_point", {}))
        out.push_back(deserialise(point, data));
    return out;
}

bool MountTable::available() {
    auto rows = impl_->run("SELECT value FROM settings WHERE name = 'available'", {});
    // A table without the setting counts as available, so a new one needs no preparation. Only "0"
    // switches the driver off.
    return rows.empty() || rows.front().first != "0";
}

void MountTable::set_available(bool available) {
    // The name is the primary key, so the old value is replaced and one row remains. A single
    // statement commits by itself and needs no explicit transaction.
    impl_->run("INSERT OR REPLACE INTO settings(name, value) VALUES('available', ?)", {available ? "1" : "0"});
}

}  // namespace hodra
