// Convenience reads and writes over the W entry points.
#include <cstring>

#include "registry_core.h"
#include "win/registry.h"
#include "win/text.h"

namespace win {
namespace {

LONG open(HKEY root, std::u16string_view subKey, REGSAM access, bool create, UniqueHKey& key) {
    // A view need not end in NUL, and the W calls read up to one, so the path is copied into a
    // string.
    std::u16string path(subKey);
    if (create) return RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, access, nullptr, key.put(), nullptr);
    return RegOpenKeyExW(root, path.c_str(), 0, access, key.put());
}

}  // namespace

LSTATUS reg_get_string(HKEY root, std::u16string_view subKey, std::u16string_view valueName, std::u16string& out) {
    // One reading of the store, as the open and the two reads of the value
    // (its size, then its data) would give it.
    std::u16string path(subKey), name(valueName);
    reg::ValueRow row;
    LONG rc = reg::query_value_below(root, utf16_to_utf8(wide_view(path.c_str())), utf16_to_utf8(wide_view(name.c_str())),
                                     row);
    if (rc != ERROR_SUCCESS) return rc;
    if (row.type != REG_SZ && row.type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    std::u16string data(row.data.size() / 2, u'\0');
    std::memcpy(data.data(), row.data.data(), data.size() * 2);
    // The text ends at its first NUL.
    auto nul = data.find(u'\0');
    if (nul != std::u16string::npos) data.resize(nul);
    out = std::move(data);
    return ERROR_SUCCESS;
}

LSTATUS reg_set_string(HKEY root, std::u16string_view subKey, std::u16string_view valueName, std::u16string_view value,
                       DWORD type) {
    UniqueHKey key;
    if (LONG rc = open(root, subKey, KEY_SET_VALUE | KEY_CREATE_SUB_KEY, true, key); rc != ERROR_SUCCESS) return rc;
    std::u16string name(valueName), data(value);
    // The byte count includes the closing NUL: "ab" is written as (2 + 1) * 2 = 6 bytes.
    return RegSetValueExW(key.get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * 2));
}

LSTATUS reg_get_dword(HKEY root, std::u16string_view subKey, std::u16string_view valueName, DWORD& out) {
    UniqueHKey key;
    if (LONG rc = open(root, subKey, KEY_QUERY_VALUE, false, key); rc != ERROR_SUCCESS) return rc;
    std::u16string name(valueName);
    DWORD type = 0, value = 0, size = sizeof value;
    LONG rc = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    // ERROR_MORE_DATA means the value is longer than four bytes, so it cannot be a DWORD and
    // counts as wrong data, not as a buffer the caller could enlarge. A REG_DWORD with fewer bytes
    // is caught by the size test.
    if (rc == ERROR_MORE_DATA || (rc == ERROR_SUCCESS && (type != REG_DWORD || size != sizeof value)))
        return ERROR_INVALID_DATA;
    if (rc != ERROR_SUCCESS) return rc;
    out = value;
    return ERROR_SUCCESS;
}

LSTATUS reg_set_dword(HKEY root, std::u16string_view subKey, std::u16string_view valueName, DWORD value) {
    UniqueHKey key;
    if (LONG rc = open(root, subKey, KEY_SET_VALUE | KEY_CREATE_SUB_KEY, true, key); rc != ERROR_SUCCESS) return rc;
    std::u16string name(valueName);
    return RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LSTATUS reg_subkey_names(HKEY root, std::u16string_view subKey, std::vector<std::u16string>& out) {
    std::u16string path(subKey);
    std::vector<std::string> utf8;
    if (LONG rc = reg::subkey_names_below(root, utf16_to_utf8(wide_view(path.c_str())), utf8); rc != ERROR_SUCCESS)
        return rc;
    std::vector<std::u16string> names;
    for (const std::string& name : utf8) {
        names.push_back(utf8_to_utf16(name));
        // Enumerated into a buffer of 512 characters, a longer name is an error.
        if (names.back().size() + 1 > 512) return ERROR_MORE_DATA;
    }
    out = std::move(names);
    return ERROR_SUCCESS;
}

LSTATUS reg_value_names(HKEY root, std::u16string_view subKey, std::vector<std::u16string>& out) {
    UniqueHKey key;
    if (LONG rc = open(root, subKey, KEY_READ, false, key); rc != ERROR_SUCCESS) return rc;
    // Value names can be far longer than key names, so the longest one is asked for instead of
    // using a fixed buffer.
    DWORD longest = 0;
    if (LONG rc = RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest,
                                   nullptr, nullptr, nullptr);
        rc != ERROR_SUCCESS)
        return rc;
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
        // The reported longest length leaves out the NUL, hence the extra unit; a longest name of
        // 5 needs room for 6.
        std::u16string name(longest + 1, u'\0');
        DWORD cch = longest + 1;
        LONG rc = RegEnumValueW(key.get(), i, name.data(), &cch, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc == ERROR_MORE_DATA) {  // a longer name was added meanwhile
            longest = cch + 1;
            // Undoes the loop's step so the same index is read again. At index 0 the unsigned
            // counter wraps and the step brings it back to 0.
            --i;
            continue;
        }
        if (rc != ERROR_SUCCESS) return rc;
        name.resize(cch);
        names.push_back(std::move(name));
    }
    out = std::move(names);
    return ERROR_SUCCESS;
}

// Gives the name with the number, as in "ERROR_ACCESS_DENIED (5)"; a status not listed, say 1234,
// becomes "error (1234)".
std::string reg_status_text(LSTATUS status) {
    const char* name = "error";
    switch (status) {
        case ERROR_SUCCESS: name = "ERROR_SUCCESS"; break;
        case ERROR_FILE_NOT_FOUND: name = "ERROR_FILE_NOT_FOUND"; break;
        case ERROR_ACCESS_DENIED: name = "ERROR_ACCESS_DENIED"; break;
        case ERROR_INVALID_HANDLE: name = "ERROR_INVALID_HANDLE"; break;
        case ERROR_INVALID_PARAMETER: name = "ERROR_INVALID_PARAMETER"; break;
        case ERROR_INVALID_DATA: name = "ERROR_INVALID_DATA"; break;
        case ERROR_MORE_DATA: name = "ERROR_MORE_DATA"; break;
        case ERROR_NO_MORE_ITEMS: name = "ERROR_NO_MORE_ITEMS"; break;
        case ERROR_KEY_DELETED: name = "ERROR_KEY_DELETED"; break;
        case ERROR_CANTOPEN: name = "ERROR_CANTOPEN"; break;
        case ERROR_CANTREAD: name = "ERROR_CANTREAD"; break;
        case ERROR_CANTWRITE: name = "ERROR_CANTWRITE"; break;
        default: break;
    }
    return std::string(name) + " (" + std::to_string(status) + ")";
}

}  // namespace win
