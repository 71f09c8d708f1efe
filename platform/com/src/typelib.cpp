// Declared type libraries and the ITypeLib / ITypeInfo objects over them.
#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <tuple>
#include <vector>

#include "com/dual_dispatch.h"
#include "com/single_unknown.h"
#include "typelib_internal.h"
#include "win/module.h"
#include "win/text.h"

namespace {

// --- declared libraries and the dispatch cache ---------------------------------

struct Declared {
    // Belongs to the declaring module and is not freed here. Its address also tells file_of which
    // module that is.
    const com::TypeLibDesc* desc;
    std::filesystem::path file;  // found when first needed
    bool file_known = false;
};

using CacheKey = std::tuple<GUID, WORD, WORD, GUID>;
// GUIDs have no order of their own, so their bytes are compared. The order means nothing but is
// consistent, which is what the map needs; library, major, minor and interface are compared in
// turn.
struct CacheKeyLess {
    bool operator()(const CacheKey& a, const CacheKey& b) const {
        int c = std::memcmp(&std::get<0>(a), &std::get<0>(b), sizeof(GUID));
        if (c != 0) return c < 0;
        if (std::get<1>(a) != std::get<1>(b)) return std::get<1>(a) < std::get<1>(b);
        if (std::get<2>(a) != std::get<2>(b)) return std::get<2>(a) < std::get<2>(b);
        return std::memcmp(&std::get<3>(a), &std::get<3>(b), sizeof(GUID)) < 0;
    }
};
struct CacheEntry {
    // The entry holds one reference, released by withdraw_type_library.
    ITypeInfo* info;
    // Lets withdraw_type_library find all entries of one declaration, whatever version they were
    // asked for under.
    const com::TypeLibDesc* desc;
};

// The loaded libraries behind the cache, so that each further interface of a
// library is found without reading the registry again.
using LibKey = std::tuple<GUID, WORD, WORD>;
// The same order as CacheKeyLess without the interface.
struct LibKeyLess {
    bool operator()(const LibKey& a, const LibKey& b) const {
        int c = std::memcmp(&std::get<0>(a), &std::get<0>(b), sizeof(GUID));
        if (c != 0) return c < 0;
        if (std::get<1>(a) != std::get<1>(b)) return std::get<1>(a) < std::get<1>(b);
        return std::get<2>(a) < std::get<2>(b);
    }
};
struct LibEntry {
    // Also one reference held by the table.
    ITypeLib* lib;
    const com::TypeLibDesc* desc;
};

struct Tables {
    // Guards all three containers. It is recursive because dispatch_type_info holds it while
    // calling declared_library, which locks it again.
    std::recursive_mutex mutex;
    std::vector<Declared> declared;
    std::map<CacheKey, CacheEntry, CacheKeyLess> cache;
    std::map<LibKey, LibEntry, LibKeyLess> libs;
};

// Created on first use, so a static constructor in another source file can declare a library
// before this file's own statics are set up.
Tables& tables() {
    static Tables* t = new Tables;  // used by module destructors until the process ends
    return *t;
}

// Writes the found path back into d, so call it with the table mutex held. An empty path is
// remembered too and not looked up again.
std::filesystem::path file_of(Declared& d) {
    if (!d.file_known) {
        d.file = win::module_path(win::module_of_address(d.desc));
        d.file_known = true;
    }
    return d.file;
}

BSTR alloc_text(const char16_t* text) { return text ? SysAllocString(text) : nullptr; }

// --- ITypeInfo ----------------------------------------------------------------

class TypeInfo final : public com::SingleUnknown<TypeInfo, ITypeInfo> {
public:
    // Indices run over the interfaces first, then the coclasses: with 3 interfaces, index 3 is the
    // first coclass. The caller must have checked the range. The reference on the library keeps it
    // alive as long as this object.
    TypeInfo(ITypeLib* lib, const com::TypeLibDesc* lib_desc, UINT index) : lib_(lib), lib_desc_(lib_desc), index_(index) {
        lib_->AddRef();
        if (index < lib_desc->interfaces.size())
            interface_ = &lib_desc->interfaces[index];
        else
            coclass_ = &lib_desc->coclasses[index - lib_desc->interfaces.size()];
    }

    // The attributes are allocated with new, so they have to come back through ReleaseTypeAttr.
    // The same holds for GetFuncDesc and ReleaseFuncDesc.
    HRESULT GetTypeAttr(TYPEATTR** out) override {
        if (!out) return E_INVALIDARG;
        auto* attr = new (std::nothrow) TYPEATTR{};
        if (!attr) return E_OUTOFMEMORY;
        attr->lcid = lib_desc_->lcid;
        attr->wMajorVerNum = lib_desc_->major;
        attr->wMinorVerNum = lib_desc_->minor;
        if (interface_) {
            attr->guid = *interface_->iid;
            attr->typekind = TKIND_INTERFACE;
            attr->cFuncs = WORD(interface_->members.size());
            attr->wTypeFlags = interface_->flags;
            short slots = 7;
            // The table size follows the highest slot rather than the number of members, as slots
            // may have gaps. A highest slot of 9 gives 10 slots, or 80 bytes with 8-byte pointers;
            // below 7 the starting value stands.
            for (const auto& m : interface_->members) slots = std::max<short>(slots, short(m.slot + 1));
            attr->cbSizeVft = WORD(slots * sizeof(void*));
        } else {
            attr->guid = *coclass_->clsid;
            attr->typekind = TKIND_COCLASS;
            attr->cImplTypes = WORD(coclass_->interfaces.size());
            attr->wTypeFlags = coclass_->flags;
        }
        *out = attr;
        return S_OK;
    }
    void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }

    HRESULT GetFuncDesc(UINT index, FUNCDESC** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        // A coclass has no members of its own, so any index fails for it.
        if (!interface_ || index >= interface_->members.size()) return TYPE_E_ELEMENTNOTFOUND;
        const com::MemberDesc& m = interface_->members[index];
        auto* f = new (std::nothrow) FUNCDESC{};
        if (!f) return E_OUTOFMEMORY;
        f->memid = m.dispid;
        f->invkind = m.kind;
        f->callconv = CC_STDCALL;
        f->cParams = SHORT(m.params.size());
        for (const auto& p : m.params)
            if (p.flags & PARAMFLAG_FOPT) ++f->cParamsOpt;
        f->oVft = SHORT(m.slot * sizeof(void*));
        // Points into the library description, not to a copy, so it is valid as long as that
        // description.
        f->member = &m;
        *out = f;
        return S_OK;
    }
    void ReleaseFuncDesc(FUNCDESC* f) override { delete f; }

    // Writes the member's name and then its parameter names in order, up to max, and sets *count
    // to the number written. The caller frees the strings. A parameter without a name takes a
    // place with a null entry.
    HRESULT GetNames(MEMBERID memid, BSTR* names, UINT max, UINT* count) override {
        if (!names || !count) return E_INVALIDARG;
        *count = 0;
        const com::MemberDesc* m = find(memid);
        if (!m) return TYPE_E_ELEMENTNOTFOUND;
        if (max == 0) return S_OK;
        names[(*count)++] = alloc_text(m->name);
        for (const auto& p : m->params) {
            if (*count >= max) break;
            names[(*count)++] = alloc_text(p.name);
        }
        return S_OK;
    }

    // names[0] is the member and the rest are its parameters, whose ids are their positions. For a
    // member with the parameters path and mode, the name mode gets id 1.
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
        if (!names || !ids) return E_INVALIDARG;
        if (count == 0) return S_OK;
        // Set beforehand so that names left unresolved read DISPID_UNKNOWN on every later return.
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        if (!interface_) return DISP_E_UNKNOWNNAME;
        const com::MemberDesc* member = nullptr;
        std::u16string_view wanted = win::wide_view(names[0]);
        for (const auto& m : interface_->members) {
            if (win::equal_nocase(win::wide_view(m.name), wanted)) {
                member = &m;
                break;
            }
        }
        if (!member) return DISP_E_UNKNOWNNAME;
        ids[0] = member->dispid;
        HRESULT hr = S_OK;
        for (UINT i = 1; i < count; ++i) {
            std::u16string_view param = win::wide_view(names[i]);
            for (std::size_t k = 0; k < member->params.size(); ++k)
                if (win::equal_nocase(win::wide_view(member->params[k].name), param)) ids[i] = DISPID(k);
            // One unknown parameter makes the whole call fail, but the loop goes on so the other
            // ids are still filled in.
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }

    HRESULT Invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* arg_err) override {
        // A coclass describes interfaces, not callable members.
        if (!interface_) return TYPE_E_WRONGTYPEKIND;
        return com::detail::invoke_member(*interface_, instance, memid, flags, params, result, excep, arg_err);
    }

    HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* context, BSTR* file) override {
        const char16_t* n = nullptr;
        const char16_t* h = nullptr;
        // MEMBERID_NIL asks about the type itself. Each out pointer may be null when the caller
        // does not want that value.
        if (memid == MEMBERID_NIL) {
            n = interface_ ? interface_->name : coclass_->name;
            h = interface_ ? interface_->help : coclass_->help;
        } else {
            const com::MemberDesc* m = find(memid);
            if (!m) return TYPE_E_ELEMENTNOTFOUND;
            n = m->name;
            h = m->help;
        }
        if (name) *name = alloc_text(n);
        if (doc) *doc = alloc_text(h);
        if (context) *context = 0;
        if (file) *file = nullptr;
        return S_OK;
    }

    HRESULT GetImplTypeFlags(UINT index, INT* flags) override {
        if (!flags) return E_INVALIDARG;
        if (!coclass_ || index >= coclass_->interfaces.size()) return TYPE_E_ELEMENTNOTFOUND;
        *flags = coclass_->interfaces[index].flags;
        return S_OK;
    }
    HRESULT GetImplTypeInfo(UINT index, ITypeInfo** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        if (!coclass_ || index >= coclass_->interfaces.size()) return TYPE_E_ELEMENTNOTFOUND;
        // The interface is looked up in the same library, so one declared elsewhere is reported as
        // not found even though the coclass lists it.
        return lib_->GetTypeInfoOfGuid(*coclass_->interfaces[index].iid, out);
    }
    HRESULT GetContainingTypeLib(ITypeLib** out, UINT* index) override {
        if (out) {
            *out = lib_;
            lib_->AddRef();
        }
        if (index) *index = index_;
        return S_OK;
    }

private:
    friend class com::SingleUnknown<TypeInfo, ITypeInfo>;
    // Matches the AddRef in the constructor.
    ~TypeInfo() { lib_->Release(); }

    // Looks at the memid alone. Where a getter and a setter share it, the first one declared
    // supplies the names and help text.
    const com::MemberDesc* find(MEMBERID memid) const {
        if (!interface_) return nullptr;
        for (const auto& m : interface_->members)
            if (m.dispid == memid) return &m;
        return nullptr;
    }

    ITypeLib* lib_;
    const com::TypeLibDesc* lib_desc_;
    UINT index_;
    // Exactly one of interface_ and coclass_ is set by the constructor, and the methods branch on
    // which.
    const com::InterfaceDesc* interface_ = nullptr;
    const com::CoclassDesc* coclass_ = nullptr;
};

// --- ITypeLib -----------------------------------------------------------------

class TypeLib final : public com::SingleUnknown<TypeLib, ITypeLib> {
public:
    // The description is borrowed, so it must outlive the library object and the type infos made
    // from it.
    explicit TypeLib(const com::TypeLibDesc* desc) : desc_(desc) {}

    UINT GetTypeInfoCount() override { return UINT(desc_->interfaces.size() + desc_->coclasses.size()); }
    HRESULT GetTypeInfo(UINT index, ITypeInfo** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        if (index >= GetTypeInfoCount()) return TYPE_E_ELEMENTNOTFOUND;
        // A new object is made on each call, and it keeps this library alive by its own reference.
        auto* info = new (std::nothrow) TypeInfo(this, desc_, index);
        if (!info) return E_OUTOFMEMORY;
        *out = info;
        return S_OK;
    }
    HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) override {
        if (!kind) return E_INVALIDARG;
        if (index >= GetTypeInfoCount()) return TYPE_E_ELEMENTNOTFOUND;
        *kind = index < desc_->interfaces.size() ? TKIND_INTERFACE : TKIND_COCLASS;
        return S_OK;
    }
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        // Interfaces are searched before coclasses, whose positions are shifted by the number of
        // interfaces to form the index GetTypeInfo expects.
        for (std::size_t i = 0; i < desc_->interfaces.size(); ++i)
            if (*desc_->interfaces[i].iid == guid) return GetTypeInfo(UINT(i), out);
        for (std::size_t i = 0; i < desc_->coclasses.size(); ++i)
            if (*desc_->coclasses[i].clsid == guid) return GetTypeInfo(UINT(desc_->interfaces.size() + i), out);
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetLibAttr(TLIBATTR** out) override {
        if (!out) return E_INVALIDARG;
        auto* attr = new (std::nothrow) TLIBATTR{*desc_->libid, desc_->lcid, SYS_WIN32, desc_->major, desc_->minor, 0};
        if (!attr) return E_OUTOFMEMORY;
        *out = attr;
        return S_OK;
    }
    void ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }
    HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* context, BSTR* file) override {
        // -1 means the library itself. Another negative index becomes a very large UINT and fails
        // the range check in GetTypeInfo.
        if (index == -1) {
            if (name) *name = alloc_text(desc_->name);
            if (doc) *doc = alloc_text(desc_->help);
            if (context) *context = 0;
            if (file) *file = nullptr;
            return S_OK;
        }
        ITypeInfo* info = nullptr;
        HRESULT hr = GetTypeInfo(UINT(index), &info);
        if (FAILED(hr)) return hr;
        hr = info->GetDocumentation(MEMBERID_NIL, name, doc, context, file);
        info->Release();
        return hr;
    }

private:
    friend class com::SingleUnknown<TypeLib, ITypeLib>;
    ~TypeLib() = default;
    const com::TypeLibDesc* desc_;
};

}  // namespace

namespace com {

// Stores just the pointer, so the description must stay in place until withdraw_type_library.
// Declaring it twice adds two entries, and one withdrawal removes both.
void declare_type_library(const TypeLibDesc* desc) {
    if (!desc) return;
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    t.declared.push_back(Declared{desc, {}, false});
}

// Removes every trace of a description from the three tables before its module goes away; an entry
// left behind would point into unloaded memory.
void withdraw_type_library(const TypeLibDesc* desc) {
    std::vector<IUnknown*> released;
    {
        Tables& t = tables();
        std::lock_guard lock(t.mutex);
        std::erase_if(t.declared, [&](const Declared& d) { return d.desc == desc; });
        for (auto it = t.cache.begin(); it != t.cache.end();) {
            if (it->second.desc == desc) {
                released.push_back(it->second.info);
                it = t.cache.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = t.libs.begin(); it != t.libs.end();) {
            if (it->second.desc == desc) {
                released.push_back(it->second.lib);
                it = t.libs.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Released after the lock is dropped, so no destructor runs while the tables are held.
    for (IUnknown* object : released) object->Release();
}

// Looks for the interface in the cache, then for its library among those loaded, and loads the
// library last. The lock is held throughout, so two threads asking for the same interface do not
// both load it. The caller receives its own reference.
HRESULT dispatch_type_info(REFGUID libid, WORD major, WORD minor, REFIID iid, ITypeInfo** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    CacheKey key{libid, major, minor, iid};
    auto it = t.cache.find(key);
    if (it != t.cache.end()) {
        *out = it->second.info;
        (*out)->AddRef();
        return S_OK;
    }
    ITypeLib* lib = nullptr;
    const TypeLibDesc* owner = nullptr;  // the declaration that a module can withdraw
    LibKey lib_key{libid, major, minor};
    if (auto found = t.libs.find(lib_key); found != t.libs.end()) {
        lib = found->second.lib;
        // Gives this path a reference of its own, so the single Release below suits both a cached
        // and a newly loaded library.
        lib->AddRef();
        owner = found->second.desc;
    } else {
        HRESULT hr = LoadRegTypeLib(libid, major, minor, LOCALE_NEUTRAL, &lib);
        // Other errors from a registered library are returned as they are. If no declaration
        // matches either, hr keeps this code and the function fails below.
        if (hr == TYPE_E_LIBNOTREGISTERED) {
            // Not registered: the compiled-in copy of a library declared in this process.
            if (const TypeLibDesc* desc = detail::declared_library(libid, major, minor))
                hr = detail::make_type_lib(desc, &lib);
        }
        if (FAILED(hr)) return hr;
        TLIBATTR* attr = nullptr;
        for (auto& d : t.declared)
            if (*d.desc->libid == libid && SUCCEEDED(lib->GetLibAttr(&attr))) {
                // Compares the version actually loaded, which can differ from the one asked for. A
                // request for 1.0 answered with 1.2 is tied to the declaration of 1.2, but cached
                // under 1.0.
                if (attr->wMajorVerNum == d.desc->major && attr->wMinorVerNum == d.desc->minor) owner = d.desc;
                lib->ReleaseTLibAttr(attr);
                if (owner) break;
            }
        if (owner) {  // kept like the type infos below
            t.libs.emplace(lib_key, LibEntry{lib, owner});
            // The table keeps the reference from loading, and this one is for the work below.
            lib->AddRef();
        }
    }
    ITypeInfo* info = nullptr;
    HRESULT hr = lib->GetTypeInfoOfGuid(iid, &info);
    // Done before the result is checked, so the failure path leaks nothing. A type info found here
    // keeps its library alive by itself.
    lib->Release();
    if (FAILED(hr)) return hr;
    if (owner) {  // only libraries whose module can withdraw them are cached
        t.cache.emplace(key, CacheEntry{info, owner});
        // One reference stays with the cache and the other goes to the caller.
        info->AddRef();
    }
    *out = info;
    return S_OK;
}

namespace detail {

HRESULT make_type_lib(const TypeLibDesc* desc, ITypeLib** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    auto* lib = new (std::nothrow) TypeLib(desc);
    if (!lib) return E_OUTOFMEMORY;
    *out = lib;
    return S_OK;
}

const TypeLibDesc* declared_library(REFGUID libid, WORD major, WORD minor) {
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    const TypeLibDesc* best = nullptr;
    for (const auto& d : t.declared) {
        // The major version must match exactly, while the minor is merely ranked.
        if (*d.desc->libid != libid || d.desc->major != major) continue;
        if (!best) {
            best = d.desc;
            continue;
        }
        // A minor at least as high as the one asked for beats a lower one, and between equals the
        // higher wins. For minor 2 with 1, 3 and 5 declared, the choice moves from 1 to 3 to 5.
        // With just 0 and 1 declared it returns 1, so a result does not promise the minor asked
        // for.
        bool d_fits = d.desc->minor >= minor, best_fits = best->minor >= minor;
        if ((d_fits && !best_fits) || (d_fits == best_fits && d.desc->minor > best->minor)) best = d.desc;
    }
    return best;
}

const TypeLibDesc* declared_library_in(const std::filesystem::path& module_file) {
    std::error_code ec;
    // Resolves links and relative parts so that different spellings of one file compare equal. The
    // error_code form does not throw for file system errors; on failure the path is compared as
    // given.
    std::filesystem::path wanted = std::filesystem::weakly_canonical(module_file, ec);
    if (ec) wanted = module_file;
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    // Taken by non-const reference because file_of stores the path it finds in the entry.
    for (auto& d : t.declared)
        if (file_of(d) == wanted) return d.desc;
    return nullptr;
}

}  // namespace detail
}  // namespace com
