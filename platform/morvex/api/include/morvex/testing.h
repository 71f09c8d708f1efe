#pragma once
// Call log and fault injection, for tests of code that calls the platform.
// Each platform call is named by its function name ("rgy_get_entry").
//
// In this process: the functions below. In programs a test starts:
//   MORVEX_FAIL_CALLS="name=code[@n][,name=code...]"  the n-th call (1-based) of
//                     name, or every call when @n is left out, returns code
//   MORVEX_CALL_LOG=<file>  every call's name is appended to the file, one a line
// Without them a call costs one relaxed atomic load.
#include <cstddef>

extern "C" {

// From now on the `nth` call of `name` (1-based, counting from this call;
// 0 = every call) returns `code` without doing anything.
void morvex_test_fail_call(const char* name, int code, int nth);
void morvex_test_clear_faults(void);

// Starts (on = 1) or stops recording the names of calls in this process.
void morvex_test_record_calls(int on);
void morvex_test_clear_calls(void);
// The recorded calls, one name a line, in order (valid until the next record or clear).
const char* morvex_test_calls(void);
// How often `name` was called since recording started.
std::size_t morvex_test_call_count(const char* name);

// Listing cursors (registry and VOB) and protection scan contexts that are
// open in this process.
std::size_t morvex_test_open_cursors(void);

}
