// Reading the window log (TVMX_UI_LOG) and other line-based program output in
// tests. The log's format is described in platform/ui/README.md.
#pragma once

#include <string>
#include <vector>

namespace tvmx_test {

// The lines of `text`, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

// The double-quoted texts of one log line, in order, with the log's escapes
// (\" \\ \n \t) undone.
std::vector<std::string> quoted_texts(const std::string& line);

// The items of the list on the page made from dialog `dialog_id`, as that page
// was last shown in `log`: each item's quoted texts joined with "|".
std::vector<std::string> shown_list_rows(const std::string& log, int dialog_id);

}  // namespace tvmx_test
