#pragma once
// A small property sheet and a three-page wizard built from templates, with
// pages that record every callback; shared by the tests and tvmx_ui_demo.
#include <string>
#include <vector>

#include "ui/app.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"

namespace sample {

// Callbacks in the order they ran, e.g. "601 OnInitDialog".
std::vector<std::string>& events();
void record(const std::string& what);

// Tab sheet "Sample Settings": page 501 "General", page 502 "Lists".
class GeneralPage : public ui::CPropertyPage {
public:
    GeneralPage();
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnApply() override;
    void OnReset() override;
    void DoDataExchange(ui::CDataExchange* pDX) override;

    std::string name = "first";
    int enabled = 1;
    int level = 1;          // radios 1003..1005
    std::string colour;     // combo 1006
    int applied = 0;
    bool refuse_kill = false;
};

class ListsPage : public ui::CPropertyPage {
public:
    ListsPage();
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnApply() override;
    void OnReset() override;
    void OnExpanding(ui::NotifyInfo& n);
    ui::CCheckListBox types;   // bound to 1010
    ui::CListCtrl report;      // bound to 1011
    ui::CTreeCtrl tree;        // bound to 1012
    ui::CImageList images;
    int check_changes = 0;
    void DoDataExchange(ui::CDataExchange* pDX) override;
};

class SettingsSheet : public ui::CPropertySheet {
public:
    SettingsSheet();
    GeneralPage general;
    ListsPage lists;
};

// Wizard "Sample Wizard": pages 601, 602, 603.
class NamePage : public ui::CPropertyPage {
public:
    NamePage();
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    LRESULT OnWizardNext() override;
    void UpdateButtons();
    std::string name;
};

class PickPage : public ui::CPropertyPage {
public:
    PickPage();
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    LRESULT OnWizardBack() override;
    BOOL OnWizardFinish() override;
};

class ResultPage : public ui::CPropertyPage {
public:
    ResultPage();
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnWizardFinish() override;
    void OnExport();
    std::string exported_to;
};

class SampleWizard : public ui::CPropertySheet {
public:
    SampleWizard();
    NamePage name;
    PickPage pick;
    ResultPage result;
};

// A plain dialog 701 "Choose Records": a check-marked list, OK, Cancel and
// "Accept for the rest" (id 7003, ends the dialog with 7003).
class ChooseDialog : public ui::CDialog {
public:
    ChooseDialog();
    BOOL OnInitDialog() override;
    void OnOK() override;
    std::vector<std::string> chosen;
    // The width of kMeasuredText as measured while the dialog was made and
    // when OK was pressed.
    static constexpr const char* kMeasuredText = "CR-1 Crash on save";
    int width_when_made = -1;
    int width_when_shown = -1;
};

}  // namespace sample
