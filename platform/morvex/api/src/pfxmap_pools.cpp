// The pathname prefix map, pool maps and the driver's tunables.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "morvex/adm.h"
#include "morvex/api_support.h"
#include "morvex/fileutl.h"
#include "morvex/ntpfxmap.h"
#include "morvex/poolmap.h"
#include "morvex/tbs.h"

namespace {

using namespace morvex;

// Keeps a counted table of registered path prefixes, splits pool map text into arrays, and hands
// out a fixed set of driver tunables. The register, unregister and count calls share one
// process-wide map and hold its mutex while they use it. The poolmap calls first split their input
// into string pairs and only then copy the pieces into the caller's storage area, so malformed map
// text fails before anything is allocated there. The results live as long as that area's blocks.
struct PrefixMap {
    std::mutex mutex;
    std::map<std::string, int> counts;
};
PrefixMap& prefix_map() {
    // The map is never deleted, so calls made while static objects are destroyed at exit still
    // find it.
    static auto* m = new PrefixMap;
    return *m;
}

struct Pair {
    std::string first, second;
};

// Throws Error(kBadName).
std::vector<Pair> pairs_of(const std::string& value) {
    std::vector<Pair> out;
    // Empty text means no pairs, but an empty item inside a text is an error: "a>b;" fails on the
    // item after the semicolon.
    if (value.empty()) return out;
    std::size_t pos = 0;
    while (true) {
        std::size_t end = value.find(';', pos);
        std::string item = value.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // The first mark splits the item, so "a>b>c" gives "a" and "b>c".
        std::size_t mark = item.find('>');
        if (mark == std::string::npos || mark == 0 || mark + 1 == item.size())
            fail(kBadName, "\"" + item + "\" is not a pool map pair (first>second)");
        out.push_back({item.substr(0, mark), item.substr(mark + 1)});
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return out;
}

char* area_text(stg_area_t area, const std::string& text) {
    char* p = stg_area_strdup(area, text.c_str());
    if (!p) fail(kFailed, "Out of memory in a storage area");
    return p;
}

template <class T>
T* area_array(stg_area_t area, std::size_t n) {
    // Room for at least one element keeps the pointer non-null when there are no pairs.
    auto* p = static_cast<T*>(stg_alloc(area, sizeof(T) * (n ? n : 1)));
    if (!p) fail(kFailed, "Out of memory in a storage area");
    return p;
}

void check_area(stg_area_t area, const char* call) {
    // The pieces of a result are not freed one by one, even after a failure halfway, so they must
    // belong to an area that can release them together.
    if (area == STG_AREA_NONE || area == STG_AREA_HEAP) fail(kFailed, std::string(call) + ": needs a storage area");
}

}  // namespace

extern "C" {

int ntpfxmap_register(const char* path) {
    if (int fault = api::enter_call("ntpfxmap_register")) return fault;
    if (!path || !fileutl_is_abspn(path)) return TBS_ST_ERROR;
    auto& m = prefix_map();
    std::lock_guard lock(m.mutex);
    // A first registration starts from 0; a path registered twice needs two unregister calls.
    ++m.counts[path];
    return 0;
}

int ntpfxmap_unregister(const char* path) {
    if (int fault = api::enter_call("ntpfxmap_unregister")) return fault;
    if (!path) return TBS_ST_ERROR;
    auto& m = prefix_map();
    std::lock_guard lock(m.mutex);
    auto it = m.counts.find(path);
    if (it == m.counts.end()) return TBS_ST_NOT_FOUND;
    // Dropping the entry at zero makes a further unregister return TBS_ST_NOT_FOUND instead of
    // counting below zero.
    if (--it->second == 0) m.counts.erase(it);
    return 0;
}

// Leaves the path as it is; only a null path is refused.
int ntpfxmap_convert(char* path, int) {
    if (int fault = api::enter_call("ntpfxmap_convert")) return fault;
    return path ? 0 : TBS_ST_ERROR;
}

int ntpfxmap_registrations(const char* path) {
    if (!path) return 0;
    auto& m = prefix_map();
    std::lock_guard lock(m.mutex);
    auto it = m.counts.find(path);
    return it == m.counts.end() ? 0 : it->second;
}

int poolmap_crack_mapstring(const char* value, stg_area_t area, int* count, char*** first, char*** second) {
    if (count) *count = 0;
    if (first) *first = nullptr;
    if (second) *second = nullptr;
    return api::guarded("poolmap_crack_mapstring", [&] {
        check_area(area, "poolmap_crack_mapstring");
        if (!value || !count || !first || !second) fail(kFailed, "poolmap_crack_mapstring: bad arguments");
        auto pairs = pairs_of(value);
        char** a = area_array<char*>(area, pairs.size());
        char** b = area_array<char*>(area, pairs.size());
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            a[i] = area_text(area, pairs[i].first);
            b[i] = area_text(area, pairs[i].second);
        }
        *first = a;
        *second = b;
        *count = static_cast<int>(pairs.size());
    });
}

int poolmap_crack_mntopts(const char* options, stg_area_t area, int* count, void** other, poolmap_pool_t** pools) {
    if (count) *count = 0;
    if (other) *other = nullptr;
    if (pools) *pools = nullptr;
    return api::guarded("poolmap_crack_mntopts", [&] {
        check_area(area, "poolmap_crack_mntopts");
        if (!options || !count || !pools) fail(kFailed, "poolmap_crack_mntopts: bad arguments");
        std::string text = options, rest, value;
        bool seen = false;
        std::size_t pos = 0;
        while (pos <= text.size()) {
            std::size_t end = text.find(',', pos);
            if (end == std::string::npos) end = text.size();
            std::string token = text.substr(pos, end - pos);
            if (token.rfind("poolmap=", 0) == 0) {
                // The mount maps the pools of one option; registering those
                // of another would leave the mapped ones unchecked.
                if (seen) fail(kBadName, "the option \"poolmap\" is given more than once in \"" + text + "\"");
                seen = true;
                value = token.substr(8);
            } else if (!token.empty()) {
                rest += (rest.empty() ? "" : ",") + token;
            }
            pos = end + 1;
        }
        auto pairs = pairs_of(value);
        auto* out = area_array<poolmap_pool_t>(area, pairs.size());
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            out[i].path = area_text(area, pairs[i].second);
            out[i].length = static_cast<std::uint32_t>(pairs[i].second.size());
            out[i].size = out[i].length + 1;
        }
        *pools = out;
        *count = static_cast<int>(pairs.size());
        if (other) *other = area_text(area, rest);
    });
}

int adm_hodra_get_tunables(void* out, void*) {
    if (int fault = api::enter_call("adm_hodra_get_tunables")) return fault;
    if (!out) return TBS_ST_ERROR;
    adm_hodra_tunables_t t{};
    t.version = 1;
    t.max_open_views = 64;
    t.name_cache_size = 4096;
    t.attr_cache_size = 4096;
    t.cleartext_cache_mb = 256;
    t.rpc_timeout_s = 30;
    // The caller's block must have room for a whole adm_hodra_tunables_t.
    std::memcpy(out, &t, sizeof t);
    return 0;
}

}
