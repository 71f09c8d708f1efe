#pragma once
// Windows being made: while a window's OnInitDialog runs, the window is about
// to be shown, so the backend that will show it may be chosen already, for
// the texts the program measures there (column widths fitted to the items).
#include "ui/backend.h"

namespace ui::detail {

class WindowInitScope {
public:
    WindowInitScope();
    ~WindowInitScope();
    WindowInitScope(const WindowInitScope&) = delete;
    WindowInitScope& operator=(const WindowInitScope&) = delete;
};

// The backend to measure texts with: the active one; while a window is being
// made, the one that will show it; otherwise none.
Backend* backend_for_measuring();

}  // namespace ui::detail
