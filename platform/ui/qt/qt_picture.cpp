// Pictures of model windows for the script backend (`picture NAME`): the
// window is mirrored as the Qt backend shows it, laid out without being put
// on a screen, and grabbed into a PNG file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QFontMetrics>
#include <QPixmap>
#include <cerrno>
#include <cstring>
#include <string>

#include "qt/qt_application.h"
#include "qt/qt_mirror.h"
#include "ui/backend.h"

namespace ui::qt {

namespace {

// Writes the picture without waiting: a FIFO or a device in its place is
// refused rather than blocking the run.
bool write_picture_file(const std::string& path, const QByteArray& png, std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot write the picture " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) error = "cannot write the picture " + path + ": it is not a regular file";
    for (qsizetype done = 0; ok && done < png.size();) {
        ssize_t n = ::write(fd, png.constData() + done, std::size_t(png.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "cannot write the picture " + path + ": " + std::strerror(errno);
            ok = false;
        } else {
            done += n;
        }
    }
    if (::close(fd) != 0 && ok) {
        error = "cannot write the picture " + path + ": " + std::strerror(errno);
        ok = false;
    }
    return ok;
}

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
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) {
        error = "cannot draw a picture of window " + describe_window(window);
        return false;
    }
    return write_picture_file(path, png, error);
}

}  // namespace

}  // namespace ui::qt

// The width of `text` in the font `window` is drawn with.
extern "C" __attribute__((visibility("default"))) int tvmx_ui_qt_measure_text(const ui::CWnd& window,
                                                                            const char* text, std::size_t size) {
    ui::qt::ensure_application(true);
    return QFontMetrics(ui::qt::WindowMirror::font_for(window)).horizontalAdvance(QString::fromUtf8(text, int(size)));
}

// Draws `window` (a sheet: its active page) into the PNG file `path`; false
// with `error` set when it cannot be drawn or written.
extern "C" __attribute__((visibility("default"))) bool tvmx_ui_qt_draw_picture(ui::CWnd& window, const char* path,
                                                                             std::string& error) {
    return ui::qt::draw_picture(window, path, error);
}
