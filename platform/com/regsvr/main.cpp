// regsvr: registers (or, with -u, unregisters) an in-process COM server
// module by calling its DllRegisterServer (DllUnregisterServer).
// Exit codes: 0 done, 2 bad arguments, 3 the module will not load,
// 4 the entry point is missing, 5 the entry point failed.
#include <cstdio>
#include <filesystem>
#include <string>

#include "com/errorinfo.h"
#include "com/runtime.h"
#include "win/module.h"
#include "win/text.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: regsvr [-u] <module>\n"
                 "  registers the COM server module in the host's registry\n"
                 "  -u  unregisters it instead\n");
    return 2;
}

// Gives the description of the error object the failed entry point left on this thread, as UTF-8,
// or an empty string when there is none. The test is against S_OK because GetErrorInfo reports "no
// error object" with S_FALSE, which SUCCEEDED would accept.
std::string error_description() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return {};
    BSTR text = nullptr;
    std::string result;
    if (SUCCEEDED(info->GetDescription(&text)) && text) result = win::utf16_to_utf8({text, SysStringLen(text)});
    SysFreeString(text);
    info->Release();
    return result;
}

int run(const std::string& module_name, bool unregister) {
    const char* entry_name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    // A name with a folder is taken from the current folder; a bare name is
    // looked for in the module folder.
    std::string name = module_name;
    // With /home/me as the current folder, "out/server.so" becomes "/home/me/out/server.so", while
    // plain "server.so" is passed on unchanged. If the absolute path cannot be formed, the name is
    // used as typed.
    if (name.find('/') != std::string::npos) {
        std::error_code ec;
        std::filesystem::path absolute = std::filesystem::absolute(name, ec);
        if (!ec) name = absolute.string();
    }
    std::u16string wide = win::utf8_to_utf16(name);
    HINSTANCE module = CoLoadLibrary(wide.data(), TRUE);
    if (!module) {
        std::fprintf(stderr, "regsvr: cannot load %s: %s\n", module_name.c_str(), win::last_load_error().c_str());
        return 3;
    }
    using Entry = HRESULT (*)();
    auto entry = reinterpret_cast<Entry>(GetProcAddress(module, entry_name));
    if (!entry) {
        std::fprintf(stderr, "regsvr: %s does not export %s\n", module_name.c_str(), entry_name);
        CoFreeLibrary(module);
        return 4;
    }
    HRESULT hr = entry();
    int status = 0;
    // FAILED looks only at the sign bit, so S_FALSE from the entry point counts as success.
    if (FAILED(hr)) {
        // Read while the module is still loaded: the code of the error object may live in it, and
        // error_description releases that object before CoFreeLibrary runs.
        std::string description = error_description();
        std::fprintf(stderr, "regsvr: %s in %s failed with 0x%08X%s%s\n", entry_name, module_name.c_str(),
                     unsigned(hr), description.empty() ? "" : ": ", description.c_str());
        status = 5;
    } else {
        std::printf("%s in %s succeeded.\n", entry_name, module_name.c_str());
    }
    CoFreeLibrary(module);
    return status;
}

}  // namespace

// Options may stand before or after the module name. A second name or an unknown "-" option ends
// in usage(), but "/u" is the only slash form treated as an option, since other names starting
// with "/" are module paths.
int main(int argc, char** argv) {
    bool unregister = false;
    std::string module;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-u" || arg == "/u")
            unregister = true;
        else if (!arg.empty() && arg[0] == '-')
            return usage();
        else if (module.empty())
            module = arg;
        else
            return usage();
    }
    if (module.empty()) return usage();
    if (FAILED(CoInitialize(nullptr))) {
        std::fprintf(stderr, "regsvr: cannot initialise COM\n");
        return 5;
    }
    // run has released the module by the time it returns, so CoUninitialize comes last and pairs
    // with the successful CoInitialize.
    int status = run(module, unregister);
    CoUninitialize();
    return status;
}
