/*
 * Lets the user pick the working view, dynamic or snapshot, and gives the later steps its root
 * directory. OnInitDialog fills one combo box per kind from the platform's lists and preselects a
 * default view. CopyTexts copies the controls into members, and the other methods work from those
 * copies. Changes of the choice set m_refill on page 2, so that its contents are built again for
 * the new view. OnWizardNext lets the user go on only with a view that is in the list.
 */
#include "view_page.h"

#include <cstdio>

#include "foundation/cursor.h"
#include "messages.h"
#include "morvex/cmd/ws.h"
#include "morvex/nt.h"
#include "morvex/strutl.h"
#include "morvex/view.h"
#include "mxl/mxl_view_tag.h"
#include "resource_ids.h"
#include "wiz_sheet.h"

namespace tvquery {

namespace {
// Upper limit for the entries taken from the default views setting, the last one included.
constexpr std::size_t kMaxDefaultViews = 128;

// Compares byte by byte, so it folds case for single-byte characters only.
bool equal_no_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

void ListDynamicViews(std::vector<std::string>& out) {
    GCL_Status status;
    GCL_String region = MXL_ViewTag::default_region(status);
    if (!status.ok()) return;
    GCL_CursorPtr<MXL_ViewTag> cursor(ViewTagCursor::create(region));
    while (!cursor.is_done()) {
        MXL_ViewTag* tag = cursor.current();
        // Tags marked as ws tags are left out here; the second combo box gets its entries from
        // ListSnapshotViews.
        if (tag && !tag->is_ws_tag()) {
            // A status of its own per tag: a tag whose name cannot be read is skipped and the
            // listing goes on.
            GCL_Status item;
            GCL_String name;
            tag->tag_name(item, name);
            if (item.ok() && name.length() != 0) out.emplace_back(name.c_str());
        }
        cursor.next();
    }
}

void ListSnapshotViews(std::vector<std::string>& out) {
    ws_registered_list_t list{};
    if (ws_get_registered_list(&list) != 0) return;
    for (int i = 0; i < list.count; ++i) {
        GCL_Status status;
        MXL_ViewTag tag(status, GCL_String(list.views[i].tag));
        // The form "root (tag)" is what SnapshotEntryRoot takes apart again, so the two must
        // change together.
        if (status.ok()) out.push_back(std::string(list.views[i].root) + " (" + list.views[i].tag + ")");
    }
    ws_free_registered_list(&list);
}

// Splits a comma-separated setting. For "a,b" the comma at 1 gives "a", start moves to 2, and the
// rest, "b", is added after the loop. An empty or unreadable setting adds nothing.
void ReadDefaultViews(std::vector<std::string>& out) {
    std::vector<char> buffer(8192, '\0');
    if (ntregy_get_param(NTREGY_PARAM_DEFAULT_VIEWS, buffer.size(), buffer.data(), 0) != 0 || buffer[0] == '\0')
        return;
    const char* text = buffer.data();
    std::size_t start = 0, comma = 0;
    std::size_t added = 0;
    while (added < kMaxDefaultViews && strutl_find_char(text, start, ',', &comma)) {
        out.emplace_back(text + start, comma - start);
        ++added;
        start = comma + 1;
    }
    if (added < kMaxDefaultViews) out.emplace_back(text + start);
}

std::string GetViewRoot(const std::string& tag) {
    char buffer[1024] = {};
    if (tbs_view_root(buffer, tag.c_str()) != 0) return {};
    return buffer;
}

// Looks for the last parenthesis because the root may contain one itself: "C:\work (old) (dev)"
// gives "C:\work (old)". The blanks before the tag are cut off, and an entry without a parenthesis
// is returned whole.
std::string SnapshotEntryRoot(const std::string& entry) {
    std::size_t paren = entry.rfind('(');
    if (paren == std::string::npos) return entry;
    std::string root = entry.substr(0, paren);
    while (!root.empty() && (root.back() == ' ' || root.back() == '\t')) root.pop_back();
    return root;
}

void FillCombo(ui::CComboBox& combo, const std::vector<std::string>& entries) {
    // A negative result means the box takes no more entries, so the rest is dropped.
    for (const std::string& entry : entries)
        if (combo.AddString(entry) < 0) break;
}

void SelectDefaultView(ui::CComboBox& combo, const std::string& name) {
    // An exact name wins over a longer tag that merely begins with it.
    int index = combo.FindStringExact(-1, name);
    if (index == ui::CB_ERR) index = combo.FindString(0, name);
    // With no match at all the first entry is selected, so the page does not open with an empty
    // choice.
    combo.SetCurSel(index == ui::CB_ERR ? 0 : index);
}

CWizPage1::CWizPage1() : ui::CPropertyPage(IDD_VIEW_PAGE) {}

BOOL CWizPage1::OnInitDialog() {
    ui::CPropertyPage::OnInitDialog();
    m_font.ApplyToPage(this);
    m_sheet = static_cast<CWizPropSheet*>(GetSheet());
    CheckDlgButton(IDC_DYNAMIC_RADIO, 1);
    CheckDlgButton(IDC_SNAPSHOT_RADIO, 0);
    m_dynamic = true;
    GetDlgItem(IDC_SNAPSHOT_COMBO)->EnableWindow(FALSE);

    auto* dynamic = ui::GetDlgItemAs<ui::CComboBox>(*this, IDC_DYNAMIC_COMBO);
    auto* snapshot = ui::GetDlgItemAs<ui::CComboBox>(*this, IDC_SNAPSHOT_COMBO);
    std::vector<std::string> views, defaults, snapshots;
    ListDynamicViews(views);
    FillCombo(*dynamic, views);
    ReadDefaultViews(defaults);
    // The first default view is the only one this page uses.
    if (!defaults.empty()) SelectDefaultView(*dynamic, defaults.front());
    ListSnapshotViews(snapshots);
    FillCombo(*snapshot, snapshots);
    if (!defaults.empty()) snapshot->SetCurSel(0);

    On(IDC_DYNAMIC_RADIO, ui::BN_CLICKED, &CWizPage1::OnDynamicRadio);
    On(IDC_SNAPSHOT_RADIO, ui::BN_CLICKED, &CWizPage1::OnSnapshotRadio);
    On(IDC_DYNAMIC_COMBO, ui::CBN_SELCHANGE, &CWizPage1::OnSelChange);
    On(IDC_SNAPSHOT_COMBO, ui::CBN_SELCHANGE, &CWizPage1::OnSelChange);
    // Runs last, so that the members match the selections just made.
    CopyTexts();
    return TRUE;
}

void CWizPage1::CopyTexts() {
    // Without a window the last copies stay valid, so the getters still work when the page's
    // controls do not exist.
    if (!IsWindow()) return;
    m_dynamicText = GetDlgItemText(IDC_DYNAMIC_COMBO);
    m_snapshotText = GetDlgItemText(IDC_SNAPSHOT_COMBO);
    m_dynamic = IsDlgButtonChecked(IDC_DYNAMIC_RADIO) != 0;
}

void CWizPage1::OnDynamicRadio() {
    // Both buttons are set by hand because the template puts them in separate groups.
    CheckDlgButton(IDC_SNAPSHOT_RADIO, 0);
    CheckDlgButton(IDC_DYNAMIC_RADIO, 1);
    GetDlgItem(IDC_DYNAMIC_COMBO)->EnableWindow(TRUE);
    GetDlgItem(IDC_SNAPSHOT_COMBO)->EnableWindow(FALSE);
    m_sheet->m_page2.m_refill = true;
}

void CWizPage1::OnSnapshotRadio() {
    CheckDlgButton(IDC_DYNAMIC_RADIO, 0);
    CheckDlgButton(IDC_SNAPSHOT_RADIO, 1);
    GetDlgItem(IDC_SNAPSHOT_COMBO)->EnableWindow(TRUE);
    GetDlgItem(IDC_DYNAMIC_COMBO)->EnableWindow(FALSE);
    m_sheet->m_page2.m_refill = true;
}

// Covers a choice from the list; text typed into the box is caught in OnWizardNext.
void CWizPage1::OnSelChange() { m_sheet->m_page2.m_refill = true; }

BOOL CWizPage1::OnSetActive() {
    m_sheet->SetWizardButtons(ui::PSWIZB_NEXT | ui::PSWIZB_DISABLEDFINISH);
    return ui::CPropertyPage::OnSetActive();
}

BOOL CWizPage1::OnKillActive() {
    CopyTexts();
    return TRUE;
}

LRESULT CWizPage1::OnWizardNext() {
    CopyTexts();
    int combo_id = m_dynamic ? IDC_DYNAMIC_COMBO : IDC_SNAPSHOT_COMBO;
    auto* combo = ui::GetDlgItemAs<ui::CComboBox>(*this, combo_id);
    // A reference, so the corrected spelling below goes into the member itself.
    std::string& text = m_dynamic ? m_dynamicText : m_snapshotText;
    int index = combo->FindStringExact(-1, text);
    // The second test makes sure that the entry found differs from the typed text in case at most.
    if (index == ui::CB_ERR || !equal_no_case(combo->GetLBText(index), text)) {
        show_message(IDS_VIEW_NOT_IN_LIST, ui::MB_ICONEXCLAMATION);
        // Keeps the wizard on this page.
        return -1;
    }
    // Go on with the view as the list spells it: tags are case-sensitive.
    text = combo->GetLBText(index);
    // CopyTexts reads the box again when the page is left, so the box must show the list's
    // spelling too.
    combo->SetCurSel(index);
    // A view typed rather than chosen from the list changes page 2 as well.
    std::string chosen = (m_dynamic ? "d:" : "s:") + text;
    // The prefix keeps a dynamic and a snapshot entry with the same text apart, so changing the
    // kind alone also counts as a new view.
    if (chosen != m_lastChosen) m_sheet->m_page2.m_refill = true;
    m_lastChosen = chosen;
    return 0;
}

bool CWizPage1::IsDynamicSelected() {
    CopyTexts();
    return m_dynamic;
}

std::string CWizPage1::GetSelectedViewRoot() {
    CopyTexts();
    // A dynamic view's root is asked from the platform and is empty on failure; a snapshot view's
    // root is already part of its entry.
    return m_dynamic ? GetViewRoot(m_dynamicText) : SnapshotEntryRoot(m_snapshotText);
}

}  // namespace tvquery
