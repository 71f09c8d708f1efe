/*
 * Caches three on/off switches for the process and uses them to gate what goes to TraceOutput. The
 * trace functions and MethodTrace ask IsTraceSwitchOn first; the first question about a switch
 * goes to the registry through read_switch, and later ones are answered from g_switches until
 * ResetTraceSwitches puts the not-read marker back.
 */
#include "trace.h"

#include <cstdint>

#include "win/registry.h"

namespace tvmxint {
namespace {

// Marks a slot that has not been filled; read_switch returns just 0 or 1, so no real state can
// equal it.
constexpr std::uint16_t kNotRead = 0xFFFF;
std::uint16_t g_switches[3] = {kNotRead, kNotRead, kNotRead};
int g_reads = 0;

// Indexed by TraceSwitch, so the order must follow the enum: 0 RefCount, 1 MethodEntry, 2
// MethodExit.
const char16_t* const kSwitchNames[3] = {u"RefCount", u"MethodEntry", u"MethodExit"};

std::uint16_t read_switch(TraceSwitch which) {
    // Counted before the key is opened, so a read that fails counts too.
    ++g_reads;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vosta\\Morvex\\CurrentVersion\\Tracing\\TVMXInt", 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof(value);
    LSTATUS status = RegQueryValueExW(key, kSwitchNames[which], nullptr, &type,
                                      reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) return 0;
    return value != 0 ? 1 : 0;
}

void trace_prefix() {
    TraceOutput("TVMXInt", {});
    TraceOutput("---->", {});
}

}  // namespace

bool IsTraceSwitchOn(TraceSwitch which) {
    std::uint16_t& cached = g_switches[which];
    if (cached != kNotRead) return cached != 0;
    // Set to off before the read, so a question about the same switch asked during the read gets
    // off instead of starting another read.
    cached = 0;
    cached = read_switch(which);
    return cached != 0;
}

void ResetTraceSwitches() {
    for (auto& s : g_switches) s = kNotRead;
    g_reads = 0;
}

int TraceSwitchReads() { return g_reads; }

void TraceOutput(std::string_view, std::initializer_list<win::FormatArg>) {}

// The name is kept as a pointer for the destructor to use, so the string must live as long as the
// scope.
MethodTrace::MethodTrace(const char* name, const void* object) : name_(name), object_(object) {
    if (!IsTraceSwitchOn(kTraceMethodEntry)) return;
    trace_prefix();
    TraceOutput("%s %s", {"Entering", name_});
    if (object_) TraceOutput("(%p)", {object_});
    TraceOutput("\n", {});
}

MethodTrace::~MethodTrace() {
    if (!IsTraceSwitchOn(kTraceMethodExit)) return;
    trace_prefix();
    TraceOutput("%s %s", {"Exiting", name_});
    if (object_) TraceOutput("(%p)", {object_});
    TraceOutput("\n", {});
}

void TraceAddRef(const char* class_name, const void* object, unsigned long count) {
    if (!IsTraceSwitchOn(kTraceRefCount)) return;
    trace_prefix();
    TraceOutput("AddRef()\t\t%s(%p)\trefcount = %d\n", {class_name, object, count});
}

void TraceRelease(const char* class_name, const void* object, unsigned long count) {
    if (!IsTraceSwitchOn(kTraceRefCount)) return;
    trace_prefix();
    TraceOutput("Release()\t%s(%p)\trefcount = %d\n", {class_name, object, count});
}

}  // namespace tvmxint
