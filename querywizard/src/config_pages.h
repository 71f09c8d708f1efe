#pragma once
// Pages 3 and 4: the base and the final configuration of the search, each
// turned into a version selector; page 5, the tracker field filter, which the
// sheet makes but never shows.
#include <string>

#include "tvconfig/property_sheet_font.h"
#include "ui/property_sheet.h"

namespace tvquery {

class CWizPropSheet;

// The selector texts of the choices (label, branch, advanced), with the page's default.
std::string BaseSelector(int choice, const std::string& label, const std::string& branch,
                         const std::string& advanced);
std::string FinalSelector(int choice, const std::string& label, const std::string& branch,
                          const std::string& advanced);
enum Choice { kLabel = 0, kBranch = 1, kAdvanced = 2, kView = 3 };

// What pages 3 and 4 share: a label, a branch and an advanced choice.
class CConfigPage : public ui::CPropertyPage {
public:
    struct Ids {
        int label_radio, label_combo, branch_radio, branch_combo, advanced_radio, advanced_edit;
        int view_radio, view_combo;   // 0 on page 3
    };
    CConfigPage(UINT template_id, const Ids& ids);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnWizardFinish() override;

    CWizPropSheet* m_sheet = nullptr;
    bool m_refill = false;

protected:
    void CopyTexts();
    int CheckedChoice() const;
    // The checks of Next; false after showing a message.
    bool CheckChoice();
    void OnRadio(int choice);
    void OnTypeDropDown(int combo, bool& filled, const char* kind);

    Ids m_ids;
    std::string m_label, m_branch, m_advanced, m_view;
    bool m_labelFilled = false, m_branchFilled = false, m_viewFilled = false;
    bool m_initialised = false;
    CPropertySheetFont m_font;
};

class CWizPage3 : public CConfigPage {
public:
    CWizPage3();
    LRESULT OnWizardNext() override;
    std::string BuildBaseSelector();
};

class CWizPage4 : public CConfigPage {
public:
    CWizPage4();
    BOOL OnInitDialog() override;
    LRESULT OnWizardNext() override;
    std::string BuildFinalSelector();
    std::string GetFinalViewRoot();

private:
    void OnViewDropDown();
};

class CWizPage5 : public ui::CPropertyPage {
public:
    CWizPage5();
    CWizPropSheet* m_sheet = nullptr;
};

}  // namespace tvquery
