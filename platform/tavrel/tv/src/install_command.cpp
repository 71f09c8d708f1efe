// `tv install`: the registry entries of a tracker installation, which the
// configuration program reads to decide whether the schema upgrade is needed
// and where the load tool is.
#include <iostream>

#include "commands.h"
#include "tavrel/store/error.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/text.h"

namespace tv {
namespace {

constexpr const char16_t* kAppPaths = u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
constexpr const char16_t* kInstallationKey = u"Software\\Quorin Software\\Tavrel";

void set(const std::u16string& key, const char16_t* name, const std::string& value) {
    LSTATUS status = win::reg_set_string(HKEY_LOCAL_MACHINE, key, name, win::utf8_to_utf16(value));
    if (status != ERROR_SUCCESS)
        throw tavrel::StoreError("cannot write HKEY_LOCAL_MACHINE\\" + win::utf16_to_utf8(key) + ": " +
                                 win::reg_status_text(status));
}

}  // namespace

int cmd_install(const Args& args) {
    std::string version = "2.0";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--version" && i + 1 < args.size()) {
            version = args[++i];
            if (version.empty() || version.size() > 32 || version.find_first_of("\\\r\n\t") != std::string::npos)
                throw UsageError("--version takes a version text such as 1.1 or 2.0");
        } else {
            throw UsageError("unexpected '" + args[i] + "'");
        }
    }
    // The programs beside this one: the load tool, and `tv` as the tracker's own program.
    std::string folder = win::executable_dir().string();
    std::u16string app_paths = kAppPaths;
    set(app_paths + u"tvload.exe", u"", folder + "/tvload");
    set(app_paths + u"Tavrel.exe", u"", folder + "/tv");
    set(kInstallationKey, u"CurrentVersion", version);
    std::cout << "registered the Tavrel installation " << version << " in " << folder << "\n";
    return 0;
}

}  // namespace tv
