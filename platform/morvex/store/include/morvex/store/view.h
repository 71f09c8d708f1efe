#pragma once
// Views: dynamic or snapshot, each with a tag (kind 1 entry) and a view object
// (kind 0 entry) in the registry, a root folder and a storage folder in the
// host, a config spec and, for snapshot views, load rules.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "morvex/store/registry.h"
#include "morvex/store/uuid.h"

namespace morvex {

struct ViewRecord {
    Uuid uuid;
    std::string tag;
    std::string region;
    bool snapshot = false;
    std::filesystem::path root;      // <host>/views/<tag>
    std::filesystem::path storage;   // <host>/views/<tag>.vws
    std::string config_spec;
    std::vector<std::string> load_rules;   // snapshot views: element paths ("\proj\src")
    std::string owner;
    std::string host;
    std::string comment;
};

inline constexpr const char* kDefaultConfigSpec =
    "element * CHECKEDOUT\n"
    "element * \\main\\LATEST\n";

class Views {
public:
    explicit Views(Registry& registry);

    // Creates the view: registry entries, folders, and one folder in the root
    // per registered VOB. kDuplicate for a tag in use, kBadName for a bad tag.
    ViewRecord create(const std::string& tag, bool snapshot, const std::string& config_spec,
                      const std::vector<std::string>& load_rules, const std::string& comment);
    // Removes entries and folders; kNotFound.
    void remove(const std::string& tag);

    std::optional<ViewRecord> find(const std::string& tag);
    std::optional<ViewRecord> find(const Uuid& uuid);
    ViewRecord require(const std::string& tag);          // kNotFound
    std::vector<ViewRecord> all();                       // by tag

    void set_config_spec(const std::string& tag, const std::string& text);
    void set_load_rules(const std::string& tag, const std::vector<std::string>& rules);

    // The view whose root holds `path` (lexically, after making it absolute),
    // and the rest of the path below the root ("" at the root).
    struct PathInView {
        ViewRecord view;
        std::string rest;
    };
    std::optional<PathInView> view_of_path(const std::filesystem::path& path);

    // The process's set view: MORVEX_SET_VIEW in the environment; empty when none.
    static std::string set_view_tag();

private:
    Registry& registry_;
};

}  // namespace morvex
