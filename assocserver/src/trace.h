#pragma once
// Tracing of the server: three switches read once per process from
// HKLM\Software\Vosta\Morvex\CurrentVersion\Tracing\TVMXInt (REG_DWORD values
// RefCount, MethodEntry, MethodExit; non-zero is on), the method-entry scope
// and the reference-count lines. Every line goes to TraceOutput, which this
// build discards, so the switches change no visible behaviour.
#include <initializer_list>
#include <string_view>

#include "win/format.h"

namespace tvmxint {

enum TraceSwitch : int { kTraceRefCount = 0, kTraceMethodEntry = 1, kTraceMethodExit = 2 };

// The switch's state, read from the registry on first use (missing key,
// missing value or a value that is no REG_DWORD: off).
bool IsTraceSwitchOn(TraceSwitch which);
// Forgets the cached switches (tests only).
void ResetTraceSwitches();
// How many times the registry has been asked for a switch in this process.
int TraceSwitchReads();

// The trace hook: takes a format and its arguments and writes nothing.
void TraceOutput(std::string_view format, std::initializer_list<win::FormatArg> args);

// Scope of a traced operation: "Entering <name>" at construction, "Exiting
// <name>" at destruction, each when its switch is on.
class MethodTrace {
public:
    MethodTrace(const char* name, const void* object);
    ~MethodTrace();
    MethodTrace(const MethodTrace&) = delete;
    MethodTrace& operator=(const MethodTrace&) = delete;

private:
    const char* name_;
    const void* object_;
};

// After AddRef/Release of one of the server's classes.
void TraceAddRef(const char* class_name, const void* object, unsigned long count);
void TraceRelease(const char* class_name, const void* object, unsigned long count);

}  // namespace tvmxint
