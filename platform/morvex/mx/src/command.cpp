/*
 * Holds the table of mx commands, the option parser they share, and the output and input helpers.
 * Commands enter the table through register_command and are found by name; a command then
 * describes its options in an OptionSpec and gets back an Options from Args::parse. Wrong usage is
 * thrown as UsageError, and text goes out through imsg_emit under a message class.
 */
#include "command.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "morvex/imsg.h"
#include "morvex/store/status.h"

namespace mx {

namespace {
std::map<std::string, CommandInfo>& registry() {
    // Built on first use, so a registration that runs during static initialisation finds the map
    // ready whatever the order of the source files.
    static std::map<std::string, CommandInfo> commands;
    return commands;
}

void emit(int msg_class, const std::string& text) {
    std::string t = text;
    if (!t.empty() && t.back() != '\n') t += '\n';
    imsg_emit(msg_class, t.c_str());
}
}  // namespace

// A second registration under the same name replaces the first.
void register_command(const CommandInfo& info) { registry()[info.name] = info; }

const CommandInfo* find_command(const std::string& name) {
    auto it = registry().find(name);
    // The pointer stays valid when more commands are added, since a std::map does not move its
    // entries.
    return it == registry().end() ? nullptr : &it->second;
}

std::vector<CommandInfo> all_commands() {
    std::vector<CommandInfo> out;
    for (const auto& [name, info] : registry()) out.push_back(info);
    return out;
}

std::string Options::value(const std::string& option, const std::string& fallback) const {
    auto it = values.find(option);
    return it == values.end() ? fallback : it->second;
}

void Options::expect_positional(std::size_t min, std::size_t max) const {
    if (positional.size() < min) throw UsageError("missing argument");
    // positional[max] is the first argument too many, and it exists because the size is above max.
    if (positional.size() > max) throw UsageError("unexpected argument \"" + positional[max] + "\"");
}

Options Args::parse(const OptionSpec& spec) const {
    Options o;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "--") {
            // Everything after "--" is positional, even words that begin with a dash.
            o.positional.insert(o.positional.end(), words.begin() + static_cast<long>(i) + 1, words.end());
            break;
        }
        // An empty word and a lone "-" count as arguments; read_input takes the latter for
        // standard input.
        if (w.size() < 2 || w[0] != '-') {
            o.positional.push_back(w);
            continue;
        }
        std::string name = w, value;
        bool inline_value = false;
        // Only long options can carry a value after "=". "--out=x" splits into "--out" and "x",
        // while "-c=x" is looked up whole.
        if (auto eq = w.find('='); eq != std::string::npos && w.rfind("--", 0) == 0) {
            name = w.substr(0, eq);
            value = w.substr(eq + 1);
            inline_value = true;
        }
        if (spec.flags.count(name)) {
            if (inline_value) throw UsageError("option " + name + " takes no value");
            o.flags.insert(name);
        } else if (spec.values.count(name) || spec.multi.count(name)) {
            if (!inline_value) {
                if (i + 1 >= words.size()) throw UsageError("option " + name + " needs a value");
                // The next word is taken as it stands, so "-c -nc" gives the value "-nc" and does
                // not set the flag.
                value = words[++i];
            }
            if (spec.multi.count(name)) {
                o.multi[name].push_back(value);
            } else {
                if (o.values.count(name)) throw UsageError("option " + name + " given twice");
                o.values[name] = value;
            }
        } else {
            throw UsageError("unknown option \"" + name + "\"");
        }
    }
    return o;
}

void print(const std::string& text) { emit(IMSG_CLASS_INFO, text); }
void warn(const std::string& text) { emit(IMSG_CLASS_WARNING, text); }
void error(const std::string& text) { emit(IMSG_CLASS_ERROR, text); }

std::string read_input(const std::string& path) {
    if (path == "-") return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    std::ifstream in(path, std::ios::binary);
    if (!in) morvex::fail(morvex::kNotFound, "Cannot read \"" + path + "\"");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace mx
