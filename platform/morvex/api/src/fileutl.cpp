// Pathnames.
#include "morvex/fileutl.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "morvex/api_support.h"
#include "morvex/tbs.h"

namespace {

bool separator(char c) { return c == '/' || c == '\\'; }

// Copies the whole text or none of it. The terminator needs a byte, so a buffer of 4 holds "abc"
// but not "abcd", which leaves it empty and returns false.
bool put(const std::string& text, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return false;
    if (text.size() >= size) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// Works on the text alone once the current directory is put before a relative path, so the file
// need not exist: "/a/./b\..\c" becomes "/a/c".
std::filesystem::path lexical_absolute(const char* path) {
    std::string p = path;
    for (auto& c : p)
        if (c == '\\') c = '/';
    return std::filesystem::absolute(std::filesystem::path(p)).lexically_normal();
}

// The size test keeps the root "/" from becoming empty.
std::string without_trailing_slash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

extern "C" {

int fileutl_stat(const char* path, struct stat* st) {
    if (int fault = morvex::api::enter_call("fileutl_stat")) return fault;
    if (!path || !st) {
        errno = EINVAL;
        return TBS_ST_ERROR;
    }
    if (::stat(path, st) == 0) return 0;
    // Kept because tbs_errno2status may change errno; the caller gets both the status and the
    // original errno.
    int saved = errno;
    int status = tbs_errno2status(saved);
    errno = saved;
    return status;
}

// stat follows symbolic links, so a link whose target is gone counts as absent.
int fileutl_exists(const char* path) {
    struct stat st;
    return path && ::stat(path, &st) == 0 ? 1 : 0;
}

int fileutl_abspn(const char* path, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
    if (!path || !*path || size <= 0) return TBS_ST_ERROR;
    auto p = lexical_absolute(path);
    return put(without_trailing_slash(p.string()), buffer, static_cast<std::size_t>(size)) ? 0 : TBS_ST_ERROR;
}

// Unlike fileutl_abspn this also resolves symbolic links in the part of the path that exists. If
// that fails, the purely textual result is used.
int fileutl_absobjpn(const char* path, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
    if (!path || !*path || size <= 0) return TBS_ST_ERROR;
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(lexical_absolute(path), ec);
    if (ec) p = lexical_absolute(path);
    return put(without_trailing_slash(p.string()), buffer, static_cast<std::size_t>(size)) ? 0 : TBS_ST_ERROR;
}

// Needs two separators, a host and a non-empty share: "//host/share" passes, "//host" and
// "//host/" do not. The tests stop at the first mismatch, so a short text is not read past its
// terminator.
int fileutl_is_unc_pn(const char* path) {
    if (!path || !separator(path[0]) || !separator(path[1])) return 0;
    const char* host = path + 2;
    std::size_t host_len = std::strcspn(host, "/\\");
    if (host_len == 0 || !separator(host[host_len])) return 0;
    const char* share = host + host_len + 1;
    return std::strcspn(share, "/\\") > 0 ? 1 : 0;
}

// A leading separator is enough; a drive needs one after the colon, so "C:\x" is absolute and
// "C:x" is not.
int fileutl_is_abspn(const char* path) {
    if (!path || !*path) return 0;
    if (separator(path[0])) return 1;
    bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
    return letter && path[1] == ':' && separator(path[2]) ? 1 : 0;
}

// "/a/b/" splits into "/a" and "b", "/b" into "/" and "b", "b" into "" and "b", and "/" into "/"
// and "".
int fileutl_strip_leaf(const char* path, std::size_t dir_size, char* dir, std::size_t leaf_size, char* leaf) {
    if (dir && dir_size) dir[0] = '\0';
    if (leaf && leaf_size) leaf[0] = '\0';
    if (!path || !dir || !leaf || dir_size == 0 || leaf_size == 0) return TBS_ST_ERROR;
    std::string p = path;
    while (p.size() > 1 && separator(p.back())) p.pop_back();
    std::size_t cut = p.find_last_of("/\\");
    std::string d, l;
    if (cut == std::string::npos) {
        l = p;
    } else {
        l = p.substr(cut + 1);
        d = p.substr(0, cut);
        if (d.empty() || (d.size() == 1 && separator(d[0]))) d = p.substr(0, cut + 1);   // the root
    }
    if (!put(d, dir, dir_size) || !put(l, leaf, leaf_size)) {
        // If either part does not fit, both are emptied, so the caller does not get half a split.
        dir[0] = leaf[0] = '\0';
        return TBS_ST_ERROR;
    }
    return 0;
}

}
