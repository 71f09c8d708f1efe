/*
 * Lets the user describe two configurations by label, branch, free text or, on the second page,
 * another view, and turns each answer into text for the search. CConfigPage holds the shared
 * behaviour, driven by a table of control ids in which 0 marks an absent control. The controls
 * hold the current state; CopyTexts brings it into the members before a check or a selector is
 * made. Combo lists are loaded only when first opened, and the checks depend on whether that has
 * happened. Setting m_refill makes the next OnSetActive put the fields back to their defaults.
 */
#include "config_pages.h"

#include "messages.h"
#include "resource_ids.h"
#include "view_page.h"
#include "wiz_sheet.h"

namespace tvquery {

namespace {
constexpr const char* kBaseDefault = "\\main\\0";
constexpr const char* kFinalDefault = "\\main\\LATEST";

// Makes the selector for one choice, using the page's fallback when the chosen field is empty or
// the choice has no case. With the branch "main" and the end "\LATEST" the result is
// "...\main\LATEST"; a label or advanced text is passed on unchanged.
std::string selector(int choice, const std::string& label, const std::string& branch, const std::string& advanced,
                     const char* fallback, const char* branch_end) {
    switch (choice) {
    case kLabel:
        return label.empty() ? fallback : label;
    case kBranch:
        return branch.empty() ? std::string(fallback) : "...\\" + branch + branch_end;
    case kAdvanced:
        return advanced.empty() ? fallback : advanced;
    default:
        return fallback;
    }
}
}  // namespace

std::string BaseSelector(int choice, const std::string& label, const std::string& branch,
                         const std::string& advanced) {
    return selector(choice, label, branch, advanced, kBaseDefault, "\\0");
}

std::string FinalSelector(int choice, const std::string& label, const std::string& branch,
                          const std::string& advanced) {
    // A view choice has no selector; the empty result goes with GetFinalViewRoot, which supplies
    // the view's root instead.
    if (choice == kView) return {};
    return selector(choice, label, branch, advanced, kFinalDefault, "\\LATEST");
}

CConfigPage::CConfigPage(UINT template_id, const Ids& ids) : ui::CPropertyPage(template_id), m_ids(ids) {}

BOOL CConfigPage::OnInitDialog() {
    ui::CPropertyPage::OnInitDialog();
    m_font.ApplyToPage(this);
    // Set before the handlers are connected, since the drop-down handlers use it.
    m_sheet = static_cast<CWizPropSheet*>(GetSheet());
    OnRadio(kBranch);
    On(m_ids.label_radio, ui::BN_CLICKED, [this] { OnRadio(kLabel); });
    On(m_ids.branch_radio, ui::BN_CLICKED, [this] { OnRadio(kBranch); });
    On(m_ids.advanced_radio, ui::BN_CLICKED, [this] { OnRadio(kAdvanced); });
    On(m_ids.label_combo, ui::CBN_DROPDOWN, [this] { OnTypeDropDown(m_ids.label_combo, m_labelFilled, "lbtype"); });
    On(m_ids.branch_combo, ui::CBN_DROPDOWN,
       [this] { OnTypeDropDown(m_ids.branch_combo, m_branchFilled, "brtype"); });
    if (m_ids.view_radio) On(m_ids.view_radio, ui::BN_CLICKED, [this] { OnRadio(kView); });
    CopyTexts();
    m_initialised = true;
    // The fields are given their defaults by the first OnSetActive, not here.
    m_refill = true;
    return TRUE;
}

// Both arrays are indexed by the Choice values, so their order must follow the enum. Choosing
// kAdvanced (2) checks the advanced radio and enables only its edit field. Entries with id 0 are
// skipped, which is how the page without a view choice uses the same loop.
void CConfigPage::OnRadio(int choice) {
    const int radios[] = {m_ids.label_radio, m_ids.branch_radio, m_ids.advanced_radio, m_ids.view_radio};
    const int fields[] = {m_ids.label_combo, m_ids.branch_combo, m_ids.advanced_edit, m_ids.view_combo};
    for (int i = 0; i < 4; ++i) {
        if (!radios[i]) continue;
        CheckDlgButton(radios[i], i == choice ? 1 : 0);
        GetDlgItem(fields[i])->EnableWindow(i == choice);
    }
}

// The branch radio is not queried: it is the answer when none of the others is checked.
int CConfigPage::CheckedChoice() const {
    if (IsDlgButtonChecked(m_ids.label_radio)) return kLabel;
    if (IsDlgButtonChecked(m_ids.advanced_radio)) return kAdvanced;
    if (m_ids.view_radio && IsDlgButtonChecked(m_ids.view_radio)) return kView;
    return kBranch;
}

void CConfigPage::CopyTexts() {
    // Without a window the members keep the texts copied last.
    if (!IsWindow()) return;
    m_label = GetDlgItemText(m_ids.label_combo);
    m_branch = GetDlgItemText(m_ids.branch_combo);
    m_advanced = GetDlgItemText(m_ids.advanced_edit);
    if (m_ids.view_combo) m_view = GetDlgItemText(m_ids.view_combo);
}

// Loads the list on the first opening only. filled refers to the member flag of that combo, which
// CheckChoice reads later to decide how strictly to test the text. The text is saved and put back,
// so what the user typed survives the loading.
void CConfigPage::OnTypeDropDown(int combo_id, bool& filled, const char* kind) {
    if (filled) return;
    auto* combo = ui::GetDlgItemAs<ui::CComboBox>(*this, combo_id);
    std::string text = GetDlgItemText(combo_id);
    m_sheet->FillTypeCombo(*combo, kind);
    SetDlgItemText(combo_id, text);
    filled = true;
}

// A pending refill empties both type lists and clears their flags, so they are loaded again when
// next opened. The checked radio button, the view list and m_viewFilled are left as they are.
BOOL CConfigPage::OnSetActive() {
    if (m_refill) {
        for (int id : {m_ids.label_combo, m_ids.branch_combo})
            ui::GetDlgItemAs<ui::CComboBox>(*this, id)->ResetContent();
        m_label.clear();
        m_branch = "main";
        m_advanced.clear();
        m_view.clear();
        SetDlgItemText(m_ids.label_combo, m_label);
        SetDlgItemText(m_ids.branch_combo, m_branch);
        SetDlgItemText(m_ids.advanced_edit, m_advanced);
        if (m_ids.view_combo) SetDlgItemText(m_ids.view_combo, m_view);
        m_labelFilled = m_branchFilled = false;
        m_refill = false;
    }
    m_sheet->SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT | ui::PSWIZB_FINISH);
    m_sheet->SetFinishText(load_text(IDS_RUN));
    return TRUE;
}

BOOL CConfigPage::OnKillActive() {
    CopyTexts();
    return TRUE;
}

// Tests only the field of the checked choice. If its list was loaded, the text must match an
// entry; if not, there is nothing to compare with and it only has to be non-empty. So the default
// branch "main" passes unopened, but must be in the list once the combo has been dropped down.
bool CConfigPage::CheckChoice() {
    CopyTexts();
    auto in_list = [this](int combo_id, const std::string& text) {
        return ui::GetDlgItemAs<ui::CComboBox>(*this, combo_id)->FindStringExact(-1, text) != ui::CB_ERR;
    };
    struct Check {
        int choice, combo;
        const std::string* text;
        bool filled;
        unsigned not_found, missing;
    };
    const Check checks[] = {
        {kLabel, m_ids.label_combo, &m_label, m_labelFilled, IDS_LABEL_NOT_FOUND, IDS_LABEL_MISSING},
        {kBranch, m_ids.branch_combo, &m_branch, m_branchFilled, IDS_BRANCH_NOT_FOUND, IDS_BRANCH_MISSING},
        {kView, m_ids.view_combo, &m_view, m_viewFilled, IDS_VIEW_NOT_FOUND, IDS_VIEW_MISSING},
    };
    int choice = CheckedChoice();
    // Free text has no list behind it, so only emptiness is tested.
    if (choice == kAdvanced) {
        if (m_advanced.empty()) {
            show_message(IDS_SELECTOR_MISSING);
            return false;
        }
        return true;
    }
    for (const Check& c : checks) {
        if (c.choice != choice) continue;
        if (c.filled ? !in_list(c.combo, *c.text) : c.text->empty()) {
            show_message(c.filled ? c.not_found : c.missing);
            return false;
        }
    }
    return true;
}

BOOL CConfigPage::OnWizardFinish() {
    m_sheet->RunQuery();
    // FALSE keeps the wizard open after the search.
    return FALSE;
}

CWizPage3::CWizPage3()
    : CConfigPage(IDD_BASE_PAGE, {IDC_BASE_LABEL_RADIO, IDC_BASE_LABEL_COMBO, IDC_BASE_BRANCH_RADIO,
                                  IDC_BASE_BRANCH_COMBO, IDC_BASE_ADVANCED_RADIO, IDC_BASE_ADVANCED_EDIT, 0, 0}) {}

// 0 lets the wizard go on to the next page, -1 keeps it here.
LRESULT CWizPage3::OnWizardNext() { return CheckChoice() ? 0 : -1; }

std::string CWizPage3::BuildBaseSelector() {
    // A page the user never reached has no controls to read, so the default stands in for it.
    if (!m_initialised || !IsWindow()) return kBaseDefault;
    // The page may still be the active one, in which case OnKillActive has not yet copied the
    // latest input.
    CopyTexts();
    return BaseSelector(CheckedChoice(), m_label, m_branch, m_advanced);
}

CWizPage4::CWizPage4()
    : CConfigPage(IDD_FINAL_PAGE, {IDC_FINAL_LABEL_RADIO, IDC_FINAL_LABEL_COMBO, IDC_FINAL_BRANCH_RADIO,
                                   IDC_FINAL_BRANCH_COMBO, IDC_FINAL_ADVANCED_RADIO, IDC_FINAL_ADVANCED_EDIT,
                                   IDC_FINAL_VIEW_RADIO, IDC_FINAL_VIEW_COMBO}) {
}

BOOL CWizPage4::OnInitDialog() {
    CConfigPage::OnInitDialog();
    On(IDC_FINAL_VIEW_COMBO, ui::CBN_DROPDOWN, &CWizPage4::OnViewDropDown);
    return TRUE;
}

LRESULT CWizPage4::OnWizardNext() {
    if (!CheckChoice()) return -1;
    // The search makes the results page active itself; staying here keeps the
    // framework from activating it a second time.
    m_sheet->RunQuery();
    return -1;
}

// Like OnTypeDropDown, but once the list has entries the first default view is selected in place
// of the typed text. The text is put back only when there is no default or the list is empty.
void CWizPage4::OnViewDropDown() {
    if (m_viewFilled) return;
    auto* combo = ui::GetDlgItemAs<ui::CComboBox>(*this, IDC_FINAL_VIEW_COMBO);
    std::string text = GetDlgItemText(IDC_FINAL_VIEW_COMBO);
    std::vector<std::string> views, defaults;
    ListDynamicViews(views);
    FillCombo(*combo, views);
    ReadDefaultViews(defaults);
    if (!defaults.empty() && combo->GetCount() > 0)
        SelectDefaultView(*combo, defaults.front());
    else
        SetDlgItemText(IDC_FINAL_VIEW_COMBO, text);
    m_viewFilled = true;
}

std::string CWizPage4::BuildFinalSelector() {
    if (!m_initialised || !IsWindow()) return kFinalDefault;
    CopyTexts();
    return FinalSelector(CheckedChoice(), m_label, m_branch, m_advanced);
}

std::string CWizPage4::GetFinalViewRoot() {
    // The window test comes first so that the radio buttons are read only when they exist. An
    // empty result means that the final configuration is not taken from a view.
    if (!m_initialised || !IsWindow() || CheckedChoice() != kView) return {};
    CopyTexts();
    return GetViewRoot(m_view);
}

CWizPage5::CWizPage5() : ui::CPropertyPage(IDD_FIELD_PAGE) {}

}  // namespace tvquery
