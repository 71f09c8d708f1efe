#pragma once
// Modules: the program and the shared objects loaded into it.
//
// Every loaded object has an HMODULE, whether it was loaded by LoadLibrary,
// linked at start-up or dlopen'd by someone else: module_of_address() finds the
// handle of the object containing any code or data address, so a shared
// object finds its own handle from one of its own symbols. A handle stays
// valid while its object stays loaded.
//
// Where modules live: programs are in the "bin folder" and modules in the
// "module folder" beside it. In the build tree these are <build>/bin and
// <build>/lib (a program in bin/tests or bin/bench finds the same two);
// installed, <prefix>/bin and <prefix>/lib/tvmx. See bin_dir()/module_dir().
#include <filesystem>
#include <string>

#include "win/types.h"

// A generic function pointer; callers cast it to the real type (gcc accepts
// casts from void(*)() without a warning, as they are the idiom here).
using FARPROC = void (*)();

// nullptr: the program itself. A name: an already-loaded object whose file
// name (with or without folder, with or without ".so"/".dll") matches;
// nullptr with ERROR_MOD_NOT_FOUND when none does. The count is not changed.
HMODULE GetModuleHandleW(LPCWSTR moduleName);
HMODULE GetModuleHandleA(LPCSTR moduleName);

// Loads a shared object (dlopen, RTLD_NOW | RTLD_LOCAL) and counts the load;
// the same object loaded twice gives the same handle. A name without a folder
// is looked for in the module folder, then the bin folder, then by the system's
// rules; a trailing ".dll" is replaced by ".so" when no file of the name exists.
// nullptr on failure: GetLastError() is ERROR_MOD_NOT_FOUND (no such file) or
// ERROR_BAD_EXE_FORMAT (not loadable; win::last_load_error() has the reason).
HMODULE LoadLibraryW(LPCWSTR fileName);
HMODULE LoadLibraryA(LPCSTR fileName);
// Undoes one LoadLibrary; the object is unloaded after the last. FALSE with
// ERROR_INVALID_HANDLE for a handle not obtained from LoadLibrary.
BOOL FreeLibrary(HMODULE module);
// The address of an exported symbol; nullptr with ERROR_PROC_NOT_FOUND.
// module nullptr: the program.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);

// The real (absolute, symlinks resolved) path of the module's file; module
// nullptr: the program. Returns the characters copied without the NUL; when the
// buffer is too small the text is truncated, terminated, `size` is returned and
// GetLastError() is ERROR_INSUFFICIENT_BUFFER. 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

namespace win {

// The module containing `address` (code or data); nullptr when no loaded
// object contains it.
HMODULE module_of_address(const void* address);
// The handle of the module (program or shared object) whose code calls this:
// internal linkage gives every module its own copy and its own anchor.
[[maybe_unused]] static HMODULE this_module() {
    static const char anchor = 0;
    return module_of_address(&anchor);
}

// The real path of a module's file (nullptr: the program); empty on failure.
std::filesystem::path module_path(HMODULE module);
// The dlopen handle of the module (for dlsym); never closed by the caller.
void* module_native_handle(HMODULE module);

// The program's real path (/proc/self/exe), its folder, and its file name
// without folder and extension ("tvconfig" for /x/bin/tvconfig or tvconfig.exe).
const std::filesystem::path& executable_path();
std::filesystem::path executable_dir();
std::string program_name();

// The module folder (see the top of this file) and the bin folder. Falls back
// to the program's folder when neither layout is found.
std::filesystem::path module_dir();
std::filesystem::path bin_dir();

// The dlerror() text of the last failed LoadLibrary in this thread.
std::string last_load_error();

}  // namespace win
