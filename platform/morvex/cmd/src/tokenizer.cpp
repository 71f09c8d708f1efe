/*
 * Splits text into words in two ways: tokenize honours double quotes in a single pass with two
 * state flags, and split_blanks looks at blanks and tabs alone.
 */
#include "morvex/cmd/tokenizer.h"

namespace morvex::cmd {

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

TokenizeResult tokenize(std::string_view line) {
    TokenizeResult result;
    std::string word;
    bool in_word = false;    // a word has begun (an empty quoted word counts)
    bool in_quote = false;
    for (char c : line) {
        if (in_quote) {
            if (c == '"') in_quote = false;
            else word += c;
            continue;
        }
        if (c == '"') {
            in_quote = true;
            // Opening a quote already begins a word, which is how "" comes out as an empty one.
            in_word = true;
        } else if (is_blank(c) || c == '\n' || c == '\r') {
            if (in_word) result.words.push_back(std::move(word));
            // A moved-from string has no certain content, so it is cleared before the next word.
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_quote) {
        result.words.clear();
        result.error = "unterminated quote in command line";
        return result;
    }
    if (in_word) result.words.push_back(std::move(word));
    return result;
}

// Quotes stay in the words: the text a "b c" gives a, "b and c". Line ends do not separate here.
std::vector<std::string> split_blanks(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank(text[i])) ++i;
        std::size_t start = i;
        while (i < text.size() && !is_blank(text[i])) ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

}  // namespace morvex::cmd
