// String tables and custom resources, registered per module.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "win/module.h"
#include "win/process.h"
#include "win/resources.h"
#include "win/text.h"

// One registered resource, and also what an HRSRC points to: FindResource returns its address,
// LoadResource passes the same pointer on as an HGLOBAL, and LockResource and SizeofResource read
// `data` from it. The handle is therefore valid only until the resource is unregistered.
struct ResourceInfo {
    std::string type;   // as registered
    UINT id;
    // A view, not a copy: the registrant's bytes must outlive the registration.
    std::string_view data;
    const void* owner;  // the registration's anchor, to withdraw it
};

namespace {

// The text is a view into either the registered wide table or the module's `converted` texts, so
// an entry must go before its storage does.
struct StringEntry {
    std::u16string_view text;
    const void* table;      // which registered table it came from
};

struct ModuleResources {
    std::map<UINT, StringEntry> strings;
    // UTF-8 tables are converted once; the texts live here while registered.
    std::map<const void*, std::vector<std::u16string>> converted;
    // Held by pointer so that a ResourceInfo keeps its address when the vector grows or is
    // compacted; callers hold these addresses as HRSRC.
    std::vector<std::unique_ptr<ResourceInfo>> resources;
};

// All registrations of the process, by owning module. The mutex guards the maps and everything in
// them, but not the views and handles already returned.
struct Registry {
    std::mutex mutex;
    std::map<HMODULE, ModuleResources> modules;
};

// Built on first use, so tables can register from static constructors in whatever order those run.
Registry& registry() {
    static auto* r = new Registry();   // never destroyed: tables are withdrawn from static destructors
    return *r;
}

// A null module means the program's main module, as in the Windows API.
HMODULE owner_of(HMODULE module) { return module ? module : GetModuleHandleW(nullptr); }

// The wide text a resource type names (MAKEINTRESOURCE ids as "#<n>").
std::string type_text(LPCWSTR type) {
    // Numbered types become text so that one comparison in find serves both kinds: type 10 turns
    // into "#10" and matches a resource registered under that text.
    if (IS_INTRESOURCE(type)) return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(type));
    return win::utf16_to_utf8(win::wide_view(type));
}

// Common lookup of the Find functions and win::find_resource. Sets the last error on failure; a
// hit returns a pointer into the registry.
HRSRC find(HMODULE module, LPCWSTR name, const std::string& type) {
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);   // resources are numbered
        return nullptr;
    }
    UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
    HMODULE owner = owner_of(module);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.modules.find(owner);
    // Tells the two errors apart: the module has the type but not this id, or it doesn't have the
    // type at all.
    bool type_seen = false;
    if (it != r.modules.end()) {
        for (const auto& res : it->second.resources) {
            // Types match without regard to case. If type and id were registered twice, the
            // earlier registration is returned.
            if (win::compare_nocase(res->type, type) != 0) continue;
            type_seen = true;
            if (res->id == id) return res.get();
        }
    }
    SetLastError(type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

}  // namespace

namespace win {

// The anchor is an address inside the registering module and decides who owns the table. Texts are
// not copied, so the table must stay alive while registered. An id that is already present keeps
// its first text.
void register_string_table(const void* anchor, const StringTableEntry* entries, std::size_t count) {
    HMODULE owner = module_of_address(anchor);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto& m = r.modules[owner];
    for (std::size_t i = 0; i < count; ++i)
        m.strings.try_emplace(entries[i].id, StringEntry{wide_view(entries[i].text), entries});
}

void register_string_table(const void* anchor, const StringTableEntryUtf8* entries, std::size_t count) {
    HMODULE owner = module_of_address(anchor);
    std::vector<std::u16string> texts;
    texts.reserve(count);
    // Converted before the lock is taken, which keeps the locked part short. A null text becomes
    // an empty string.
    for (std::size_t i = 0; i < count; ++i) texts.push_back(utf8_to_utf16(entries[i].text ? entries[i].text : ""));
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto& m = r.modules[owner];
    // The views below are taken from the stored vector, not from `texts`, which is empty after the
    // move. The vector isn't resized afterwards, so they stay valid until the table is withdrawn.
    auto& stored = m.converted[entries] = std::move(texts);
    for (std::size_t i = 0; i < count; ++i) m.strings.try_emplace(entries[i].id, StringEntry{stored[i], entries});
}

// Takes the same table pointer that was registered, with an anchor in the same module. An unknown
// module is ignored.
void unregister_string_table(const void* anchor, const void* entries) {
    HMODULE owner = module_of_address(anchor);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.modules.find(owner);
    if (it == r.modules.end()) return;
    // Entries go first, since those of a UTF-8 table view the texts that the next line frees.
    std::erase_if(it->second.strings, [&](const auto& e) { return e.second.table == entries; });
    it->second.converted.erase(entries);
}

void register_resource(const void* anchor, std::string_view type, UINT id, std::string_view data) {
    HMODULE owner = module_of_address(anchor);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.modules[owner].resources.push_back(
        std::make_unique<ResourceInfo>(ResourceInfo{std::string(type), id, data, anchor}));
}

// Stricter than the lookup: anchor, id and the exact spelling of the type must all match. Frees
// the ResourceInfo, which ends any HRSRC to it.
void unregister_resource(const void* anchor, std::string_view type, UINT id) {
    HMODULE owner = module_of_address(anchor);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.modules.find(owner);
    if (it == r.modules.end()) return;
    std::erase_if(it->second.resources,
                  [&](const auto& res) { return res->owner == anchor && res->id == id && res->type == type; });
}

// The returned view outlives the lock, so it may be used only while its table stays registered. No
// last error is set here; the LoadString functions do that.
std::optional<std::u16string_view> load_string(HMODULE module, UINT id) {
    HMODULE owner = owner_of(module);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.modules.find(owner);
    if (it == r.modules.end()) return std::nullopt;
    auto s = it->second.strings.find(id);
    if (s == it->second.strings.end()) return std::nullopt;
    return s->second.text;
}

std::optional<std::string_view> find_resource(HMODULE module, std::string_view type, UINT id) {
    HRSRC res = find(module, MAKEINTRESOURCEW(id), std::string(type));
    if (!res) return std::nullopt;
    return res->data;
}

}  // namespace win

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int cchBufferMax) {
    if (!buffer || cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto text = win::load_string(instance, id);
    // With size 0, `buffer` is really the address of a pointer, which receives the stored text
    // itself. That text is read-only and need not end in a NUL, so the returned length is what
    // bounds it.
    if (cchBufferMax == 0) {
        if (!text) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return 0;
        }
        *reinterpret_cast<LPCWSTR*>(buffer) = text->data();
        return static_cast<int>(text->size());
    }
    if (!text) {
        buffer[0] = 0;
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // One unit is kept for the NUL: a 10-unit text in a 5-unit buffer is cut to 4.
    std::size_t n = std::min(text->size(), static_cast<std::size_t>(cchBufferMax - 1));
    // Never leave half of a surrogate pair at the cut.
    if (n > 0 && n < text->size() && (*text)[n - 1] >= 0xD800 && (*text)[n - 1] <= 0xDBFF) --n;
    std::memcpy(buffer, text->data(), n * sizeof(WCHAR));
    buffer[n] = 0;
    return static_cast<int>(n);
}

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int cchBufferMax) {
    // Unlike the W form, size 0 is an error: the text is stored as UTF-16, so there is no narrow
    // text to point to.
    if (!buffer || cchBufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto text = win::load_string(instance, id);
    if (!text) {
        buffer[0] = 0;
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // Convert character by character so that a cut never splits one.
    std::string out;
    bool ok = true;
    for (std::size_t i = 0; i < text->size();) {
        // A surrogate pair is converted as one piece, because neither half is a character by
        // itself.
        std::size_t n = ((*text)[i] >= 0xD800 && (*text)[i] <= 0xDBFF && i + 1 < text->size()) ? 2 : 1;
        std::string piece = win::wide_to_narrow(text->substr(i, n), &ok);
        // Stops at the first piece that would use the NUL's byte. With a size of 4 and 2 bytes
        // written, a 2-byte character no longer fits.
        if (out.size() + piece.size() > static_cast<std::size_t>(cchBufferMax - 1)) break;
        out += piece;
        i += n;
    }
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return static_cast<int>(out.size());
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    if (!type) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    return find(module, name, type_text(type));
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    if (!type) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    std::string t = IS_INTRESOURCE(type) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(type))
                                         : win::utf16_to_utf8(win::narrow_to_wide(type));
    // Tested before the cast below, which is valid only because the pointer then carries a number
    // and no narrow text.
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return find(module, reinterpret_cast<LPCWSTR>(name), t);
}

// Registered data is already in memory, so the handle simply passes through and nothing is
// allocated.
HGLOBAL LoadResource(HMODULE, HRSRC resource) { return resource; }

// Returns the registrant's own bytes. The const_cast only serves the API's return type; callers
// must not write through it.
LPVOID LockResource(HGLOBAL data) {
    if (!data) return nullptr;
    return const_cast<char*>(static_cast<ResourceInfo*>(data)->data.data());
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    return resource ? static_cast<DWORD>(resource->data.size()) : 0;
}
