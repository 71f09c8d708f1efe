#pragma once
// Platform messages. Every line the platform prints goes through one of
// eleven replaceable procedures, all sharing one context. The message class
// picks the procedure: class c goes to procedure c (0 information, 4 warning,
// 6 error, 7 continuation of an error; others as the caller numbers them).
// A procedure receives one line at a time, with its terminating "\n" (a last
// line without one is passed as it stands) and without any prefix.
// The default procedures print classes 4 to 7 on standard error, prefixed
// with "<app name>: " when an application name is set, the others on
// standard output.
#include <cstdarg>
#include <cstdint>

extern "C" {

enum { IMSG_PROC_COUNT = 11 };
enum { IMSG_CLASS_INFO = 0, IMSG_CLASS_WARNING = 4, IMSG_CLASS_ERROR = 6, IMSG_CLASS_ERROR_CONT = 7 };

typedef void (*imsg_redirect_proc_t)(void* context, const char* line);

// A message table as the libraries export it: position p pairs texts[p] with
// the catalog id ids[p].
typedef struct msg_table {
    const char* catalog;
    const char* set_name;
    std::uint16_t set;
    std::uint16_t count;
    const char* const* texts;
    const std::uint16_t* ids;
} msg_table;
typedef msg_table imsg_table_t;

// Copies the installed procedures (count entries, at most 11) and the
// context. 0 on success, TBS_ST_ERROR for a bad count or null pointers.
int imsg_get_redirect_procs(int count, imsg_redirect_proc_t procs_out[], void** context_out);

// Installs `count` (11) procedures and the context, process-wide, at once. A
// null procedure (or procs == NULL) restores the platform's default for that
// slot. 0 on success, TBS_ST_ERROR for a bad count.
int imsg_set_redirect_procs(const imsg_redirect_proc_t procs[], int count, void* context);

// Formats the text at `position` (0-based) of `table` (a msg_table) printf-style with the
// further arguments and sends it through the procedure of `msg_class`.
// Position -1: `table` is itself the format text. A position outside the
// table prints an error line naming the table and position instead.
void imsg_print(int msg_class, const void* table, int position, ...);
void imsg_vprint(int msg_class, const void* table, int position, va_list args);

// Sends an already formatted text, split into lines, through the procedure
// of the class.
void imsg_emit(int msg_class, const char* text);

// Program name for the default procedures' prefix; never null (empty when unset).
void imsg_set_app_name(const char* name);
const char* imsg_get_app_name(void);

// Trace switches: MORVEX_VERBOSITY (a number, default 1) and MORVEX_TRACE
// (comma-separated module names, or "all").
int imsg_get_desired_verbosity(void);
int imsg_should_trace(const char* module, int level);

// Copies src to dest without style characters (the markup bytes \001-\004
// that the platform's own messages may carry). dest must have room for
// strlen(src)+1 bytes.
void imsg_strip_style_chars(char* dest, const char* src);

}
