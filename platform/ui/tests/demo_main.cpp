// tvmx_ui_demo: shows the sample windows of the framework, for trying the
// scripted mode and the Qt backend by hand, and for the tests.
//   tvmx_ui_demo wizard|sheet|dialog|box|measure|none
// Prints what the windows returned; "measure" the width of a text measured
// while the dialog is made and while it is shown; "none" shows nothing and
// tells whether the Qt module was loaded.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "sample_pages.h"
#include "ui/backend.h"

namespace {

bool qt_mapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libQt6") != std::string::npos) return true;
    return false;
}

class DemoApp : public ui::CWinApp {
public:
    DemoApp() : CWinApp("tvmx_ui_demo") {}
    BOOL InitInstance() override {
        const auto& args = ui::AfxGetArgs();
        std::string what = args.size() > 1 ? args[1] : "wizard";
        if (what == "wizard") {
            sample::SampleWizard wizard;
            m_pMainWnd = &wizard;
            std::printf("result %d name %s\n", int(wizard.DoModal()), wizard.name.name.c_str());
        } else if (what == "sheet") {
            sample::SettingsSheet sheet;
            std::printf("result %d name %s level %d\n", int(sheet.DoModal()), sheet.general.name.c_str(),
                        sheet.general.level);
        } else if (what == "dialog") {
            sample::ChooseDialog dialog;
            int r = int(dialog.DoModal());
            std::printf("result %d chosen", r);
            for (const auto& c : dialog.chosen) std::printf(" %s", c.c_str());
            std::printf("\n");
        } else if (what == "measure") {
            sample::ChooseDialog dialog;
            dialog.DoModal();
            std::printf("widths %d %d\n", dialog.width_when_made, dialog.width_when_shown);
        } else if (what == "box") {
            int r = ui::AfxMessageBox("Save the changes?", ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION);
            std::printf("answer %d\n", r);
        } else if (what == "none") {
            std::printf("qt-mapped %d\n", qt_mapped() ? 1 : 0);
        } else {
            std::fprintf(stderr, "usage: tvmx_ui_demo wizard|sheet|dialog|box|measure|none\n");
            exit_code_ = 2;
        }
        std::fflush(stdout);
        return FALSE;
    }
    int ExitInstance() override {
        int base = CWinApp::ExitInstance();
        return exit_code_ ? exit_code_ : base;
    }

private:
    int exit_code_ = 0;
};

DemoApp theApp;

}  // namespace

int main(int argc, char** argv) { return ui::AfxWinMain(argc, argv); }
