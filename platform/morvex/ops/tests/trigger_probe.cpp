// A stand-in trigger program for tests: appends one record of its argument
// list and its trigger environment to the file named by TVMX_PROBE_LOG, then
// exits with the number in TVMX_PROBE_EXIT (0 when unset).
//
// Record layout, one line each: "argc=<n>", "arg=<word>" per argument, then
// "<NAME>=<value>" for every MORVEX_* variable (sorted), then "end".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

extern char** environ;

int main(int argc, char** argv) {
    const char* log = std::getenv("TVMX_PROBE_LOG");
    if (log && *log) {
        std::FILE* out = std::fopen(log, "a");
        if (!out) return 90;
        std::fprintf(out, "argc=%d\n", argc - 1);
        for (int i = 1; i < argc; ++i) std::fprintf(out, "arg=%s\n", argv[i]);
        std::set<std::string> vars;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "MORVEX_", 7) == 0) vars.insert(*e);
        for (const std::string& v : vars) std::fprintf(out, "%s\n", v.c_str());
        std::fprintf(out, "end\n");
        if (std::fclose(out) != 0) return 91;
    }
    const char* code = std::getenv("TVMX_PROBE_EXIT");
    return code ? std::atoi(code) : 0;
}
