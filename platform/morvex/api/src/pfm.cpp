// Clean-up frames over C++ exceptions.
#include "morvex/pfm.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "morvex/imsg.h"
#include "morvex/tbs.h"

namespace {
thread_local int t_depth = 0;
}

extern "C" {

void pfm_cleanup_start(pfm_cleanup_t* frame) {
    ++t_depth;
    if (frame) frame->depth = t_depth;
}

void pfm_cleanup_rls(pfm_cleanup_t* frame) {
    // Releasing a frame also releases any inner frame left open by a raise.
    int depth = frame ? frame->depth : t_depth;
    if (depth >= 1 && depth <= t_depth) t_depth = depth - 1;
}

int pfm_cleanup_depth(void) { return t_depth; }

void pfm_exit(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
}

}

void pfm_raise(int status) {
    if (t_depth > 0) throw pfm_failure(status);
    std::string line = std::string("Unhandled platform failure: ") + tbs_strerror(status) + "\n";
    imsg_emit(IMSG_CLASS_ERROR, line.c_str());
    pfm_exit(1);
}
