#pragma once
// The wizard sheet: the pages in order, the result records, and the search.
#include <memory>
#include <string>
#include <vector>

#include "config_pages.h"
#include "element_page.h"
#include "results_page.h"
#include "tavrel_record.h"
#include "view_page.h"

namespace tvquery {

class CWizPropSheet : public ui::CPropertySheet {
public:
    CWizPropSheet();

    BOOL OnInitDialog() override;
    // The help command: the topic of the active page.
    void OnHelp() override;

    // Runs the search over page 2's elements and shows the results page.
    void RunQuery();
    // Fills a type combo with the types of the chosen elements' VOBs
    // ("lbtype": label types once per element; else that kind word).
    void FillTypeCombo(ui::CComboBox& combo, const char* kind);
    // Deletes the result records and page 2's stored paths.
    void FinishCleanup();

    std::vector<std::unique_ptr<CTavrelRecord>>& results() { return m_results; }

    CWizPage1 m_page1;
    CWizPage2 m_page2;
    CWizPage3 m_page3;
    CWizPage4 m_page4;
    CWizPage5 m_page5;
    CWizPage6 m_page6;

private:
    std::vector<std::unique_ptr<CTavrelRecord>> m_results;
};

// The help topic of a page, or null.
const char* HelpTopic(const ui::CPropertyPage* page);

}  // namespace tvquery
