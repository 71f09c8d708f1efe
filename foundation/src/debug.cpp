/*
 * Writes indented call traces to the error stream or to a file, filtered by a level for each
 * module. The first GCL_DebugInit creates the shared GCL_Debug and the last one to go deletes it.
 * An enabled GCL_DebugTrace writes an entry line when built and a matching exit line when
 * destroyed. The traces reach the shared object through gcl_debug, which is null outside that
 * lifetime, so they test it first.
 */
#include "foundation/debug.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

GCL_Debug* gcl_debug = nullptr;
unsigned short gcl_debug_count = 0;

namespace {

// Reads decimal digits, saturating instead of overflowing.
int read_number(const char*& p) {
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        // Further digits are still consumed once the value is large enough, so the caller finds
        // the character after the number.
        if (value < INT_MAX) value = value * 10 + (*p - '0');
        ++p;
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace

GCL_Debug::GCL_Debug(const char* extra_levels) : stream_(&std::cerr) {
    if (const char* path = std::getenv("VOSTA_GCL_DEBUG_FILE")) {
        auto* file = new std::ofstream(path, std::ios::out | std::ios::trunc);
        if (*file) {
            stream_ = file;
            owns_stream_ = true;
        } else {
            delete file;
            std::cerr << "Cannot open the trace file " << path << "; tracing to the error stream\n";
        }
    }
    // The variable is read before extra_levels, so where both name a module the argument wins.
    if (const char* levels = std::getenv("VOSTA_GCL_DEBUG")) parse_levels(levels);
    if (extra_levels) parse_levels(extra_levels);
}

GCL_Debug::~GCL_Debug() {
    if (owns_stream_) delete stream_;
}

int GCL_Debug::level(int module) const {
    if (module < 0 || module >= kModules) return 0;
    return levels_[module];
}

// Reads items of the form first[-last][.level], parted by any one character; the level is 1 when
// left out. "2-4.3,7" gives modules 2, 3 and 4 level 3 and module 7 level 1.
void GCL_Debug::parse_levels(const char* text) {
    const char* p = text;
    for (;;) {
        int first = read_number(p);
        int last = first;
        int value = 1;
        if (*p == '-') {
            ++p;
            last = read_number(p);
        }
        if (*p == '.') {
            ++p;
            value = read_number(p);
        }
        if (first > kModules - 1) first = kModules - 1;
        if (last > kModules - 1) last = kModules - 1;
        for (int m = first; m <= last; ++m) levels_[m] = value;
        if (*p == '\0') break;
        ++p;  // the separator
    }
}

void GCL_Debug::write_line(const std::string& text) {
    std::string line = "....DEBUG: ";
    // Starts at 1, so the outermost call is not indented.
    for (int d = 1; d < depth_; ++d) line += "  ";
    line += text;
    line += '\n';
    *stream_ << line << std::flush;
}

GCL_DebugInit::GCL_DebugInit() {
    if (gcl_debug_count++ == 0) gcl_debug = new GCL_Debug(nullptr);
}

GCL_DebugInit::~GCL_DebugInit() {
    if (--gcl_debug_count == 0 && gcl_debug) {
        delete gcl_debug;
        gcl_debug = nullptr;
    }
}

namespace {

std::string trace_text(const char* mark, int sequence, const char* class_name, const char* function_name) {
    char number[16];
    std::snprintf(number, sizeof number, "%4d", sequence);
    return std::string(mark) + "[" + number + "] " + class_name + "::" + function_name;
}

}  // namespace

GCL_DebugTrace::GCL_DebugTrace(const char* class_name, const char* function_name, int module, int level)
    : module_(module), level_(level), class_name_(class_name), function_name_(function_name) {
    if (!gcl_debug) return;
    // Taken before the level test, so filtered calls use up numbers too.
    sequence_ = gcl_debug->next_sequence();
    const int module_level = gcl_debug->level(module_);
    enabled_ = module_level > 0 && module_level >= level_;
    if (!enabled_) return;
    gcl_debug->enter();
    gcl_debug->write_line(trace_text(">>", sequence_, class_name_, function_name_));
}

GCL_DebugTrace::~GCL_DebugTrace() {
    if (!enabled_ || !gcl_debug) return;
    gcl_debug->write_line(trace_text("<<", sequence_, class_name_, function_name_));
    gcl_debug->leave();
}

void GCL_DebugTrace::message(const std::ostringstream& text) const {
    if (!gcl_debug) return;
    // Nine blanks match the width of the mark, the bracketed four-digit number and the space after
    // it.
    gcl_debug->write_line(std::string(9, ' ') + class_name_ + "::" + function_name_ + ", " + text.str());
}
