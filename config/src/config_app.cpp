/*
 * Runs the configuration program as one modal property sheet. InitInstance chooses the resources,
 * reads the record type from the profile, shows the sheet and writes the record type back after
 * OK; it then returns FALSE, so the framework leaves without a message loop. The tracker page is
 * added only if the version in the registry sorts before "2.0". While the sheet is open the
 * application keeps a pointer to it, by which WinHelp picks the topic for the active page.
 */
#include "config_app.h"

#include <cstring>

#include "messages.h"
#include "morvex/gu.h"
#include "morvex/nt.h"
#include "morvex_page.h"
#include "resource_ids.h"
#include "tavrel_page.h"
#include "win/module.h"
#include "win/registry.h"

namespace tvconfig {

namespace {
constexpr const char* kTrackerKey = "Software\\Quorin Software\\Tavrel";
}

CConfigApp& config_app() { return *static_cast<CConfigApp*>(ui::AfxGetApp()); }

bool IsOldTrackerVersion() {
    // Stands if the key or value cannot be read: "2.1" is not below "2.0", so the tracker page is
    // left out.
    char version[260] = "2.1";
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kTrackerKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char buffer[260] = {};
        DWORD size = sizeof buffer;
        DWORD type = 0;
        if (RegQueryValueExA(key, "CurrentVersion", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) ==
            ERROR_SUCCESS) {
            buffer[sizeof buffer - 1] = '\0';
            std::memcpy(version, buffer, sizeof version);
        }
        RegCloseKey(key);
    }
    return std::strcmp(version, "2.0") < 0;
}

CConfigPropSheet::CConfigPropSheet() : ui::CPropertySheet(IDS_SHEET_CAPTION) {}

void CConfigPropSheet::OnHelp() {
    if (ui::CWinApp* app = ui::AfxGetApp()) app->WinHelp(0, ui::HELP_CONTEXT);
}

CConfigApp::CConfigApp() : ui::CWinApp(nullptr) {}

BOOL CConfigApp::InitInstance() {
    // Must come before any string or dialog is loaded. Without a resource library the program's
    // own resources stay in use.
    if (HMODULE module = nt_load_resource_dll(ui::AfxGetInstanceHandle(), 0)) {
        m_resourceModule = module;
        ui::AfxSetResourceHandle(module);
    }
    ui::AfxEnableControlContainer();
    SetRegistryKey(kRegistryKey);
    m_recordType = GetProfileString(kSchemaSection, "Record Type");
    if (m_recordType.empty()) m_recordType = ui::LoadUiString(IDS_DEFAULT_RECORD_TYPE);

    CConfigPropSheet sheet;
    CMorvexPage vob_page;
    CTavrelPage tracker_page;
    m_pMainWnd = &sheet;
    sheet_ = &sheet;
    sheet.AddPage(&vob_page);
    if (IsOldTrackerVersion()) sheet.AddPage(&tracker_page);

    if (sheet.DoModal() == ui::IDOK && !m_recordType.empty())
        WriteProfileString(kSchemaSection, "Record Type", m_recordType.c_str());
    // The sheet is a local object, so both pointers to it are cleared before it goes.
    sheet_ = nullptr;
    m_pMainWnd = nullptr;
    return FALSE;
}

int CConfigApp::ExitInstance() {
    if (m_resourceModule) {
        FreeLibrary(m_resourceModule);
        m_resourceModule = nullptr;
    }
    return ui::CWinApp::ExitInstance();
}

void CConfigApp::WinHelp(DWORD_PTR data, UINT cmd) {
    if (cmd == ui::HELP_FINDER) {
        gu_help(nullptr, nullptr, GU_HELP_FINDER, 0);
        return;
    }
    bool tracker = sheet_ && dynamic_cast<CTavrelPage*>(sheet_->GetActivePage()) != nullptr;
    gu_help(nullptr, tracker ? kTrackerPageTopic : kVobPageTopic, GU_HELP_TOPIC, 0);
}

}  // namespace tvconfig
