// The module table: one WinModule per loaded object, found by address.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "module_internal.h"
#include "win/module.h"
#include "win/process.h"
#include "win/text.h"

namespace {

// Gives loaded objects lasting WinModule records and builds the Windows module calls on top of the
// dynamic loader. Names, addresses and dlopen handles are all reduced to an object's base address,
// which is the key of one mutex-guarded table, and entry_for finds or makes the record there.
// Loading and freeing adjust a count in that record, while path and symbol queries start from it.
// The mutex is not recursive, so code that can run module constructors or destructors is called
// without it. The text of a load failure is kept per thread.
thread_local std::string t_load_error;

// The mutex guards both containers and also the dl and load_count fields of the entries, which
// change after an entry is published.
struct ModuleTable {
    std::mutex mutex;
    std::map<const void*, WinModule*> by_base;
    // Entries replaced because another object now sits at their base; kept so
    // that an old handle is never a dangling pointer.
    std::vector<WinModule*> retired;
};

ModuleTable& table() {
    static auto* t = new ModuleTable();   // never destroyed: used from static destructors
    return *t;
}

// The base address of the object a dlopen handle refers to.
const void* base_of_handle(void* dl) {
    link_map* map = nullptr;
    if (!dl || dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
    Dl_info info{};
    // l_ld points at the dynamic section, which lies inside the object, so dladdr yields the same
    // base that module_of_address gets. l_addr would not do: it is a load offset and is zero for a
    // program linked at a fixed address.
    if (!map->l_ld || dladdr(map->l_ld, &info) == 0) return nullptr;
    return info.dli_fbase;
}

const void* program_base() {
    static const void* base = [] {
        void* self = dlopen(nullptr, RTLD_NOW);
        const void* b = base_of_handle(self);
        return b;
    }();
    return base;
}

std::filesystem::path real_path(const char* name) {
    std::error_code ec;
    auto p = std::filesystem::canonical(name, ec);
    // Some loaded objects have no file, such as the kernel's vdso; their name is then kept as
    // given.
    return ec ? std::filesystem::path(name) : p;
}

// Finds or makes the entry for the object at `base`; caller holds the mutex.
WinModule* entry_for(const void* base, const char* loader_name) {
    auto& t = table();
    std::string name = loader_name ? loader_name : "";
    auto it = t.by_base.find(base);
    if (it != t.by_base.end()) {
        // The program is recognised by base alone, because its name arrives as "" from
        // GetModuleHandleW but may be something else from dladdr.
        if (it->second->is_program || it->second->loader_name == name) return it->second;
        // The loader can reuse an address after an unload. The old record's path and count belong
        // to the former object, so a new record is made instead of updating this one.
        t.retired.push_back(it->second);
        t.by_base.erase(it);
    }
    auto* m = new WinModule();
    m->base = base;
    m->loader_name = name;
    m->is_program = base == program_base();
    // The loader's name for the program may be empty or relative, so its path comes from
    // executable_path.
    m->path = m->is_program ? win::executable_path() : real_path(name.c_str());
    t.by_base.emplace(base, m);
    return m;
}

// Lists the files to try, best first. "foo.dll" gives foo.dll, foo.so and libfoo.so, in the given
// folder if the name has a slash, otherwise all three in module_dir and then all three in bin_dir.
std::vector<std::filesystem::path> load_candidates(const std::string& name) {
    std::filesystem::path given(name);
    std::vector<std::string> names{name};
    auto ext = given.extension().string();
    if (win::compare_nocase(ext, ".dll") == 0) {
        std::string stem = given.stem().string();
        names.push_back(stem + ".so");
        names.push_back("lib" + stem + ".so");
    }
    std::vector<std::filesystem::path> out;
    if (name.find('/') != std::string::npos) {
        // The first name still carries its folder, so filename() strips it before the parent is
        // put back.
        for (const auto& n : names) out.push_back(given.parent_path() / std::filesystem::path(n).filename());
        return out;
    }
    for (const auto& dir : {win::module_dir(), win::bin_dir()})
        for (const auto& n : names) out.push_back(dir / n);
    return out;
}

HMODULE load_library(const std::string& name) {
    if (name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        t_load_error = "empty module name";
        return nullptr;
    }
    std::string chosen;
    for (const auto& c : load_candidates(name)) {
        std::error_code ec;
        // The first existing file is final: if it then fails to load, later candidates are not
        // tried.
        if (std::filesystem::is_regular_file(c, ec)) {
            chosen = c.string();
            break;
        }
    }
    bool found_file = !chosen.empty();
    if (chosen.empty()) chosen = name;   // the system's own search (LD_LIBRARY_PATH, ...)
    // RTLD_NOW makes unresolved functions fail here instead of at their first call, and RTLD_LOCAL
    // keeps the module's symbols from resolving references in modules loaded later.
    void* dl = dlopen(chosen.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        // Reading dlerror also clears it, so it is called once and the result kept.
        const char* why = dlerror();
        t_load_error = why ? why : "cannot load " + chosen;
        SetLastError(found_file ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    const void* base = base_of_handle(dl);
    link_map* map = nullptr;
    dlinfo(dl, RTLD_DI_LINKMAP, &map);
    // The lock is taken only after dlopen, whose constructors may themselves call into this table.
    std::lock_guard lock(table().mutex);
    WinModule* m = entry_for(base, map ? map->l_name : chosen.c_str());
    // dlopen counted this load; one reference of ours is enough while any
    // LoadLibrary is outstanding.
    if (m->dl)
        dlclose(dl);
    else
        m->dl = dl;
    // After two loads the count is 2 but one dlopen reference is held; the first FreeLibrary only
    // lowers the count and the second closes the handle.
    ++m->load_count;
    return m;
}

// Compares file names without folder, case or one known extension, so "/x/Foo.so" matches
// "foo.dll". Other endings stay: "foo.so.1" keeps its ".1".
bool stem_matches(const std::filesystem::path& file, const std::string& wanted) {
    std::filesystem::path w(wanted);
    auto strip = [](std::filesystem::path p) {
        std::string ext = p.extension().string();
        if (win::compare_nocase(ext, ".so") == 0 || win::compare_nocase(ext, ".dll") == 0 ||
            win::compare_nocase(ext, ".exe") == 0)
            p.replace_extension();
        return p.filename().string();
    };
    return win::compare_nocase(strip(file), strip(w)) == 0;
}

// Looks only among objects already mapped and leaves load counts alone.
HMODULE module_by_name(const std::string& name) {
    struct Search {
        std::string name;
        const void* address = nullptr;
    } search{name};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto* s = static_cast<Search*>(data);
            // The main program is listed with an empty name; it is matched separately after the
            // walk.
            if (!info->dlpi_name || !*info->dlpi_name) return 0;
            // A name with a slash is compared by resolved path, so a symlink still finds its
            // target.
            bool match = s->name.find('/') != std::string::npos
                             ? real_path(info->dlpi_name) == real_path(s->name.c_str())
                             : stem_matches(info->dlpi_name, s->name);
            if (!match) return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type == PT_LOAD) {
                    // dlpi_addr is only an offset; adding a loadable segment's address gives a
                    // point truly inside the object, which module_of_address needs.
                    s->address = reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                    return 1;
                }
            }
            return 0;
        },
        &search);
    if (search.address) return win::module_of_address(search.address);
    // The program answers to its own name too.
    if (stem_matches(win::executable_path(), name)) return GetModuleHandleW(nullptr);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

// A result equal to size means the text was cut. With size 4, "abcdef" is stored as "abc" plus NUL
// and returns 4, while "abc" fits and returns 3.
template <typename Char>
DWORD copy_file_name(const std::basic_string<Char>& text, Char* out, DWORD size) {
    if (!out || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (text.size() + 1 > size) {
        std::memcpy(out, text.data(), (size - 1) * sizeof(Char));
        out[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(Char));
    return static_cast<DWORD>(text.size());
}

}  // namespace

namespace win {

HMODULE module_of_address(const void* address) {
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fbase) return nullptr;
    std::lock_guard lock(table().mutex);
    return entry_for(info.dli_fbase, info.dli_fname);
}

std::filesystem::path module_path(HMODULE module) {
    if (!module) module = GetModuleHandleW(nullptr);
    return module ? module->path : std::filesystem::path();
}

// Takes the table mutex for modules other than the program, so the caller must not hold it.
void* module_native_handle(HMODULE module) {
    if (!module || module->is_program) return dlopen(nullptr, RTLD_NOW);
    std::lock_guard lock(table().mutex);
    // RTLD_NOLOAD yields a handle only if the object is still mapped, so asking for a symbol
    // cannot bring an unloaded module back. The handle is cached without touching load_count.
    if (!module->dl) module->dl = dlopen(module->path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    return module->dl;
}

const std::filesystem::path& executable_path() {
    static const std::filesystem::path path = [] {
        std::error_code ec;
        auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::filesystem::path() : p;
    }();
    return path;
}

std::filesystem::path executable_dir() { return executable_path().parent_path(); }

std::string program_name() { return executable_path().stem().string(); }

std::filesystem::path module_dir() {
    // Where this library itself lives: <build>/lib, or <prefix>/lib/tvmx.
    static const std::filesystem::path dir = [] {
        auto own = module_path(this_module());
        return own.empty() ? executable_dir() : own.parent_path();
    }();
    return dir;
}

std::filesystem::path bin_dir() {
    static const std::filesystem::path dir = [] {
        auto lib = module_dir();
        // An installed library in /usr/lib/tvmx leads to /usr, and a built one in /b/lib leads to
        // /b; "bin" is then looked for there.
        auto prefix = lib.filename() == "tvmx" ? lib.parent_path().parent_path() : lib.parent_path();
        std::error_code ec;
        if (std::filesystem::is_directory(prefix / "bin", ec)) return prefix / "bin";
        return executable_dir();
    }();
    return dir;
}

// A later successful load does not clear this text, so it means something only right after a
// failure.
std::string last_load_error() { return t_load_error; }

}  // namespace win

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    if (!moduleName) {
        // The first call locks the table, so it must not be made with the mutex held.
        static HMODULE program = [] {
            std::lock_guard lock(table().mutex);
            return entry_for(program_base(), "");
        }();
        return program;
    }
    return module_by_name(win::wide_to_narrow(win::wide_view(moduleName)));
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    if (!moduleName) return GetModuleHandleW(nullptr);
    return module_by_name(moduleName);
}

HMODULE LoadLibraryW(LPCWSTR fileName) {
    // A null name becomes an empty one, which load_library rejects with ERROR_INVALID_PARAMETER.
    return load_library(fileName ? win::wide_to_narrow(win::wide_view(fileName)) : std::string());
}
HMODULE LoadLibraryA(LPCSTR fileName) { return load_library(fileName ? fileName : ""); }

BOOL FreeLibrary(HMODULE module) {
    void* dl = nullptr;
    {
        std::lock_guard lock(table().mutex);
        bool known = false;
        // The handle is compared as a bare pointer and read only once found in the table, so an
        // unknown value is refused without being dereferenced. A known module with no outstanding
        // load is refused too.
        for (const auto& [base, m] : table().by_base) known = known || m == module;
        if (!known || module->load_count == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (--module->load_count == 0) {
            // The handle is detached under the lock, so a load that comes in before the dlclose
            // below stores its own.
            dl = module->dl;
            module->dl = nullptr;
        }
    }
    // Outside the lock: unloading runs the module's destructors, which may
    // withdraw its string tables and look up modules.
    if (dl && dlclose(dl) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    if (!procName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* dl = win::module_native_handle(module);
    void* sym = dl ? dlsym(dl, procName) : nullptr;
    // A symbol whose value is null is reported as not found as well.
    if (!sym) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    auto path = win::module_path(module);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    // Here size counts wide characters; the narrow variant counts bytes.
    return copy_file_name(win::narrow_to_wide(path.string()), fileName, size);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    auto path = win::module_path(module);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return copy_file_name(path.string(), fileName, size);
}
