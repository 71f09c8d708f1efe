#include "qt/qt_application.h"

#include <QApplication>
#include <string>

#include "ui/app.h"

namespace ui::qt {

namespace {

// Never deleted: the module is never unloaded, so this stays reachable.
QApplication* g_app = nullptr;

}  // namespace

void ensure_application(bool offscreen) {
    if (QApplication::instance()) return;
    // Qt keeps references to argc and argv for the application's life; it
    // takes the platform argument out of argv.
    static std::string name = AfxGetAppName();
    static char platform_flag[] = "-platform";
    static char platform_name[] = "offscreen";
    static char* argv[] = {name.data(), platform_flag, platform_name, nullptr};
    static int argc = offscreen ? 3 : 1;
    if (!offscreen) argv[1] = nullptr;
    g_app = new QApplication(argc, argv);
}

}  // namespace ui::qt
