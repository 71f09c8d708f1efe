#pragma once
// CMorvexPage: the VOB policy page. The administrator picks a VOB, sees its
// integration policy as read back from its trigger types, changes it and
// applies it. The page keeps no policy of its own: the VOB's definitions are
// the only store.
#include <string>
#include <vector>

#include "morvex/cmd/cmd_api.h"
#include "tvconfig/property_sheet_font.h"
#include "trigger_lines.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/property_sheet.h"
#include "vob_list_box.h"

namespace tvconfig {

class CMorvexPage : public ui::CPropertyPage {
public:
    CMorvexPage();
    ~CMorvexPage() override;

    void DoDataExchange(ui::CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Applies the current VOB's changes first; refuses (FALSE) while a check
    // keeps them from being applied, so OK never drops them.
    BOOL OnApply() override;
    void OnDestroy() override;

    // The settings of the page (values as the controls hold them; -1: none).
    int m_checkoutPolicy = -1;
    int m_checkinPolicy = -1;
    int m_branchRestriction = -1;
    int m_elementRestriction = -1;
    std::string m_recordType;
    int m_windowsFlavour = -1;
    int m_unixFlavour = -1;
    std::string m_windowsPath = "TVMX\\config.pl";
    std::string m_unixPath = "TVMX/config.pl";
    int m_windowsCentral = 0;
    int m_unixCentral = 0;

    const std::string& current_vob() const { return m_vobTag; }
    bool modified() const { return m_modified; }

    void ApplyVobSettings();
    void LoadVobSettings();
    void ResetVobSettings();
    void UpdateControlStates();
    bool QuerySaveVobSettings();
    bool ChangeVob(const std::string& tag);
    void OnVobSelChange();
    void SetPageModified(bool modified);
    // The settings as the trigger-type writer takes them.
    PolicySettings policy_settings();

private:
    struct TypeList {
        std::vector<dbid_t> ids;
        std::vector<std::string> names;
    };
    bool GetVobTypeList(vob_t vob, const std::string& word, TypeList& out);
    void OnPolicyClicked();
    void OnRestrictionSelected(int restriction_id);
    void OnPathChanged(int edit_id);
    void OnPathLeft(int edit_id);
    void SetAllBranchChecks(int check);
    void CheckMarksFor(ui::CCheckListBox& list, bool group_enabled, bool list_enabled);
    void Enable(int id, bool enable);
    bool Enabled(int id) const;

    CMXVobListBox m_vobList;
    ui::CCheckListBox m_branchList;
    ui::CCheckListBox m_elementList;
    std::string m_vobTag;
    bool m_modified = false;
    bool m_unixV1NoticeShown = false;
    stg_area_t m_area = 0;
    CPropertySheetFont m_font;
};

}  // namespace tvconfig
