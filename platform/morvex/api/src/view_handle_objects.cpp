// Views as running objects over the store: handles, config specs through
// files, properties, freeze state and snapshot load scopes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/stg.h"
#include "morvex/view_handle.h"
#include "win/host_files.h"

namespace {

using morvex::Error;
using morvex::api::store;

// Handles name view tags; 1-based positions in one table for both kinds.
struct HandleTable {
    std::mutex mutex;
    // Numbering starts at 1, which leaves 0 free to mean no handle; the functions that hand out
    // handles store 0 before they do any work.
    std::uint32_t next = 1;
    std::map<std::uint32_t, std::string> tags;
    std::uint32_t add(const std::string& tag) {
        std::lock_guard lock(mutex);
        tags[next] = tag;
        // The counter moves on even after handles are removed, so a freed number is not given to
        // the next view. Adding the same tag twice gives two independent handles.
        return next++;
    }
    std::string tag(std::uint32_t handle) {
        std::lock_guard lock(mutex);
        auto it = tags.find(handle);
        if (it == tags.end()) throw Error(morvex::kNotFound, "Invalid view handle " + std::to_string(handle));
        // Returns a copy made under the lock, so the text stays usable if another thread removes
        // the handle right afterwards.
        return it->second;
    }
    void remove(std::uint32_t handle) {
        std::lock_guard lock(mutex);
        // Erasing an unknown number does nothing, so freeing a handle twice or freeing 0 has no
        // effect.
        tags.erase(handle);
    }
};
// View handles and snapshot handles live in separate tables with separate counters. Number 1 can
// exist in both and name different views, so the two kinds must not be mixed.
HandleTable& view_handles() {
    static auto* table = new HandleTable;
    return *table;
}
HandleTable& ws_handles() {
    static auto* table = new HandleTable;
    return *table;
}

// A handle stores just the tag, and the record is looked up again on each call. A handle can
// therefore outlive its view, in which case the lookup is what fails.
morvex::ViewRecord view_of(view_handle_t view) { return store().views().require(view_handles().tag(view)); }

// The view's properties file: "name=value" lines.
std::filesystem::path properties_file(const morvex::ViewRecord& view) { return view.storage / "properties"; }

// A missing file gives an empty map, which callers treat as values of 0. Lines without "=" are
// skipped, a later line replaces an earlier one with the same name, and a value that is no number
// reads as 0.
std::map<std::string, int> read_properties(const morvex::ViewRecord& view) {
    std::map<std::string, int> values;
    std::ifstream in(properties_file(view));
    std::string line;
    while (std::getline(in, line)) {
        auto equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
    }
    return values;
}

void write_property(const morvex::ViewRecord& view, const std::string& name, int value) {
    auto values = read_properties(view);
    values[name] = value;
    std::filesystem::path file = properties_file(view);
    std::filesystem::path temporary = file;
    temporary += ".new";
    std::string text;
    for (const auto& [key, number] : values) text += key + "=" + std::to_string(number) + "\n";
    if (!win::write_host_file(temporary, text)) throw Error(morvex::kFailed, "Cannot write " + temporary.string());
    std::filesystem::rename(temporary, file);
}

// "\proj\src", "/proj/src" and "<view root>/proj/src" compare as "proj/src".
std::string scope_key(const std::string& pathname, const std::filesystem::path& root) {
    std::string text = pathname;
    for (char& c : text)
        if (c == '\\') c = '/';
    // The root is removed only at a folder boundary. With root "/v/a", "/v/a/src" becomes "src",
    // while "/v/ab/src" keeps its full path. A pathname equal to the root becomes an empty key.
    std::string prefix = root.generic_string();
    if (!prefix.empty() && text.compare(0, prefix.size(), prefix) == 0 &&
        (text.size() == prefix.size() || text[prefix.size()] == '/'))
        text.erase(0, prefix.size());
    while (!text.empty() && text.front() == '/') text.erase(0, 1);
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

// Yields a folder that belongs to this user alone, such as "/tmp/tvmx-1000" for uid 1000. An empty
// path signals failure, with the reason in errno.
std::filesystem::path private_temp_folder() {
    const char* base = std::getenv("TMPDIR");
    std::filesystem::path folder = std::filesystem::path(base && *base ? base : "/tmp") /
                                   ("tvmx-" + std::to_string(static_cast<unsigned long>(getuid())));
    // An existing folder is not an error here, because the check that follows decides whether it
    // may be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat info {};
    // lstat does not follow a symbolic link, so a link in this place is not taken for a folder.
    // The mode test refuses access for group or others: 0700 passes, while 0755 leaves 055 and
    // fails.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 077) != 0) {
        errno = EACCES;
        return {};
    }
    return folder;
}

// Creates and opens a new file and writes its name to path. The caller closes the stream and
// removes the file. On failure the result is null and path is not written.
std::FILE* temporary_file(char* path, int size) {
    if (!path || size <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    std::filesystem::path folder = private_temp_folder();
    if (folder.empty()) return nullptr;
    std::string pattern = (folder / "vspecXXXXXX").string();
    // Checked before mkstemp, so a buffer that is too small leaves no file behind.
    // "/tmp/tvmx-1000/vspecXXXXXX" has 26 characters and needs a size of 27.
    if (pattern.size() + 1 > static_cast<std::size_t>(size)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    // mkstemp replaces the X characters in place, so it needs a writable, terminated array.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        // close and unlink may change errno, so the reason fdopen failed is kept and put back for
        // the caller.
        int saved = errno;
        close(fd);
        unlink(name.data());
        errno = saved;
        return nullptr;
    }
    // name already ends in its terminator, so its size covers the whole C string.
    std::memcpy(path, name.data(), name.size());
    return file;
}

}  // namespace

extern "C" {

int view_get_handle_by_tag(const char* tag, int, view_handle_t* out) {
    return morvex::api::guarded("view_get_handle_by_tag", [&] {
        *out = 0;
        std::string name = tag ? tag : "";
        // The tag is checked before a handle is added, so an unknown tag uses up no number and out
        // stays 0.
        if (!store().views().find(name)) throw Error(morvex::kNotFound, "No view tag \"" + name + "\"");
        *out = view_handles().add(name);
    });
}

void view_free_handle(view_handle_t view) { view_handles().remove(view); }

int view_remove_mappings(const char* tag, int) {
    return morvex::api::guarded("view_remove_mappings", [&] { store().views().require(tag ? tag : ""); });
}

int view_mfs_unregister_tag(const char* tag, int) {
    return morvex::api::guarded("view_mfs_unregister_tag", [&] { store().views().require(tag ? tag : ""); });
}

// No process is stopped here; the call succeeds as long as the handle still leads to a view in the
// store.
int view_server_exit(view_handle_t view) {
    return morvex::api::guarded("view_server_exit", [&] { (void)view_of(view); });
}

int view_get_config_spec(view_handle_t view, const char* path, int) {
    return morvex::api::guarded("view_get_config_spec", [&] {
        morvex::ViewRecord record = view_of(view);
        std::ofstream out(path ? path : "", std::ios::binary | std::ios::trunc);
        // Load rules come first as "load" lines, followed by the selection rules. view_set_spec
        // separates them again, so a file written here can be edited and read back.
        for (const auto& rule : record.load_rules) out << "load " << rule << "\n";
        out << record.config_spec;
        // Closing before the test lets an error from the final flush be noticed as well.
        out.close();
        if (!out) throw Error(morvex::kFailed, std::string("Cannot write the config spec to ") + (path ? path : ""));
    });
}

// Splits the file into load rules and selection rules, checks both, and then updates the store.
int view_set_spec(view_handle_t view, const char* path) {
    return morvex::api::guarded("view_set_spec", [&] {
        morvex::ViewRecord record = view_of(view);
        std::ifstream in(path ? path : "", std::ios::binary);
        if (!in) throw Error(morvex::kFailed, std::string("Cannot read the config spec file ") + (path ? path : ""));
        std::ostringstream text;
        text << in.rdbuf();
        // "load" lines are a snapshot view's load rules, kept apart from the
        // selection rules; a text that is no config spec is refused.
        std::istringstream lines(text.str());
        std::string line, selection;
        std::vector<std::string> load_rules;
        while (std::getline(lines, line)) {
            std::size_t start = line.find_first_not_of(" \t");
            // The word must be followed by a space, so "loader" stays in the selection. Leading
            // blanks are allowed and trailing blanks and carriage returns are cut: "  load
            // \proj\src " gives the rule "\proj\src".
            if (start != std::string::npos && line.compare(start, 5, "load ") == 0) {
                std::string rule = line.substr(start + 5);
                while (!rule.empty() && (rule.back() == ' ' || rule.back() == '\t' || rule.back() == '\r'))
                    rule.pop_back();
                load_rules.push_back(rule);
                continue;
            }
            // getline drops the line break, so it is put back; a last line without one gains it.
            selection += line + "\n";
        }
        if (!load_rules.empty() && !record.snapshot)
            throw Error(morvex::kFailed, "Load rules are only for snapshot views (view \"" + record.tag + "\")");
        (void)morvex::ConfigSpec::parse(selection);
        // The checks above come before both store calls, so a refused text leaves the view as it
        // was.
        store().views().set_config_spec(record.tag, selection);
        // The list is passed on even when empty, so for a snapshot view the file states the
        // complete set of load rules.
        if (record.snapshot) store().views().set_load_rules(record.tag, load_rules);
    });
}

int view_inval_view(const char* tag, int, int* out) {
    return morvex::api::guarded("view_inval_view", [&] {
        if (out) *out = 0;
        store().views().require(tag ? tag : "");
    });
}

int view_frz_get_freeze_state(view_handle_t view, int* state) {
    return morvex::api::guarded("view_frz_get_freeze_state", [&] {
        // A view whose freeze state was never written reads as 0.
        auto values = read_properties(view_of(view));
        *state = values.count("freeze") ? values["freeze"] : 0;
    });
}

int view_frz_set_freeze_state(view_handle_t view, int state) {
    return morvex::api::guarded("view_frz_set_freeze_state",
                                [&] { write_property(view_of(view), "freeze", state); });
}

int view_getprop(view_handle_t view, int number, int* value) {
    return morvex::api::guarded("view_getprop", [&] {
        auto values = read_properties(view_of(view));
        // Numbered properties share the file with the freeze state; the prefix keeps them apart,
        // as in "property.3=1" next to "freeze=1".
        std::string key = "property." + std::to_string(number);
        *value = values.count(key) ? values[key] : 0;
    });
}

int view_setprop(view_handle_t view, int number, int value) {
    return morvex::api::guarded("view_setprop", [&] {
        write_property(view_of(view), "property." + std::to_string(number), value);
    });
}

int view_ws_is_ws_view(view_handle_t view, int* flag) {
    return morvex::api::guarded("view_ws_is_ws_view", [&] { *flag = view_of(view).snapshot ? 1 : 0; });
}

int ws_get_handle_by_viewh(view_handle_t view, ws_handle_t* out) {
    return morvex::api::guarded("ws_get_handle_by_viewh", [&] {
        *out = 0;
        // The new handle keeps its own copy of the tag, so it goes on working after the view
        // handle is freed.
        morvex::ViewRecord record = view_of(view);
        if (!record.snapshot) throw Error(morvex::kFailed, "The view \"" + record.tag + "\" is not a snapshot view");
        *out = ws_handles().add(record.tag);
    });
}

void ws_free_handle(ws_handle_t ws) { ws_handles().remove(ws); }

int ws_load_scopes(ws_handle_t ws, const char* const* pathnames, int count, int) {
    return morvex::api::guarded("ws_load_scopes", [&] {
        morvex::ViewRecord record = store().views().require(ws_handles().tag(ws));
        // Works on a copy of the present rules and stores it once at the end. One empty pathname
        // therefore rejects the whole call and leaves the stored rules unchanged.
        std::vector<std::string> rules = record.load_rules;
        for (int i = 0; i < count; ++i) {
            if (!pathnames || !pathnames[i] || !*pathnames[i]) throw Error(morvex::kFailed, "An empty load scope");
            std::string key = scope_key(pathnames[i], record.root);
            bool present = false;
            // Compared by key, so "/proj/src/" is recognised as the stored "\proj\src". Rules
            // added earlier in this loop take part too, which catches duplicates within one call.
            for (const auto& rule : rules) present = present || scope_key(rule, record.root) == key;
            // New rules are stored with backslashes and a leading one: the key "proj/src" becomes
            // "\proj\src", and the view root, whose key is empty, becomes "\".
            if (!present) rules.push_back("\\" + [&] {
                std::string text = key;
                for (char& c : text)
                    if (c == '/') c = '\\';
                return text;
            }());
        }
        store().views().set_load_rules(record.tag, rules);
    });
}

// On success the caller owns the array and its strings and returns them through ws_free_scopes
// with the same count. A view without load rules gives a null array and a count of 0, which
// ws_free_scopes accepts.
int ws_get_scopes(ws_handle_t ws, char*** scopes, int* count) {
    return morvex::api::guarded("ws_get_scopes", [&] {
        *scopes = nullptr;
        *count = 0;
        morvex::ViewRecord record = store().views().require(ws_handles().tag(ws));
        if (record.load_rules.empty()) return;
        // The array and its strings are separate allocations, so ws_free_scopes frees the strings
        // first and the array last.
        auto** array = static_cast<char**>(stg_malloc(sizeof(char*) * record.load_rules.size()));
        if (!array) throw Error(morvex::kFailed, "out of storage");
        for (std::size_t i = 0; i < record.load_rules.size(); ++i) array[i] = stg_strdup(record.load_rules[i].c_str());
        *scopes = array;
        *count = static_cast<int>(record.load_rules.size());
    });
}

void ws_free_scopes(char** scopes, int count) {
    if (!scopes) return;
    for (int i = 0; i < count; ++i) stg_free(scopes[i]);
    stg_free(scopes);
}

// Returns the index of the first scope that contains the pathname, or -1 if none does, so the
// order of the list matters when scopes overlap.
int fileutl_pname_scoped_by_list(char* const* scopes, int count, const char* pathname) {
    if (!scopes || !pathname) return -1;
    // A pathname inside some view root is taken relative to that root.
    std::filesystem::path root;
    // A failed store lookup is not an error here: root stays empty and the pathname is compared as
    // given.
    try {
        if (auto in_view = store().views().view_of_path(pathname)) root = in_view->view.root;
    } catch (const std::exception&) {
    }
    std::string path = scope_key(pathname, root);
    for (int i = 0; i < count; ++i) {
        if (!scopes[i]) continue;
        // A scope covers itself and what lies below it. "proj/src" covers "proj/src/a.c" but not
        // "proj/srcold", because a slash must follow the match. An empty scope, such as "\",
        // covers every pathname.
        std::string scope = scope_key(scopes[i], root);
        if (path == scope || scope.empty() ||
            (path.size() > scope.size() && path.compare(0, scope.size(), scope) == 0 && path[scope.size()] == '/'))
            return i;
    }
    return -1;
}

// Both variants open the file in binary mode, so their results do not differ.
std::FILE* fileutl_tmpfile_ext(char* path, int size) { return temporary_file(path, size); }
std::FILE* fileutl_tmpfile_ext_binary(char* path, int size) { return temporary_file(path, size); }

// A null path and a failed unlink both give -1.
int fileutl_rm(const char* path) { return path && unlink(path) == 0 ? 0 : -1; }
int unix_nt_unlink(const char* path) { return fileutl_rm(path); }

}
