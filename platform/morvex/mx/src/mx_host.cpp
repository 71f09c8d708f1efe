// mx host init | host show; setparam / getparam / clearparam.
#include "command.h"
#include "morvex/api_support.h"
#include "morvex/store/status.h"
#include "mx_support.h"
#include "win/module.h"
#include "win/registry.h"

namespace {

// The installation's folder (the parent of mx's bin folder) as the platform
// records it for its programs: HKLM\Software\Vosta\Morvex\CurrentVersion,
// value ProductHome. A value set before is kept.
void record_product_home() {
    const char* key_name = "Software\\Vosta\\Morvex\\CurrentVersion";
    HKEY key = nullptr;
    // This call opens the key when it exists and creates it otherwise, so running it again is
    // harmless to what the key already holds.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        morvex::fail(morvex::kFailed, std::string("Cannot create the registry key HKLM\\") + key_name);
    DWORD type = 0, size = 0;
    // With no data buffer the query only tells whether the value exists. Any existing ProductHome,
    // whatever its type or text, therefore counts as set and is left alone.
    if (RegQueryValueExA(key, "ProductHome", nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        std::string home = win::executable_dir().parent_path().string();
        // The size of a REG_SZ value includes the terminating zero, hence the added 1.
        LSTATUS rc = RegSetValueExA(key, "ProductHome", 0, REG_SZ, reinterpret_cast<const BYTE*>(home.c_str()),
                                    static_cast<DWORD>(home.size() + 1));
        // The key is closed before rc is checked, because fail does not come back to this point.
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) morvex::fail(morvex::kFailed, "Cannot record ProductHome in the registry");
        return;
    }
    RegCloseKey(key);
}

int run_host(mx::Args& args) {
    auto o = args.parse({.values = {"--os", "--options"}});
    // Only "add" may have a second word, so "host show x" is refused here. The empty() test comes
    // first because positional[0] must not be read on an empty list. "host add" alone passes and
    // gets its own message further down.
    o.expect_positional(1, o.positional.empty() || o.positional[0] != "add" ? 1 : 2);
    if (o.positional[0] != "add" && (o.values.count("--os") || o.values.count("--options")))
        throw mx::UsageError("--os and --options are for \"host add\"");
    morvex::Host host;
    if (o.positional[0] == "add") {
        if (o.positional.size() != 2) throw mx::UsageError("host add needs a host name");
        // Options that were not given are stored as empty strings.
        mx::store().registry().set_host({o.positional[1], o.value("--os"), o.value("--options")});
        mx::print("Added host " + o.positional[1]);
        return 0;
    }
    if (o.positional[0] == "init") {
        // Must be read before init, which would otherwise make every host look already initialised
        // in the message.
        bool fresh = !host.initialised();
        host.init();
        morvex::api::reset_store();
        // Runs on a repeated init too, so a host that lacks ProductHome gets it then.
        record_product_home();
        mx::print(std::string(fresh ? "Initialised host " : "Host already initialised: ") + host.root().string());
        return 0;
    }
    if (o.positional[0] == "show") {
        // Checked before the registry is used, so an uninitialised host gives an error instead of
        // a listing.
        host.require_initialised();
        auto& registry = mx::store().registry();
        std::string text = "Host folder:    " + host.root().string() + "\nHost name:      " + morvex::Host::host_name() +
                           "\nDefault region: " + registry.default_region() + "\nRegions:       ";
        for (const auto& r : registry.regions()) text += " " + r;
        mx::print(text);
        return 0;
    }
    throw mx::UsageError("unknown host action \"" + o.positional[0] + "\"");
}

// std::stoi stops at the first character that is no digit, so "20x" yields 20 with used at 2;
// comparing used with the length refuses it. Zero and negative numbers are refused as well. "abc"
// and numbers too large for int make stoi throw, and the empty handler lets them reach the same
// UsageError.
int parameter_number(const std::string& text) {
    try {
        std::size_t used = 0;
        int n = std::stoi(text, &used);
        if (used == text.size() && n > 0) return n;
    } catch (const std::exception&) {
    }
    throw mx::UsageError("\"" + text + "\" is not a parameter number");
}

// The text must be one word to the shell, so a value with blanks needs quotes. It is handed to the
// registry unchanged, and nothing is printed on success.
int run_setparam(mx::Args& args) {
    auto o = args.parse({});
    o.expect_positional(2, 2);
    mx::store().registry().set_param(parameter_number(o.positional[0]), o.positional[1]);
    return 0;
}

// A parameter that is not set is an error with exit code 1 rather than an empty line, so a script
// can tell it from one set to an empty text.
int run_getparam(mx::Args& args) {
    auto o = args.parse({});
    o.expect_positional(1, 1);
    int n = parameter_number(o.positional[0]);
    auto v = mx::store().registry().param(n);
    if (!v) morvex::fail(morvex::kNotFound, "Platform parameter " + std::to_string(n) + " is not set");
    mx::print(*v);
    return 0;
}

// Whether the parameter was set is not tested here, unlike in getparam.
int run_clearparam(mx::Args& args) {
    auto o = args.parse({});
    o.expect_positional(1, 1);
    mx::store().registry().clear_param(parameter_number(o.positional[0]));
    return 0;
}

}  // namespace

MX_COMMAND(host, "host", "initialise the host folder (TVMX_HOST), show it, or add a host to its registry",
           "host init | host show | host add [--os OSNAME] [--options TEXT] NAME", run_host);
// The number is checked only for being positive; any such number is passed on, not just the one
// named in the summary.
MX_COMMAND(setparam, "setparam", "set a platform parameter (20: the default views, comma-separated)",
           "setparam NUMBER TEXT", run_setparam);
MX_COMMAND(getparam, "getparam", "print a platform parameter", "getparam NUMBER", run_getparam);
MX_COMMAND(clearparam, "clearparam", "remove a platform parameter", "clearparam NUMBER", run_clearparam);
