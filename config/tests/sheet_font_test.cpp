// The dialog font helper on pages made from their templates.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tvconfig/property_sheet_font.h"
#include "ui/dialog_template.h"

namespace {

// The size is in points while the checks read tenths of a point: 8 points are 80 tenths, and a
// tenth more gives 88.
const ui::DialogTemplate kEightPoint{9101, "Eight", 0, "Test Face", 8, 100, 60, {
    {9102, ui::ControlKind::Edit, "", 7, 7, 80, 12},
    {9103, ui::ControlKind::PushButton, "Go", 7, 24, 40, 14},
}};
TVMX_DIALOG_TEMPLATE(kEightPoint);
const ui::DialogTemplate kTenPoint{9111, "Ten", 0, "Other Face", 10, 100, 60, {
    {9112, ui::ControlKind::Static, "x", 7, 7, 80, 12},
}};
TVMX_DIALOG_TEMPLATE(kTenPoint);

// The window exists for the whole life of the object, so controls can be looked up right after
// construction.
struct Page : ui::CPropertyPage {
    explicit Page(UINT id) : ui::CPropertyPage(id) { EXPECT_TRUE(CreateFromTemplate(nullptr)); }
    ~Page() override { DestroyWindow(); }
};

// Declared first in a test, it is destroyed last, so the language holds until the pages and the
// helper are gone.
struct Language {
    explicit Language(const char* id) { setenv("MORVEX_UI_LANGUAGE", id, 1); }
    ~Language() { unsetenv("MORVEX_UI_LANGUAGE"); }
};

TEST(SheetFont, PageAndEveryControlGetTheTemplateFontATenthLarger) {
    Language english("0x0409");
    CPropertySheetFont helper;
    // The second template has another face and size, so a font made afresh from it would be
    // noticed.
    Page first(9101), second(9111);
    helper.ApplyToPage(&first);
    for (ui::CWnd* w : {static_cast<ui::CWnd*>(&first), first.GetDlgItem(9102), first.GetDlgItem(9103)}) {
        EXPECT_EQ(w->GetFont().face(), "Test Face");
        EXPECT_EQ(w->GetFont().point_tenths(), 88);
    }
    // The font made for the first page serves the next one.
    helper.ApplyToPage(&second);
    EXPECT_EQ(second.GetDlgItem(9112)->GetFont().face(), "Test Face");
    EXPECT_EQ(second.GetDlgItem(9112)->GetFont().point_tenths(), 88);
    // A null page must be accepted without an exception.
    helper.ApplyToPage(nullptr);
}

TEST(SheetFont, JapaneseInterfaceKeepsTheSystemFont) {
    Language japanese("0x0411");
    CPropertySheetFont helper;
    Page page(9101);
    helper.ApplyToPage(&page);
    // No font is made at all in this language, and the page keeps its own.
    EXPECT_TRUE(helper.font().empty());
    EXPECT_NE(page.GetDlgItem(9102)->GetFont().point_tenths(), 88);
}

TEST(SheetFont, SheetWithoutPagesIsAnInvalidArgument) {
    CPropertySheetFont helper;
    ui::CPropertySheet sheet("empty");
    EXPECT_THROW(helper.ApplyToSheet(&sheet), ui::CInvalidArgException);
}

}  // namespace
