#pragma once
// The simulated host: the folder named by TVMX_HOST (win::host_root()) that
// holds the tag registry, the VOB storage, the views and the logs.
//
//   <host>/morvex/registry.db     tag registry, views, platform parameters
//   <host>/morvex/log/            internal-error log (internal_errors.log)
//   <host>/vobs/<name>.vbs/       one VOB's storage (vob.db)
//   <host>/views/<tag>/           a view's root; a VOB appears in it as <tag without "\">
//   <host>/views/<tag>.vws/       a view's storage
#include <filesystem>
#include <string>

namespace morvex {

class Host {
public:
    // The host of this process (TVMX_HOST, or the default of win::host_root()).
    Host();
    explicit Host(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path registry_file() const;
    std::filesystem::path log_dir() const;
    std::filesystem::path internal_error_log() const;
    std::filesystem::path vobs_dir() const;
    std::filesystem::path views_dir() const;

    // The host's name as the registry records it (the machine's host name).
    static std::string host_name();

    // True once `init` has run on this folder.
    bool initialised() const;

    // Creates the folders and the registry with its default region; running
    // it again on an initialised host changes nothing. Throws Error.
    void init();

    // Throws Error(kNoHost) when the host was never initialised.
    void require_initialised() const;

private:
    std::filesystem::path root_;
};

}  // namespace morvex
