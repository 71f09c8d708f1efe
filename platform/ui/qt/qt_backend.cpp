// The Qt Widgets backend module. libtvmx_ui loads it with dlopen and asks
// tvmx_ui_qt_create_backend for the backend, the first time a window is
// shown to a person.
#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <vector>

#include "qt/qt_application.h"
#include "qt/qt_mirror.h"
#include "ui/app.h"
#include "ui/backend.h"

namespace ui::qt {

namespace {

class QtBackend : public Backend {
public:
    QtBackend() { ensure_application(false); }

    const char* name() const override { return "qt"; }

    // Blocks until the dialog closes. The value of exec() is dropped, so true says only that the
    // window was shown, not how it ended.
    bool run_modal(CWnd& window) override {
        auto mirror = std::make_unique<WindowMirror>(window);
        mirrors_.push_back(mirror.get());
        mirror->flush();
        MirrorDialog* dialog = mirror->dialog();
        // A zero timer fires only once exec() below has its event loop running. With the dialog as
        // context, Qt drops the call if the dialog is destroyed first.
        QTimer::singleShot(0, dialog, [&window, dialog] { notify_shown(window, dialog); });
        dialog->exec();
        // Nested modal windows end in reverse order, so the last entry is this call's own; it must
        // go before the unique_ptr frees the mirror.
        mirrors_.pop_back();
        return true;
    }

    int message_box(const MessageBoxRequest& request) override {
        flush_all();
        QMessageBox box;
        box.setWindowTitle(QString::fromStdString(request.caption));
        box.setText(QString::fromStdString(request.text));
        switch (request.type & MB_ICONMASK) {
            case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
            case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
            case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
            case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
            default: break;
        }
        struct B {
            QMessageBox::StandardButton qt;
            int id;
        };
        // The order matters: the default button is an index into this list, and its last entry is
        // the fallback answer.
        std::vector<B> buttons;
        switch (request.type & MB_TYPEMASK) {
            case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
            case MB_YESNOCANCEL:
                buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
                break;
            case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
            default: buttons = {{QMessageBox::Ok, IDOK}}; break;
        }
        QMessageBox::StandardButtons all;
        for (const auto& b : buttons) all |= b.qt;
        box.setStandardButtons(all);
        // MB_YESNOCANCEL with MB_DEFBUTTON2 gives index 1, No. An index past the end, such as 2
        // with MB_YESNO, sets no default and leaves the choice to Qt.
        std::size_t def = (request.type & MB_DEFBUTTON3) ? 2 : (request.type & MB_DEFBUTTON2) ? 1 : 0;
        if (def < buttons.size()) box.setDefaultButton(buttons[def].qt);
        // Escape answers Cancel where there is one, else the only button (OK) or No.
        for (const auto& b : buttons)
            if (b.id == IDCANCEL) box.setEscapeButton(b.qt);
        box.exec();
        auto* clicked = box.clickedButton();
        for (const auto& b : buttons)
            if (clicked == box.button(b.qt)) return b.id;
        // Reached when no listed button was clicked: the answer is Cancel if offered, else the
        // last button, so No for MB_YESNO and OK for a lone OK.
        bool has_cancel = std::any_of(buttons.begin(), buttons.end(), [](const B& b) { return b.id == IDCANCEL; });
        return has_cancel ? IDCANCEL : buttons.back().id;
    }

    // The optional is filled even when the person cancels; the answer then keeps its default
    // result and path.
    std::optional<FileDialogAnswer> file_dialog(const FileDialogRequest& request) override {
        flush_all();
        QFileDialog dialog;
        dialog.setWindowTitle(QString::fromStdString(request.title));
        dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(request.open && (request.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                               : QFileDialog::AnyFile);
        // Qt asks before overwriting unless told not to, so only a save dialog without the flag
        // needs the option.
        if (!request.open && !(request.flags & OFN_OVERWRITEPROMPT))
            dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (!request.default_ext.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.default_ext));
        if (!request.initial_name.empty()) dialog.selectFile(QString::fromStdString(request.initial_name));
        FileDialogAnswer a;
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            a.result = IDOK;
            a.path = dialog.selectedFiles().front().toStdString();
        }
        return a;
    }

    void changed(CWnd& window, Change what) override {
        CWnd* root = window.focus_root();
        // Searches from the innermost window outwards; a change in a window whose root has no open
        // mirror is ignored.
        for (auto it = mirrors_.rbegin(); it != mirrors_.rend(); ++it) {
            if (&(*it)->model() == root) {
                (*it)->model_changed(window, what);
                return;
            }
        }
    }

    // Qt stacks override cursors, so each one set needs its own restore. After on, on, off, waits_
    // is 1 and the wait cursor stays; an off at 0 does nothing.
    void wait_cursor(bool on) override {
        if (on) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            ++waits_;
        } else if (waits_ > 0) {
            QApplication::restoreOverrideCursor();
            --waits_;
        }
    }

    // Uses the font of the widget that shows the window, or the application's font while no mirror
    // has one. The length is passed along because a string_view need not end in a null.
    int text_width(const CWnd& window, std::string_view text) override {
        for (auto* m : mirrors_) {
            if (QWidget* w = m->widget_of(window))
                return QFontMetrics(w->font()).horizontalAdvance(QString::fromUtf8(text.data(), int(text.size())));
        }
        return QFontMetrics(QApplication::font()).horizontalAdvance(QString::fromUtf8(text.data(), int(text.size())));
    }

private:
    void flush_all() {
        for (auto* m : mirrors_) m->flush();
    }

    // Not owned: each pointer belongs to a run_modal call still on the stack.
    std::vector<WindowMirror*> mirrors_;
    int waits_ = 0;
};

}  // namespace

}  // namespace ui::qt

// C linkage keeps the name unmangled and default visibility exports it, so a lookup by name in the
// loaded module finds it.
extern "C" __attribute__((visibility("default"))) ui::Backend* tvmx_ui_qt_create_backend() {
    return new ui::qt::QtBackend();
}
