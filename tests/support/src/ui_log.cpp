/*
 * Picks facts out of line-based program output by plain text matching. shown_list_rows splits the
 * log with lines_of, follows which page the lines belong to, and uses quoted_texts to turn each
 * item line of the wanted page into one row.
 */
#include "tvmx_test/ui_log.h"

#include <sstream>

namespace tvmx_test {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> quoted_texts(const std::string& line) {
    std::vector<std::string> texts;
    // The inner loop leaves `at` on the closing quote, so the next search starts just after it. A
    // text without a closing quote runs to the end of the line and is still returned.
    for (std::size_t at = line.find('"'); at != std::string::npos; at = line.find('"', at + 1)) {
        std::string text;
        for (++at; at < line.size() && line[at] != '"'; ++at) {
            if (line[at] == '\\' && at + 1 < line.size()) {
                ++at;
                text += line[at] == 'n' ? '\n' : line[at] == 't' ? '\t' : line[at];
                continue;
            }
            text += line[at];
        }
        texts.push_back(text);
    }
    return texts;
}

std::vector<std::string> shown_list_rows(const std::string& log, int dialog_id) {
    const std::string page_mark = "dialog " + std::to_string(dialog_id);
    std::vector<std::string> rows;
    bool on_page = false;
    for (const std::string& line : lines_of(log)) {
        if (line.rfind("page ", 0) == 0) {
            on_page = line.find(page_mark) != std::string::npos;
            // Each new showing of the page starts afresh, so rows from an earlier showing do not
            // pile up.
            if (on_page) rows.clear();
            continue;
        }
        if (!on_page || line.rfind("    item ", 0) != 0) continue;
        std::string row;
        // An item line holding "a" and "b" becomes the row a|b.
        for (const std::string& text : quoted_texts(line)) row += (row.empty() ? "" : "|") + text;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace tvmx_test
