#pragma once
// What the module table knows about one loaded object.
#include <filesystem>
#include <string>

#include "win/types.h"

struct WinModule {
    const void* base = nullptr;        // where the object is mapped (dladdr's dli_fbase)
    std::string loader_name;           // dladdr's dli_fname, to notice a different object at the same base
    std::filesystem::path path;        // real path of the file
    void* dl = nullptr;                // dlopen handle (LoadLibrary or a no-load lookup)
    int load_count = 0;                // outstanding LoadLibrary calls
    bool is_program = false;
};
