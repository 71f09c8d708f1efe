#pragma once
// String tables and custom resources of a module.
//
// A module (the program or a shared object) declares its tables as static data
// at namespace scope in one of its source files:
//
//   static const win::StringTableEntry kStrings[] = {{101, u"Cannot open %ws"}, {102, u"..."}};
//   TVMX_STRING_TABLE(kStrings);
//   TVMX_RESOURCE("REGISTRY", 101, "HKCR { ... }");
//
// The tables belong to the module that contains them (found from the table's
// own address), are registered while the module's static objects are built
// (so before LoadLibrary returns) and are withdrawn when it unloads. A
// resource module is a shared object holding nothing but such tables; loaded
// with LoadLibrary, its handle answers LoadString and find_resource.
// A module may declare several tables; an id declared twice keeps the first.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "win/types.h"

namespace win {

struct StringTableEntry {        // wide text
    UINT id;
    const char16_t* text;
};
struct StringTableEntryUtf8 {    // UTF-8 text
    UINT id;
    const char* text;
};

// Registration calls behind the macros; `anchor` is any address inside the
// declaring module. The tables must stay valid while they are registered.
void register_string_table(const void* anchor, const StringTableEntry* entries, std::size_t count);
void register_string_table(const void* anchor, const StringTableEntryUtf8* entries, std::size_t count);
void unregister_string_table(const void* anchor, const void* entries);
void register_resource(const void* anchor, std::string_view type, UINT id, std::string_view data);
void unregister_resource(const void* anchor, std::string_view type, UINT id);

// The text of string `id` of `module` (nullptr: the program), or nothing.
// The view stays valid while the module is loaded.
std::optional<std::u16string_view> load_string(HMODULE module, UINT id);
// The bytes of the custom resource (type compared case-insensitively, e.g.
// "REGISTRY") of `module` (nullptr: the program), or nothing.
std::optional<std::string_view> find_resource(HMODULE module, std::string_view type, UINT id);

template <typename Entry, std::size_t N>
class StringTableRegistration {
public:
    explicit StringTableRegistration(const Entry (&table)[N]) : table_(table) {
        register_string_table(table_, table_, N);
    }
    ~StringTableRegistration() { unregister_string_table(table_, table_); }
    StringTableRegistration(const StringTableRegistration&) = delete;
    StringTableRegistration& operator=(const StringTableRegistration&) = delete;

private:
    const Entry* table_;
};

class ResourceRegistration {
public:
    ResourceRegistration(const char* type, UINT id, std::string_view data)
        : type_(type), id_(id) {
        register_resource(type_, type_, id_, data);
    }
    ~ResourceRegistration() { unregister_resource(type_, type_, id_); }
    ResourceRegistration(const ResourceRegistration&) = delete;
    ResourceRegistration& operator=(const ResourceRegistration&) = delete;

private:
    const char* type_;   // a literal in the declaring module: also its anchor
    UINT id_;
};

}  // namespace win

#define TVMX_RES_CONCAT2(a, b) a##b
#define TVMX_RES_CONCAT(a, b) TVMX_RES_CONCAT2(a, b)
// Registers a static array of StringTableEntry or StringTableEntryUtf8.
#define TVMX_STRING_TABLE(table)                                                        \
    static const ::win::StringTableRegistration TVMX_RES_CONCAT(tvmx_string_table_, __LINE__){table}
// Registers a custom resource: type text, numeric id, the data (a string literal
// or a static std::string_view; bytes are kept as they stand).
#define TVMX_RESOURCE(type, id, data)                                                    \
    static const ::win::ResourceRegistration TVMX_RES_CONCAT(tvmx_resource_, __LINE__){type, id, data}

// Win32 shapes.
// Copies string `id` of `instance` (nullptr: the program) into `buffer`,
// truncated to cchBufferMax-1 characters and terminated; returns the characters
// copied without the NUL, 0 when the string does not exist (buffer set to the
// empty text) or on bad arguments. cchBufferMax == 0: *(LPCWSTR*)buffer receives
// a read-only pointer to the text (not terminated), and its length is returned.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int cchBufferMax);
// As LoadStringW, in the process code page; truncation never splits a character.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int cchBufferMax);

// Resource lookup in the classic form, for callers written that way.
// Names and types are MAKEINTRESOURCE ids or texts (e.g. L"REGISTRY").
struct ResourceInfo;
using HRSRC = ResourceInfo*;
using HGLOBAL = void*;
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
// nullptr with ERROR_RESOURCE_NAME_NOT_FOUND / ERROR_RESOURCE_TYPE_NOT_FOUND.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);   // never needs freeing
LPVOID LockResource(HGLOBAL data);                      // the bytes, read-only
DWORD SizeofResource(HMODULE module, HRSRC resource);
