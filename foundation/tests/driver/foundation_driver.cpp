// Runs what the foundation tests need in a process of its own: assertions
// that end the process, the first indented block of a process, tracing set
// up from the environment at start-up, the collector's exit-time notice.
#include <cstdio>
#include <cstring>
#include <iostream>

#include "foundation/debug.h"
#include "foundation/gcl_string.h"
#include "foundation/indent.h"
#include "foundation/internal_error.h"
#include "foundation/status.h"
#include "morvex/imsg.h"

namespace {

const char* const kTexts[] = {"%s\n"};
const std::uint16_t kIds[] = {1};
const imsg_table_t kTable = {"driver", "driver", 1, 1, kTexts, kIds};

int run_assert() {
    gcl_assert(true, "driver.cpp", 1);
    gcl_assert(false, "driver.cpp", 2);
    std::printf("continued\n");
    return 0;
}

int run_collector(bool clear) {
    GCL_ImsgCollector collector;
    imsg_print(IMSG_CLASS_INFO, &kTable, 0, "first");
    imsg_print(IMSG_CLASS_ERROR, &kTable, 0, "second");
    if (clear) collector.clear();
    return 0;
}

int run_indent() {
    {
        GCL_IndentBlock outer("Outer");
        std::cout << indent << "inside\n";
        {
            GCL_IndentBlock inner("Inner");
            std::cout << indent << "deeper\n";
            GCL_String text("x");
            std::cout << static_cast<const GCL_HandleBase&>(text);
        }
        GCL_IndentBlock unlabelled;
        std::cout << unlabelled << "back\n";
    }
    std::cout.flush();
    std::cerr.flush();
    return 0;
}

int run_trace() {
    { GCL_DebugTrace off1("C", "h", 8, 1); }
    { GCL_DebugTrace off2("C", "h", 8, 1); }
    GCL_DebugTrace outer("C", "f", 7, 1);
    {
        GCL_DebugTrace inner("C", "g", 7, 1);
        std::ostringstream text;
        text << "value " << 42;
        if (inner.enabled()) inner.message(text);  // message leaves the level test to its caller
    }
    { GCL_DebugTrace deep("C", "z", 7, 2); }  // above the module's level
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const char* what = argv[1];
    if (!std::strcmp(what, "assert")) return run_assert();
    if (!std::strcmp(what, "collector")) return run_collector(argc > 2 && !std::strcmp(argv[2], "clear"));
    if (!std::strcmp(what, "indent")) return run_indent();
    if (!std::strcmp(what, "trace")) return run_trace();
    return 2;
}
