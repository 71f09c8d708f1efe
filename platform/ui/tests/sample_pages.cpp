#include "sample_pages.h"

#include <fstream>

namespace sample {

using namespace ui;

namespace {

// The radio buttons 1003 to 1005 form one group: Group on 1003 starts it and Group on the
// "Colour:" label ends it. DDX_Radio counts within that group, so a button added or moved here
// changes the meaning of the stored level.
const DialogTemplate kGeneral{501, "General", 0, "MS Shell Dlg", 8, 220, 140, {
    {IDC_STATIC, ControlKind::Static, "&Name:", 7, 9, 40, 8},
    {1001, ControlKind::Edit, "", 50, 7, 160, 14, style::TabStop},
    {1002, ControlKind::CheckBox, "&Enabled", 7, 28, 100, 10, style::Group | style::TabStop},
    {IDC_STATIC, ControlKind::GroupBox, "Level", 7, 42, 200, 52, style::Group},
    {1003, ControlKind::RadioButton, "Low", 14, 54, 60, 10, style::Group},
    {1004, ControlKind::RadioButton, "Medium", 14, 66, 60, 10},
    {1005, ControlKind::RadioButton, "High", 14, 78, 60, 10},
    {IDC_STATIC, ControlKind::Static, "Colour:", 7, 102, 40, 8, style::Group},
    {1006, ControlKind::ComboBox, "", 50, 100, 100, 60, style::Sorted},
    {1007, ControlKind::PushButton, "&Reset", 160, 120, 50, 14},
}};
TVMX_DIALOG_TEMPLATE(kGeneral);

const DialogTemplate kLists{502, "Lists", 0, "MS Shell Dlg", 8, 270, 140, {
    {1010, ControlKind::CheckListBox, "", 7, 7, 100, 60},
    {1011, ControlKind::ListView, "", 112, 7, 150, 60, style::Sorted | style::ShowSelAlways},
    {1012, ControlKind::TreeView, "", 7, 72, 255, 62, style::HasButtons | style::HasLines | style::LinesAtRoot},
}};
TVMX_DIALOG_TEMPLATE(kLists);

const DialogTemplate kName{601, "Your Name", 0, "MS Shell Dlg", 8, 220, 100, {
    {IDC_STATIC, ControlKind::Static, "Type the name to search for. To continue, click Next.", 7, 7, 200, 20},
    {1101, ControlKind::Edit, "", 7, 30, 200, 14},
}};
TVMX_DIALOG_TEMPLATE(kName);

const DialogTemplate kPick{602, "Pick a Kind", 0, "MS Shell Dlg", 8, 220, 100, {
    {IDC_STATIC, ControlKind::Static, "Kind:", 7, 9, 40, 8},
    {1201, ControlKind::ComboBox, "", 50, 7, 120, 60, style::Sorted},
}};
TVMX_DIALOG_TEMPLATE(kPick);

const DialogTemplate kResult{603, "Results", 0, "MS Shell Dlg", 8, 220, 100, {
    {1301, ControlKind::ListView, "", 7, 7, 206, 66, style::Sorted},
    {1302, ControlKind::PushButton, "Export...", 150, 78, 63, 14},
}};
TVMX_DIALOG_TEMPLATE(kResult);

// Besides OK and Cancel there is a third way out, 7003, which closes the dialog with its own
// number as the result.
const DialogTemplate kChoose{701, "Choose Records", 0, "MS Shell Dlg", 8, 200, 120, {
    {IDC_STATIC, ControlKind::Static, "Records:", 7, 7, 100, 8},
    {7001, ControlKind::ListView, "", 7, 18, 186, 70, style::CheckBoxes | style::NoHeader},
    {IDOK, ControlKind::PushButton, "OK", 7, 98, 50, 14, style::DefaultButton},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 62, 98, 50, 14},
    {7003, ControlKind::PushButton, "Accept for the &rest", 117, 98, 76, 14},
}};
TVMX_DIALOG_TEMPLATE(kChoose);

}  // namespace

// The list is made on the first call, so it can be used at any point of start-up. It lives as long
// as the process and grows until somebody clears it.
std::vector<std::string>& events() {
    static std::vector<std::string> e;
    return e;
}

void record(const std::string& what) { events().push_back(what); }

// ---- settings sheet

GeneralPage::GeneralPage() : CPropertyPage(501) {
    On(1001, EN_CHANGE, [this] { SetModified(); });
    On(1002, BN_CLICKED, [this] { SetModified(); });
    for (int id : {1003, 1004, 1005}) On(id, BN_CLICKED, [this] { SetModified(); });
    // UpdateData(FALSE) copies members to controls for the whole page, not just the name. Changes
    // in the other controls that haven't been taken over yet go back to the members' values as
    // well.
    On(1007, BN_CLICKED, [this] {
        record("501 Reset");
        name = "first";
        UpdateData(FALSE);
    });
}

BOOL GeneralPage::OnInitDialog() {
    record("501 OnInitDialog");
    auto* combo = GetDlgItemAs<CComboBox>(*this, 1006);
    // The colours are added before the base call, because the data exchange at opening selects the
    // stored colour and can find it only among entries that are already there.
    for (const char* c : {"red", "Green", "blue", "azure"}) combo->AddString(c);
    CPropertyPage::OnInitDialog();
    // Filling the controls can set off the change handlers, which mark the page as modified.
    // Clearing the mark last lets the page open unmodified.
    SetModified(FALSE);
    return TRUE;
}

BOOL GeneralPage::OnSetActive() {
    record("501 OnSetActive");
    return CPropertyPage::OnSetActive();
}

BOOL GeneralPage::OnKillActive() {
    record("501 OnKillActive");
    // Refusing before the base call keeps the page active and leaves its members as they were.
    if (refuse_kill) return FALSE;
    return CPropertyPage::OnKillActive();
}

BOOL GeneralPage::OnApply() {
    record("501 OnApply");
    ++applied;
    return CPropertyPage::OnApply();
}

void GeneralPage::OnReset() { record("501 OnReset"); }

void GeneralPage::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, 1001, name);
    DDX_Check(pDX, 1002, enabled);
    // Takes the first button of the group and stores a position, not an id: Low is 0, Medium 1 and
    // High 2.
    DDX_Radio(pDX, 1003, level);
    DDX_CBString(pDX, 1006, colour);
}

ListsPage::ListsPage() : CPropertyPage(502) {
    OnNotify(1012, TVN_ITEMEXPANDING, &ListsPage::OnExpanding);
    On(1010, CLBN_CHKCHANGE, [this] {
        ++check_changes;
        SetModified();
    });
}

// Binds the members to the windows of the controls. Until this has run, types, report and tree
// have no window to work on.
void ListsPage::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, 1010, types);
    DDX_Control(pDX, 1011, report);
    DDX_Control(pDX, 1012, tree);
}

BOOL ListsPage::OnInitDialog() {
    record("502 OnInitDialog");
    // Here the base call has to come before the filling, unlike in GeneralPage, because the lines
    // below use members that are bound by the data exchange.
    CPropertyPage::OnInitDialog();
    for (const char* t : {"main", "branch_a", "rel"}) types.AddString(t);
    report.InsertColumn(0, "Record ID");
    report.InsertColumn(1, "Headline");
    for (const char* id : {"CR-3", "CR-1", "CR-2"}) {
        // The list is sorted, so the row asked for isn't always the row given. After CR-3 and
        // CR-1, CR-2 belongs in row 1 although 0 was passed; the headline must go to the returned
        // row or it would end up beside another record.
        int i = report.InsertItem(0, id);
        report.SetItemText(i, 1, std::string("Headline of ") + id);
    }
    images.Create(152, 16, 1, RGB(255, 255, 255));
    // The tree is given a pointer, so images is a member of the page and not a local.
    tree.SetImageList(&images, TVSIL_NORMAL);
    for (const char* name : {"src", "docs", "README"}) {
        TVINSERTSTRUCT ins;
        ins.hParent = TVI_ROOT;
        ins.hInsertAfter = TVI_SORT;
        // The mask tells which fields of the item count. A field that is set below but not named
        // here would be ignored.
        ins.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        ins.item.pszText = name;
        bool folder = std::string(name) != "README";
        // A count of 1 gives a folder its expand button while it has no children yet; OnExpanding
        // adds them on demand. README gets 0 and so no button.
        ins.item.cChildren = folder ? 1 : 0;
        ins.item.iImage = folder ? 0 : 2;
        ins.item.iSelectedImage = folder ? 1 : 3;
        tree.InsertItem(&ins);
    }
    return TRUE;
}

BOOL ListsPage::OnSetActive() {
    record("502 OnSetActive");
    return CPropertyPage::OnSetActive();
}

BOOL ListsPage::OnKillActive() {
    record("502 OnKillActive");
    return CPropertyPage::OnKillActive();
}

BOOL ListsPage::OnApply() {
    record("502 OnApply");
    return CPropertyPage::OnApply();
}

void ListsPage::OnReset() { record("502 OnReset"); }

void ListsPage::OnExpanding(NotifyInfo& n) {
    // Collapsing needs no work, and a node that was expanded before already has its children.
    // Without the second check they would be inserted again.
    if (n.action != TVE_EXPAND || tree.GetItemState(n.item, TVIS_EXPANDEDONCE)) return;
    std::string text = tree.GetItemText(n.item);
    record("502 expanding " + text);
    if (text == "src") {
        for (const char* child : {"b.c", "a.c"}) tree.InsertItem(child, 2, 3, n.item, TVI_SORT);
    } else {
        // For a folder without contents, such as "docs", the promised child count is taken back to
        // 0, so that its expand button goes away.
        TVITEM item;
        item.mask = TVIF_CHILDREN;
        item.hItem = n.item;
        item.cChildren = 0;
        tree.SetItem(&item);
    }
    // Sets the mark that the check at the top looks for.
    tree.SetItemState(n.item, TVIS_EXPANDEDONCE, TVIS_EXPANDEDONCE);
    // A result of 0 lets the expansion go on; another value would forbid it.
    n.result = 0;
}

SettingsSheet::SettingsSheet() : CPropertySheet("Sample Settings") {
    AddPage(&general);
    AddPage(&lists);
}

// ---- wizard

NamePage::NamePage() : CPropertyPage(601) {
    On(1101, EN_CHANGE, [this] { UpdateButtons(); });
}

BOOL NamePage::OnInitDialog() {
    record("601 OnInitDialog");
    return CPropertyPage::OnInitDialog();
}

void NamePage::UpdateButtons() {
    // The text can change while the page is in no sheet or another page is showing. The buttons
    // belong to the active page, so they are left alone then.
    if (!GetSheet() || GetSheet()->GetActivePage() != this) return;
    // An empty name turns off Back, Next and Finish; "Ann" turns on Next alone.
    GetSheet()->SetWizardButtons(GetDlgItemText(1101).empty() ? 0 : PSWIZB_NEXT);
}

BOOL NamePage::OnSetActive() {
    record("601 OnSetActive");
    BOOL ok = CPropertyPage::OnSetActive();
    UpdateButtons();
    return ok;
}

BOOL NamePage::OnKillActive() {
    record("601 OnKillActive");
    // The text is taken over when the page is left, so name is filled in by the time a later page
    // or the caller reads it.
    name = GetDlgItemText(1101);
    return TRUE;
}

LRESULT NamePage::OnWizardNext() {
    record("601 OnWizardNext");
    if (GetDlgItemText(1101) == "stay") {
        AfxMessageBox("Please type another name.", MB_OK | MB_ICONWARNING);
        // -1 keeps the wizard on this page, 0 below lets it move on. The name "stay" gives tests a
        // way to reach this refusal and its message box.
        return -1;
    }
    return 0;
}

PickPage::PickPage() : CPropertyPage(602) {
    On(1201, CBN_DROPDOWN, [this] {
        auto* combo = GetDlgItemAs<CComboBox>(*this, 1201);
        // The list is filled the first time it drops down and kept after that; without this check
        // each opening would add both kinds again.
        if (combo->GetCount() > 0) return;
        record("602 filling");
        for (const char* k : {"beta", "alpha"}) combo->AddString(k);
    });
}

BOOL PickPage::OnInitDialog() {
    record("602 OnInitDialog");
    return CPropertyPage::OnInitDialog();
}

BOOL PickPage::OnSetActive() {
    record("602 OnSetActive");
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_FINISH);
    GetSheet()->SetFinishText("Run");
    return CPropertyPage::OnSetActive();
}

BOOL PickPage::OnKillActive() {
    record("602 OnKillActive");
    return TRUE;
}

LRESULT PickPage::OnWizardBack() {
    record("602 OnWizardBack");
    return 0;
}

BOOL PickPage::OnWizardFinish() {
    record("602 OnWizardFinish");
    // Run: show the results and keep the sheet open.
    GetSheet()->SetActivePage(2);
    return FALSE;
}

ResultPage::ResultPage() : CPropertyPage(603) {
    On(1302, BN_CLICKED, &ResultPage::OnExport);
}

BOOL ResultPage::OnInitDialog() {
    record("603 OnInitDialog");
    CPropertyPage::OnInitDialog();
    auto* list = GetDlgItemAs<CListCtrl>(*this, 1301);
    list->InsertColumn(0, "Record ID");
    list->InsertColumn(1, "Occurrences", LVCFMT_CENTER);
    return TRUE;
}

BOOL ResultPage::OnSetActive() {
    record("603 OnSetActive");
    GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    GetSheet()->SetFinishText("Close");
    auto* list = GetDlgItemAs<CListCtrl>(*this, 1301);
    // The rows are built anew on each visit, so going back and picking another kind shows up here
    // and old rows don't pile up.
    list->DeleteAllItems();
    // Index 1 is the page with the kinds. With "beta" picked the rows read "CR-9-beta" and
    // "CR-10-beta"; with nothing picked the bare ids are shown.
    std::string kind = GetSheet()->GetPage(1)->GetDlgItemText(1201);
    for (const char* id : {"CR-9", "CR-10"}) {
        int i = list->InsertItem(0, std::string(id) + (kind.empty() ? "" : "-" + kind));
        list->SetItemText(i, 1, "1");
    }
    return CPropertyPage::OnSetActive();
}

BOOL ResultPage::OnKillActive() {
    record("603 OnKillActive");
    return TRUE;
}

BOOL ResultPage::OnWizardFinish() {
    record("603 OnWizardFinish");
    return TRUE;
}

void ResultPage::OnExport() {
    // FALSE as the first argument asks for a dialog to save a file, not to open one.
    CFileDialog dialog(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    if (dialog.DoModal() != IDOK) return;
    std::ofstream out(dialog.GetPathName());
    if (!out) {
        AfxMessageBox("Can't open file");
        return;
    }
    auto* list = GetDlgItemAs<CListCtrl>(*this, 1301);
    // Writes the first column only, one row to a line; the occurrences are left out.
    for (int i = 0; i < list->GetItemCount(); ++i) out << list->GetItemText(i, 0) << "\n";
    // Set only after the file could be opened, so a cancelled or failed export leaves the earlier
    // value.
    exported_to = dialog.GetPathName();
}

SampleWizard::SampleWizard() : CPropertySheet("Sample Wizard") {
    AddPage(&name);
    AddPage(&pick);
    AddPage(&result);
    SetWizardMode();
    m_psh.dwFlags |= PSH_WIZARDHASFINISH;   // Finish beside Next on every page
}

// ---- plain dialog

ChooseDialog::ChooseDialog() : CDialog(701) {
    // Collects the ticked records as OnOK does, but ends with 7003, by which the caller can tell
    // this button from OK.
    On(7003, BN_CLICKED, [this] {
        auto* list = GetDlgItemAs<CListCtrl>(*this, 7001);
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (list->GetCheck(i)) chosen.push_back(list->GetItemText(i, 0));
        EndDialog(7003);
    });
}

BOOL ChooseDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    auto* list = GetDlgItemAs<CListCtrl>(*this, 7001);
    list->InsertColumn(0, "Record");
    for (const char* id : {"CR-1", "CR-2", "CR-3"}) list->InsertItem(list->GetItemCount(), id);
    width_when_made = list->GetStringWidth(kMeasuredText);
    return TRUE;
}

void ChooseDialog::OnOK() {
    auto* list = GetDlgItemAs<CListCtrl>(*this, 7001);
    width_when_shown = list->GetStringWidth(kMeasuredText);
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (list->GetCheck(i)) chosen.push_back(list->GetItemText(i, 0));
    CDialog::OnOK();
}

}  // namespace sample
