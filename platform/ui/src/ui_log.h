#pragma once
// The record of shown windows and boxes (TVMX_UI_LOG): one line per event,
// appended, so that several programs of one run can share a log.
#include <string>
#include <string_view>

#include "ui/wnd.h"

namespace ui::detail {

// Appends one line (a line end is added) when TVMX_UI_LOG is set.
void log_line(std::string_view line);
// A text in double quotes with \, ", line ends and tabs escaped.
std::string quote(std::string_view text);
// The window's header line and its controls (pages: the active page's).
void log_window(const CWnd& window);
// A page that became active, with its controls.
void log_page(const CWnd& page);
// The way a modal window ended.
void log_result(const CWnd& window, int result);
// A name for a dialog result: OK, Cancel, Finish, YES, NO, ... or the number.
std::string result_name(int result);
// The kind of a control as the log and the script name it.
const char* kind_name(ControlKind kind);

}  // namespace ui::detail
