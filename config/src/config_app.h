#pragma once
// The configuration program's application object and its property sheet.
#include <string>

#include "ui/app.h"
#include "ui/property_sheet.h"

namespace tvconfig {

// The profile: HKEY_CURRENT_USER\Software\<kRegistryKey>\tvconfig\<section>.
inline constexpr const char* kRegistryKey = "Vosta\\Morvex\\CurrentVersion\\Tavrel Integration";
inline constexpr const char* kSchemaSection = "Tavrel Schema";

class CConfigPropSheet : public ui::CPropertySheet {
public:
    CConfigPropSheet();
    // The Help button of either page: the application's help for the active page.
    void OnHelp() override;
};

class CConfigApp : public ui::CWinApp {
public:
    CConfigApp();

    BOOL InitInstance() override;
    int ExitInstance() override;
    void WinHelp(DWORD_PTR data, UINT cmd = ui::HELP_CONTEXT) override;

    // Shared by both pages: their default, and what the user last confirmed.
    std::string m_recordType;
    HINSTANCE m_resourceModule = nullptr;

    // The sheet while it runs (for the help topic of the active page).
    CConfigPropSheet* sheet() const { return sheet_; }

private:
    CConfigPropSheet* sheet_ = nullptr;
};

// The application object of the running program.
CConfigApp& config_app();

// True when the installed tracker's version text compares below "2.0"
// (character by character; a missing key or value counts as "2.1").
bool IsOldTrackerVersion();

// The help topics of the two pages.
inline constexpr const char* kTrackerPageTopic = "mxint_tv/add_defs.htm";
inline constexpr const char* kVobPageTopic = "mxint_tv/config_vobs.htm";

}  // namespace tvconfig
