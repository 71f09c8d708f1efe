// Product help requests.
#include "morvex/gu.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "morvex/api_support.h"
#include "morvex/store/host.h"
#include "win/host_files.h"

extern char** environ;

extern "C" int gu_help(void*, const char* topic, int command, int) {
    return morvex::api::guarded("gu_help", [&] {
        std::string page = topic ? topic : "";
        // A topic is a page inside the help folder: no absolute path, no "..".
        if (!page.empty() && (page[0] == '/' || page[0] == '\\' || page.find("..") != std::string::npos))
            morvex::fail(morvex::kFailed, "gu_help: \"" + page + "\" is not a help topic");
        morvex::Host host;
        host.require_initialised();
        win::make_host_folders(host.log_dir());
        win::append_host_file(host.log_dir() / "help.log",
                              std::to_string(std::time(nullptr)) + '\t' + std::to_string(command) + '\t' + page + '\n');
        const char* viewer = std::getenv("MORVEX_HELP_VIEWER");
        if (!viewer || !*viewer) return;
        std::string target = (host.root() / "morvex" / "help" / (page.empty() ? "index.htm" : page)).string();
        // The topic goes to the viewer as one argument; no shell is involved.
        char* argv[] = {const_cast<char*>(viewer), target.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, viewer, nullptr, nullptr, argv, environ) != 0)
            morvex::fail(morvex::kFailed, std::string("gu_help: cannot start ") + viewer);
    });
}
