/*
 * Streams a handle through its body's print, which here writes the indented reference count; a
 * handle without a body prints nothing.
 */
#include "foundation/handle.h"

#include "foundation/indent.h"

std::ostream& GCL_Body::print(std::ostream& out) const {
    GCL_IndentBlock block;
    out << block << "Reference Count: " << static_cast<unsigned>(refcount_) << "\n";
    return out;
}

std::ostream& operator<<(std::ostream& out, const GCL_HandleBase& handle) {
    if (handle.body()) handle.body()->print(out);
    return out;
}
