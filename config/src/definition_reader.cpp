#include "definition_reader.h"

#include "tvconfig/record_type.h"

namespace tvconfig {

namespace {

// The word that starts at `from` (up to the next blank or the end).
std::string word_at(const std::string& text, std::size_t from) {
    if (from >= text.size()) return {};
    std::size_t end = text.find(' ', from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

}  // namespace

int checkin_policy_of(const std::string& first_action) {
    // -required is tested first, so it wins over -silent; an empty text gives 1.
    if (first_action.find("-required") != std::string::npos) return 2;
    if (first_action.find("-silent") != std::string::npos) return 0;
    return 1;
}

std::string record_type_of(const std::vector<Action>& actions) {
    std::vector<std::string> texts;
    for (const Action& a : actions) texts.push_back(a.text);
    return record_type_in_actions(texts);
}

FlavourRead flavour_of(const std::vector<Action>& actions, std::uint32_t kind) {
    FlavourRead r;
    const char separator = kind == kWindowsAction ? '\\' : '/';
    for (const Action& a : actions) {
        if (a.kind != kind) continue;
        r.seen = true;
        std::size_t launch = a.text.find("tvmx_launch");
        if (launch == std::string::npos) {
            r.flavour = 0;
            continue;
        }
        r.flavour = 1;
        std::size_t blank = a.text.find(' ', launch);
        if (blank != std::string::npos) r.path = word_at(a.text, blank + 1);
        std::size_t central = a.text.find("-central");
        if (central != std::string::npos) {
            r.central = true;
            // 9 skips "-central" and its blank. With the script word config.pl, "-central /opt/tv"
            // gives /opt/tv/config.pl for UNIX.
            r.path = word_at(a.text, central + 9) + separator + r.path;
        }
    }
    return r;
}

}  // namespace tvconfig
