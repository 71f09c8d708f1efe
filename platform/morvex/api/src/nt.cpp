// Resource modules, interface language and platform parameters.
#include "morvex/nt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "morvex/api_support.h"
#include "morvex/tbs.h"
#include "win/module.h"

namespace {

struct Language {
    const char* code;
    WORD id;
};
const Language kLanguages[] = {
    {"en", 0x0409}, {"ja", 0x0411}, {"de", 0x0407}, {"fr", 0x040C}, {"it", 0x0410},
    {"es", 0x0C0A}, {"ko", 0x0412}, {"zh", 0x0804}, {"pt", 0x0416}, {"sv", 0x041D},
};

// Compares the low ten bits, a Windows language id's primary language, so regional variants share
// a code: 0x0809 and 0x0409 both reduce to 0x009 and give "en". NULL when the table has no such
// language.
const char* language_code(WORD id) {
    for (const auto& l : kLanguages)
        if ((l.id & 0x3FF) == (id & 0x3FF)) return l.code;
    return nullptr;
}

}  // namespace

extern "C" {

WORD nt_get_ui_language(void) {
    if (const char* v = std::getenv("MORVEX_UI_LANGUAGE"); v && *v) {
        // Base 0 accepts both "0x0411" and "1041". A value out of range or not a number falls
        // through to the locale variables.
        long id = std::strtol(v, nullptr, 0);
        if (id > 0 && id <= 0xFFFF) return static_cast<WORD>(id);
    }
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        for (const auto& l : kLanguages)
            if (std::strncmp(v, l.code, 2) == 0) return l.id;
        // The first variable that is set decides, even if its language is not in the table:
        // LC_ALL=C with LANG=ja_JP gives 0x0409.
        break;
    }
    return 0x0409;
}

// For libfoo.so and language 0x0411 it tries foo_0411.so, foo_ja.so and ja/foo.so, first in the
// program's own folder and then in win::module_dir(). NULL means that none loaded.
HMODULE nt_load_resource_dll(HMODULE program, int) {
    if (morvex::api::enter_call("nt_load_resource_dll")) return nullptr;
    std::filesystem::path module = win::module_path(program);
    if (module.empty()) return nullptr;
    WORD lang = nt_get_ui_language();
    const char* code = language_code(lang);
    std::string stem = module.stem().string();
    if (stem.rfind("lib", 0) == 0) stem.erase(0, 3);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04x", lang);
    std::vector<std::filesystem::path> candidates;
    for (const auto& dir : {module.parent_path(), win::module_dir()}) {
        candidates.push_back(dir / (stem + "_" + hex + ".so"));
        if (code) {
            candidates.push_back(dir / (stem + "_" + code + ".so"));
            candidates.push_back(dir / code / (stem + ".so"));
        }
    }
    for (const auto& c : candidates) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(c, ec)) {
            // A file that exists but does not load is passed over, and the next candidate gets its
            // turn.
            if (HMODULE m = LoadLibraryA(c.c_str())) return m;
        }
    }
    return nullptr;
}

// The buffer is emptied first, so a failure leaves an empty text. A value that does not fit with
// its terminator is an error and is not cut short: "abc" needs a size of 4.
int ntregy_get_param(int number, std::size_t size, char* buffer, int) {
    if (buffer && size) buffer[0] = '\0';
    return morvex::api::guarded_quiet("ntregy_get_param", [&] {
        if (!buffer || size == 0) morvex::fail(morvex::kFailed, "ntregy_get_param: no buffer");
        auto value = morvex::api::store().registry().param(number);
        if (!value) morvex::fail(morvex::kNotFound, "Platform parameter " + std::to_string(number) + " is not set");
        if (value->size() + 1 > size) morvex::fail(morvex::kFailed, "Platform parameter does not fit");
        std::memcpy(buffer, value->c_str(), value->size() + 1);
    });
}

}
