// Pictures of model windows for the script backend (`picture NAME`): the
// window is mirrored as the Qt backend shows it, laid out without being put
// on a screen, and grabbed into a PNG file.
#include <QApplication>
#include <QFontMetrics>
#include <QPixmap>
#include <string>

#include "qt/qt_application.h"
#include "qt/qt_mirror.h"
#include "ui/backend.h"

namespace ui::qt {

namespace {

bool draw_picture(CWnd& window, const std::string& path, std::string& error) {
    ensure_application(true);
    WindowMirror mirror(window);
    // The picture must not act on the model: a focus change or a signal of
    // the widgets while they are shown goes nowhere.
    mirror.ignore_input();
    mirror.flush();
    MirrorDialog* dialog = mirror.dialog();
    dialog->setAttribute(Qt::WA_DontShowOnScreen);
    dialog->show();
    QApplication::processEvents();
    QPixmap picture = dialog->grab();
    dialog->hide();
    if (picture.isNull()) {
        error = "cannot draw a picture of window " + describe_window(window);
        return false;
    }
    if (!picture.save(QString::fromStdString(path), "PNG")) {
        error = "cannot write the picture " + path;
        return false;
    }
    return true;
}

}  // namespace

}  // namespace ui::qt

// Draws `window` (a sheet: its active page) into the PNG file `path`; false
// with `error` set when it cannot be drawn or written.
// The width of `text` in the font `window` is drawn with.
extern "C" __attribute__((visibility("default"))) int tvmx_ui_qt_measure_text(const ui::CWnd& window,
                                                                            const char* text, std::size_t size) {
    ui::qt::ensure_application(true);
    return QFontMetrics(ui::qt::WindowMirror::font_for(window)).horizontalAdvance(QString::fromUtf8(text, int(size)));
}

extern "C" __attribute__((visibility("default"))) bool tvmx_ui_qt_draw_picture(ui::CWnd& window, const char* path,
                                                                             std::string& error) {
    return ui::qt::draw_picture(window, path, error);
}
