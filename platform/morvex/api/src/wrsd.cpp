// The location broker over the registry's hosts.
#include "morvex/wrsd.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "morvex/api_support.h"
#include "morvex/stg.h"
#include "morvex/tbs.h"

namespace {

using namespace morvex;

using api::heap_text;

}  // namespace

extern "C" {

// Answers questions about hosts in the registry: their descriptive texts, their options and their
// port. A successful wrsd_hostinfo fills a struct of heap texts that the caller returns through
// wrsd_hostinfo_free. Between those calls wrsd_hostinfo_parse_opts can copy the options into a
// second struct, which has its own free function.
int wrsd_hostinfo(const char* host, wrsd_hostinfo_t* out) {
    if (out) std::memset(out, 0, sizeof *out);
    return api::guarded_quiet("wrsd_hostinfo", [&] {
        if (!host || !out) fail(kFailed, "wrsd_hostinfo: bad arguments");
        Registry& r = api::store().registry();
        auto info = r.host(host);
        if (!info) fail(kNotFound, std::string("Unknown host \"") + host + "\"");
        struct utsname u {};
        uname(&u);
        // uname describes only the machine this runs on, so other hosts get empty machine, release
        // and version texts.
        bool here = info->name == Host::host_name();
        std::string texts[WRSD_HOSTINFO_TEXTS] = {
            info->name,
            here ? u.machine : "",
            here ? u.release : "",
            info->os.empty() ? (here ? std::string(u.sysname) : std::string("unknown")) : info->os,
            here ? u.version : "",
            "tvmx 0.1",
            r.default_region(),
            "",
            "",
            info->options,
        };
        // Texts gather in a zeroed local struct, so a failed copy can release those already made
        // while *out stays cleared.
        wrsd_hostinfo_t filled{};
        try {
            for (int i = 0; i < WRSD_HOSTINFO_TEXTS; ++i) filled.texts[i] = heap_text(texts[i]);
        } catch (...) {
            wrsd_hostinfo_free(&filled);
            throw;
        }
        *out = filled;
    });
}

void wrsd_hostinfo_free(wrsd_hostinfo_t* info) {
    if (!info) return;
    for (auto& t : info->texts) {
        stg_free(t);
        t = nullptr;
    }
}

int wrsd_hostinfo_parse_opts(const wrsd_hostinfo_t* info, wrsd_hostinfo_opts_t* out) {
    if (int fault = api::enter_call("wrsd_hostinfo_parse_opts")) return fault;
    // A null first text marks a struct that was not filled, as after a failed lookup.
    if (!info || !out || !info->texts[0]) return TBS_ST_ERROR;
    // Index 9 is the options entry of the list built in wrsd_hostinfo.
    const char* options = info->texts[9] ? info->texts[9] : "";
    out->options = stg_strdup(options);
    if (!out->options) return TBS_ST_ERROR;
    out->flag = *options ? 1 : 0;
    return 0;
}

void wrsd_hostinfo_free_opts(wrsd_hostinfo_opts_t* opts) {
    if (!opts) return;
    stg_free(opts->options);
    opts->options = nullptr;
    opts->flag = 0;
}

int wrsd_get_port(const char* host, std::uint32_t* port) {
    if (port) *port = 0;
    return api::guarded_quiet("wrsd_get_port", [&] {
        if (!host || !port) fail(kFailed, "wrsd_get_port: bad arguments");
        // The host must be registered, although the port is the same constant for each one.
        if (!api::store().registry().host(host)) fail(kNotFound, std::string("Unknown host \"") + host + "\"");
        *port = WRSD_PORT;
    });
}

}
