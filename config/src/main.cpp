// tvconfig: the administrator's configuration program of the integration.
#include "config_app.h"
#include "morvex/vob_list_control.h"

namespace {
tvconfig::CConfigApp theApp;
}

int main(int argc, char** argv) {
    // The VOB page hosts the installation's VOB-list control.
    (void)morvex::vob_list_control_class();
    return ui::AfxWinMain(argc, argv);
}
