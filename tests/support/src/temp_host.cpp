#include "tvmx_test/temp_host.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace tvmx_test {
namespace {

std::filesystem::path make_temp_dir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    return std::filesystem::path(buf.data());
}

bool keep_requested() {
    const char* keep = std::getenv("TVMX_KEEP_HOST");
    return keep && *keep && std::string(keep) != "0";
}

}  // namespace

TempHost::TempHost() {
    // The root is a subfolder of the unique folder, which is why the destructor removes
    // root_.parent_path().
    root_ = make_temp_dir("tvmx-host") / "host";
    std::filesystem::create_directories(root_);
    if (const char* prev = std::getenv("TVMX_HOST")) {
        previous_ = prev;
        had_previous_ = true;
    }
    setenv("TVMX_HOST", root_.c_str(), 1);
}

TempHost::~TempHost() {
    if (had_previous_) setenv("TVMX_HOST", previous_.c_str(), 1);
    else unsetenv("TVMX_HOST");
    if (!keep_requested()) {
        // With an error code, remove_all reports a failed removal without throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(root_.parent_path(), ec);
    }
}

TempDir::TempDir(const std::string& prefix) : path_(make_temp_dir(prefix)) {}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) {
        previous_ = old;
        had_previous_ = true;
    }
    setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (had_previous_) setenv(name_.c_str(), previous_.c_str(), 1);
    else unsetenv(name_.c_str());
}

}  // namespace tvmx_test
