/*
 * Runs command lines through the tokenizer and then the parser, and checks the resulting Command
 * or the refusal, with no store or interpreter behind it. A ParseResult carries either a command
 * or an error text, and the tests look at both sides. Accepted lines cover a full trigger type
 * definition and the shorter type commands; refused lines cover missing parts, unknown words and
 * combinations the parser rejects.
 */
#include "morvex/cmd/command.h"
#include "morvex/cmd/tokenizer.h"
#include "morvex/cmd/trigger_terms.h"

#include <gtest/gtest.h>

using namespace morvex::cmd;

namespace {
// EXPECT_TRUE does not stop the test, so after a tokenizer failure the words are still parsed and
// the caller's own checks run as well.
ParseResult parse(const std::string& line) {
    auto tokens = tokenize(line);
    EXPECT_TRUE(tokens.ok()) << line;
    return parse_command(tokens.words);
}
}  // namespace

TEST(CommandParser, TriggerTypeLineCarriesActionsInOrderAndRestrictions) {
    auto r = parse(
        "mktrtype -c \"Tavrel Integration\" -element -all -preop checkin "
        "-execwin \"tvtrigger_coci.exe -required -entitydef defect\" "
        "-execunix \"tvmx_trigger -required -entitydef defect\" -brtype a,b -eltype text_file "
        "tv_ci_trigger@\\proj");
    ASSERT_TRUE(r.command) << r.error;
    const Command& c = *r.command;
    EXPECT_EQ(c.verb, CommandVerb::Mktrtype);
    EXPECT_EQ(c.comment, "Tavrel Integration");
    EXPECT_TRUE(c.trigger.element && c.trigger.all && c.trigger.preop);
    EXPECT_EQ(c.trigger.operations, std::vector<int>{kOpCheckin});
    // The size is asserted before actions are indexed, since a missing action would otherwise be
    // read past the end. The order has to be that of the line: Windows first, UNIX second.
    ASSERT_EQ(c.trigger.actions.size(), 2u);
    EXPECT_EQ(c.trigger.actions[0].kind, kActionExecWin);
    EXPECT_EQ(c.trigger.actions[0].text, "tvtrigger_coci.exe -required -entitydef defect");
    EXPECT_EQ(c.trigger.actions[1].kind, kActionExecUnix);
    // The comma list "a,b" becomes two entries in line order.
    EXPECT_EQ(c.trigger.branch_types, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(c.trigger.element_types, std::vector<std::string>{"text_file"});
    ASSERT_EQ(c.operands.size(), 1u);
    EXPECT_EQ(c.operands[0].name, "tv_ci_trigger");
    // The operand is split at the @, and the VOB tag keeps its leading backslash.
    EXPECT_EQ(c.operands[0].vob, "\\proj");
    EXPECT_EQ(c.operands[0].meta_type, 17);
}

TEST(CommandParser, TypeCommandsOfTheConfigurationLines) {
    struct Case {
        const char* line;
        CommandVerb verb;
        const char* kind;
        bool replace, shared, rmall;
    } cases[] = {
        {"lstype hltype:CrmRequest@\\proj", CommandVerb::Lstype, "hltype", false, false, false},
        {"mkhltype -shared -c \"Tavrel Integration\" CrmRequest@\\proj", CommandVerb::Mkhltype, "hltype",
         false, true, false},
        {"mkhltype -replace -shared -c \"Tavrel Integration\" CrmRequest@\\proj", CommandVerb::Mkhltype,
         "hltype", true, true, false},
        {"rmtype hltype:CrmRequest@\\proj", CommandVerb::Rmtype, "hltype", false, false, false},
        {"rmtype -rmall trtype:tv_unco_trigger@\\proj", CommandVerb::Rmtype, "trtype", false, false, true},
        {"mkbrtype -nc dev@/proj", CommandVerb::Mkbrtype, "brtype", false, false, false},
    };
    for (const Case& c : cases) {
        auto r = parse(c.line);
        ASSERT_TRUE(r.command) << c.line << ": " << r.error;
        EXPECT_EQ(r.command->verb, c.verb) << c.line;
        // The mk lines name no kind in the operand, so there the kind word has to follow from the
        // verb: mkbrtype with dev@/proj gives "brtype". For lstype and rmtype it is the prefix
        // before the colon.
        EXPECT_EQ(r.command->operands.at(0).kind_word, c.kind) << c.line;
        EXPECT_EQ(r.command->replace, c.replace) << c.line;
        EXPECT_EQ(r.command->shared, c.shared) << c.line;
        EXPECT_EQ(r.command->rmall, c.rmall) << c.line;
    }
}

// The empty line tokenizes without error to no words at all, so it is the parser that has to
// refuse it. Lines here must still tokenize, because parse expects that of them; unbalanced quotes
// belong in the tokenizer tests.
TEST(CommandParser, MalformedLinesAreRefusedWithAReason) {
    const char* lines[] = {
        "",
        "frobnicate x@\\proj",
        "lstype CrmRequest@\\proj",                       // kind missing
        "lstype hltype:CrmRequest",                       // VOB missing
        "lstype hltype:@\\proj",                          // name missing
        "mkhltype -c",                                    // option without value
        "mkhltype -bogus CrmRequest@\\proj",
        "mkhltype trtype:CrmRequest@\\proj",              // wrong kind for the command
        "rmtype -shared hltype:CrmRequest@\\proj",        // option of another command
        "mktrtype -element -all -postop checkout tv@\\proj",                      // no action
        "mktrtype -element -all -execwin x tv@\\proj",                            // no operation
        "mktrtype -element -postop checkout -execwin x tv@\\proj",                // neither -all nor restriction
        "mktrtype -all -postop checkout -execwin x tv@\\proj",                    // not -element
        "mktrtype -element -all -postop teleport -execwin x tv@\\proj",           // unknown operation
        "mktrtype -element -all -preop checkin -postop checkout -execwin x tv@\\proj",
        "mktrtype -element -all -postop checkout -execwin x a@\\proj b@\\proj",
        "mktrtype -element -brtype a,,b -postop checkout -execwin x tv@\\proj",
        "mktrtype -c one -c two -element -all -postop checkout -execwin x tv@\\proj",
    };
    for (const char* line : lines) {
        auto r = parse(line);
        EXPECT_FALSE(r.command) << line;
        // A refusal without a text would leave the user with no reason, so the error has to be
        // filled whenever command is empty.
        EXPECT_FALSE(r.error.empty()) << line;
    }
}
