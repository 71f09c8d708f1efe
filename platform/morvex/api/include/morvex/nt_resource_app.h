#pragma once
// The resource component of a program, as the platform's libvostant module
// names it (programs load that module by name and bind this call).
#include <cstddef>

extern "C" {

// Puts the name of `program`'s resource component into buffer (size bytes,
// cut to size - 1 and NUL-terminated) and returns 0: "<program>_<language
// id in four hex digits>" (nt_get_ui_language, e.g. "tvtrigger_coci_0407")
// when HKEY_CLASSES_ROOT has the ProgID "<that name>.Resources", else the
// program's own name. 1 for a NULL or empty program, or a NULL buffer or a
// size of 0.
int nt_find_vb_resource_app_name(const char* program, char* buffer, std::size_t size);

}
