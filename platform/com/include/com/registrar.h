#pragma once
// The registrar: runs a registration script against the registry.
//
// Script language (one root per block; names and texts may be quoted with
// single quotes, '' inside quotes is one quote):
//   HKCR | HKCU | HKLM | HKEY_CLASSES_ROOT | ...
//   {
//       [NoRemove|ForceRemove|Delete] KeyName [= s 'text' | = d 5 | = e 'text']
//       {
//           val Name = s 'text'         named value (d: REG_DWORD, e: REG_EXPAND_SZ)
//           SubKey ... { ... }          nested keys, any depth
//       }
//   }
// %NAME% inside a name or text is replaced from the replacement map (%% is
// one percent sign); an unknown %NAME% is an error. Replacements are made
// after the script is read, so a replacement text cannot change its structure.
//
// Register mode: creates the keys and sets the values; a ForceRemove key is
// deleted whole before it is written again, so after registering twice the
// key has exactly the script's values; a Delete key is deleted.
// Unregister mode: deletes every key the script names (with everything under
// it) except NoRemove keys, whose subkeys and named values of the script are
// processed in turn; a missing key is no error.
#include <map>
#include <string>
#include <string_view>

#include "win/types.h"

namespace com {

class Registrar {
public:
    // Adds or replaces the value of %name%.
    void AddReplacement(std::u16string_view name, std::u16string_view value);
    void ClearReplacements();

    // Run a script given as UTF-8. S_OK; E_INVALIDARG for a malformed script
    // or an unknown replacement (script_error() says where, nothing has been
    // written); a registry failure as HRESULT_FROM_WIN32(code) (keys written
    // before it stay).
    HRESULT StringRegister(std::string_view script);
    HRESULT StringUnregister(std::string_view script);

    // Text of the last syntax error ("line N: ..."), empty after success.
    const std::string& script_error() const { return error_; }

private:
    HRESULT run(std::string_view script, bool do_register);
    std::map<std::u16string, std::u16string> replacements_;  // keys upper-cased
    std::string error_;
};

}  // namespace com
