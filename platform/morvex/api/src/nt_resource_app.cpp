// The resource component of a program (the libvostant module).
#include "morvex/nt_resource_app.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "morvex/api_support.h"
#include "morvex/nt.h"
#include "win/registry.h"

// Picks the name under which a program's resources are looked up: the name with the user interface
// language appended when its ".Resources" key opens under HKEY_CLASSES_ROOT, else the plain
// program name.
extern "C" [[gnu::visibility("default")]] int nt_find_vb_resource_app_name(const char* program, char* buffer,
                                                                           std::size_t size) {
    if (int fault = morvex::api::enter_call("nt_find_vb_resource_app_name")) return fault;
    if (!program || !*program || !buffer || size == 0) return 1;
    char language[8];
    // Language 0x409 gives "0409", so "app" is tried as "app_0409.Resources".
    std::snprintf(language, sizeof language, "%04x", nt_get_ui_language());
    std::string localized = std::string(program) + "_" + language;
    std::string name = program;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, (localized + ".Resources").c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
        name = localized;
    }
    // A long name is cut and still returns 0.
    std::size_t n = name.size() < size - 1 ? name.size() : size - 1;
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return 0;
}
