#pragma once
// Splitting an interpreter command line into words.
//
// Blanks and tabs separate words. A double-quoted stretch belongs to the word
// it stands in, without its quotes ("a b"c is the one word `a bc`; "" is an
// empty word). Backslashes are ordinary characters, so UNC paths, VOB tags
// such as \proj and branch paths survive unchanged.
#include <string>
#include <string_view>
#include <vector>

namespace morvex::cmd {

struct TokenizeResult {
    std::vector<std::string> words;
    std::string error;   // empty on success; names the fault otherwise
    bool ok() const { return error.empty(); }
};

// Splits `line`. An unterminated quote is an error (no words are returned).
TokenizeResult tokenize(std::string_view line);

// Splits on blanks and tabs only, with no quote processing: the rule by which
// a trigger action's text becomes the argument list of the program it starts.
std::vector<std::string> split_blanks(std::string_view text);

}  // namespace morvex::cmd
