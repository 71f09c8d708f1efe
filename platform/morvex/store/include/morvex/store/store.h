#pragma once
// The whole Morvex store of one host: the registry, the views and the VOBs,
// opened on demand and kept open for the life of the Store. One Store per
// thread; several processes may use one host at the same time.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morvex/store/config_spec.h"
#include "morvex/store/host.h"
#include "morvex/store/registry.h"
#include "morvex/store/view.h"
#include "morvex/store/vob.h"

namespace morvex {

struct VobTagRecord {
    std::string tag;              // "\proj"
    std::string region;
    Uuid family;
    Uuid replica;
    std::filesystem::path storage;
    std::string host;
    std::string global_path;      // "" when none
    bool is_public = true;
    std::string mount_options;
    std::string comment;
};

// What a pathname names: the view it lies in, the VOB, the element path
// relative to the VOB root and the version part after "@@" (as given).
struct ResolvedPath {
    ViewRecord view;
    VobTagRecord vob;
    std::string element_path;
    std::string version;          // "" when the path has no "@@"
    bool extended = false;
};

class Store {
public:
    // The store of the process's host (TVMX_HOST); kNoHost when it was
    // never initialised.
    Store();
    explicit Store(const Host& host);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const Host& host() const { return host_; }
    Registry& registry() { return *registry_; }
    Views& views() { return *views_; }

    // Makes a VOB: storage under <host>/vobs/<leaf>.vbs, the VOB object and
    // tag entries (public, empty mount options unless given), its folder in
    // every view. kDuplicate for a tag in use; nothing is left on failure.
    VobTagRecord create_vob(const std::string& tag, const std::string& comment, bool is_public = true,
                            const std::string& mount_options = {});
    // Removes tag, object entry, storage and the VOB's folders in views.
    void remove_vob(const std::string& tag);

    std::optional<VobTagRecord> find_vob_tag(const std::string& tag);            // default region
    std::optional<VobTagRecord> find_vob_by_replica(const Uuid& replica);
    std::optional<VobTagRecord> find_vob_by_family(const Uuid& family);
    std::vector<VobTagRecord> vob_tags();                                        // by tag

    // The open VOB (opened once per Store). kNotFound for an unknown tag.
    // Opening a VOB whose incoming arrows still lack their hyperlink object
    // (a store made before those were kept) adds them from the VOBs keeping
    // the hyperlinks, as far as those can be read; the open never fails for it.
    Vob& vob(const std::string& tag);
    Vob& vob_by_replica(const Uuid& replica);
    Vob& vob_at(const std::filesystem::path& storage);
    // The VOB at that storage if this Store has it open already, else null.
    Vob* open_vob(const std::filesystem::path& storage);

    // A pathname inside a view root (<host>/views/<tag>/<vob>/...), or
    // relative to `cwd` when not absolute. nullopt when it is not in a view
    // or not in a VOB there.
    std::optional<ResolvedPath> resolve(const std::string& pathname,
                                        const std::filesystem::path& cwd = {});

    // The version the view selects for the element (config spec), 0 when none.
    Dbid selected_version(const ViewRecord& view, Vob& vob, Dbid element);

private:
    void complete_arrows(Vob& vob);
    Host host_;
    std::unique_ptr<Registry> registry_;
    std::unique_ptr<Views> views_;
    std::map<std::string, std::unique_ptr<Vob>> open_;   // by storage path
};

// Converts between a registry entry and a VOB tag record.
VobTagRecord vob_tag_from_entry(const RegistryEntry& tag_entry, const RegistryEntry* object_entry);

}  // namespace morvex
