#include "morvex/ks.h"

#include <atomic>
#include <clocale>
#include <cstring>
#include <mutex>

namespace {
// Asked before every store use; after the first, the flag answers alone.
std::atomic<bool> g_started{false};
}  // namespace

extern "C" void ks_system_init(void) {
    if (g_started.load(std::memory_order_acquire)) return;
    static std::once_flag once;
    std::call_once(once, [] {
        // Narrow texts are in the locale's code page: a program still in the
        // "C" locale takes the one its environment names.
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        if (current && std::strcmp(current, "C") == 0) std::setlocale(LC_CTYPE, "");
    });
    g_started.store(true, std::memory_order_release);
}
