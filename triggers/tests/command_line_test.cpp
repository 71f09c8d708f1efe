/*
 * Checks how the trigger's raw argument string is cut into words and then read as a record type
 * with an optional required flag. The first test feeds parse_trigger_args a table of accepted and
 * refused strings. The second calls SplitCommandLine directly for its word limit and its result on
 * blank input.
 */
#include "coci/command_line.h"

#include <gtest/gtest.h>

namespace {

// When ok is false there is no parsed result, so required and record_type are not compared.
struct Case {
    const char* raw;
    bool ok;
    bool required;
    const char* record_type;
};

TEST(CociCommandLine, ArgumentsAndUsageErrors) {
    const Case cases[] = {
        {"-entitydef defect -required", true, true, "defect"},
        {"-required -entitydef defect", true, true, "defect"},
        {"-entitydef defect", true, false, "defect"},
        {"-entitydef -required", true, false, "-required"},   // the word after -entitydef is not examined
        {"\t-entitydef\tdefect\t", true, false, "defect"},    // tabs separate like blanks
        {"-entitydef \"defect\"", true, false, "\"defect\""}, // quotes are ordinary characters
        {"  -entitydef   defect  ", true, false, "defect"},
        {"-entitydef", false, false, ""},
        {"", false, false, ""},
        {"   ", false, false, ""},
        {"-required", false, false, ""},
        {"-Required -entitydef x", false, false, ""},          // case-sensitive
        {"-entitydef a b", false, false, ""},
        {"-required -entitydef a x", false, false, ""},        // four words
        {"-required -required -required -entitydef a", false, false, ""},
        {"-entitydef Change Request", false, false, ""},
    };
    for (const Case& c : cases) {
        auto args = coci::parse_trigger_args(c.raw);
        // ASSERT rather than EXPECT: a wrong has_value ends the test before args is dereferenced
        // below.
        ASSERT_EQ(args.has_value(), c.ok) << "\"" << c.raw << "\"";
        if (!c.ok) continue;
        EXPECT_EQ(args->required, c.required) << c.raw;
        EXPECT_EQ(args->record_type, c.record_type) << c.raw;
    }
}

TEST(CociCommandLine, SplitStopsAtTheMaximum) {
    // Five words with a limit of 4: the fifth, e, is dropped and the call still succeeds.
    auto words = coci::SplitCommandLine("a b\tc d e", 4);
    ASSERT_TRUE(words);
    EXPECT_EQ(*words, (std::vector<std::string>{"a", "b", "c", "d"}));
    // Nothing but separators gives no value at all, not an empty list.
    EXPECT_FALSE(coci::SplitCommandLine(" \t ", 4));
    EXPECT_EQ(coci::SplitCommandLine("x")->size(), 1u);
}

}  // namespace
