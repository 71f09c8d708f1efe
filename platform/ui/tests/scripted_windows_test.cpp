// The sample sheet, wizard and dialog driven by direct calls and by the
// answer script, in this process: callback order, button states, lazy pages,
// message boxes, file dialogs, the log and the failures of a script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "sample_pages.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"
#include "ui/backend.h"

using namespace ui;
using Events = std::vector<std::string>;

namespace {

// A backend whose modal loop is the test's own function: windows driven by
// direct calls, as a person's clicks arrive.
class CallbackBackend : public Backend {
public:
    explicit CallbackBackend(std::function<void(CWnd&)> drive) : drive_(std::move(drive)) {}
    const char* name() const override { return "test"; }
    // The drive function stands in for the whole modal loop. It has to get the window ended
    // itself, for example with PressButton, because no further input arrives once it returns.
    bool run_modal(CWnd& window) override {
        drive_(window);
        return true;
    }
    // Keeps the text for the test and answers IDOK whatever buttons the request has, so a box
    // without an OK button would get an answer it does not offer.
    int message_box(const MessageBoxRequest& r) override {
        boxes.push_back(r.text);
        return IDOK;
    }
    std::optional<FileDialogAnswer> file_dialog(const FileDialogRequest&) override { return FileDialogAnswer{}; }
    std::vector<std::string> boxes;

private:
    std::function<void(CWnd&)> drive_;
};

class Scripted : public ::testing::Test {
protected:
    // The event list is shared by the whole process, so it is emptied here or the exact
    // comparisons would see the callbacks of earlier tests. Failures are collected in a vector so
    // that a test can go on after one and look at its message.
    void SetUp() override {
        sample::events().clear();
        log_path_ = (dir_.path() / "ui.log").string();
        setenv("TVMX_UI_LOG", log_path_.c_str(), 1);
        set_failure_handler([this](const std::string& m) { failures.push_back(m); });
    }
    // The failure handler captures this fixture, so it has to be replaced before the fixture is
    // destroyed. The backend goes first, while the handler can still take a message.
    void TearDown() override {
        set_backend(nullptr);
        set_failure_handler({});
        unsetenv("TVMX_UI_LOG");
    }
    // Writes the answers to a file, reads them into a backend and installs it. A second call in
    // the same test overwrites the file and replaces the backend, which is how the table-driven
    // tests start afresh. ASSERT_TRUE returns from this helper only: after a script that cannot be
    // read, the calling test runs on with the backend it had before.
    void script(const std::string& text) {
        std::string path = (dir_.path() / "answers.txt").string();
        tvmx_test::write_file(path, text);
        std::string error;
        auto backend = make_script_backend(path, &error);
        ASSERT_TRUE(backend) << error;
        set_backend(std::move(backend));
    }
    std::string log() const { return tvmx_test::read_file(log_path_); }
    std::string path_in_dir(const std::string& name) const { return (dir_.path() / name).string(); }

    tvmx_test::TempHost host_;
    tvmx_test::TempDir dir_;
    std::string log_path_;
    std::vector<std::string> failures;
};

// The button pointer is used unchecked, so the id must be one that this sheet has.
bool enabled(CPropertySheet& s, int id) { return s.button(id)->IsWindowEnabled(); }

// The number 702 ties this template to LoginDialog, which passes it to CDialog. The Password style
// on 7102 is what the test of the masked log relies on.
const DialogTemplate kLogin{702, "Log On", 0, "MS Shell Dlg", 8, 160, 60, {
    {7101, ControlKind::Edit, "", 7, 7, 140, 14},
    {7102, ControlKind::Edit, "", 7, 24, 140, 14, style::Password},
    {IDOK, ControlKind::PushButton, "OK", 7, 42, 50, 14},
}};
TVMX_DIALOG_TEMPLATE(kLogin);

const DialogTemplate kOuter{703, "Outer", 0, "MS Shell Dlg", 8, 160, 60, {
    {7201, ControlKind::PushButton, "Log on...", 7, 7, 60, 14},
    {IDOK, ControlKind::PushButton, "OK", 7, 42, 50, 14},
}};
TVMX_DIALOG_TEMPLATE(kOuter);

class LoginDialog : public CDialog {
public:
    LoginDialog() : CDialog(702) {}
    // One function serves both directions: the strings fill the controls when the dialog opens,
    // and the controls fill the strings when OK is pressed. A password set before DoModal
    // therefore reaches the edit control.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, 7101, user);
        DDX_Text(pDX, 7102, password);
    }
    std::string user, password;
};

// Shows a box while it is made, and opens the log-on dialog from a button.
class OuterDialog : public CDialog {
public:
    // The inner dialog lives on the handler's stack and runs its own modal loop inside the outer
    // one. The user name is copied only after OK, but the "Done." box follows a cancelled log-on
    // too, so a script has to answer it in both cases.
    OuterDialog() : CDialog(703) {
        On(7201, BN_CLICKED, [this] {
            LoginDialog login;
            if (login.DoModal() == IDOK) user = login.user;
            AfxMessageBox("Done.");
        });
    }
    // The box comes before the base class call, while the dialog is still being made. A script
    // must therefore answer "Starting." before its line for the Outer window.
    BOOL OnInitDialog() override {
        AfxMessageBox("Starting.");
        return CDialog::OnInitDialog();
    }
    std::string user;
};

}  // namespace

TEST_F(Scripted, WizardByDirectCallsKeepsOrderButtonsAndLazyPages) {
    sample::SampleWizard wizard;
    // Filled inside the modal loop and compared after DoModal, this shows that only the first page
    // has a window when the wizard opens.
    std::vector<bool> made_before;
    // A plain pointer at first; the unique_ptr passed to set_backend below takes ownership, so it
    // must not be deleted here.
    auto* backend = new CallbackBackend([&](CWnd&) {
        made_before = {wizard.name.IsWindow(), wizard.pick.IsWindow(), wizard.result.IsWindow()};
        // First page: Next waits for a name; Finish is shown beside Next, disabled.
        EXPECT_FALSE(enabled(wizard, ID_WIZBACK));
        EXPECT_FALSE(enabled(wizard, ID_WIZNEXT));
        EXPECT_FALSE(enabled(wizard, ID_WIZFINISH));
        EXPECT_TRUE(wizard.button(ID_WIZFINISH)->IsWindowVisible());
        // Pressing a disabled button returns false and reaches no page: the expected events hold
        // two "601 OnWizardNext", one for each later press that works, and none for this one.
        EXPECT_FALSE(wizard.PressButton(PSBTN_NEXT));
        // Sets the text as typing would, so the page hears of the change and enables Next at once.
        GetDlgItemAs<CEdit>(wizard.name, 1101)->user_set_text("Ann");
        EXPECT_TRUE(enabled(wizard, ID_WIZNEXT));
        EXPECT_TRUE(wizard.PressButton(PSBTN_NEXT));
        EXPECT_EQ(wizard.GetActivePage(), &wizard.pick);
        EXPECT_TRUE(enabled(wizard, ID_WIZBACK) && enabled(wizard, ID_WIZNEXT) && enabled(wizard, ID_WIZFINISH));
        EXPECT_EQ(wizard.button(ID_WIZFINISH)->GetWindowText(), "Run");
        EXPECT_TRUE(wizard.PressButton(PSBTN_BACK));
        EXPECT_EQ(wizard.GetActivePage(), &wizard.name);
        wizard.PressButton(PSBTN_NEXT);
        // Run keeps the sheet open and shows the results.
        wizard.PressButton(PSBTN_FINISH);
        // Finish on the second page moves to the results instead of ending the sheet. The same
        // button, now named "Close", ends it on the next press, and DoModal returns ID_WIZFINISH.
        EXPECT_FALSE(wizard.ended());
        EXPECT_EQ(wizard.GetActivePage(), &wizard.result);
        EXPECT_FALSE(enabled(wizard, ID_WIZNEXT));
        EXPECT_EQ(wizard.button(ID_WIZFINISH)->GetWindowText(), "Close");
        wizard.PressButton(PSBTN_FINISH);
    });
    set_backend(std::unique_ptr<Backend>(backend));
    EXPECT_EQ(wizard.DoModal(), ID_WIZFINISH);
    EXPECT_EQ(made_before, (std::vector<bool>{true, false, false}));
    // A move runs the page's own Next, Back or Finish callback first, then OnKillActive on the
    // page being left, then OnSetActive on the new one. OnInitDialog comes in between on the first
    // visit only: 602 has it once although it is entered twice. The closing Finish on 603 is not
    // followed by OnKillActive.
    EXPECT_EQ(sample::events(), (Events{
        "601 OnInitDialog", "601 OnSetActive",
        "601 OnWizardNext", "601 OnKillActive", "602 OnInitDialog", "602 OnSetActive",
        "602 OnWizardBack", "602 OnKillActive", "601 OnSetActive",
        "601 OnWizardNext", "601 OnKillActive", "602 OnSetActive",
        "602 OnWizardFinish", "602 OnKillActive", "603 OnInitDialog", "603 OnSetActive",
        "603 OnWizardFinish"}));
    EXPECT_EQ(wizard.name.name, "Ann");
    // The page windows are gone after DoModal, but the page objects and their data remain, so the
    // name can still be read.
    EXPECT_FALSE(wizard.name.IsWindow() || wizard.pick.IsWindow() || wizard.result.IsWindow());
    EXPECT_TRUE(failures.empty());
}

// Finish lies on Next, hidden, unless the sheet gives it a place of its own;
// a program that moves Back and Next one step aside to show both (as the
// query wizard does) keeps every button inside the sheet, none on another.
TEST_F(Scripted, WizardFinishLiesOnNextUnlessTheSheetGivesItAPlace) {
    struct Case {
        const char* name;
        bool own_place;
        bool program_moves_aside;
    };
    for (const Case& c : {Case{"own place", true, false}, Case{"on Next", false, false},
                          Case{"moved aside by the program", false, true}}) {
        SCOPED_TRACE(c.name);
        sample::SampleWizard wizard;
        if (!c.own_place) wizard.m_psh.dwFlags &= ~PSH_WIZARDHASFINISH;
        auto* backend = new CallbackBackend([&](CWnd&) {
            CButton* back = wizard.button(ID_WIZBACK);
            CButton* next = wizard.button(ID_WIZNEXT);
            CButton* finish = wizard.button(ID_WIZFINISH);
            EXPECT_EQ(finish->IsWindowVisible(), c.own_place);
            EXPECT_EQ(finish->rect() == next->rect(), !c.own_place);
            if (c.program_moves_aside) {
                const int step = wizard.button(IDCANCEL)->rect().left - next->rect().left;
                for (CButton* b : {back, next}) {
                    CRect r = b->rect();
                    b->SetWindowPos(nullptr, r.left - step, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                }
                finish->ShowWindow(SW_SHOW);
            }
            std::vector<CRect> shown;
            for (int id : {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDCANCEL, IDHELP})
                if (wizard.button(id)->IsWindowVisible()) shown.push_back(wizard.button(id)->rect());
            for (std::size_t i = 0; i < shown.size(); ++i) {
                EXPECT_GE(shown[i].left, 0) << i;
                EXPECT_LE(shown[i].right, wizard.rect().Width()) << i;
                for (std::size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_TRUE(shown[i].right <= shown[j].left || shown[j].right <= shown[i].left) << i << " " << j;
            }
            wizard.PressButton(PSBTN_CANCEL);
        });
        set_backend(std::unique_ptr<Backend>(backend));
        EXPECT_EQ(wizard.DoModal(), IDCANCEL);
    }
}

TEST_F(Scripted, TabSheetByScriptAppliesEveryMadePage) {
    // Pages are named by title or by number, and tree items by their path, as in src/a.c. The item
    // src is expanded first, which runs the page's expanding handler before the child is selected.
    script(R"(# the settings sheet
window "Sample Settings"
  page General
  set 1001 second
  check 1005 1
  select 1006 blue
  tab Lists
  page 502
  checkitem 1010 1 rel
  expand 1012 src
  select 1012 src/a.c
  press Apply
  press OK
end
)");
    sample::SettingsSheet sheet;
    EXPECT_EQ(sheet.DoModal(), IDOK);
    ASSERT_TRUE(failures.empty()) << failures.front();
    // Apply runs OnKillActive on the active page and then OnApply on both pages in sheet order. OK
    // repeats the same three calls even though nothing changed in between.
    EXPECT_EQ(sample::events(), (Events{
        "501 OnInitDialog", "501 OnSetActive",
        "501 OnKillActive", "502 OnInitDialog", "502 OnSetActive", "502 expanding src",
        "502 OnKillActive", "501 OnApply", "502 OnApply",
        "502 OnKillActive", "501 OnApply", "502 OnApply"}));
    EXPECT_EQ(sheet.general.name, "second");
    // 1005 is the third of the radios 1003 to 1005, and counting from 0 gives 2.
    EXPECT_EQ(sheet.general.level, 2);
    EXPECT_EQ(sheet.general.colour, "blue");
    EXPECT_EQ(sheet.lists.check_changes, 1);
    std::string l = log();
    EXPECT_NE(l.find("window \"Sample Settings\" sheet\npage \"General\" dialog 501\n"), std::string::npos) << l;
    EXPECT_NE(l.find("  checklist 1010 \"\"\n    item \"main\" unchecked\n"), std::string::npos) << l;
    EXPECT_NE(l.find("action select 1012 src/a.c\n"), std::string::npos);
    EXPECT_NE(l.find("closed \"Sample Settings\" OK\n"), std::string::npos);
}

TEST_F(Scripted, TabSheetByDirectCallsStaysWhenAPageRefuses) {
    sample::SettingsSheet sheet;
    set_backend(std::make_unique<CallbackBackend>([&](CWnd&) {
        EXPECT_FALSE(sheet.button(ID_APPLY_NOW)->IsWindowEnabled());
        // The click counts as an edit by the user: it marks the page as modified, and that in turn
        // enables Apply.
        GetDlgItemAs<CButton>(sheet.general, 1002)->user_click();
        EXPECT_TRUE(sheet.general.IsModified());
        EXPECT_TRUE(sheet.button(ID_APPLY_NOW)->IsWindowEnabled());
        sheet.general.refuse_kill = true;
        EXPECT_FALSE(sheet.user_select_tab(1));
        EXPECT_FALSE(sheet.lists.IsWindow());   // never activated, never made
        sheet.PressButton(PSBTN_OK);            // refused by the kill-activation too
        EXPECT_FALSE(sheet.ended());
        // Cancel closes the sheet although refuse_kill is still true, so a page that refuses to be
        // left cannot hold the user in the sheet.
        sheet.PressButton(PSBTN_CANCEL);
    }));
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // The refused OK must stop before the apply step, so the count is still 0 and the last
    // callback is OnReset from Cancel.
    EXPECT_EQ(sheet.general.applied, 0);
    EXPECT_EQ(sample::events().back(), "501 OnReset");
}

TEST_F(Scripted, WizardByScriptWithBoxFileDialogAndLog) {
    std::string out = path_in_dir("export.txt");
    // The name "stay" makes the first page refuse Next with a warning box, so the box is answered
    // and the name set again before the second Next. The answer line gives the start of the box's
    // text without its final full stop, which is enough to match. The file line answers the dialog
    // opened by clicking 1302.
    script("window \"Sample Wizard\"\n"
           "  page 601\n"
           "  set 1101 stay\n"
           "  press Next\n"
           "answer OK Please type another name\n"
           "  set 1101 Ann\n"
           "  press Next\n"
           "  page 602\n"
           "  select 1201 alpha\n"
           "  press Finish\n"
           "  page Results\n"
           "  click 1302\n"
           "file " + out + "\n"
           "  press Finish\n"
           "end\n");
    sample::SampleWizard wizard;
    EXPECT_EQ(wizard.DoModal(), ID_WIZFINISH);
    ASSERT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(wizard.name.name, "Ann");
    // CR-10 comes before CR-9, as when names are compared as text, where "1" sorts before "9", and
    // not by number.
    EXPECT_EQ(tvmx_test::read_file(out), "CR-10-alpha\nCR-9-alpha\n");
    // The list of the kind combo was filled by its drop-down handler.
    EXPECT_NE(std::find(sample::events().begin(), sample::events().end(), "602 filling"), sample::events().end());
    std::string l = log();
    // Each fragment is searched for from the start of the log, so this loop proves that the
    // entries are present but not their order.
    for (const char* expected : {"window \"Sample Wizard\" wizard\n", "page \"Your Name\" dialog 601\n",
                                 " OK icon=warning \"Please type another name.\"\nanswer OK\n",
                                 "page \"Results\" dialog 603\n", "    item \"CR-10-alpha\" \"1\"\n",
                                 "file save \"Save As\"\n", "closed \"Sample Wizard\" Finish\n"}) {
        EXPECT_NE(l.find(expected), std::string::npos) << expected << "\n--- log:\n" << l;
    }
}

TEST_F(Scripted, ScriptFailuresNameTheWindow) {
    struct Case {
        const char* script;
        const char* message;
    };
    // The cases cover a script that is empty, names another window, runs short, or asks a control
    // for something it cannot do. In the press case no name has been typed, so Next (12324) is
    // still disabled. In the last case an answer line meets no box, since none was shown.
    const Case cases[] = {
        {"", "the script has no answer for window \"Sample Wizard\" (wizard)"},
        {"window Other\n", "was shown, but line 1 expects window \"Other\""},
        {"window *\n  set 1101 x\n", "ran out of answers while window \"Sample Wizard\" (wizard) was open"},
        {"window *\n  press Next\n", "cannot press Next: control 12324 is disabled (window \"Sample Wizard\""},
        {"window *\n  set 999 x\n", "there is no control 999"},
        {"window *\n  select 1101 x\n", "control 1101 is of kind edit; select needs"},
        {"window *\n  set 1101 x\nend\n", "is still open at the end of its answers (line 3)"},
        {"window *\nanswer OK\n", "answers a window or box that was not shown"},
    };
    for (const Case& c : cases) {
        // The vector keeps growing over the cases otherwise, and the check for exactly one failure
        // would fail from the second case on.
        failures.clear();
        script(c.script);
        sample::SampleWizard wizard;
        // A failed script ends the modal loop with -1, which is neither IDOK nor IDCANCEL, so the
        // caller can tell it from a user's choice.
        EXPECT_EQ(wizard.DoModal(), -1) << c.script;
        // This has to be an ASSERT, because the next line reads failures[0].
        ASSERT_EQ(failures.size(), 1u) << c.script;
        EXPECT_NE(failures[0].find(c.message), std::string::npos) << failures[0];
        EXPECT_FALSE(wizard.name.IsWindow());
    }
    EXPECT_NE(log().find("failure \""), std::string::npos);
}

TEST_F(Scripted, MessageBoxAnswers) {
    struct Case {
        const char* line;
        UINT type;
        int expected;   // 0: the script is refused
    };
    // Button names match in either case, as "no" shows. Words after the button must fit the text
    // of the box: "Save the" fits "Save the changes?" and "Delete" does not.
    const Case cases[] = {
        {"answer YES", MB_YESNOCANCEL | MB_ICONQUESTION, IDYES},
        {"answer no", MB_YESNOCANCEL, IDNO},
        {"answer CANCEL Save the", MB_YESNOCANCEL, IDCANCEL},
        {"answer OK", MB_OK | MB_ICONERROR, IDOK},
        {"answer OK", MB_YESNO, 0},               // not a button of the box
        {"answer YES Delete", MB_YESNO, 0},       // another box was expected
        {"window *", MB_OK, 0},
    };
    for (const Case& c : cases) {
        failures.clear();
        script(std::string(c.line) + "\n");
        EXPECT_EQ(AfxMessageBox("Save the changes?", c.type), c.expected) << c.line;
        // A refused answer returns 0 and reports one failure; an accepted one reports none.
        EXPECT_EQ(failures.size(), c.expected ? 0u : 1u) << c.line;
    }
    std::string l = log();
    EXPECT_NE(l.find(" YESNOCANCEL icon=question \"Save the changes?\"\nanswer YES\n"), std::string::npos) << l;
}

TEST_F(Scripted, DialogDefinedOutsideTheFrameworkLogsItsRecords) {
    // One script serves two dialogs in turn, the first found by title and the second by template
    // number. CR-3 is checked and then unchecked, so CR-2 alone is left in the result.
    script("window \"Choose Records\"\n  checkitem 7001 1 CR-2\n  checkitem 7001 1 CR-3\n  checkitem 7001 0 CR-3\n"
           "  press 7003\nend\n"
           "window 701\n  press Cancel\n");
    sample::ChooseDialog first;
    EXPECT_EQ(first.DoModal(), 7003);
    EXPECT_EQ(first.chosen, (std::vector<std::string>{"CR-2"}));
    sample::ChooseDialog second;
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    ASSERT_TRUE(failures.empty()) << failures.front();
    std::string l = log();
    // The items are all unchecked here because the window is written to the log as it is shown,
    // before the script's checkitem lines act on it.
    EXPECT_NE(l.find("window \"Choose Records\" dialog 701\n  static -1 \"Records:\"\n"
                     "  listview 7001 \"\"\n    columns \"Record\"\n    item \"CR-1\" unchecked\n"
                     "    item \"CR-2\" unchecked\n    item \"CR-3\" unchecked\n"),
              std::string::npos)
        << l;
    EXPECT_NE(l.find("closed \"Choose Records\" 7003\n"), std::string::npos);
}

TEST_F(Scripted, ScriptedWindowsNeverLoadQt) {
    script("answer OK\nwindow 701\n  press OK\n");
    AfxMessageBox("Shown by the script");
    sample::ChooseDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The flag is the framework's own account; the list of mapped files below is a second,
    // independent check. Both concern the whole process, so a test that loaded Qt earlier in the
    // same run would make this one fail.
    EXPECT_FALSE(qt_backend_loaded());
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) EXPECT_EQ(line.find("libQt6"), std::string::npos) << line;
}

// The example in the README is what tests/e2e and the demo copy from: it
// must stay a script the backend reads.
TEST(ScriptFormat, ReadmeExampleIsAValidScript) {
    std::string readme = tvmx_test::read_file(TVMX_UI_README);
    std::size_t at = readme.find("### Example");
    ASSERT_NE(at, std::string::npos);
    // The opening fence must be bare: with a language name after the backticks this search would
    // pass over it and stop at a later fence. The 4 added to begin skips three backticks and the
    // newline.
    std::size_t begin = readme.find("```\n", at);
    ASSERT_NE(begin, std::string::npos);
    begin += 4;
    std::size_t end = readme.find("```", begin);
    ASSERT_NE(end, std::string::npos);
    tvmx_test::TempDir dir;
    std::string path = (dir.path() / "example.txt").string();
    tvmx_test::write_file(path, readme.substr(begin, end - begin));
    std::string error;
    // The script is only read, not run, so this checks its form and not whether the windows it
    // names exist.
    EXPECT_NE(make_script_backend(path, &error), nullptr) << error;
}

TEST_F(Scripted, PasswordsNeverReachTheLogInTheClear) {
    // The quotes keep the space inside the password as part of one value.
    script("window \"Log On\"\n  set 7101 admin\n  set 7102 \"s3 cr&t\"\n  press OK\nend\n");
    LoginDialog dialog;
    // The old password gives the log two chances to leak: the description of the window when it
    // opens, and the set action that follows.
    dialog.password = "old";
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(dialog.password, "s3 cr&t");
    std::string l = log();
    EXPECT_EQ(l.find("s3 cr&t"), std::string::npos) << l;
    EXPECT_EQ(l.find("old"), std::string::npos) << l;
    // The mask keeps the length: three stars for "old" here, and seven for "s3 cr&t" in the action
    // line below.
    EXPECT_NE(l.find("  edit 7102 \"***\"\n"), std::string::npos) << l;
    EXPECT_NE(l.find("action set 7101 admin\naction set 7102 *******\n"), std::string::npos) << l;
}

TEST_F(Scripted, ControlIdsOutOfRangeAreClearErrors) {
    // Refused when the script is read.
    for (const char* text : {"window *\n  set 99999999999 x\n", "window *\n  click -99999999999\n",
                             "window *\n  check 4294967296 1\n"}) {
        // Calls make_script_backend directly, because the script helper treats a refused file as a
        // test failure. The value 4294967296 is 2 to the power 32, which would become 0 if it were
        // cut to 32 bits.
        std::string path = path_in_dir("bad.txt");
        tvmx_test::write_file(path, text);
        std::string error;
        EXPECT_EQ(make_script_backend(path, &error), nullptr) << text;
        EXPECT_NE(error.find(":2: "), std::string::npos) << error;
    }
    // Refused when the window is answered.
    script("window *\n  press 99999999999\n");
    LoginDialog dialog;
    // The word after press may be a button name or a number, so this script loads and the id is
    // looked up only once the window is open.
    EXPECT_EQ(dialog.DoModal(), -1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("there is no control 99999999999"), std::string::npos) << failures[0];
}

TEST_F(Scripted, BoxesAndNestedWindowsTakeTheLinesInTheOrderShown) {
    // The inner window has its own block ending with "end", after which the outer window's answers
    // go on. The "Done." box is answered there because the click handler shows it after the log-on
    // dialog has closed.
    script("answer OK Starting\n"
           "window Outer\n"
           "  click 7201\n"
           "  window \"Log On\"\n"
           "    set 7101 bob\n"
           "    press OK\n"
           "  end\n"
           "  answer OK Done\n"
           "  press OK\n"
           "end\n");
    OuterDialog outer;
    EXPECT_EQ(outer.DoModal(), IDOK);
    ASSERT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(outer.user, "bob");
    std::string l = log();
    std::vector<std::size_t> at;
    for (const char* line : {"\"Starting.\"\nanswer OK\n", "window \"Outer\" dialog 703\n",
                             "window \"Log On\" dialog 702\n", "closed \"Log On\" OK\n", "\"Done.\"\nanswer OK\n",
                             "closed \"Outer\" OK\n"}) {
        at.push_back(l.find(line));
        // The sorted check alone is not enough: npos is the largest value, so a missing last line
        // would still look in order.
        EXPECT_NE(at.back(), std::string::npos) << line << "\n--- log:\n" << l;
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << l;
}
