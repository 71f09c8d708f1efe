#pragma once
// The command line of tvtrigger_coci: "[-required] -entitydef <record type>",
// the two in either order, words separated by blanks and tabs, no quoting of
// any kind, words compared case-sensitively, at most three words.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace coci {

// The words of `raw` (runs of characters other than blank and tab), at most
// `max_words` of them: scanning stops when a further word would begin. No
// array (nullopt) when the text holds no word.
std::optional<std::vector<std::string>> SplitCommandLine(std::string_view raw, std::size_t max_words = 10);

struct TriggerArgs {
    bool required = false;
    std::string record_type;
};

// The arguments, or nullopt for the usage error: no word, more than three,
// an unknown word, "-entitydef" without a next word, or no record type. The
// word after "-entitydef" is the record type whatever it looks like.
std::optional<TriggerArgs> parse_trigger_args(std::string_view raw);

}  // namespace coci
