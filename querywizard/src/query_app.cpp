/*
 * Runs the query wizard from start to exit: InitInstance sets up resources, COM and the storage
 * area, shows the sheet as a modal dialog and then returns FALSE, as no message loop is needed.
 * ExitInstance undoes what start-up had done.
 */
#include "query_app.h"

#include "com/runtime.h"
#include "messages.h"
#include "morvex/gu.h"
#include "morvex/nt.h"
#include "resource_ids.h"
#include "tavrel_record.h"
#include "win/module.h"
#include "wiz_sheet.h"
#include "wizard_state.h"

namespace tvquery {

void link_resources();

namespace {
bool g_ole_initialised = false;
}

bool InitOle() {
    if (g_ole_initialised) return true;
    // S_FALSE (COM already initialised on this thread) counts as success and also needs its
    // CoUninitialize.
    g_ole_initialised = SUCCEEDED(CoInitialize(nullptr));
    return g_ole_initialised;
}

CTvqueryApp::CTvqueryApp() : ui::CWinApp(nullptr) { link_resources(); }

BOOL CTvqueryApp::InitInstance() {
    // Comes before InitOle so that its failure message can already use the localized texts.
    if (HMODULE module = nt_load_resource_dll(ui::AfxGetInstanceHandle(), 0)) {
        m_resourceModule = module;
        ui::AfxSetResourceHandle(module);
    }
    if (!InitOle()) {
        show_message(IDS_OLE_INIT_FAILED);
        return FALSE;
    }
    ui::AfxEnableControlContainer();
    ReleaseTrackerSession();
    InitStorageArea();
    {
        CWizPropSheet sheet;
        m_pMainWnd = &sheet;
        sheet.DoModal();
        // COM pointers must be released before ExitInstance calls CoUninitialize.
        ReleaseTrackerSession();
        FreeStorageArea();
        // The sheet is destroyed at the end of this block.
        m_pMainWnd = nullptr;
    }
    return FALSE;
}

int CTvqueryApp::ExitInstance() {
    if (m_resourceModule) {
        ui::AfxSetResourceHandle(nullptr);
        FreeLibrary(m_resourceModule);
        m_resourceModule = nullptr;
    }
    if (g_ole_initialised) {
        CoUninitialize();
        g_ole_initialised = false;
    }
    return ui::CWinApp::ExitInstance();
}

void CTvqueryApp::WinHelp(DWORD_PTR, UINT cmd) {
    if (cmd == ui::HELP_FINDER)
        gu_help(nullptr, nullptr, GU_HELP_FINDER, 0);
    else
        gu_help(nullptr, "mxint_tv/config_vobs.htm", GU_HELP_CONTENTS, 0);
}

}  // namespace tvquery
