// The wizard's text rules: selectors, snapshot entries, record types taken
// from trigger actions, and the exported query.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "config_pages.h"
#include "morvex/api_support.h"
#include "request_search.h"
#include "results_page.h"
#include "tvconfig/record_type.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"
#include "ui/controls.h"
#include "view_page.h"
#include "wizard_state.h"

namespace tvquery {
namespace {

// A choice uses only its own field, and an empty one falls back to \main\0 or \main\LATEST even
// when other fields are filled. Labels and advanced texts pass unchanged, while a branch dev
// becomes ...\dev\0 as base and ...\dev\LATEST as final. For kView the final selector is empty,
// which RunQuery takes as the sign to use the final view's root.
TEST(Selectors, EachChoiceAndItsDefault) {
    struct Case {
        int choice;
        const char *label, *branch, *advanced, *base, *final_selector;
    };
    const Case cases[] = {
        {kLabel, "REL1", "", "", "REL1", "REL1"},
        {kLabel, "", "dev", "x", "\\main\\0", "\\main\\LATEST"},
        {kBranch, "", "dev", "", "...\\dev\\0", "...\\dev\\LATEST"},
        {kBranch, "REL1", "", "", "\\main\\0", "\\main\\LATEST"},
        {kAdvanced, "", "", "\\main\\dev\\3", "\\main\\dev\\3", "\\main\\dev\\3"},
        {kAdvanced, "", "main", "", "\\main\\0", "\\main\\LATEST"},
        {kView, "REL1", "main", "x", "\\main\\0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        EXPECT_EQ(BaseSelector(c.choice, c.label, c.branch, c.advanced), c.base);
        EXPECT_EQ(FinalSelector(c.choice, c.label, c.branch, c.advanced), c.final_selector);
    }
}

// A root may itself contain parentheses, so only the last "(" separates the tag: "snap (x) (tag)"
// keeps "(x)". A missing ")" changes nothing.
TEST(SnapshotEntries, RootEndsBeforeTheLastParenthesis) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/v/snap (snap)", "/home/v/snap"},
        {"/home/v/snap (x) (tag)", "/home/v/snap (x)"},
        {"/home/v/snap   (tag", "/home/v/snap"},
        {"/home/v/plain", "/home/v/plain"},
    };
    for (const auto& [entry, root] : cases) EXPECT_EQ(SnapshotEntryRoot(entry), root) << entry;
}

TEST(DefaultViews, PiecesAsTheyStandAtMost128) {
    tvmx_test::TempHost host;
    morvex::api::reset_store();   // this thread's platform store follows the new host
    ASSERT_EQ(tvmx_test::run("mx", {"host", "init"}).exit_code, 0);
    std::vector<std::string> names;
    ReadDefaultViews(names);
    EXPECT_TRUE(names.empty());   // parameter 20 unset

    std::string text = " v0,,v2";
    // Adds v3 to v199 to the three pieces above, 200 in all. Since the empty piece keeps its
    // place, the index equals the number in the name, and the cut at 128 ends with v127.
    for (int i = 3; i < 200; ++i) text += ",v" + std::to_string(i);
    ASSERT_EQ(tvmx_test::run("mx", {"setparam", "20", text}).exit_code, 0);
    ReadDefaultViews(names);
    ASSERT_EQ(names.size(), 128u);
    EXPECT_EQ(names[0], " v0");
    EXPECT_EQ(names[1], "");
    EXPECT_EQ(names[127], "v127");
}

// Sorted, the entries are alpha, dev, dev_view. "dev" matches exactly, "DEV_" begins only dev_view
// when case is ignored, "de" takes the first entry it begins, and "zz" falls back to alpha.
TEST(DefaultViews, PreselectionPrefersTheExactName) {
    struct Case {
        const char* name;
        const char* selected;
    };
    const Case cases[] = {{"dev", "dev"}, {"DEV_", "dev_view"}, {"de", "dev"}, {"zz", "alpha"}};
    for (const Case& c : cases) {
        ui::CComboBox combo;
        // Set before filling, so that entries are sorted as they are added and "first" means first
        // in sorted order.
        combo.set_styles(ui::style::Sorted);
        FillCombo(combo, {"dev_view", "dev", "alpha"});
        SelectDefaultView(combo, c.name);
        EXPECT_EQ(combo.GetLBText(combo.GetCurSel()), c.selected) << c.name;
    }
}

TEST(RecordTypes, TheRestAfterEntitydefAndOneCharacter) {
    const std::pair<const char*, const char*> cases[] = {
        {"tvtrigger_coci.exe -entitydef defect", "defect"},
        {"tvtrigger_coci.exe -required -entitydef task", "task"},
        {"tvmx_launch.bat TVMX\\config.pl -entitydef CR -entitydef x", "CR -entitydef x"},
        {"tvtrigger_unco.exe", ""},
        {"tvtrigger_coci.exe -entitydef", ""},
        {"tvtrigger_coci.exe -entitydef ", ""},
    };
    for (const auto& [action, type] : cases) EXPECT_EQ(tvconfig::record_type_in_action(action).value_or(""), type) << action;
}

TEST(RecordTypes, FromTheVobsTriggerTypesCheckinFirst) {
    tvmx_test::TempHost host;
    morvex::api::reset_store();   // this thread's platform store follows the new host
    auto mx = [](const std::vector<std::string>& args) {
        tvmx_test::RunResult r = tvmx_test::run("mx", args);
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    };
    auto trigger = [&](const std::string& name, const std::string& op, const std::string& action,
                       const std::string& vob) {
        mx({"cmd", "mktrtype -c x -element -all " + op + " -execwin \"" + action + "\" -execunix \"" + action +
                       "\" " + name + "@" + vob});
    };
    mx({"host", "init"});
    for (const char* vob : {"\\a", "\\b", "\\c", "\\d", "\\e", "\\f"}) mx({"mkvob", "-c", "x", vob});
    trigger("tv_co_trigger", "-postop checkout", "tvtrigger_coci.exe -entitydef task", "\\a");
    trigger("tv_co_trigger", "-postop checkout", "tvtrigger_coci.exe -entitydef task", "\\b");
    trigger("tv_ci_trigger", "-preop checkin", "tvtrigger_coci.exe -required -entitydef bug", "\\b");
    trigger("tv_ci_trigger", "-preop checkin", "tvtrigger_coci.exe -entitydef x'or'1", "\\c");
    // Checkout prompts, checkin never, UNIX V2: the checkin type's first
    // action is the Windows no-op, which names no record type.
    trigger("tv_co_trigger", "-postop checkout", "tvmx_launch TVMX/config.pl -entitydef task", "\\e");
    mx({"cmd", "mktrtype -c x -element -all -preop checkin -execwin \"cmd /c set NULL_V1_TRIGGER=-silent\" "
               "-execunix \"tvmx_launch TVMX/config.pl -silent -entitydef task\" tv_ci_trigger@\\e"});
    trigger("tv_ci_trigger", "-preop checkin", "tvtrigger_coci.exe -entitydef d\xc3\xa9" "faut", "\\f");
    mx({"mkview", "v1"});
    InitStorageArea();
    const std::pair<const char*, const char*> cases[] = {{"a", "task"},   {"b", "bug"},  {"c", "defect"},
                                                         {"d", "defect"}, {"e", "task"}, {"f", "d\xc3\xa9" "faut"}};
    for (const auto& [vob, type] : cases)
        EXPECT_EQ(GetRecordType((host.root() / "views" / "v1" / vob).string()), type) << vob;
    EXPECT_EQ(GetRecordType((host.root() / "elsewhere").string()), "defect");
    FreeStorageArea();
}

// No ids give an empty text rather than a query without conditions. Each quote in an id is
// doubled, so an id of two quotes becomes four, or six with the enclosing pair.
TEST(ExportText, OneComparisonPerRecordInFindingOrderWithQuotesDoubled) {
    EXPECT_EQ(BuildExportText("defect", {}), "");
    EXPECT_EQ(BuildExportText("defect", {"REQ1"}), "select T1.dbid,T1.id from defect T1 where (T1.id = 'REQ1')");
    EXPECT_EQ(BuildExportText("task", {"REQ2", "O'Neil-2", "''"}),
              "select T1.dbid,T1.id from task T1 where (T1.id = 'REQ2' or T1.id = 'O''Neil-2' or T1.id = '''''')");
}

}  // namespace
}  // namespace tvquery
