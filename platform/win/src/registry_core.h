#pragma once
// The registry's operations in UTF-8 terms; the W and A entry points convert
// names and data and apply the Windows buffer rules on top of these.
#include <string>
#include <string_view>
#include <vector>

#include "registry_store.h"
#include "win/registry.h"

namespace win::reg {

LONG open_key(HKEY base, std::string_view subKey, REGSAM access, bool create, HKEY* result,
              DWORD* disposition);
LONG close_key(HKEY key);
LONG query_value(HKEY key, std::string_view name, ValueRow& out);
LONG set_value(HKEY key, const ValueRow& row);
LONG enum_key(HKEY key, DWORD index, std::string& name, std::int64_t& modified);
LONG enum_value(HKEY key, DWORD index, ValueRow& out);
LONG delete_key(HKEY key, std::string_view subKey, bool tree);
LONG delete_value(HKEY key, std::string_view name);
LONG query_info(HKEY key, KeyInfo& info);
// What opening `subKey` below `base` and reading it would give, in one
// transaction: the value `name` of the key, or the names of its subkeys in
// enumeration order.
LONG query_value_below(HKEY base, std::string_view subKey, std::string_view name, ValueRow& out);
LONG subkey_names_below(HKEY base, std::string_view subKey, std::vector<std::string>& out);
LONG flush(HKEY key);

// String data in the store is UTF-16LE with its NUL(s); these keep that form.
bool is_string_type(DWORD type);
std::string normalise_string_data(DWORD type, std::string data);
void store_filetime(std::int64_t value, FILETIME* out);

}  // namespace win::reg
