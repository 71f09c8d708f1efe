// LoadResourceObject: the platform names the resource component of a
// program; the component's Resources class serves every message text.
#include <map>
#include <mutex>
#include <vector>

#include "com/runtime.h"
#include "triggers/resources.h"
#include "win/module.h"
#include "win/text.h"

namespace triggers {

namespace {

// Bound by name at the first call and kept for the process (per library).
FindResourceAppName bind_finder(const char* library) {
    static std::mutex lock;
    static std::map<std::string, FindResourceAppName> bound;
    std::lock_guard<std::mutex> guard(lock);
    auto it = bound.find(library);
    if (it != bound.end()) return it->second;
    FindResourceAppName finder = nullptr;
    // As on Windows, a name without extension is the library's ".dll" (the
    // platform's loader takes that for the shared object of the name).
    std::string file(library);
    if (file.find('.') == std::string::npos) file += ".dll";
    if (HMODULE module = LoadLibraryA(file.c_str()))
        finder = reinterpret_cast<FindResourceAppName>(GetProcAddress(module, kFindResourceAppName));
    // A library that is missing now is not looked for again in this process.
    bound.emplace(library, finder);
    return finder;
}

}  // namespace

bool LoadResourceObject(const std::string& program, com::Ptr<IMXVBResources>& out, const char* library) {
    out = nullptr;
    if (program.empty() || !library) return true;
    FindResourceAppName finder = bind_finder(library);
    if (!finder) return true;

    std::vector<char> buffer(1024, '\0');
    if (finder(program.c_str(), buffer.data(), buffer.size()) != 0) return true;
    buffer.back() = '\0';  // the platform's text ends inside the buffer whatever it wrote
    std::string component(buffer.data());
    if (component.empty()) return true;

    std::u16string progid = win::narrow_to_wide(component + ".Resources");
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(progid.c_str(), &clsid))) return true;
    IMXVBResources* resources = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IMXVBResources, reinterpret_cast<void**>(&resources));
    if (FAILED(hr) || !resources) return true;
    out = resources;        // Ptr takes a reference of its own
    resources->Release();
    return false;
}

}  // namespace triggers
