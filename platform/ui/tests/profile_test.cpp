// The application's profile in the registry, and texts from string tables.
#include <gtest/gtest.h>

#include "tvmx_test/temp_host.h"
#include "ui/app.h"
#include "ui/dialog.h"
#include "win/registry.h"
#include "win/resources.h"

using namespace ui;

namespace {

// Number 999 must stay out of this table: control 6 below asks for it to show what happens when a
// text isn't found.
const win::StringTableEntryUtf8 kStrings[] = {{102, "Sheet From Table"}, {103, "Label From Table"}};
TVMX_STRING_TABLE(kStrings);

// The 102 after the title and the last number of each control are string table ids. A text found
// there wins over the one written here: control 5 shows "Label From Table" instead of "fallback".
const DialogTemplate kByIds{911, "fallback title", 102, "MS Shell Dlg", 8, 50, 50, {
    {5, ControlKind::Static, "fallback", 0, 0, 10, 10, 0, 103},
    {6, ControlKind::Static, "kept", 0, 0, 10, 10, 0, 999},
}};
TVMX_DIALOG_TEMPLATE(kByIds);

class ProfileApp : public CWinApp {
public:
    // The profile name becomes one level of the registry path, between the registry key and the
    // section.
    ProfileApp() : CWinApp("Profile Test") { m_pszProfileName = "tvconfig"; }
};

}  // namespace

TEST(Profile, KeptUnderTheRegistryKeyAndProgram) {
    tvmx_test::TempHost host;
    ProfileApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(AfxGetAppName(), "Profile Test");
    // Without a registry key there is nowhere to keep it.
    EXPECT_FALSE(app.WriteProfileString("Tavrel Schema", "Record Type", "defect"));
    // The failed write left nothing behind, so the caller's default comes back.
    EXPECT_EQ(app.GetProfileString("Tavrel Schema", "Record Type", "dflt"), "dflt");

    app.SetRegistryKey("Vosta\\Morvex\\CurrentVersion\\Tavrel Integration");
    EXPECT_EQ(app.GetProfileString("Tavrel Schema", "Record Type"), "");
    ASSERT_TRUE(app.WriteProfileString("Tavrel Schema", "Record Type", "Change Request"));
    ASSERT_TRUE(app.WriteProfileInt("Tavrel Schema", "Count", 42));
    // Entry names are found without regard to case: written as "Record Type", read as "record
    // type".
    EXPECT_EQ(app.GetProfileString("Tavrel Schema", "record type"), "Change Request");
    EXPECT_EQ(app.GetProfileInt("Tavrel Schema", "Count", 7), 42u);
    EXPECT_EQ(app.GetProfileInt("Tavrel Schema", "Missing", 7), 7u);

    // Reads the value past the profile calls to pin down where it is kept: Software, the registry
    // key, the profile name "tvconfig", then the section as the last key. Programs that read this
    // place directly depend on that layout.
    std::u16string stored;
    ASSERT_EQ(win::reg_get_string(HKEY_CURRENT_USER,
                                  u"Software\\Vosta\\Morvex\\CurrentVersion\\Tavrel Integration\\tvconfig\\Tavrel Schema",
                                  u"Record Type", stored),
              ERROR_SUCCESS);
    EXPECT_EQ(stored, u"Change Request");

    // A null value deletes the entry, so the next read falls back to its default.
    ASSERT_TRUE(app.WriteProfileString("Tavrel Schema", "Record Type", nullptr));
    EXPECT_EQ(app.GetProfileString("Tavrel Schema", "Record Type", "gone"), "gone");
    // A null entry name deletes the whole section. Count, which held 42 until here, now reads as
    // the default 7.
    ASSERT_TRUE(app.WriteProfileString("Tavrel Schema", nullptr, nullptr));
    EXPECT_EQ(app.GetProfileInt("Tavrel Schema", "Count", 7), 7u);
}

TEST(Strings, TemplateTextsComeFromTheStringTable) {
    EXPECT_EQ(LoadUiString(102), "Sheet From Table");
    // An unknown id gives an empty text, not an error.
    EXPECT_EQ(LoadUiString(4711), "");
    CDialog dialog(911);
    ASSERT_TRUE(dialog.CreateFromTemplate(nullptr));
    EXPECT_EQ(dialog.GetWindowText(), "Sheet From Table");
    EXPECT_EQ(dialog.GetDlgItemText(5), "Label From Table");
    EXPECT_EQ(dialog.GetDlgItemText(6), "kept");   // an id the table lacks keeps the template's text
    CDialogTemplate tmpl;
    ASSERT_TRUE(tmpl.Load(911));
    std::string face;
    WORD points = 0;
    ASSERT_TRUE(tmpl.GetFont(face, points));
    EXPECT_EQ(face, "MS Shell Dlg");
    EXPECT_EQ(points, 8);
    // Load reports an id without a registered template by returning false.
    EXPECT_FALSE(CDialogTemplate().Load(4711));
}
