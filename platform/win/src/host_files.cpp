// Folders and files the stand-ins make in the host.
#include "win/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace win {
namespace {

std::error_code errno_code(int e) { return std::error_code(e, std::generic_category()); }

// Puts errno back at the end of the scope unless told not to: these helpers
// report failures through their results, and a folder that exists already is
// no failure of the caller's.
class ErrnoKept {
public:
    ErrnoKept() : saved_(errno) {}
    ~ErrnoKept() {
        if (keep_) errno = saved_;
    }
    void drop() { keep_ = false; }

private:
    int saved_;
    bool keep_ = true;
};

// mkdir with the parents made first when they are missing.
bool make_chain(const std::filesystem::path& folder, std::error_code& ec) {
    for (bool parents_made = false;; parents_made = true) {
        if (::mkdir(folder.c_str(), kHostFolderMode) == 0) return true;
        const int e = errno;
        if (e == EEXIST) {
            struct stat st {};
            if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
            ec = std::make_error_code(std::errc::not_a_directory);
            return false;
        }
        const std::filesystem::path parent = folder.parent_path();
        if (e != ENOENT || parents_made || parent.empty() || parent == folder) {
            ec = errno_code(e);
            return false;
        }
        make_chain(parent, ec);
        if (ec) return false;
    }
}

int write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

bool write_to(const std::filesystem::path& file, int flags, std::string_view text) {
    ErrnoKept kept;
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, kHostFileMode);
    bool ok = fd >= 0 && write_all(fd, text) == 0;
    ok = (fd < 0 || ::close(fd) == 0) && ok;
    if (!ok) kept.drop();
    return ok;
}

}  // namespace

bool make_host_folders(const std::filesystem::path& folder, std::error_code& ec) {
    ErrnoKept kept;
    ec.clear();
    std::filesystem::path target = folder;
    while (!target.has_filename() && target.has_relative_path()) target = target.parent_path();   // "a/b/"
    if (target.empty()) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    bool made = make_chain(target, ec);
    if (ec) kept.drop();
    return made;
}

bool make_host_folders(const std::filesystem::path& folder) {
    std::error_code ec;
    bool made = make_host_folders(folder, ec);
    if (ec) throw std::filesystem::filesystem_error("cannot create directories", folder, ec);
    return made;
}

bool make_shared_host_folder(const std::filesystem::path& folder, std::error_code& ec) {
    if (!make_host_folders(folder, ec)) return false;
    ErrnoKept kept;
    // chmod sets every bit: keep the setgid bit the folder may have from its parent.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || ::chmod(folder.c_str(), (st.st_mode & 07777) | S_ISVTX) != 0) {
        ec = errno_code(errno);
        kept.drop();
    }
    return !ec;
}

void prepare_store_file(const std::filesystem::path& file) {
    ErrnoKept kept;
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kHostFileMode);
    if (fd >= 0) ::close(fd);
}

bool append_host_file(const std::filesystem::path& file, std::string_view text) {
    return write_to(file, O_APPEND, text);
}

bool write_host_file(const std::filesystem::path& file, std::string_view text) {
    return write_to(file, O_TRUNC, text);
}

}  // namespace win
