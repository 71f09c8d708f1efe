#pragma once
// The tag registry: entries of four kinds, each a set of numbered string keys
// (UUID keys hold the canonical text), tag entries per region; regions; hosts;
// platform parameters. One SQLite store in the host, shared by all processes.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morvex/store/host.h"
#include "morvex/store/uuid.h"

namespace morvex {

namespace sql { class Db; }

enum RegistryKind : int {
    kRgyViewObject = 0,   // view objects, by view UUID (key 14)
    kRgyViewTag = 1,      // view tags, per region
    kRgyVobObject = 2,    // VOB objects, by replica (16) or family (15) UUID
    kRgyVobTag = 3,       // VOB tags, per region
};

enum RegistryKey : int {
    kKeyGlobalPath = 2,   // empty is stored as kNoGlobalPath
    kKeyHost = 3,
    kKeyStoragePath = 5,
    kKeyAccess = 6,       // "public" or "private" (VOB tags)
    kKeyMountOptions = 7, // VOB tags; always present, possibly empty
    kKeyRegion = 9,
    kKeyTagName = 10,
    kKeyComment = 11,
    kKeyViewUuid = 14,
    kKeyFamilyUuid = 15,
    kKeyReplicaUuid = 16,
    kKeyStringList = 18,
};

inline constexpr const char* kNoGlobalPath = "<no-gpath>";
inline constexpr const char* kDefaultRegion = "default";

// One registry entry. `id` is 0 for an entry not (yet) in the registry.
struct RegistryEntry {
    std::int64_t id = 0;
    int kind = 0;
    std::string region;                 // empty for object kinds (0, 2)
    std::map<int, std::string> keys;

    const std::string* find(int key) const;   // null when absent
};

// A page of a listing: the entries, and the id to continue after (0 = end).
struct RegistryPage {
    std::vector<RegistryEntry> entries;
    std::int64_t next = 0;
};

class Registry {
public:
    // Opens the registry of an initialised host (Error kNoHost otherwise,
    // kStoreDamaged for a damaged store).
    explicit Registry(const Host& host);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Creates the schema and the default region (Host::init calls it).
    static void create(const Host& host);

    sql::Db& db();

    // Entries. `add` returns the new id; a tag entry whose name already exists
    // in its region, or an object entry whose UUID key exists, gives kDuplicate.
    std::int64_t add(const RegistryEntry& entry);
    void replace(const RegistryEntry& entry);           // by id; kNotFound
    void remove(std::int64_t id);                        // kNotFound
    std::optional<RegistryEntry> get(std::int64_t id);

    // Entries of a kind, in a stable order (by id), with id > after, at most
    // max. Region empty = any region. A page with entries has next != 0; the
    // page after the last entry is empty with next == 0.
    RegistryPage list(int kind, const std::string& region, std::int64_t after, int max);
    // The same, restricted to entries whose key equals value exactly.
    RegistryPage find(int kind, const std::string& region, int key, const std::string& value,
                      std::int64_t after, int max);
    // The VOB tag entry named `tag` in the default region and the VOB object
    // entry of the replica it names (nullopt when there is none of either):
    // what default_region() and two find() calls give, from one look at
    // whether the store changed since they were last asked.
    std::pair<std::optional<RegistryEntry>, std::optional<RegistryEntry>> find_vob_tag_entries(const std::string& tag);

    // Regions.
    std::vector<std::string> regions();
    void add_region(const std::string& name);           // kDuplicate
    bool has_region(const std::string& name);
    std::string default_region();
    void set_default_region(const std::string& name);  // kNotFound for an unknown region

    // Hosts known to the registry (this host is added by init), each with
    // the operating-system name and option text the location broker reports
    // (empty: this machine's own operating system, no options).
    std::vector<std::string> hosts();
    void add_host(const std::string& name);
    struct HostInfo {
        std::string name;
        std::string os;
        std::string options;
    };
    std::optional<HostInfo> host(const std::string& name);   // nullopt for an unknown host
    void set_host(const HostInfo& info);                      // adds or replaces; kBadName for an empty name

    // Platform parameters by number (20: the list of default views).
    std::optional<std::string> param(int number);
    void set_param(int number, const std::string& text);
    void clear_param(int number);

private:
    RegistryPage find_in_store(int kind, const std::string& region, int key, const std::string& value,
                               std::int64_t after, int max);
    // Forgets the kept answers when the store changed; false inside a
    // transaction, where none are kept or used.
    bool refresh_memo();
    RegistryPage find_kept(bool keep, int kind, const std::string& region, int key, const std::string& value,
                           std::int64_t after, int max);
    // Answers of find() and default_region() kept while the store stays unchanged (registry.cpp).
    struct FindMemo;
    std::unique_ptr<sql::Db> db_;
    std::unique_ptr<FindMemo> memo_;
};

}  // namespace morvex
