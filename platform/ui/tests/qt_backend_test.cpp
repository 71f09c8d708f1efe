// The Qt backend on Qt's offscreen platform: the sample windows driven with
// Qt's test helpers, and pictures of them in <build>/ui-snapshots/.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>

#include "sample_pages.h"
#include "tvmx_test/run_program.h"
#include "ui/backend.h"
#include "ui/dialog.h"
#include "ui/hosted.h"

using namespace ui;

namespace {

// Qt reads the platform when the application object is made: before any test.
const bool offscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

// Takes off the file name and then its directory: build/bin/x leads to build/ui-snapshots. The
// name "x" serves only to get a path, so no such program is needed.
std::filesystem::path snapshot_dir() {
    auto dir = std::filesystem::path(tvmx_test::bin_path("x")).parent_path().parent_path() / "ui-snapshots";
    std::filesystem::create_directories(dir);
    return dir;
}

// Handling one event can post further ones, so the queue is run several times before a test looks
// at the widgets.
void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// A hosted list of tags that raises event 1 when a person picks one.
class TagList : public HostedListControl {
public:
    // The items are set on construction, so the list already has its two rows when the window is
    // shown.
    TagList() : HostedListControl(1) { set_items({"\\alpha", "\\beta"}); }
    // This control offers no members by number. The dialog below reads its selection straight from
    // the hosted object instead.
    DispValue invoke(long dispid, WORD, const std::vector<DispValue>&) override {
        throw HostedCallError("no member " + std::to_string(dispid));
    }
};
TVMX_HOSTED_CONTROL("{0A1B2C3D-0000-4000-8000-0000000000AA}", TagList);

const DialogTemplate kHostDialog{960, "Hosted", 0, "MS Shell Dlg", 8, 160, 100, {
    {1015, ControlKind::Hosted, "{0A1B2C3D-0000-4000-8000-0000000000AA}", 7, 7, 146, 60},
    {IDOK, ControlKind::PushButton, "OK", 7, 78, 50, 14},
}};
TVMX_DIALOG_TEMPLATE(kHostDialog);

class HostDialog : public CDialog {
public:
    HostDialog() : CDialog(960) {
        // Stores the index held by the control at the time of the event, so picked shows both how
        // often the event came and with which row.
        OnEvent(1015, 1, [this] { picked.push_back(GetDlgItem(1015)->GetHostedControl()->list_selection()); });
    }
    void OnHelp() override { ++helps; }
    std::vector<int> picked;
    int helps = 0;
};

template <class T>
T* child(QWidget* top, int id) {
    // The backend names its widgets after the control id, so 1001 is found as "ctl1001". The
    // search goes through all descendants and gives null if the name is absent or the widget isn't
    // a T.
    return top->findChild<T*>(QString("ctl%1").arg(id));
}

class QtBackendTest : public ::testing::Test {
protected:
    // The list of sample events is shared by the whole process, so it is emptied first; otherwise
    // records of an earlier test would mix with this one's. If the backend can't be loaded, the
    // assertion fails and the test body doesn't run.
    void SetUp() override {
        ASSERT_TRUE(offscreen);
        sample::events().clear();
        std::string error;
        auto backend = load_qt_backend(&error);
        ASSERT_TRUE(backend) << error;
        set_backend(std::move(backend));
    }
    // The hooks refer to locals of the test that has just ended, so the hook is taken away before
    // the backend is dropped.
    void TearDown() override {
        set_shown_hook({});
        set_backend(nullptr);
    }
};

}  // namespace

TEST_F(QtBackendTest, SheetDrivenByPersonAndPhotographed) {
    sample::SettingsSheet sheet;
    bool driven = false;
    // DoModal blocks until the window closes, so the person's part is played in this hook, which
    // is called with the native widget once the window is shown. An ASSERT here leaves only the
    // hook; the driven flag, set as its last step, shows that it ran to the end.
    set_shown_hook([&](CWnd& window, void* native) {
        auto* top = static_cast<QWidget*>(native);
        settle();
        auto* name = child<QLineEdit>(top, 1001);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), "first");
        // With the old text selected, typing replaces it; otherwise "typed" would be added to
        // "first".
        name->selectAll();
        QTest::keyClicks(name, "typed");
        QTest::mouseClick(child<QRadioButton>(top, 1005), Qt::LeftButton);
        settle();
        EXPECT_TRUE(child<QPushButton>(top, ID_APPLY_NOW)->isEnabled());   // the page is modified
        EXPECT_FALSE(child<QRadioButton>(top, 1004)->isChecked());
        ASSERT_TRUE(top->grab().save(QString::fromStdString((snapshot_dir() / "settings-general.png").string())));

        top->findChild<QTabBar*>("tabs")->setCurrentIndex(1);
        settle();
        auto* page = top->findChild<QWidget*>("page502");
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->isVisible());
        auto* tree = child<QTreeWidget>(page, 1012);
        // value(0) gives null for an empty result, which the assertion then reports.
        auto* src = tree->findItems("src", Qt::MatchExactly).value(0);
        ASSERT_NE(src, nullptr);
        // Expanding sends TVN_ITEMEXPANDING, on which the page adds the children. They don't exist
        // before this.
        src->setExpanded(true);
        settle();
        // The item is looked up anew because the handler has changed the tree since the pointer
        // was taken.
        src = tree->findItems("src", Qt::MatchExactly).value(0);
        ASSERT_EQ(src->childCount(), 2);
        // The page inserts "b.c" before "a.c", so finding "a.c" first shows that TVI_SORT is
        // honoured.
        EXPECT_EQ(src->child(0)->text(0), "a.c");
        auto* checks = child<QListWidget>(page, 1010);
        // Row 2 is "rel". Ticking it must reach the page as one CLBN_CHKCHANGE, which is counted
        // in check_changes below.
        checks->item(2)->setCheckState(Qt::Checked);
        settle();
        ASSERT_TRUE(top->grab().save(QString::fromStdString((snapshot_dir() / "settings-lists.png").string())));
        QTest::mouseClick(child<QPushButton>(top, IDOK), Qt::LeftButton);
        driven = true;
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_TRUE(driven);
    EXPECT_EQ(sheet.general.name, "typed");
    // Button 1005 is the third in the group that starts at 1003, hence level 2.
    EXPECT_EQ(sheet.general.level, 2);
    EXPECT_EQ(sheet.lists.check_changes, 1);
    EXPECT_EQ(sheet.lists.types.GetCheck(2), 1);
    EXPECT_EQ(sheet.general.applied, 1);
}

TEST_F(QtBackendTest, WizardButtonsFollowThePages) {
    sample::SampleWizard wizard;
    set_shown_hook([&](CWnd&, void* native) {
        auto* top = static_cast<QWidget*>(native);
        settle();
        auto* back = child<QPushButton>(top, ID_WIZBACK);
        auto* next = child<QPushButton>(top, ID_WIZNEXT);
        auto* finish = child<QPushButton>(top, ID_WIZFINISH);
        // The name is still empty, so the page has asked for no buttons at all. Finish stays
        // visible but disabled.
        EXPECT_FALSE(back->isEnabled());
        EXPECT_FALSE(next->isEnabled());
        EXPECT_TRUE(finish->isVisible());
        EXPECT_FALSE(finish->isEnabled());
        // Typing sends EN_CHANGE, on which the name page turns Next on.
        QTest::keyClicks(child<QLineEdit>(top, 1101), "Ann");
        settle();
        ASSERT_TRUE(next->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
        settle();
        EXPECT_EQ(finish->text(), "Run");
        EXPECT_TRUE(back->isEnabled() && next->isEnabled() && finish->isEnabled());
        // The kind list is filled when it first drops down.
        auto* kind = child<QComboBox>(top->findChild<QWidget*>("page602"), 1201);
        kind->showPopup();
        settle();
        ASSERT_EQ(kind->count(), 2);
        kind->hidePopup();
        QTest::mouseClick(finish, Qt::LeftButton);   // Run: the sheet stays, on the results
        settle();
        EXPECT_TRUE(top->isVisible());
        EXPECT_EQ(finish->text(), "Close");
        EXPECT_FALSE(next->isEnabled());
        auto* results = child<QTreeWidget>(top->findChild<QWidget*>("page603"), 1301);
        // Two rows, filled by the results page as it became active.
        EXPECT_EQ(results->topLevelItemCount(), 2);
        ASSERT_TRUE(top->grab().save(QString::fromStdString((snapshot_dir() / "wizard-results.png").string())));
        // The same button now belongs to the results page, whose OnWizardFinish returns TRUE, and
        // so this second click ends the wizard.
        QTest::mouseClick(finish, Qt::LeftButton);
    });
    EXPECT_EQ(wizard.DoModal(), ID_WIZFINISH);
    EXPECT_EQ(wizard.name.name, "Ann");
    // Being last in the list also means that no page recorded a further step after the finish.
    EXPECT_EQ(sample::events().back(), "603 OnWizardFinish");
}

// AfxMessageBox blocks in its own event loop, so a timer started beforehand does the clicking from
// inside that loop. Ticks that find no active message box do nothing and the next one tries again.
TEST_F(QtBackendTest, MessageBoxReturnsTheButtonClicked) {
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            EXPECT_EQ(box->text(), "Save the changes?");
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            // Stopped before the click, so that no later tick touches a box that is closing.
            timer.stop();
            box->button(QMessageBox::No)->click();
        }
    });
    timer.start(10);
    EXPECT_EQ(AfxMessageBox("Save the changes?", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
}

TEST_F(QtBackendTest, HostedListAndHelpKey) {
    HostDialog dialog;
    set_shown_hook([&](CWnd&, void* native) {
        auto* top = static_cast<QWidget*>(native);
        settle();
        auto* list = child<QListWidget>(top, 1015);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(1)->text(), "\\beta");
        // Changing the current row counts as a person's choice here and raises event 1, so picked
        // gets index 1.
        list->setCurrentRow(1);
        settle();
        QTest::keyClick(top, Qt::Key_F1);
        settle();
        QTest::mouseClick(child<QPushButton>(top, IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.picked, (std::vector<int>{1}));
    EXPECT_EQ(dialog.helps, 1);
}
