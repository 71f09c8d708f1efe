#pragma once
// CTavrelPage: the tracker page, shown only for old tracker versions. It
// takes the tracker log-on and schema values and runs the tracker's load
// tool on the integration's schema description.
#include <string>

#include "schema_upgrade.h"
#include "tvconfig/property_sheet_font.h"
#include "ui/property_sheet.h"

namespace tvconfig {

class CTavrelPage : public ui::CPropertyPage {
public:
    CTavrelPage();

    void DoDataExchange(ui::CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;

    void UpdateTrackerSchema();

    std::string m_userName;
    std::string m_password;   // lives only in the page while the sheet is open
    std::string m_schemaName;
    std::string m_recordType;
    std::string m_formName;

private:
    CPropertySheetFont m_font;
};

}  // namespace tvconfig
