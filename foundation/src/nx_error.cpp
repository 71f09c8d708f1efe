/*
 * Reports the error on stderr and exits with status 1; it throws nothing a caller could catch.
 */
#include "foundation/nx_error.h"

#include <cstdio>
#include <cstdlib>

namespace nx {

void raise_limit(const char* kind, const char* who, const char* what) {
    std::fflush(stdout);
    std::fprintf(stderr, "EXCEPTION: %s (who: %s, what: %s)", kind, who, what);
    std::fflush(stderr);
    std::exit(1);
}

}  // namespace nx
