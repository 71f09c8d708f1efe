#pragma once
// Page 1: the view through which the elements are seen, dynamic (by tag) or
// snapshot (by root directory and tag).
#include <string>
#include <vector>

#include "tvconfig/property_sheet_font.h"
#include "ui/property_sheet.h"

namespace tvquery {

class CWizPropSheet;

// The tags of the dynamic views of the default region.
void ListDynamicViews(std::vector<std::string>& out);
// One "root (tag)" entry per registered snapshot view whose tag resolves.
void ListSnapshotViews(std::vector<std::string>& out);
// The site's default view names (platform parameter 20), at most 128.
void ReadDefaultViews(std::vector<std::string>& out);
// The view's root directory; empty when the view has none.
std::string GetViewRoot(const std::string& tag);
// The root of a snapshot entry: the text before its last "(", trailing blanks
// removed (the whole text without "(").
std::string SnapshotEntryRoot(const std::string& entry);
// Fills `combo` in order until it refuses an entry.
void FillCombo(ui::CComboBox& combo, const std::vector<std::string>& entries);
// Selects the entry for the first default name: the entry equal to it
// (ignoring case), else the first that begins with it, else the first entry.
void SelectDefaultView(ui::CComboBox& combo, const std::string& name);

class CWizPage1 : public ui::CPropertyPage {
public:
    CWizPage1();

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    LRESULT OnWizardNext() override;

    bool IsDynamicSelected();
    std::string GetSelectedViewRoot();

    CWizPropSheet* m_sheet = nullptr;
    std::string m_dynamicText;
    std::string m_snapshotText;

private:
    void CopyTexts();
    void OnDynamicRadio();
    void OnSnapshotRadio();
    void OnSelChange();

    bool m_dynamic = true;
    // The view page 2 was last filled for (kind and text).
    std::string m_lastChosen;
    CPropertySheetFont m_font;
};

}  // namespace tvquery
