// Reading the policy back from trigger-type action texts, as written by the
// policy writer.
#include "definition_reader.h"

#include <gtest/gtest.h>

#include "trigger_lines.h"

namespace tvconfig {
namespace {

// The rows fix the precedence: -required gives 2 even beside -silent, -silent without it gives 0,
// and neither gives 1. The no-op text reads as 0 because it contains -silent itself.
TEST(DefinitionReader, CheckinPolicyFromTheFirstAction) {
    struct Case {
        const char* text;
        int policy;
    } cases[] = {
        {"tvtrigger_coci.exe -required -entitydef defect", 2},
        {"tvmx_launch.bat TVMX\\config.pl -silent -entitydef defect", 0},
        {"cmd /c set NULL_V1_TRIGGER=-silent", 0},
        {"tvtrigger_coci.exe -entitydef defect", 1},
        {"tvmx_launch TVMX/config.pl -required -silent -entitydef x", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(checkin_policy_of(c.text), c.policy) << c.text;
}

// Everything after -entitydef belongs to the name, blanks included. A missing name and an empty
// action list both give an empty string, and an action without -entitydef is passed over for the
// next one.
TEST(DefinitionReader, RecordTypeIsTheRestAfterEntitydef) {
    EXPECT_EQ(record_type_of({{6, "tvtrigger_coci.exe -entitydef defect"}}), "defect");
    EXPECT_EQ(record_type_of({{6, "tvtrigger_coci.exe -required -entitydef Change Request"}}), "Change Request");
    EXPECT_EQ(record_type_of({{6, "tvtrigger_coci.exe -entitydef"}}), "");
    EXPECT_EQ(record_type_of({}), "");
    // A checkout-only checkin type with Windows V1 starts with the no-op action.
    EXPECT_EQ(record_type_of({{6, "cmd /c set NULL_V1_TRIGGER=-silent"},
                              {5, "tvmx_launch TVMX/config.pl -silent -entitydef bug"}}),
              "bug");
}

// Kind 6 is seen as the Windows action and 5 as the UNIX one. A text without the launcher means
// flavour 0 and an empty path. With -central, the expected path is the directory and the script
// name joined again: /net/d and config.pl give /net/d/config.pl.
TEST(DefinitionReader, FlavourPathAndCentralDirectory) {
    struct Case {
        Action action;
        std::uint32_t kind;
        bool seen;
        int flavour;
        std::string path;
        bool central;
    } cases[] = {
        {{6, "tvtrigger_coci.exe -entitydef defect"}, kWindowsAction, true, 0, "", false},
        {{6, "tvmx_launch.bat my\\config.pl -entitydef defect"}, kWindowsAction, true, 1, "my\\config.pl", false},
        {{6, "\\\\h\\s\\d\\tvmx_launch.bat config.pl -central \\\\h\\s\\d -entitydef defect"}, kWindowsAction, true, 1,
         "\\\\h\\s\\d\\config.pl", true},
        {{5, "/net/d/tvmx_launch config.pl -silent -central /net/d -entitydef x"}, kUnixAction, true, 1,
         "/net/d/config.pl", true},
        {{5, "tvmx_launch TVMX/config.pl -postop"}, kWindowsAction, false, 1, "", false},
    };
    for (const Case& c : cases) {
        FlavourRead r = flavour_of({c.action}, c.kind);
        EXPECT_EQ(r.seen, c.seen) << c.action.text;
        // The last row asks for the Windows action of a list that has only a UNIX one, so its
        // remaining expected values are not compared.
        if (!r.seen) continue;
        EXPECT_EQ(r.flavour, c.flavour) << c.action.text;
        EXPECT_EQ(r.path, c.path) << c.action.text;
        EXPECT_EQ(r.central, c.central) << c.action.text;
    }
}

}  // namespace
}  // namespace tvconfig
