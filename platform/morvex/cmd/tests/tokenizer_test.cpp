/*
 * Checks the two ways of cutting text into words: tokenize, which honours double quotes and
 * reports an unclosed one, and split_blanks, which knows nothing of quotes.
 */
#include "morvex/cmd/tokenizer.h"

#include <gtest/gtest.h>

using morvex::cmd::split_blanks;
using morvex::cmd::tokenize;

// Quotes group without ending a word, so a"b c"d is the single word "ab cd", and a quoted nothing
// still counts as an empty word. Backslashes escape nothing, which keeps UNC paths whole.
TEST(Tokenizer, QuotesGroupAndBackslashesStayLiteral) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"lstype hltype:CrmRequest@\\proj", {"lstype", "hltype:CrmRequest@\\proj"}},
        {"mkhltype -c \"Tavrel Integration\" CrmRequest@\\proj",
         {"mkhltype", "-c", "Tavrel Integration", "CrmRequest@\\proj"}},
        {"  a\t\tb  ", {"a", "b"}},
        {"-execwin \"\\\\host\\share\\dir\\tvmx_launch.bat config.pl\"",
         {"-execwin", "\\\\host\\share\\dir\\tvmx_launch.bat config.pl"}},
        {"x \"\" y", {"x", "", "y"}},
        {"a\"b c\"d", {"a" "b cd"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        auto result = tokenize(c.line);
        ASSERT_TRUE(result.ok()) << c.line;
        EXPECT_EQ(result.words, c.words) << c.line;
    }
}

TEST(Tokenizer, UnterminatedQuoteIsAnError) {
    auto result = tokenize("mktrtype -execwin \"tvtrigger_coci.exe -entitydef defect");
    EXPECT_FALSE(result.ok());
    // No partial result is given, although mktrtype and -execwin were complete words.
    EXPECT_TRUE(result.words.empty());
}

TEST(Tokenizer, ActionWordsSplitOnBlanksAndTabsOnly) {
    EXPECT_EQ(split_blanks("tvtrigger_coci.exe  -required\t-entitydef \"Change Request\""),
              (std::vector<std::string>{"tvtrigger_coci.exe", "-required", "-entitydef", "\"Change",
                                        "Request\""}));
    EXPECT_TRUE(split_blanks(" \t ").empty());
}
