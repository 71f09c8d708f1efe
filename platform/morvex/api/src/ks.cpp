#include "morvex/ks.h"

#include <clocale>
#include <cstring>
#include <mutex>

extern "C" void ks_system_init(void) {
    static std::once_flag once;
    std::call_once(once, [] {
        // Narrow texts are in the locale's code page: a program still in the
        // "C" locale takes the one its environment names.
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        if (current && std::strcmp(current, "C") == 0) std::setlocale(LC_CTYPE, "");
    });
}
