// The control model on its own: list rules, notifications, radio groups,
// data exchange. No backend is involved: nothing is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/app.h"
#include "ui/dialog.h"

using namespace ui;

namespace {

const DialogTemplate kControls{901, "Controls", 0, "MS Shell Dlg", 8, 200, 200, {
    {10, ControlKind::ComboBox, "", 0, 0, 50, 50, style::Sorted},
    {11, ControlKind::ComboBox, "", 0, 0, 50, 50},
    {20, ControlKind::ListView, "", 0, 0, 50, 50, style::Sorted | style::MultiSelect},
    {30, ControlKind::TreeView, "", 0, 0, 50, 50},
    {40, ControlKind::RadioButton, "a", 0, 0, 9, 9, style::Group},
    {41, ControlKind::RadioButton, "b", 0, 0, 9, 9},
    {42, ControlKind::RadioButton, "c", 0, 0, 9, 9},
    {50, ControlKind::RadioButton, "own group", 0, 0, 9, 9, style::Group},
    {60, ControlKind::Edit, "start", 0, 0, 9, 9, style::Group},
    {61, ControlKind::CheckBox, "check", 0, 0, 9, 9},
    {70, ControlKind::CheckListBox, "", 0, 0, 9, 9},
}};
TVMX_DIALOG_TEMPLATE(kControls);

// A made (not shown) dialog that records its notifications as "id:code".
class Probe : public CDialog {
public:
    Probe() : CDialog(901) {}
    void record(int id, UINT code) {
        OnNotify(id, code, [this, id, code](NotifyInfo& n) {
            seen.push_back(std::to_string(id) + ":" + std::to_string(int(code)));
            last = n;
        });
    }
    std::vector<std::string> seen;
    NotifyInfo last;
};

std::string code(int id, UINT c) { return std::to_string(id) + ":" + std::to_string(int(c)); }

}  // namespace

TEST(ComboBox, SortedInsertAndSearchRules) {
    Probe dlg;
    ASSERT_TRUE(dlg.CreateFromTemplate(nullptr));
    auto& sorted = *GetDlgItemAs<CComboBox>(dlg, 10);
    // Sorted insert returns the index the item got, ignoring case, after equal items.
    EXPECT_EQ(sorted.AddString("dev_view"), 0);
    EXPECT_EQ(sorted.AddString("Alpha"), 0);
    EXPECT_EQ(sorted.AddString("dev"), 1);
    EXPECT_EQ(sorted.AddString("beta"), 1);
    EXPECT_EQ(sorted.AddString("DEV"), 3);
    std::vector<std::string> texts;
    for (int i = 0; i < sorted.GetCount(); ++i) texts.push_back(sorted.GetLBText(i));
    EXPECT_EQ(texts, (std::vector<std::string>{"Alpha", "beta", "dev", "DEV", "dev_view"}));

    struct Case {
        int start;
        const char* text;
        bool exact;
        int expected;
    };
    const Case cases[] = {
        {-1, "dev", false, 2},       // from the first item
        {0, "al", false, 0},         // starts after item 0 and wraps around to it
        {2, "dev", false, 3},        // the next match after the start
        {4, "dev", false, 2},        // wraps past the end
        {-1, "DEV_VIEW", true, 4},   // whole text, any case
        {-1, "de", true, CB_ERR},    // a prefix is not an exact match
        {-1, "gamma", false, CB_ERR},
    };
    for (const Case& c : cases) {
        int got = c.exact ? sorted.FindStringExact(c.start, c.text) : sorted.FindString(c.start, c.text);
        EXPECT_EQ(got, c.expected) << c.text << " from " << c.start;
    }
    // Selecting shows the item's text; SetCurSel(-1) clears and reports CB_ERR.
    EXPECT_EQ(sorted.SelectString(-1, "b"), 1);
    EXPECT_EQ(sorted.GetWindowText(), "beta");
    EXPECT_EQ(sorted.SetCurSel(-1), CB_ERR);
    EXPECT_EQ(sorted.GetCurSel(), CB_ERR);
    EXPECT_EQ(sorted.SetCurSel(99), CB_ERR);
    // Deleting an item before the selection keeps the same item selected.
    sorted.SetCurSel(3);
    sorted.DeleteString(0);
    EXPECT_EQ(sorted.GetCurSel(), 2);
    EXPECT_EQ(sorted.GetLBText(sorted.GetCurSel()), "DEV");

    auto& plain = *GetDlgItemAs<CComboBox>(dlg, 11);
    plain.AddString("z");
    EXPECT_EQ(plain.AddString("a"), 1);   // unsorted: at the end
}

TEST(ComboBox, PersonInputRaisesNotificationsProgramCallsDoNot) {
    Probe dlg;
    ASSERT_TRUE(dlg.CreateFromTemplate(nullptr));
    for (UINT c : {CBN_DROPDOWN, CBN_SELCHANGE, CBN_EDITCHANGE, CBN_CLOSEUP}) dlg.record(10, c);
    auto& combo = *GetDlgItemAs<CComboBox>(dlg, 10);
    // The drop-down handler may fill the list before the choice is made.
    dlg.OnNotify(10, CBN_DROPDOWN, [&](NotifyInfo&) {
        if (combo.FindStringExact(-1, "filled") < 0) combo.AddString("filled");
    });
    combo.SetCurSel(0);
    combo.AddString("x");
    EXPECT_TRUE(dlg.seen.empty());
    combo.user_dropdown();
    ASSERT_TRUE(combo.user_select(combo.FindStringExact(-1, "filled")));
    EXPECT_EQ(combo.GetWindowText(), "filled");
    combo.user_set_text("typed");
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(dlg.seen, (std::vector<std::string>{code(10, CBN_DROPDOWN), code(10, CBN_SELCHANGE),
                                                  code(10, CBN_CLOSEUP), code(10, CBN_EDITCHANGE)}));
    combo.EnableWindow(FALSE);
    EXPECT_FALSE(combo.user_select(0));   // a person cannot use a disabled control
}

TEST(ListCtrl, SortedInsertSelectionAndSearch) {
    Probe dlg;
    ASSERT_TRUE(dlg.CreateFromTemplate(nullptr));
    auto& list = *GetDlgItemAs<CListCtrl>(dlg, 20);
    list.InsertColumn(0, "Record ID");
    list.InsertColumn(1, "Occurrences", LVCFMT_CENTER);
    EXPECT_EQ(list.InsertItem(0, "CR-3"), 0);
    EXPECT_EQ(list.InsertItem(0, "CR-1"), 0);
    EXPECT_EQ(list.InsertItem(0, "cr-2"), 1);   // sorted ignoring case, the index is returned
    EXPECT_TRUE(list.SetItemText(1, 1, "4"));
    EXPECT_FALSE(list.SetItemText(1, 2, "no such column"));
    EXPECT_EQ(list.GetItemText(1, 1), "4");
    list.SetItemData(2, 0xBEEF);
    EXPECT_EQ(list.GetItemData(2), 0xBEEFu);

    dlg.record(20, LVN_ITEMCHANGED);
    list.user_select(0);
    list.user_select(2, true);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
    EXPECT_EQ(list.GetNextItem(0, LVNI_SELECTED), 2);
    EXPECT_EQ(list.GetNextItem(2, LVNI_SELECTED), -1);
    EXPECT_EQ(list.GetSelectedCount(), 2u);
    EXPECT_EQ(dlg.seen.size(), 2u);
    LVFINDINFO find{LVFI_STRING, "CR-2"};
    EXPECT_EQ(list.FindItem(&find), 1);   // the control's own search ignores case
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), -1);
}

// A sorted insert goes after every item that is not above it (ignoring
// case), also in a long list, and also once a renamed item has left the
// list out of order.
TEST(ListCtrl, SortedInsertPlacesLikeAScanFromTheTop) {
    Probe dlg;
    ASSERT_TRUE(dlg.CreateFromTemplate(nullptr));
    auto& list = *GetDlgItemAs<CListCtrl>(dlg, 20);
    auto texts = [&] {
        std::vector<std::string> all;
        for (int i = 0; i < list.GetItemCount(); ++i) all.push_back(list.GetItemText(i, 0));
        return all;
    };
    for (int i = 0; i < 200; ++i) list.InsertItem(0, "R" + std::to_string(1000 + (i * 37) % 200));
    std::vector<std::string> shown = texts();
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(list.InsertItem(0, "r1100"), 101);   // after the equal "R1100"
    EXPECT_EQ(list.InsertItem(0, "A"), 0);
    EXPECT_EQ(list.InsertItem(0, "Z"), 202);

    list.DeleteAllItems();
    for (const char* text : {"b", "d", "f"}) list.InsertItem(0, text);
    list.SetItemText(0, 0, "x");   // x, d, f: no longer in order
    struct Case {
        const char* text;
        int index;
    };
    for (const Case& c : std::vector<Case>{{"e", 0}, {"y", 4}, {"a", 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(list.InsertItem(0, c.text), c.index);
    }
    EXPECT_EQ(texts(), (std::vector<std::string>{"a", "e", "x", "d", "f", "y"}));
}

TEST(TreeCtrl, ExpansionNotificationAndChildMarks) {
    Probe dlg;
    ASSERT_TRUE(dlg.CreateFromTemplate(nullptr));
    auto& tree = *GetDlgItemAs<CTreeCtrl>(dlg, 30);
    auto folder = [&](const char* text, HTREEITEM parent) {
        TVINSERTSTRUCT ins;
        ins.hParent = parent;
        ins.hInsertAfter = TVI_SORT;
        ins.item.mask = TVIF_TEXT | TVIF_CHILDREN;
        ins.item.pszText = text;
        ins.item.cChildren = 1;
        return tree.InsertItem(&ins);
    };
    HTREEITEM vob = folder("vob", TVI_ROOT);
    HTREEITEM alpha = folder("alpha", TVI_ROOT);
    EXPECT_EQ(tree.GetRootItem(), alpha);   // sorted
    EXPECT_EQ(tree.GetNextSiblingItem(alpha), vob);
    EXPECT_EQ(tree.InsertItem("x", reinterpret_cast<HTREEITEM>(&dlg)), nullptr);   // not an item of this tree

    int expanding = 0;
    dlg.OnNotify(30, TVN_ITEMEXPANDING, [&](NotifyInfo& n) {
        if (n.action != TVE_EXPAND || tree.GetItemState(n.item, TVIS_EXPANDEDONCE)) return;
        ++expanding;
        if (n.item == vob) {
            tree.InsertItem("src", n.item, TVI_SORT);
        } else {
            TVITEM none;
            none.mask = TVIF_CHILDREN;
            none.hItem = n.item;
            none.cChildren = 0;
            tree.SetItem(&none);
        }
    });
    EXPECT_TRUE(tree.user_expand(vob, true));
    EXPECT_TRUE(tree.GetItemState(vob, TVIS_EXPANDED));
    EXPECT_EQ(tree.GetItemText(tree.GetChildItem(vob)), "src");
    tree.user_expand(vob, false);
    tree.user_expand(vob, true);   // expanded once: the handler adds nothing more
    EXPECT_EQ(expanding, 1);
    EXPECT_EQ(tree.GetChildItem(tree.GetChildItem(vob)), nullptr);

    tree.user_expand(alpha, true);   // empty folder: loses its expansion button
    EXPECT_FALSE(tree.ItemHasChildren(alpha));
    EXPECT_FALSE(tree.user_expand(alpha, true));
    EXPECT_EQ(tree.find_path({"vob", "src"}), tree.GetChildItem(vob));

    tree.SelectItem(tree.GetChildItem(vob));
    tree.DeleteItem(vob);   // the selection goes with its ancestor
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    EXPECT_EQ(tree.GetCount(), 1u);
}

TEST(Buttons, RadioGroupsAndEditNotifications) {
    Probe dlg;
    ASSERT_TRUE(dlg.CreateFromTemplate(nullptr));
    dlg.record(60, EN_CHANGE);
    dlg.record(61, BN_CLICKED);
    dlg.record(41, BN_CLICKED);
    auto& a = *GetDlgItemAs<CButton>(dlg, 40);
    auto& b = *GetDlgItemAs<CButton>(dlg, 41);
    auto& own = *GetDlgItemAs<CButton>(dlg, 50);
    a.SetCheck(BST_CHECKED);
    own.SetCheck(BST_CHECKED);
    EXPECT_TRUE(b.user_click());
    EXPECT_EQ(a.GetCheck(), 0);
    EXPECT_EQ(b.GetCheck(), 1);
    EXPECT_EQ(own.GetCheck(), 1);   // another group is left alone
    dlg.CheckRadioButton(40, 42, 42);
    EXPECT_EQ(dlg.GetCheckedRadioButton(40, 42), 42);

    // A program's text change raises EN_CHANGE, but only when the text changes.
    dlg.SetDlgItemText(60, "start");
    dlg.SetDlgItemText(60, "other");
    auto& check = *GetDlgItemAs<CButton>(dlg, 61);
    check.SetCheck(BST_CHECKED);   // no notification from a program's call
    check.user_click();
    EXPECT_EQ(check.GetCheck(), 0);
    EXPECT_EQ(dlg.seen, (std::vector<std::string>{code(41, BN_CLICKED), code(60, EN_CHANGE), code(61, BN_CLICKED)}));

    // Focus moves raise kill-focus on the control that had it.
    dlg.record(60, EN_KILLFOCUS);
    GetDlgItemAs<CEdit>(dlg, 60)->user_set_text("typed");
    check.user_click();
    EXPECT_EQ(dlg.seen.back(), code(61, BN_CLICKED));
    EXPECT_EQ(dlg.seen[dlg.seen.size() - 2], code(60, EN_KILLFOCUS));
}

TEST(CheckListBox, CheckClickSelectsThenRaisesCheckChange) {
    Probe dlg;
    ASSERT_TRUE(dlg.CreateFromTemplate(nullptr));
    dlg.record(70, LBN_SELCHANGE);
    dlg.record(70, CLBN_CHKCHANGE);
    auto& list = *GetDlgItemAs<CCheckListBox>(dlg, 70);
    list.AddString("main");
    list.AddString("rel");
    list.user_set_check(1, 1);
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(list.GetCheck(1), 1);
    // On an item already selected only the check change is raised.
    list.user_set_check(1, 0);
    EXPECT_EQ(dlg.seen, (std::vector<std::string>{code(70, LBN_SELCHANGE), code(70, CLBN_CHKCHANGE),
                                                  code(70, CLBN_CHKCHANGE)}));
    EXPECT_EQ(dlg.last.index, 1);
}

namespace {
class ExchangeDialog : public Probe {
public:
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Radio(pDX, 40, level);
        DDX_Check(pDX, 61, flag);
        DDX_CBString(pDX, 10, colour);
        DDX_Text(pDX, 60, text);
    }
    int level = 2;
    int flag = 1;
    std::string colour = "green";
    std::string text = "hello";
};
}  // namespace

TEST(DataExchange, LoadsAndSavesMembers) {
    ExchangeDialog dlg;
    ASSERT_TRUE(dlg.CreateFromTemplate(nullptr));   // OnInitDialog: UpdateData(FALSE)
    EXPECT_EQ(dlg.IsDlgButtonChecked(42), 1u);
    EXPECT_EQ(dlg.IsDlgButtonChecked(50), 0u);   // outside the group
    EXPECT_EQ(dlg.IsDlgButtonChecked(61), 1u);
    EXPECT_EQ(dlg.GetDlgItemText(10), "green");   // not in the list: the edit text
    EXPECT_EQ(dlg.GetDlgItemText(60), "hello");

    GetDlgItemAs<CButton>(dlg, 40)->user_click();
    GetDlgItemAs<CButton>(dlg, 61)->user_click();
    GetDlgItemAs<CEdit>(dlg, 60)->user_set_text("changed");
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.level, 0);
    EXPECT_EQ(dlg.flag, 0);
    EXPECT_EQ(dlg.text, "changed");

    dlg.level = -1;   // -1 clears the whole group
    dlg.UpdateData(FALSE);
    EXPECT_EQ(dlg.GetCheckedRadioButton(40, 42), 0);
}

// What the dialog font helper does: a font made from the template's face and
// size, sent to the dialog and to each direct child in window order.
TEST(Fonts, SetFontMessageReachesTheDialogAndEachChild) {
    Probe dlg;
    ASSERT_TRUE(dlg.CreateFromTemplate(nullptr));
    CDialogTemplate tmpl;
    ASSERT_TRUE(tmpl.Load(901));
    std::string face;
    WORD points = 0;
    ASSERT_TRUE(tmpl.GetFont(face, points));
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(points * 11, face));
    dlg.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(&font), TRUE);
    int children = 0;
    for (CWnd* c = dlg.GetWindow(GW_CHILD); c; c = c->GetNextWindow(GW_HWNDNEXT), ++children)
        c->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(&font), TRUE);
    EXPECT_EQ(children, int(kControls.controls.size()));
    font.DeleteObject();   // windows keep their copy
    for (CWnd* c : dlg.children()) {
        auto* got = reinterpret_cast<const CFont*>(c->SendMessage(WM_GETFONT));
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->face(), "MS Shell Dlg");
        EXPECT_EQ(got->point_tenths(), 88);
    }
    EXPECT_EQ(dlg.GetFont().point_tenths(), 88);
    EXPECT_EQ(dlg.SendMessage(0x1234, 1, 2), 0);
}
