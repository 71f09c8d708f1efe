#pragma once
// A fresh, empty host folder for one test: created in the system's temporary
// folder, named by TVMX_HOST for this process and every process it starts,
// and removed with everything in it when the object goes away (set
// TVMX_KEEP_HOST=1 to keep it for a look after a failing run).
#include <filesystem>
#include <string>

namespace tvmx_test {

class TempHost {
public:
    TempHost();
    ~TempHost();
    TempHost(const TempHost&) = delete;
    TempHost& operator=(const TempHost&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::string str() const { return root_.string(); }

private:
    std::filesystem::path root_;
    std::string previous_;
    bool had_previous_ = false;
};

// A scratch folder that is removed at the end of the scope (no TVMX_HOST change).
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "tvmx-tmp");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets an environment variable for this process and the processes it
// starts until the end of the scope, then puts the former value back.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string previous_;
    bool had_previous_ = false;
};

}  // namespace tvmx_test
