// File-system calls in the Win32 shape.
#include "win/files.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "win/process.h"
#include "win/text.h"

namespace {

// What a find handle points to: a full listing taken when the search starts, so files added or
// removed later do not disturb a running search. find_first hands ownership to the caller, and
// FindClose deletes it.
struct FindState {
    struct Entry {
        std::string name;
        DWORD attributes;
        std::uint64_t size;
        std::int64_t modified;   // FILETIME units
    };
    std::vector<Entry> entries;
    // Index of the entry that find_next gives out next; find_first sets it to 1 because it has
    // already delivered entry 0.
    std::size_t next = 0;
};

// ENOENT is taken to mean a missing file. set_current_directory, where a missing folder is meant,
// chooses its own codes before falling back to this.
DWORD error_from_errno(int e) {
    switch (e) {
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM: return ERROR_ACCESS_DENIED;
        default: return ERROR_GEN_FAILURE;
    }
}

// Shifts the Unix epoch of 1970 to the FILETIME epoch of 1601 and counts in 100 ns steps. For 1 s
// and 250 ns the result is 116444736000000000 + 10000000 + 2; the remaining 50 ns are dropped.
std::int64_t to_filetime(const timespec& t) {
    return 116444736000000000LL + static_cast<std::int64_t>(t.tv_sec) * 10000000LL + t.tv_nsec / 100;
}

// Read-only reflects what access() says this process may do, not the mode bits alone.
// FILE_ATTRIBUTE_NORMAL is used only when no other flag applies, which is why it is chosen at the
// end.
DWORD attributes_of(const std::string& path, const struct stat& st, const std::string& name, bool link) {
    DWORD a = 0;
    if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
    if (access(path.c_str(), W_OK) != 0) a |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
    if (link) a |= FILE_ATTRIBUTE_REPARSE_POINT;
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

DWORD file_attributes(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a folder is reported as both a directory and a reparse
    // point, and a link whose target is gone fails here.
    if (stat(path.c_str(), &st) != 0) {
        SetLastError(error_from_errno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat lst {};
    bool link = lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    return attributes_of(path, st, name, link);
}

// `size` counts the NUL. For "/tmp" a size of 4 writes nothing and returns 5, the size needed; a
// size of 5 writes the text and returns 4, its length without the NUL. A caller with a buffer
// therefore knows it fitted when the result is below `size`.
template <typename Char>
DWORD copy_out(const std::basic_string<Char>& text, Char* buffer, DWORD size) {
    if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(Char));
    return static_cast<DWORD>(text.size());
}

// Doubles the buffer as long as getcwd reports it too small. Any other failure sets the last error
// and returns an empty text, which the callers take as the sign of failure.
std::string current_directory() {
    std::vector<char> buf(4096);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) {
            SetLastError(error_from_errno(errno));
            return {};
        }
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

BOOL set_current_directory(const std::string& path) {
    if (chdir(path.c_str()) != 0) {
        // errno is saved at once, before another call can change it.
        int e = errno;
        SetLastError(e == ENOTDIR ? ERROR_DIRECTORY : e == ENOENT ? ERROR_PATH_NOT_FOUND : error_from_errno(e));
        return FALSE;
    }
    return TRUE;
}

BOOL delete_file(const std::string& path) {
    struct stat st {};
    // lstat looks at the link itself, so a link to a folder can be deleted while a real folder is
    // refused. The refusal is made here because the error unlink gives for a folder differs
    // between systems. If lstat fails, unlink runs and supplies the error.
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(path.c_str()) != 0) {
        SetLastError(error_from_errno(errno));
        return FALSE;
    }
    return TRUE;
}

// Splits the path at its last separator: "*.txt" searches "." and "/x" searches "/" for "x". It
// then collects and sorts all the matches before returning the first.
HANDLE find_first(const std::string& pattern_path, FindState::Entry& first) {
    std::size_t cut = pattern_path.find_last_of("/\\");
    std::string folder = cut == std::string::npos ? "." : pattern_path.substr(0, cut);
    if (folder.empty()) folder = "/";
    std::string pattern = cut == std::string::npos ? pattern_path : pattern_path.substr(cut + 1);
    if (pattern == "*.*") pattern = "*";   // every name, with or without a dot
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto state = std::make_unique<FindState>();
    std::vector<FindState::Entry> others;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        // Leaves out names that would not fit in MAX_PATH units with their NUL.
        if (name.size() >= MAX_PATH) continue;
        // With no flags '*' also matches a leading dot, so hidden names, "." and ".." are found.
        // Upper and lower case are distinct.
        if (fnmatch(pattern.c_str(), name.c_str(), 0) != 0) continue;
        std::string full = folder + "/" + name;
        struct stat st {};
        struct stat lst {};
        bool link = lstat(full.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
        // Skips an entry that disappeared between readdir and this call; a link that still exists
        // goes on to the next line.
        if (stat(full.c_str(), &st) != 0 && !link) continue;
        if (link && stat(full.c_str(), &st) != 0) st = lst;   // a dangling link is listed as itself
        FindState::Entry entry{name, attributes_of(full, st, name, link), static_cast<std::uint64_t>(st.st_size),
                               to_filetime(st.st_mtim)};
        (name == "." || name == ".." ? state->entries : others).push_back(std::move(entry));
    }
    closedir(dir);
    // readdir gives no fixed order, so both groups are sorted by name, and "." and ".." are put
    // ahead of everything else.
    std::sort(state->entries.begin(), state->entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (auto& o : others) state->entries.push_back(std::move(o));
    if (state->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    first = state->entries[0];
    state->next = 1;
    // From here the handle is the only owner; the caller must pass it to FindClose.
    return state.release();
}

// Only null and INVALID_HANDLE_VALUE are recognised as bad. Any other value must come from
// find_first and not be closed yet. ERROR_NO_MORE_FILES lets the caller tell the normal end of the
// list from a misuse.
bool find_next(HANDLE find, FindState::Entry& entry) {
    if (!find || find == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    auto* state = static_cast<FindState*>(find);
    if (state->next >= state->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return false;
    }
    entry = state->entries[state->next++];
    return true;
}

// Fills the narrow or the wide structure; `convert` supplies the name in the matching width. All
// three times receive the modification time, the only one kept in an entry.
template <typename Data, typename Convert>
void fill(Data* data, const FindState::Entry& e, Convert convert) {
    // The zeros also end the file name, since the copy below does not write a NUL.
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = e.attributes;
    FILETIME ft{static_cast<DWORD>(static_cast<std::uint64_t>(e.modified) & 0xFFFFFFFFu),
                static_cast<DWORD>(static_cast<std::uint64_t>(e.modified) >> 32)};
    data->ftCreationTime = data->ftLastAccessTime = data->ftLastWriteTime = ft;
    // Sizes are split like times: 5 GiB (0x140000000) gives high 1 and low 0x40000000.
    data->nFileSizeHigh = static_cast<DWORD>(e.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(e.size & 0xFFFFFFFFu);
    auto name = convert(e.name);
    std::size_t n = std::min(name.size(), static_cast<std::size_t>(MAX_PATH - 1));
    std::memcpy(data->cFileName, name.data(), n * sizeof(data->cFileName[0]));
}

std::string from_wide(LPCWSTR s) { return win::wide_to_narrow(win::wide_view(s)); }
std::u16string to_wide(const std::string& s) { return win::narrow_to_wide(s); }
std::string as_is(const std::string& s) { return s; }

}  // namespace

DWORD GetFileAttributesW(LPCWSTR path) { return path ? file_attributes(from_wide(path)) : INVALID_FILE_ATTRIBUTES; }
DWORD GetFileAttributesA(LPCSTR path) { return path ? file_attributes(path) : INVALID_FILE_ATTRIBUTES; }

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
    std::string dir = current_directory();
    // Converted before copy_out, so that sizes and the result count UTF-16 units and not bytes.
    return dir.empty() ? 0 : copy_out(to_wide(dir), buffer, size);
}
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    std::string dir = current_directory();
    return dir.empty() ? 0 : copy_out(dir, buffer, size);
}
BOOL SetCurrentDirectoryW(LPCWSTR path) { return path ? set_current_directory(from_wide(path)) : FALSE; }
BOOL SetCurrentDirectoryA(LPCSTR path) { return path ? set_current_directory(path) : FALSE; }
BOOL DeleteFileW(LPCWSTR path) { return path ? delete_file(from_wide(path)) : FALSE; }
BOOL DeleteFileA(LPCSTR path) { return path ? delete_file(path) : FALSE; }

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    FindState::Entry e;
    HANDLE h = find_first(from_wide(pattern), e);
    // The caller's structure is left untouched when the search fails.
    if (h != INVALID_HANDLE_VALUE) fill(data, e, to_wide);
    return h;
}
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    FindState::Entry e;
    HANDLE h = find_first(pattern, e);
    if (h != INVALID_HANDLE_VALUE) fill(data, e, as_is);
    return h;
}
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
    FindState::Entry e;
    // The null test comes first, so a call without a structure does not use up an entry.
    if (!data || !find_next(find, e)) return FALSE;
    fill(data, e, to_wide);
    return TRUE;
}
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
    FindState::Entry e;
    if (!data || !find_next(find, e)) return FALSE;
    fill(data, e, as_is);
    return TRUE;
}
BOOL FindClose(HANDLE find) {
    if (!find || find == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Frees the whole listing. The handle must not be used or closed again afterwards.
    delete static_cast<FindState*>(find);
    return TRUE;
}

// There is nothing to start on this platform. The requested version is echoed in both fields, so a
// caller that checks what it was granted finds what it asked for.
int WSAStartup(WORD versionRequested, LPWSADATA data) {
    if (data) data->wVersion = data->wHighVersion = versionRequested;
    return 0;
}
int WSACleanup() { return 0; }
