#pragma once
// The query wizard's application object: start-up, help and exit.
#include "ui/app.h"

namespace tvquery {

class CTvqueryApp : public ui::CWinApp {
public:
    CTvqueryApp();
    BOOL InitInstance() override;
    int ExitInstance() override;
    void WinHelp(DWORD_PTR data, UINT cmd = ui::HELP_CONTEXT) override;

    HMODULE m_resourceModule = nullptr;
};

// Initialises COM for the wizard's thread; false when that fails.
bool InitOle();

}  // namespace tvquery
