#pragma once
// Page 2: the VOBs, directories and files to search, chosen from a tree of
// what lies under the view.
#include <map>
#include <string>
#include <vector>

#include "tvconfig/property_sheet_font.h"
#include "ui/list_tree.h"
#include "ui/property_sheet.h"

namespace tvquery {

class CWizPropSheet;

// The tags of the mounted VOBs (message 112 when they cannot be listed).
void ListMountedVobs(std::vector<std::string>& out);
// The load scopes of the snapshot view at `root` (a message when they cannot be read).
void ListLoadScopes(const std::string& root, std::vector<std::string>& out);
// True when `name` is not a Morvex object.
bool IsNotVersionControlled(const std::string& name);
// A pathname of the host's file system from the view root and a text with
// backslashes ("\proj\src").
std::string HostPath(const std::string& root, const std::string& text);

class CWizPage2 : public ui::CPropertyPage {
public:
    CWizPage2();

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override;
    void OnCancel() override;

    // The elements' texts ("\proj\src") and their top-level paths ("\proj"), in list order.
    std::vector<std::string> ElementTexts() const;
    std::vector<std::string> TopLevelPaths() const;
    // Forgets the stored top-level paths (the sheet's cleanup).
    void DeleteStoredPaths();

    CWizPropSheet* m_sheet = nullptr;
    bool m_refill = false;

private:
    void FillElementTree();
    void OnItemExpanding(ui::NotifyInfo& info);
    void AddElement(ui::HTREEITEM item);
    void FitColumn();
    void EnableListButtons(bool has_entries);
    void OnAdd();
    void OnAddAll();
    void OnRemove();
    void OnRemoveAll();
    void MarkConfigPagesForRefill();
    std::string ItemPath(ui::HTREEITEM item);
    ui::CTreeCtrl& tree();
    ui::CListCtrl& list();

    ui::CImageList m_images;
    std::string m_root;
    bool m_dynamic = true;
    // The stored top-level path of each list entry, by the entry's text.
    std::map<std::string, std::string> m_stored;
    CPropertySheetFont m_font;
};

}  // namespace tvquery
