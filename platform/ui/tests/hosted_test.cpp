// Controls hosted by class: a list-shaped control called by dispatch number
// through a window wrapper bound by data exchange, its selection event, the
// failures of calls, and the scripted choice of an item.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"
#include "ui/backend.h"
#include "ui/dialog.h"
#include "ui/hosted.h"

using namespace ui;

namespace {

constexpr long kSelectedIndex = 3, kItemCount = 4, kFillList = 5, kItemText = 6, kSelChange = 1;

// A list of tags with the members 3 to 6 and event 1 on a person's choice.
class FakeTagList : public HostedListControl {
public:
    FakeTagList() : HostedListControl(kSelChange) {}
    // Flags matter only for the selected index, which is both read and written under one number.
    // The other members answer the same way whatever the flags say.
    DispValue invoke(long dispid, WORD flags, const std::vector<DispValue>& args) override {
        switch (dispid) {
            case kSelectedIndex:
                if (flags & kInvokePropertyPut) {
                    set_selection(std::get<std::int32_t>(args.at(0)));
                    return {};
                }
                return std::int32_t(list_selection());
            case kItemCount: return std::int32_t(items().size());
            case kFillList: set_items({"\\alpha", "\\beta", "\\gamma"}); return {};
            case kItemText: {
                // The pointer is null unless there is exactly one argument and it holds an int32,
                // so a missing, extra or text argument ends in the same error as an index out of
                // range. With three items, index 2 gives "\gamma" and index 3 fails because 3 >=
                // 3.
                auto* index = args.size() == 1 ? std::get_if<std::int32_t>(&args[0]) : nullptr;
                if (!index || *index < 0 || *index >= std::int32_t(items().size()))
                    throw HostedCallError("item text needs an index in the list");
                return items()[std::size_t(*index)];
            }
        }
        // Reached by numbers that have no case above: 77 gives "no member 77", the text the
        // failure test looks for.
        throw HostedCallError("no member " + std::to_string(dispid));
    }
};
TVMX_HOSTED_CONTROL("{0A1B2C3D-0000-4000-8000-00000000F00D}", FakeTagList);

// The wrapper page code holds: calls by number, no state of its own.
class TagListWrapper : public CWnd {
public:
    // std::get throws std::bad_variant_access if the result holds another type, so the control has
    // to answer this number with an int32, as its invoke does by casting.
    int GetSelectedIndex() { return std::get<std::int32_t>(InvokeHelper(kSelectedIndex, kInvokePropertyGet)); }
    void SetSelectedIndex(int i) { InvokeHelper(kSelectedIndex, kInvokePropertyPut, {std::int32_t(i)}); }
    int GetItemCount() { return std::get<std::int32_t>(InvokeHelper(kItemCount, kInvokePropertyGet)); }
    void FillList() { InvokeHelper(kFillList, kInvokeMethod); }
    std::string GetItemText(int i) { return std::get<std::string>(InvokeHelper(kItemText, kInvokePropertyGet, {i})); }
};

// Control 1016 names a class that this file doesn't register. It is there for the failure test,
// which needs a window that exists but hosts nothing. The class text of 1015 must match the one
// given to TVMX_HOSTED_CONTROL above.
const DialogTemplate kHostDialog{950, "Pick a Tag", 0, "MS Shell Dlg", 8, 200, 120, {
    {IDC_STATIC, ControlKind::Static, "Select a tag:", 7, 7, 100, 8},
    {1015, ControlKind::Hosted, "{0A1B2C3D-0000-4000-8000-00000000F00D}", 7, 18, 186, 70, style::TabStop},
    {1016, ControlKind::Hosted, "{FFFFFFFF-0000-4000-8000-000000000000}", 7, 90, 20, 20},
    {IDOK, ControlKind::PushButton, "OK", 7, 98, 50, 14},
}};
TVMX_DIALOG_TEMPLATE(kHostDialog);

class HostDialog : public CDialog {
public:
    // The handler is tied to the pair of control 1015 and event number, so kSelChange here must be
    // the number FakeTagList passes to its base.
    HostDialog() : CDialog(950) { OnEvent(1015, kSelChange, &HostDialog::OnTagChange); }
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 1015, tags); }
    // The base call comes first because FillList goes through tags, which reaches the control only
    // once DoDataExchange has bound it to 1015.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        tags.FillList();
        return TRUE;
    }
    // The event brings no index, so the handler asks the control for it. A negative index means no
    // choice and is noted as "-"; passing it on to GetItemText would throw.
    void OnTagChange() {
        int i = tags.GetSelectedIndex();
        seen.push_back(i < 0 ? "-" : tags.GetItemText(i));
    }
    TagListWrapper tags;
    std::vector<std::string> seen;
};

}  // namespace

TEST(Hosted, WrapperCallsByNumberAndOnlyAPersonsChoiceRaisesTheEvent) {
    HostDialog dlg;
    ASSERT_TRUE(dlg.CreateFromTemplate(nullptr));
    ASSERT_EQ(dlg.GetDlgItem(1015), &dlg.tags);   // bound by data exchange, control moved over
    ASSERT_NE(dlg.tags.GetHostedControl(), nullptr);
    EXPECT_EQ(dlg.tags.GetItemCount(), 3);
    EXPECT_EQ(dlg.tags.GetItemText(2), "\\gamma");

    dlg.tags.SetSelectedIndex(1);   // by program: no event
    EXPECT_EQ(dlg.tags.GetSelectedIndex(), 1);
    EXPECT_TRUE(dlg.seen.empty());

    // user_select acts as the person: it moves the selection and raises the event, so OnTagChange
    // runs before the next line and stores the text of index 2.
    EXPECT_TRUE(dlg.tags.GetHostedControl()->user_select(2));
    EXPECT_EQ(dlg.seen, (std::vector<std::string>{"\\gamma"}));
    // A disabled control refuses the choice: user_select returns false, no event comes, and seen
    // keeps its single entry.
    dlg.tags.EnableWindow(FALSE);
    EXPECT_FALSE(dlg.tags.GetHostedControl()->user_select(0));
    EXPECT_EQ(dlg.seen.size(), 1u);

    dlg.DestroyWindow();   // the control goes with its window
    EXPECT_EQ(dlg.tags.GetHostedControl(), nullptr);
}

TEST(Hosted, FailedCallsSayWhichControlAndWhy) {
    HostDialog dlg;
    ASSERT_TRUE(dlg.CreateFromTemplate(nullptr));
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // A class without registration still leaves a window in the dialog. The error comes only when
    // something is called through it.
    CWnd* unregistered = dlg.GetDlgItem(1016);
    ASSERT_NE(unregistered, nullptr);
    CWnd* plain = dlg.GetDlgItem(IDOK);
    // Each message is a part to be found in the error text, not the whole of it. The lambdas hold
    // dlg and the two pointers by reference, so the cases must run while the dialog exists. The
    // last two reach the same throw in FakeTagList, one by a wrong type and one by an index just
    // past the end.
    const Case cases[] = {
        {[&] { unregistered->InvokeHelper(kFillList, kInvokeMethod); },
         "control 1016 hosts no control (class \"{FFFFFFFF-0000-4000-8000-000000000000}\" is not registered)"},
        {[&] { plain->InvokeHelper(kFillList, kInvokeMethod); }, "control 1 hosts no control"},
        {[&] { dlg.tags.InvokeHelper(77, kInvokeMethod); }, "no member 77"},
        {[&] { dlg.tags.InvokeHelper(kItemText, kInvokePropertyGet, {std::string("x")}); }, "needs an index"},
        {[&] { dlg.tags.GetItemText(3); }, "needs an index"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // This records a failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no error, expected: " << c.message;
        } catch (const HostedCallError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Hosted, ScriptChoosesAnItemAndTheLogListsThem) {
    tvmx_test::TempHost host;
    tvmx_test::TempDir dir;
    std::string log_path = (dir.path() / "ui.log").string();
    // The log path is set before the first script backend is made, so that the log covers the
    // first window as well.
    setenv("TVMX_UI_LOG", log_path.c_str(), 1);
    std::vector<std::string> failures;
    set_failure_handler([&](const std::string& m) { failures.push_back(m); });
    // Writes a script, loads it and puts it in place as the backend for the next DoModal. Both
    // runs reuse the same file name, so the second script replaces the first. The lambda must
    // return nothing, since ASSERT_TRUE expands to a plain return.
    auto run = [&](const std::string& text) {
        std::string path = (dir.path() / "answers.txt").string();
        tvmx_test::write_file(path, text);
        std::string error;
        auto backend = make_script_backend(path, &error);
        ASSERT_TRUE(backend) << error;
        set_backend(std::move(backend));
    };

    // The script asks for "\BETA" and gets "\beta", so items are matched without regard to case.
    // The choice raises the event like a person's, which is how the text lands in seen.
    run("window 950\n  select 1015 \\BETA\n  press OK\nend\n");
    HostDialog chosen;
    EXPECT_EQ(chosen.DoModal(), IDOK);
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(chosen.seen, (std::vector<std::string>{"\\beta"}));
    // The log puts item texts in quotes and doubles their backslashes: "\alpha" is written as
    // "\\alpha", which takes four backslashes in the literal below.
    std::string log = tvmx_test::read_file(log_path);
    EXPECT_NE(log.find("  hosted 1015 \"{0A1B2C3D-0000-4000-8000-00000000F00D}\"\n    item \"\\\\alpha\"\n"
                       "    item \"\\\\beta\"\n    item \"\\\\gamma\"\n"),
              std::string::npos)
        << log;

    // An item that isn't in the list ends DoModal with -1 and one call of the failure handler. The
    // message repeats the wanted text as the script has it, but lists the items with doubled
    // backslashes, as in the log.
    run("window 950\n  select 1015 \\delta\n");
    HostDialog missing;
    EXPECT_EQ(missing.DoModal(), -1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("hosted list 1015 has no item \"\\delta\" (items: \"\\\\alpha\", "), std::string::npos)
        << failures[0];

    // Backend, handler and environment variable belong to the whole process, and the handler
    // refers to the local failures vector, so they are reset before the test ends.
    set_backend(nullptr);
    set_failure_handler({});
    unsetenv("TVMX_UI_LOG");
}
