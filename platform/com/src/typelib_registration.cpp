// Where type libraries live: HKCR\TypeLib\{libid}\<major.minor hex>\<lcid hex>\win32
// = the declaring module's path; HKCR\Interface\{iid} for each interface.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "com/typeinfo.h"
#include "typelib_internal.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/text.h"

namespace {

// Written with its braces as the ProxyStubClsid32 value of each interface key that RegisterTypeLib
// makes.
constexpr char16_t kAutomationMarshaler[] = u"{00020424-0000-0000-C000-000000000046}";

// Lowercase hex without prefix or padding, the form used for version and locale key names: 1033
// gives "409". The digits are ASCII, so widening char by char is enough.
std::u16string hex(unsigned value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", value);
    std::string s(buf);
    return std::u16string(s.begin(), s.end());
}

// Both parts are hex, so major 1, minor 10 gives "1.a", not "1.10". Registration and
// unregistration must build the key name the same way to meet at the same key.
std::u16string version_text(WORD major, WORD minor) { return hex(major) + u"." + hex(minor); }

std::u16string syskind_name(SYSKIND kind) {
    switch (kind) {
    case SYS_WIN16: return u"win16";
    case SYS_MAC: return u"mac";
    case SYS_WIN64: return u"win64";
    default: return u"win32";
    }
}

std::u16string lib_key(REFGUID libid) { return u"TypeLib\\" + com::to_u16string(libid); }

// The trailing %c must not match: "1.a" yields three items and is accepted, while "1.a.2" yields
// four and is refused. Key names that are not versions fail here, and LoadRegTypeLib skips them.
bool parse_version(const std::u16string& text, unsigned& major, unsigned& minor) {
    std::string narrow = win::utf16_to_utf8(text);
    char dot = 0;
    char rest = 0;
    return std::sscanf(narrow.c_str(), "%x%c%x%c", &major, &dot, &minor, &rest) == 3 && dot == '.';
}

// Looks at subkeys alone, not at values, and also answers false when the key cannot be listed.
bool has_subkeys(const std::u16string& key) {
    std::vector<std::u16string> names;
    return win::reg_subkey_names(HKEY_CLASSES_ROOT, key, names) == ERROR_SUCCESS && !names.empty();
}

// Locale keys to try under a version key: the locale, its primary language,
// neutral, then any other locale registered there; each once (for the
// neutral locale the first three are one key).
std::vector<std::u16string> locale_candidates(const std::u16string& version_key, LCID lcid) {
    std::vector<std::u16string> result;
    auto add = [&](const std::u16string& name) {
        for (const auto& known : result)
            if (win::equal_nocase(known, name)) return;
        result.push_back(name);
    };
    for (LCID candidate : {lcid, LCID(lcid & 0x3ff), LCID(0)}) add(hex(candidate));
    std::vector<std::u16string> present;
    win::reg_subkey_names(HKEY_CLASSES_ROOT, version_key, present);
    for (const auto& name : present)
        if (!win::equal_nocase(name, u"FLAGS") && !win::equal_nocase(name, u"HELPDIR")) add(name);
    return result;
}

HRESULT registry_result(LSTATUS status) {
    return status == ERROR_SUCCESS ? S_OK : TYPE_E_REGISTRYACCESS;
}

}  // namespace

// Gives the library declared by the module at `path`. A module whose library is already declared
// in this process is served without another LoadLibraryW call.
HRESULT LoadTypeLib(LPCOLESTR path, ITypeLib** pptlib) {
    if (!path || !pptlib) return E_INVALIDARG;
    *pptlib = nullptr;
    std::filesystem::path file(win::utf16_to_utf8(win::wide_view(path)));
    if (const com::TypeLibDesc* desc = com::detail::declared_library_in(file))
        return com::detail::make_type_lib(desc, pptlib);
    // Load the module: its libraries declare themselves while it loads. A
    // module loaded for its library stays loaded (the library's data is in it).
    HMODULE module = LoadLibraryW(path);
    if (!module) return TYPE_E_CANTLOADLIBRARY;
    // Looks up by the path the loader reports, because LoadLibraryW may have found the module
    // through its search rules and `path` need not be the full name.
    const com::TypeLibDesc* desc = com::detail::declared_library_in(win::module_path(module));
    if (!desc) {
        // The module declares no library, so the reference just taken on it is given back.
        FreeLibrary(module);
        return TYPE_E_CANTLOADLIBRARY;
    }
    return com::detail::make_type_lib(desc, pptlib);
}

// Goes from libid to version key, from there to a locale and its module path, then leaves the
// loading to LoadTypeLib. The major version must match exactly; a higher minor can stand in for
// the one asked for, a lower one cannot.
HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** pptlib) {
    if (!pptlib) return E_INVALIDARG;
    *pptlib = nullptr;
    std::u16string base = lib_key(libid);
    std::vector<std::u16string> versions;
    LSTATUS status = win::reg_subkey_names(HKEY_CLASSES_ROOT, base, versions);
    if (status == ERROR_FILE_NOT_FOUND) return TYPE_E_LIBNOTREGISTERED;
    if (status != ERROR_SUCCESS) return TYPE_E_REGISTRYACCESS;

    // The exact version, else the highest minor of the same major that is not lower.
    std::u16string chosen;
    unsigned best_minor = 0;
    // With 1.0, 1.2 and 1.5 registered, a request for 1.2 stops at 1.2, a request for 1.1 ends
    // with 1.5, and a request for 1.6 finds nothing.
    for (const auto& v : versions) {
        unsigned vmaj = 0, vmin = 0;
        if (!parse_version(v, vmaj, vmin) || vmaj != major || vmin < minor) continue;
        if (vmin == minor) {
            chosen = v;
            break;
        }
        if (chosen.empty() || vmin > best_minor) {
            chosen = v;
            best_minor = vmin;
        }
    }
    if (chosen.empty()) return TYPE_E_LIBNOTREGISTERED;

    std::u16string path;
    std::u16string version_key = base + u"\\" + chosen;
    for (const std::u16string& locale : locale_candidates(version_key, lcid)) {
        std::u16string key = version_key + u"\\" + locale;
        // For each locale win32 is tried before win64, and both come before the next locale. A
        // path found under an exact locale therefore beats any found under a fallback.
        if (win::reg_get_string(HKEY_CLASSES_ROOT, key + u"\\win32", u"", path) == ERROR_SUCCESS ||
            win::reg_get_string(HKEY_CLASSES_ROOT, key + u"\\win64", u"", path) == ERROR_SUCCESS)
            break;
        path.clear();
    }
    if (path.empty()) return TYPE_E_LIBNOTREGISTERED;
    HRESULT hr = LoadTypeLib(path.c_str(), pptlib);
    // Keeps E_INVALIDARG for the caller's own mistake, a null `pptlib`.
    return hr == E_INVALIDARG ? TYPE_E_CANTLOADLIBRARY : hr;
}

// Writes the version key with its path, flags and help directory, then one Interface key per
// interface. It stops at the first registry write that fails, and the keys written before it stay.
HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR path, LPCOLESTR helpDir) {
    if (!ptlib || !path) return E_INVALIDARG;
    TLIBATTR* attr = nullptr;
    HRESULT hr = ptlib->GetLibAttr(&attr);
    if (FAILED(hr)) return hr;
    // The attributes are copied because the library's own block is released on the next line,
    // while version, locale and libid are needed to the end.
    TLIBATTR lib = *attr;
    ptlib->ReleaseTLibAttr(attr);

    BSTR name = nullptr, help = nullptr;
    ptlib->GetDocumentation(-1, &name, &help, nullptr, nullptr);
    // The library's help string becomes the version key's default value, with its name standing in
    // when there is none. The text is copied here because both strings are freed next.
    std::u16string help_text(win::wide_view(help ? help : name));
    SysFreeString(name);
    SysFreeString(help);

    std::u16string version_key = lib_key(lib.guid) + u"\\" + version_text(lib.wMajorVerNum, lib.wMinorVerNum);
    hr = registry_result(win::reg_set_string(HKEY_CLASSES_ROOT, version_key, u"", help_text));
    if (SUCCEEDED(hr))
        hr = registry_result(win::reg_set_string(HKEY_CLASSES_ROOT,
                                                 version_key + u"\\" + hex(lib.lcid) + u"\\win32", u"",
                                                 win::wide_view(path)));
    if (SUCCEEDED(hr))
        hr = registry_result(win::reg_set_string(HKEY_CLASSES_ROOT, version_key + u"\\FLAGS", u"", u"0"));
    // Without `helpDir`, a HELPDIR value from an earlier registration is left as it was.
    if (SUCCEEDED(hr) && helpDir)
        hr = registry_result(win::reg_set_string(HKEY_CLASSES_ROOT, version_key + u"\\HELPDIR", u"",
                                                 win::wide_view(helpDir)));
    if (FAILED(hr)) return hr;

    std::u16string libid_text = com::to_u16string(lib.guid);
    std::u16string lib_version = version_text(lib.wMajorVerNum, lib.wMinorVerNum);
    for (UINT i = 0; i < ptlib->GetTypeInfoCount(); ++i) {
        TYPEKIND kind;
        // Type infos of other kinds get no Interface key, and one whose kind cannot be read is
        // passed over without failing the registration.
        if (FAILED(ptlib->GetTypeInfoType(i, &kind)) || kind != TKIND_INTERFACE) continue;
        ITypeInfo* info = nullptr;
        if (FAILED(ptlib->GetTypeInfo(i, &info))) continue;
        TYPEATTR* type = nullptr;
        BSTR type_name = nullptr;
        if (SUCCEEDED(info->GetTypeAttr(&type))) {
            info->GetDocumentation(MEMBERID_NIL, &type_name, nullptr, nullptr, nullptr);
            std::u16string key = u"Interface\\" + com::to_u16string(type->guid);
            hr = registry_result(win::reg_set_string(HKEY_CLASSES_ROOT, key, u"", win::wide_view(type_name)));
            if (SUCCEEDED(hr))
                hr = registry_result(win::reg_set_string(HKEY_CLASSES_ROOT, key + u"\\ProxyStubClsid32", u"",
                                                         kAutomationMarshaler));
            if (SUCCEEDED(hr))
                hr = registry_result(win::reg_set_string(HKEY_CLASSES_ROOT, key + u"\\TypeLib", u"", libid_text));
            // Version holds the same hex text as the version key's name, so the two together lead
            // from an interface to its library.
            if (SUCCEEDED(hr))
                hr = registry_result(
                    win::reg_set_string(HKEY_CLASSES_ROOT, key + u"\\TypeLib", u"Version", lib_version));
            SysFreeString(type_name);
            info->ReleaseTypeAttr(type);
        }
        info->Release();
        // Checked only after the name, the attributes and the type info are released, so a failed
        // write leaks none of them.
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Works from the inside out: first the interfaces' keys, then the platform, locale, version and
// libid keys, each outer one only when nothing that counts is left in it. The registered path has
// to be read first, since the library itself tells which interfaces it has.
HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND syskind) {
    std::u16string base = lib_key(libid);
    std::u16string version_key = base + u"\\" + version_text(major, minor);
    std::u16string lcid_key = version_key + u"\\" + hex(lcid);
    std::u16string platform_key = lcid_key + u"\\" + syskind_name(syskind);
    std::u16string path;
    if (win::reg_get_string(HKEY_CLASSES_ROOT, platform_key, u"", path) != ERROR_SUCCESS) {
        // Language neutral stands for the library whatever locale it was registered in.
        if (lcid != 0) return TYPE_E_LIBNOTREGISTERED;
        bool found = false;
        for (const std::u16string& locale : locale_candidates(version_key, lcid)) {
            // Both keys are rebuilt for the locale that matched, because the deletions below use
            // them.
            lcid_key = version_key + u"\\" + locale;
            platform_key = lcid_key + u"\\" + syskind_name(syskind);
            if (win::reg_get_string(HKEY_CLASSES_ROOT, platform_key, u"", path) == ERROR_SUCCESS) {
                found = true;
                break;
            }
        }
        if (!found) return TYPE_E_LIBNOTREGISTERED;
    }

    // The interfaces' keys that point at this library (read from the library itself).
    ITypeLib* lib = nullptr;
    // When the library cannot be loaded, its interfaces are unknown and their keys stay, but the
    // library's own keys are still removed.
    if (SUCCEEDED(LoadTypeLib(path.c_str(), &lib))) {
        for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
            TYPEKIND kind;
            if (FAILED(lib->GetTypeInfoType(i, &kind)) || kind != TKIND_INTERFACE) continue;
            ITypeInfo* info = nullptr;
            if (FAILED(lib->GetTypeInfo(i, &info))) continue;
            TYPEATTR* type = nullptr;
            if (SUCCEEDED(info->GetTypeAttr(&type))) {
                std::u16string key = u"Interface\\" + com::to_u16string(type->guid);
                std::u16string owner;
                // An interface key may since have been registered for another library; only one
                // whose TypeLib value is this libid is deleted. The comparison ignores case
                // because GUID text may be written either way.
                if (win::reg_get_string(HKEY_CLASSES_ROOT, key + u"\\TypeLib", u"", owner) == ERROR_SUCCESS &&
                    win::equal_nocase(owner, com::to_u16string(libid)))
                    RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
                info->ReleaseTypeAttr(type);
            }
            info->Release();
        }
        lib->Release();
    }

    if (RegDeleteTreeW(HKEY_CLASSES_ROOT, platform_key.c_str()) != ERROR_SUCCESS) return TYPE_E_REGISTRYACCESS;
    // A locale registered for a second platform, say win64 beside win32, still has a subkey and
    // stays.
    if (!has_subkeys(lcid_key)) RegDeleteTreeW(HKEY_CLASSES_ROOT, lcid_key.c_str());
    // The version goes when no locale is left under it (FLAGS and HELPDIR are not locales).
    std::vector<std::u16string> rest;
    win::reg_subkey_names(HKEY_CLASSES_ROOT, version_key, rest);
    bool locale_left = false;
    for (const auto& name : rest)
        if (!win::equal_nocase(name, u"FLAGS") && !win::equal_nocase(name, u"HELPDIR")) locale_left = true;
    if (!locale_left) RegDeleteTreeW(HKEY_CLASSES_ROOT, version_key.c_str());
    if (!has_subkeys(base)) RegDeleteTreeW(HKEY_CLASSES_ROOT, base.c_str());
    return S_OK;
}
