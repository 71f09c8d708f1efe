// Message procedures and message printing.
#include "morvex/imsg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/tbs.h"

namespace {

std::string g_app_name;

void default_proc(void* context, const char* line);

// No slot is ever null: the constructor and imsg_set_redirect_procs both put default_proc where
// nothing else is given. imsg_emit calls a slot without testing it.
struct Procs {
    imsg_redirect_proc_t procs[IMSG_PROC_COUNT];
    void* context = nullptr;
    Procs() {
        for (auto& p : procs) p = default_proc;
    }
};

Procs& installed() {
    static Procs p;
    return p;
}

// The class of the line being printed, for the default procedure (which
// does not get it as an argument).
thread_local int t_current_class = 0;

void default_proc(void*, const char* line) {
    // A range test, so it depends on the numeric order of the IMSG_CLASS_* values; classes outside
    // the range go to stdout without the program name.
    bool to_error = t_current_class >= IMSG_CLASS_WARNING && t_current_class <= IMSG_CLASS_ERROR_CONT;
    FILE* out = to_error ? stderr : stdout;
    if (to_error && !g_app_name.empty()) std::fprintf(out, "%s: ", g_app_name.c_str());
    std::fputs(line, out);
    std::fflush(out);
}

std::string vformat(const char* format, va_list args) {
    va_list copy;
    // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
    // writing pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return format;
    std::string out(static_cast<std::size_t>(n), '\0');
    // n leaves out the terminator, which vsnprintf writes over the string's own; hence size() + 1.
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    return out;
}

}  // namespace

extern "C" {

// Copies out the first count procedures. With count 0 the array may be NULL, for a caller that
// wants only the context. Passing what this returns to imsg_set_redirect_procs puts the earlier
// state back, provided all IMSG_PROC_COUNT were fetched.
int imsg_get_redirect_procs(int count, imsg_redirect_proc_t procs_out[], void** context_out) {
    if (int fault = morvex::api::enter_call("imsg_get_redirect_procs")) return fault;
    if (count < 0 || count > IMSG_PROC_COUNT || (count > 0 && !procs_out)) return TBS_ST_ERROR;
    auto& p = installed();
    for (int i = 0; i < count; ++i) procs_out[i] = p.procs[i];
    if (context_out) *context_out = p.context;
    return 0;
}

// Sets all slots, not just the first count: those beyond count and null entries go back to
// default_proc. A NULL array therefore restores the defaults throughout.
int imsg_set_redirect_procs(const imsg_redirect_proc_t procs[], int count, void* context) {
    if (int fault = morvex::api::enter_call("imsg_set_redirect_procs")) return fault;
    if (count < 0 || count > IMSG_PROC_COUNT) return TBS_ST_ERROR;
    auto& p = installed();
    for (int i = 0; i < IMSG_PROC_COUNT; ++i) {
        imsg_redirect_proc_t proc = (procs && i < count) ? procs[i] : nullptr;
        p.procs[i] = proc ? proc : default_proc;
    }
    p.context = context;
    return 0;
}

// Calls the procedure once per line with the newline kept: "a\nb" gives "a\n" and then "b", and an
// empty text gives no call. An unknown class is treated as an error.
void imsg_emit(int msg_class, const char* text) {
    if (!text) return;
    int slot = (msg_class >= 0 && msg_class < IMSG_PROC_COUNT) ? msg_class : IMSG_CLASS_ERROR;
    auto& p = installed();
    // A procedure may print a message of its own; restoring the value keeps the outer message's
    // class right for its remaining lines.
    int saved = t_current_class;
    t_current_class = slot;
    const char* line = text;
    while (*line) {
        const char* end = std::strchr(line, '\n');
        std::string one = end ? std::string(line, end + 1) : std::string(line);
        p.procs[slot](p.context, one.c_str());
        if (!end) break;
        line = end + 1;
    }
    t_current_class = saved;
}

// With position -1, table is itself the format text; otherwise it must point to an imsg_table_t. A
// missing table or entry is printed as an error instead of being dropped.
void imsg_vprint(int msg_class, const void* table, int position, va_list args) {
    if (!table) {
        imsg_emit(IMSG_CLASS_ERROR, "imsg_print: no message table given\n");
        return;
    }
    if (position == -1) {
        imsg_emit(msg_class, vformat(static_cast<const char*>(table), args).c_str());
        return;
    }
    const auto* t = static_cast<const imsg_table_t*>(table);
    if (position < 0 || position >= t->count || !t->texts || !t->texts[position]) {
        std::string line = std::string("imsg_print: no message at position ") + std::to_string(position) +
                           " of table \"" + (t->set_name ? t->set_name : "") + "\"\n";
        imsg_emit(IMSG_CLASS_ERROR, line.c_str());
        return;
    }
    imsg_emit(msg_class, vformat(t->texts[position], args).c_str());
}

void imsg_print(int msg_class, const void* table, int position, ...) {
    va_list args;
    va_start(args, position);
    imsg_vprint(msg_class, table, position, args);
    va_end(args);
}

void imsg_set_app_name(const char* name) { g_app_name = name ? name : ""; }
// The pointer holds only until the next imsg_set_app_name.
const char* imsg_get_app_name(void) { return g_app_name.c_str(); }

// Unset or empty means 1, while a text that is not a number counts as 0 through atoi.
int imsg_get_desired_verbosity(void) {
    const char* v = std::getenv("MORVEX_VERBOSITY");
    return v && *v ? std::atoi(v) : 1;
}

int imsg_should_trace(const char* module, int level) {
    if (level > imsg_get_desired_verbosity()) return 0;
    const char* t = std::getenv("MORVEX_TRACE");
    if (!t || !module) return 0;
    // Commas at both ends make whole names match: "db,net" becomes ",db,net,", which contains
    // ",net," but not ",ne,". The word "all" works only when it stands alone.
    std::string list = std::string(",") + t + ",";
    return list == ",all," || list.find(std::string(",") + module + ",") != std::string::npos;
}

// Drops the characters 1 to 4 and keeps the rest, including bytes above 127. dest needs room for
// strlen(src) + 1 bytes and may be src itself, since writing never overtakes reading.
void imsg_strip_style_chars(char* dest, const char* src) {
    if (!dest) return;
    if (!src) {
        *dest = '\0';
        return;
    }
    char* out = dest;
    for (const char* p = src; *p; ++p)
        if (*p < '\001' || *p > '\004') *out++ = *p;
    *out = '\0';
}

}
