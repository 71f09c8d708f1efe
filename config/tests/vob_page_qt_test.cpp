// The VOB page shown with the Qt backend on the offscreen platform, used as
// a person uses it; a picture of it goes to <build>/ui-snapshots/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "config_app.h"
#include "morvex/vob_list_control.h"
#include "morvex_page.h"
#include "resource_ids.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"
#include "ui/backend.h"

namespace {

using namespace tvconfig;

// Drives the VOB page from start to finish without a display: prepares a temporary host with the
// mx program, opens the property sheet, clicks through it as a user would, and then asks mx what
// was stored. The sheet is modal, so the clicks run in a hook that fires once the window is shown,
// and the last click closes it. This constant is set ahead of theApp, since Qt reads the platform
// name when the application object is created.
const bool offscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();
CConfigApp theApp;

// Handling one event can post others, so several passes are made before the widgets are examined.
void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Looks a control up by its Qt object name, "ctl" plus the resource id; gives null when no child
// has both that name and type T.
template <class T>
T* child(QWidget* top, int id) {
    return top->findChild<T*>(QString("ctl%1").arg(id));
}

TEST(VobPageQt, PersonPicksAVobAndAppliesAPolicy) {
    ASSERT_TRUE(offscreen);
    tvmx_test::TempHost host;
    for (std::vector<std::string> args : {std::vector<std::string>{"host", "init"},
                                          {"mkvob", "-c", "project", "\\proj"}, {"mktype", "brtype", "dev", "\\proj"}})
        ASSERT_EQ(tvmx_test::run("mx", args).exit_code, 0);
    (void)morvex::vob_list_control_class();
    std::string error;
    auto backend = ui::load_qt_backend(&error);
    ASSERT_TRUE(backend) << error;
    ui::set_backend(std::move(backend));
    theApp.m_recordType = "defect";

    CConfigPropSheet sheet;
    CMorvexPage page;
    sheet.AddPage(&page);
    // Must be installed before DoModal, which does not return until the sheet is closed.
    ui::set_shown_hook([&](ui::CWnd&, void* native) {
        auto* top = static_cast<QWidget*>(native);
        settle();
        auto* vobs = child<QListWidget>(top, IDC_VOB_LIST);
        ASSERT_NE(vobs, nullptr);
        ASSERT_EQ(vobs->count(), 1);
        // With no VOB selected yet, the policy choices are disabled.
        EXPECT_FALSE(child<QRadioButton>(top, IDC_CHECKOUT_PROMPT)->isEnabled());
        vobs->setCurrentRow(0);
        settle();
        EXPECT_EQ(page.current_vob(), "\\proj");
        QTest::mouseClick(child<QRadioButton>(top, IDC_CHECKOUT_PROMPT), Qt::LeftButton);
        QTest::mouseClick(child<QRadioButton>(top, IDC_CHECKIN_OPTIONAL), Qt::LeftButton);
        settle();
        auto* record_type = child<QLineEdit>(top, IDC_RECORD_TYPE);
        EXPECT_TRUE(record_type->isEnabled());
        EXPECT_EQ(record_type->text(), "defect");
        EXPECT_TRUE(child<QLineEdit>(top, IDC_WINDOWS_PATH)->isEnabled());
        EXPECT_TRUE(child<QPushButton>(top, IDC_RESTORE)->isEnabled());
        // Only the path is used, so no program "x" has to exist: <build>/bin/x becomes
        // <build>/ui-snapshots.
        auto dir = std::filesystem::path(tvmx_test::bin_path("x")).parent_path().parent_path() / "ui-snapshots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(top->grab().save(QString::fromStdString((dir / "tvconfig-vob-page.png").string())));
        QTest::mouseClick(child<QPushButton>(top, ui::IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(sheet.DoModal(), ui::IDOK);
    // The hook refers to the local page, so it is dropped before that goes out of scope.
    ui::set_shown_hook({});
    ui::set_backend(nullptr);

    // Reads the triggers back through mx, which shows that OK changed the VOB and not just the
    // widgets.
    tvmx_test::RunResult types = tvmx_test::run("mx", {"lstype", "--kind", "trtype", "--long", "\\proj"});
    EXPECT_NE(types.out.find("action 6: tvmx_launch.bat TVMX\\config.pl -entitydef defect"), std::string::npos)
        << types.out;
    EXPECT_NE(types.out.find("trtype \"tv_postci_trigger\""), std::string::npos) << types.out;
}

}  // namespace
