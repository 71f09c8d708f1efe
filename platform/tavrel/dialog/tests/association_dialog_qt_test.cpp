// The association dialog shown with Qt (offscreen platform), driven as a
// person would: the rows and marks it shows, a changed mark, the series
// button, and a picture of it in <build>/ui-snapshots/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>

#include "tavrel/dialog/association_dialog.h"
#include "tvmx_test/run_program.h"
#include "ui/backend.h"
#include "ui/constants.h"

using namespace tavrel::dialog;

namespace {

// Runs the real dialog on Qt's offscreen platform and operates its widgets from a hook called when
// it is shown. The platform variable is set during static initialisation, before the fixture loads
// the Qt backend. Each test installs its hook first and then calls run_association_dialog, which
// blocks, so the hook has to finish by clicking a button that closes the dialog. The answer is
// checked after that call returns.
const bool offscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0; }();

// Several passes let events posted while handling earlier ones be delivered too.
void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Finds a control by its object name, built from the id: 1001 becomes "ctl1001". The result is
// null when no child has that name and type.
template <class T>
T* child(QWidget* top, int id) {
    return top->findChild<T*>(QString("ctl%1").arg(id));
}

// Only the first row starts marked, so a test can tell marks given by the request from those it
// sets itself.
AssociationRequest three_requests() {
    AssociationRequest r;
    r.title = "Checkin /vob/src/main.c";
    r.record_type = "defect";
    r.headings = {"headline", "owner.login_name"};
    r.rows = {{"defect", "SAMPL00000001", {"Crash on save", "ann"}, true},
              {"defect", "SAMPL00000002", {"Slow start", "bob"}, false},
              {"defect", "SAMPL00000003", {"Wrong colour", "ann"}, false}};
    return r;
}

class AssociationDialogQt : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(offscreen);
        std::string error;
        auto backend = ui::load_qt_backend(&error);
        ASSERT_TRUE(backend) << error;
        ui::set_backend(std::move(backend));
    }
    void TearDown() override {
        // The hook captures locals of the test body by reference, and these are gone by now, so it
        // must not stay installed.
        ui::set_shown_hook({});
        ui::set_backend(nullptr);
    }
};

}  // namespace

TEST_F(AssociationDialogQt, APersonSeesTheRecordsAndChoosesForTheSeries) {
    AssociationRequest request = three_requests();
    bool driven = false;
    ui::set_shown_hook([&](ui::CWnd&, void* native) {
        auto* top = static_cast<QWidget*>(native);
        settle();
        EXPECT_EQ(top->windowTitle(), "Checkin /vob/src/main.c");
        auto* list = child<QTreeWidget>(top, kRecordList);
        // A failed ASSERT leaves only this lambda, not the test. That is why driven is set as its
        // last step and checked outside.
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(list->headerItem()->text(1), "headline");
        EXPECT_EQ(list->topLevelItem(1)->text(1), "Slow start");
        EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
        EXPECT_EQ(list->topLevelItem(2)->checkState(0), Qt::Unchecked);
        list->topLevelItem(2)->setCheckState(0, Qt::Checked);
        settle();
        // The name "x" is only a placeholder for a path: taking the parent twice drops it and its
        // folder, so a/b/x gives a.
        auto dir = std::filesystem::path(tvmx_test::bin_path("x")).parent_path().parent_path() / "ui-snapshots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(top->grab().save(QString::fromStdString((dir / "tavrel-association.png").string())));
        auto* series = child<QPushButton>(top, kSeriesButton);
        ASSERT_NE(series, nullptr);
        ASSERT_TRUE(series->isVisible());
        QTest::mouseClick(series, Qt::LeftButton);
        driven = true;
    });
    AssociationAnswer answer = run_association_dialog(request);
    EXPECT_TRUE(driven);
    EXPECT_EQ(answer.result, AssociationResult::AcceptedForSeries);
    // Row 0 kept its original mark and row 2 was marked in the hook.
    EXPECT_EQ(answer.chosen, (std::vector<std::size_t>{0, 2}));
}

TEST_F(AssociationDialogQt, WithoutTheSeriesOfferOnlyOkAndCancelAreThere) {
    AssociationRequest request = three_requests();
    request.offer_series = false;
    ui::set_shown_hook([&](ui::CWnd&, void* native) {
        auto* top = static_cast<QWidget*>(native);
        settle();
        EXPECT_FALSE(child<QPushButton>(top, kSeriesButton)->isVisible());
        // Marks a row before cancelling, so the empty answer below shows that a cancelled dialog
        // discards marks.
        child<QTreeWidget>(top, kRecordList)->topLevelItem(1)->setCheckState(0, Qt::Checked);
        settle();
        QTest::mouseClick(child<QPushButton>(top, ui::IDCANCEL), Qt::LeftButton);
    });
    AssociationAnswer answer = run_association_dialog(request);
    EXPECT_EQ(answer.result, AssociationResult::Cancelled);
    EXPECT_TRUE(answer.chosen.empty());
}
