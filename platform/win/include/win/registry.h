#pragma once
// The registry: keys, subkeys and typed values, kept in the host's
// registry.db (one SQLite store shared by every process of the host).
//
// Windows semantics throughout: key and value names compare case-insensitively
// (the stored spelling is kept); an empty or null value name is the key's
// default value; missing keys or values give ERROR_FILE_NOT_FOUND; a query
// into a buffer that is too small gives ERROR_MORE_DATA with the size needed;
// REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ data is stored with its terminating
// NUL(s) as the caller passed it. Every call is one transaction, so a call
// that reports success has been stored for every process of the host.
//
// HKEY_CURRENT_USER is the operating-system user's own tree (by user name).
// HKEY_CLASSES_ROOT is a view of HKEY_LOCAL_MACHINE\Software\Classes.
// The A forms take and return narrow text in the process code page.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

struct RegKeyHandle;
using HKEY = RegKeyHandle*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u)))

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;
constexpr DWORD REG_QWORD_LITTLE_ENDIAN = 11;

// Access rights. Writing (set, create subkey, delete value) needs KEY_SET_VALUE
// or KEY_CREATE_SUB_KEY on the handle; reading needs KEY_QUERY_VALUE or
// KEY_ENUMERATE_SUB_KEYS. Otherwise ERROR_ACCESS_DENIED.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM DELETE = 0x00010000;
constexpr REGSAM READ_CONTROL = 0x00020000;
constexpr REGSAM STANDARD_RIGHTS_READ = READ_CONTROL;
constexpr REGSAM STANDARD_RIGHTS_WRITE = READ_CONTROL;
constexpr REGSAM STANDARD_RIGHTS_ALL = 0x001F0000;
constexpr REGSAM KEY_READ = STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
constexpr REGSAM KEY_WRITE = STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS =
    STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY |
    KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;   // accepted, stored like the others
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Open an existing key below `key` (subKey null or empty: a new handle to
// `key` itself). *result is set to nullptr on failure.
// ERROR_FILE_NOT_FOUND: no such key. ERROR_INVALID_HANDLE: bad `key`.
// ERROR_KEY_DELETED: `key` was deleted. ERROR_CANTOPEN: the store cannot be opened.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Opens or creates the key, creating missing parents; two processes creating
// the same key at once both succeed with one key. `keyClass`, `security` are
// ignored. *disposition (optional): REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                        REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                        LPDWORD disposition);
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                        REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                        LPDWORD disposition);
// Classic forms: open with KEY_ALL_ACCESS / create with KEY_ALL_ACCESS.
LSTATUS RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result);
LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result);
LSTATUS RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result);
LSTATUS RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result);
// Releases a handle (predefined keys: no-op). ERROR_INVALID_HANDLE for unknown handles.
LSTATUS RegCloseKey(HKEY key);

// Query a value. type, data, cbData each optional. With data == nullptr and
// cbData given: *cbData = size needed, ERROR_SUCCESS. With a buffer that is too
// small: *cbData = size needed, ERROR_MORE_DATA (buffer content unspecified).
// For the A form, string data is converted and the size is the narrow size.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD cbData);
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD cbData);
// Set a value (creates or replaces). Strings: pass the size in bytes including
// the NUL; data without a terminating NUL is stored with one added.
// ERROR_ACCESS_DENIED: the handle lacks KEY_SET_VALUE.
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD cbData);
LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD cbData);
// Classic forms on the default value of a subkey (REG_SZ only). RegSetValue
// creates the subkey. RegQueryValue: *cbValue in/out in bytes.
LSTATUS RegSetValueW(HKEY key, LPCWSTR subKey, DWORD type, LPCWSTR data, DWORD cbData);
LSTATUS RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD cbData);
LSTATUS RegQueryValueW(HKEY key, LPCWSTR subKey, LPWSTR data, PLONG cbValue);
LSTATUS RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, PLONG cbValue);

// Enumerate subkeys in name order (case-insensitive). *cchName in: buffer size in
// characters including the NUL; out: characters written without the NUL.
// ERROR_NO_MORE_ITEMS past the end; ERROR_MORE_DATA when the name does not fit.
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD cchName, LPDWORD reserved,
                      LPWSTR keyClass, LPDWORD cchClass, PFILETIME lastWrite);
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD cchName, LPDWORD reserved,
                      LPSTR keyClass, LPDWORD cchClass, PFILETIME lastWrite);
LSTATUS RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD cchName);
LSTATUS RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD cchName);
// Enumerate values in name order; the default value (if set) has the empty name.
// Name as for RegEnumKeyEx; data as for RegQueryValueEx.
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD cchValueName,
                      LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD cbData);
LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD cchValueName,
                      LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD cbData);

// Delete a subkey that has no subkeys of its own (ERROR_ACCESS_DENIED if it has).
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey);
// Delete a subkey and everything below it; subKey null: everything below `key`
// (its values and subkeys), the key itself stays.
LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey);
LSTATUS RegDeleteTreeA(HKEY key, LPCSTR subKey);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName);

// Counts and longest lengths (characters without NUL; data in bytes). Every
// out parameter is optional. Class, security descriptor: 0. lastWrite: the
// key's last change.
LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD cchClass, LPDWORD reserved,
                         LPDWORD subKeys, LPDWORD maxSubKeyLen, LPDWORD maxClassLen,
                         LPDWORD values, LPDWORD maxValueNameLen, LPDWORD maxValueLen,
                         LPDWORD cbSecurityDescriptor, PFILETIME lastWrite);
LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD cchClass, LPDWORD reserved,
                         LPDWORD subKeys, LPDWORD maxSubKeyLen, LPDWORD maxClassLen,
                         LPDWORD values, LPDWORD maxValueNameLen, LPDWORD maxValueLen,
                         LPDWORD cbSecurityDescriptor, PFILETIME lastWrite);
// Writes are durable at the end of each call already; kept for callers' shape.
LSTATUS RegFlushKey(HKEY key);

namespace win {

// Owns an HKEY and closes it (predefined keys are never closed).
class UniqueHKey {
public:
    UniqueHKey() = default;
    explicit UniqueHKey(HKEY key) : key_(key) {}
    ~UniqueHKey() { reset(); }
    UniqueHKey(UniqueHKey&& other) noexcept : key_(other.release()) {}
    UniqueHKey& operator=(UniqueHKey&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueHKey(const UniqueHKey&) = delete;
    UniqueHKey& operator=(const UniqueHKey&) = delete;

    HKEY get() const { return key_; }
    PHKEY put() { reset(); return &key_; }   // for RegOpenKeyEx(..., key.put())
    HKEY release() { HKEY k = key_; key_ = nullptr; return k; }
    void reset(HKEY key = nullptr);
    explicit operator bool() const { return key_ != nullptr; }

private:
    HKEY key_ = nullptr;
};

// Convenience reads and writes of a value under root\subKey (paths with '\').
// Reads: ERROR_FILE_NOT_FOUND when key or value is missing; a REG_SZ or
// REG_EXPAND_SZ read of a value of another type gives ERROR_INVALID_DATA.
// Writes create the key (and parents).
LSTATUS reg_get_string(HKEY root, std::u16string_view subKey, std::u16string_view valueName,
                       std::u16string& out);
LSTATUS reg_set_string(HKEY root, std::u16string_view subKey, std::u16string_view valueName,
                       std::u16string_view value, DWORD type = REG_SZ);
LSTATUS reg_get_dword(HKEY root, std::u16string_view subKey, std::u16string_view valueName,
                      DWORD& out);
LSTATUS reg_set_dword(HKEY root, std::u16string_view subKey, std::u16string_view valueName,
                      DWORD value);
// Why the registry's store last failed to open, read or write (for a
// message after ERROR_CANTOPEN, ERROR_CANTREAD or ERROR_CANTWRITE); empty
// when it has not failed.
std::string registry_failure();

// Names of the direct subkeys / values of root\subKey, in enumeration order.
LSTATUS reg_subkey_names(HKEY root, std::u16string_view subKey, std::vector<std::u16string>& out);
LSTATUS reg_value_names(HKEY root, std::u16string_view subKey, std::vector<std::u16string>& out);

// Text of a registry result code, e.g. "ERROR_FILE_NOT_FOUND (2)"; for messages.
std::string reg_status_text(LSTATUS status);

}  // namespace win
