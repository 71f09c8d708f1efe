/*
 * Splits the raw command line into words and then reads them as the trigger's options, with
 * nullopt standing for the usage error.
 */
#include "coci/command_line.h"

namespace coci {

std::optional<std::vector<std::string>> SplitCommandLine(std::string_view raw, std::size_t max_words) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < raw.size()) {
        if (raw[i] == ' ' || raw[i] == '\t') {
            ++i;
            continue;
        }
        // The check comes after blanks are skipped, so trailing blanks never count as a further
        // word.
        if (words.size() >= max_words) break;
        std::size_t end = raw.find_first_of(" \t", i);
        if (end == std::string_view::npos) end = raw.size();
        words.emplace_back(raw.substr(i, end - i));
        i = end;
    }
    if (words.empty()) return std::nullopt;
    return words;
}

std::optional<TriggerArgs> parse_trigger_args(std::string_view raw) {
    // The limit is one above the three words allowed, so a fourth word shows up in the size check
    // and is not silently dropped.
    auto words = SplitCommandLine(raw, 4);
    if (!words || words->size() > 3) return std::nullopt;
    TriggerArgs args;
    bool have_type = false;
    for (std::size_t i = 0; i < words->size(); ++i) {
        const std::string& w = (*words)[i];
        if (w == "-required") {
            args.required = true;
        } else if (w == "-entitydef") {
            if (i + 1 >= words->size()) return std::nullopt;
            // The increment consumes the value: "-entitydef -required" gives the record type
            // "-required" and leaves `required` false.
            args.record_type = (*words)[++i];
            have_type = true;
        } else {
            return std::nullopt;
        }
    }
    if (!have_type) return std::nullopt;
    return args;
}

}  // namespace coci
