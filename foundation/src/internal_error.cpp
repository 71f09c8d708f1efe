/*
 * Supplies the library's internal error messages and the checks that log them with a file and
 * line. gcl_require also sets a status and gcl_check only returns the condition, so both leave the
 * caller to stop. gcl_assert may end the process instead, depending on two environment variables.
 */
#include "foundation/internal_error.h"

#include <cstdlib>

#include "morvex/tbs.h"

namespace {

const char* const kTexts[] = {
    "Not yet implemented.\n",
    "Unexpected error.\n",
    "Assertion failure.\n",
    "GCL_Status class usage error occurred.\nFile: %s Line: %d\nReason: %s\n",
};
const std::uint16_t kIds[] = {1, 2, 3, 4};
const msg_table kTable = {"gcl_libobj", "gcl", 1, 4, kTexts, kIds};

constexpr int kGeneralFailure = 1001;

void log_position(int position, const char* file, int line) {
    tbs_log_int_error("gcl", _gcl_gcl_msg_table_adr(), position, file, line, 0);
}

// A variable set to an empty string counts as not set.
bool variable_set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

extern "C" const msg_table* _gcl_gcl_msg_table_adr(void) { return &kTable; }

// Returns the condition, so a caller can leave early on false; status is untouched when the
// condition holds.
bool gcl_require(GCL_Status& status, bool condition, const char* file, int line) {
    if (condition) return true;
    GCL_ImsgCapture capture(status);
    status.set(kGeneralFailure);
    log_position(GCL_MSG_UNEXPECTED, file, line);
    return false;
}

bool gcl_check(bool condition, const char* file, int line) {
    if (!condition) log_position(GCL_MSG_UNEXPECTED, file, line);
    return condition;
}

void gcl_not_implemented(const char* file, int line) { log_position(GCL_MSG_NOT_IMPLEMENTED, file, line); }

void gcl_not_implemented(GCL_Status& status, const char* file, int line) {
    GCL_ImsgCapture capture(status);
    log_position(GCL_MSG_NOT_IMPLEMENTED, file, line);
    status.set(kGeneralFailure);
}

void gcl_assert(bool condition, const char* file, int line) {
    if (condition) return;
    // Logging comes first because abort() does not return. The two variables act independently:
    // with neither set, a failed assertion is logged and then aborts.
    if (!variable_set("GCL_ASSERT_DONT_LOG")) log_position(GCL_MSG_ASSERTION, file, line);
    if (!variable_set("GCL_ASSERT_CONTINUE")) std::abort();
}
