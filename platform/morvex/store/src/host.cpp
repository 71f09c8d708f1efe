#include "morvex/store/host.h"

#include "morvex/store/registry.h"
#include "morvex/store/status.h"
#include "win/host.h"
#include "win/host_files.h"

namespace morvex {

Host::Host() : root_(win::host_root()) {}
Host::Host(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path Host::registry_file() const { return root_ / "morvex" / "registry.db"; }
std::filesystem::path Host::log_dir() const { return root_ / "morvex" / "log"; }
std::filesystem::path Host::internal_error_log() const { return log_dir() / "internal_errors.log"; }
std::filesystem::path Host::vobs_dir() const { return root_ / "vobs"; }
std::filesystem::path Host::views_dir() const { return root_ / "views"; }

std::string Host::host_name() { return win::computer_name(); }

bool Host::initialised() const { return std::filesystem::exists(registry_file()); }

void Host::init() {
    std::error_code ec;
    for (const auto& dir : {root_, root_ / "morvex", log_dir(), vobs_dir(), views_dir()}) {
        win::make_host_folders(dir, ec);
        if (ec) fail(kFailed, "Cannot create host folder " + dir.string() + ": " + ec.message());
    }
    Registry::create(*this);
}

void Host::require_initialised() const {
    if (!initialised())
        fail(kNoHost, "Host " + root_.string() + " is not initialised (run \"mx host init\")");
}

}  // namespace morvex
