#pragma once
// Page 6: the change requests found, and the export of a tracker query that
// selects exactly them.
#include <memory>
#include <string>
#include <vector>

#include "tavrel_record.h"
#include "tvconfig/property_sheet_font.h"
#include "ui/property_sheet.h"

namespace tvquery {

class CWizPropSheet;

// The one-line query: select T1.dbid,T1.id from <type of the first record> T1
// where (T1.id = '<id>' or ...), quotes inside ids doubled. Empty for no records.
std::string BuildExportText(const std::string& table, const std::vector<std::string>& ids);
std::string BuildExportText(const std::vector<std::unique_ptr<CTavrelRecord>>& records);

class CWizPage6 : public ui::CPropertyPage {
public:
    CWizPage6();

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override;

    CWizPropSheet* m_sheet = nullptr;

private:
    void OnExport();
    CPropertySheetFont m_font;
};

}  // namespace tvquery
