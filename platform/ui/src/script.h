#pragma once
// The answer script of the scripted mode: parsing. The format is described
// in platform/ui/README.md.
#include <string>
#include <vector>

namespace ui::detail {

struct ScriptLine {
    int number = 0;       // 1-based line number in the file
    std::string verb;     // window, page, set, check, ..., picture, end, answer, file, nofile
    std::string id;       // control id or button name, when the verb takes one
    std::string value;    // the rest of the line (surrounding double quotes removed)
    int flag = -1;        // check / checkitem: 0 or 1
    std::string source;   // the line as written, trimmed
};

struct Script {
    std::string path;
    std::vector<ScriptLine> lines;
};

// An answer script is a few hundred lines; a larger file is refused rather
// than read into memory.
constexpr long kMaxScriptBytes = 16L * 1024 * 1024;

// Reads and parses a script; false with `error` naming the file and line.
bool parse_script_text(const std::string& text, const std::string& path, Script& out, std::string& error);
bool load_script(const std::string& path, Script& out, std::string& error);

}  // namespace ui::detail
