#pragma once
// Debug tracing: entry and exit lines of functions, per module switched on
// through VOSTA_GCL_DEBUG, written to the file named by VOSTA_GCL_DEBUG_FILE
// (truncated at start-up) or to the standard error stream.
//
// VOSTA_GCL_DEBUG holds items N[-M][.L], each followed by one separator
// character: modules N to M (0-711) get level L (default 1); missing digits
// read as 0, numbers above 711 address module 711, later items override
// earlier ones. A trace of level l in module m is written when the module's
// level is at least l and at least 1 (level 0 means off). Not thread-safe.
#include <iostream>  // the standard streams exist before this file's GCL_DebugInit
#include <ostream>
#include <sstream>
#include <string>

class GCL_Debug {
public:
    static constexpr int kModules = 712;

    // Levels all 0; opens the stream; parses VOSTA_GCL_DEBUG, then `extra_levels`.
    explicit GCL_Debug(const char* extra_levels = nullptr);
    ~GCL_Debug();
    GCL_Debug(const GCL_Debug&) = delete;
    GCL_Debug& operator=(const GCL_Debug&) = delete;

    // Level of a module; 0 for a number outside 0-711.
    int level(int module) const;
    // Applies a level text in the syntax above.
    void parse_levels(const char* text);
    int next_sequence() { return sequence_++; }
    void enter() { ++depth_; }
    void leave() { --depth_; }
    int depth() const { return depth_; }
    // "....DEBUG: ", two blanks per depth level above 1, the text, "\n".
    void write_line(const std::string& text);

private:
    int levels_[kModules] = {};
    std::ostream* stream_;
    bool owns_stream_ = false;
    int depth_ = 0;
    int sequence_ = 0;
};

// The process-wide state: built by the first GCL_DebugInit, deleted (and set
// to null) by the last; null outside that span, when tracing does nothing.
extern GCL_Debug* gcl_debug;
extern unsigned short gcl_debug_count;

// One of these sits in every file that includes this header, so the state
// exists before any static initialiser of such a file can trace.
class GCL_DebugInit {
public:
    GCL_DebugInit();
    ~GCL_DebugInit();
};
static GCL_DebugInit gcl_debug_init;

class GCL_DebugTrace {
public:
    // Takes the next sequence number (also when tracing is off) and writes
    // ">>[nnnn] Class::function" when the module's level allows.
    GCL_DebugTrace(const char* class_name, const char* function_name, int module, int level);
    // Writes "<<[nnnn] Class::function" when the entry line was written.
    ~GCL_DebugTrace();
    GCL_DebugTrace(const GCL_DebugTrace&) = delete;
    GCL_DebugTrace& operator=(const GCL_DebugTrace&) = delete;

    // Nine blanks, "Class::function, " and the text; the caller tests the level.
    void message(const std::ostringstream& text) const;
    bool enabled() const { return enabled_; }
    int sequence() const { return sequence_; }

private:
    int module_;
    int level_;
    const char* class_name_;
    const char* function_name_;
    int sequence_ = -1;
    bool enabled_ = false;
};
