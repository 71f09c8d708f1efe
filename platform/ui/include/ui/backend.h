#pragma once
// Backends: what shows the model's windows to a person or answers them from
// a script.
//
// The backend is chosen when the first window or box is shown, never before
// (a program that shows nothing loads nothing):
//   1. one set with set_backend (tests);
//   2. TVMX_UI_SCRIPT names a file: the script backend (ui/README.md);
//   3. a display (DISPLAY or WAYLAND_DISPLAY) or QT_QPA_PLATFORM is set: the
//      Qt Widgets backend, libtvmx_ui_qt.so, loaded with dlopen from the
//      folder of libtvmx_ui;
//   4. otherwise the run fails: "no display and no TVMX_UI_SCRIPT".
//
// A failure (no backend, a script that cannot be read, a window or box the
// script does not answer) goes to the failure handler. The default handler
// writes the message to standard error and to TVMX_UI_LOG and ends the
// process with kUiFailureExitCode, so an unattended run never hangs and
// never goes on with a guessed answer. A handler that returns makes the
// window's DoModal return -1 (message boxes: 0).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/wnd.h"

namespace ui {

class CDialog;
class CPropertySheet;
class CFileDialog;

constexpr int kUiFailureExitCode = 70;

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    UINT type = MB_OK;
    CWnd* owner = nullptr;
};

struct FileDialogRequest {
    bool open = false;
    std::string title;
    std::string initial_name;
    std::string default_ext;
    std::string filter;
    DWORD flags = 0;
    CWnd* owner = nullptr;
};

struct FileDialogAnswer {
    int result = IDCANCEL;   // IDOK or IDCANCEL
    std::string path;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    // Shows `window` (a CDialog or CPropertySheet that exists and whose
    // OnInitDialog has run) until it has ended. Returns false after
    // reporting a failure (report_failure).
    virtual bool run_modal(CWnd& window) = 0;
    // The button chosen, or 0 after reporting a failure.
    virtual int message_box(const MessageBoxRequest& request) = 0;
    // nullopt after reporting a failure.
    virtual std::optional<FileDialogAnswer> file_dialog(const FileDialogRequest& request) = 0;
    // State of a shown window changed (mirror it).
    virtual void changed(CWnd& window, Change what) {}
    virtual void wait_cursor(bool on) {}
    // Pixel width of `text` in `window`'s font; -1 when the backend cannot say.
    virtual int text_width(const CWnd& window, std::string_view text) { return -1; }
};

// The chosen backend, choosing it now if none is (see above); nullptr after
// a failure was reported.
Backend* current_backend();
// The backend if one was chosen already, else nullptr (never chooses).
Backend* active_backend();
// Replaces the backend (nullptr: choose again at the next window).
void set_backend(std::unique_ptr<Backend> backend);

// The script backend reading `script_path`; nullptr with `error` set when
// the script cannot be read or parsed.
std::unique_ptr<Backend> make_script_backend(const std::string& script_path, std::string* error);
// Loads the Qt backend module; nullptr with `error` set when it cannot be loaded.
std::unique_ptr<Backend> load_qt_backend(std::string* error);
// True when the Qt module is loaded in this process.
bool qt_backend_loaded();
// Draws `window` as the Qt backend shows it (a sheet at its active page)
// into the PNG file `path`, on Qt's offscreen platform, loading the Qt
// module if needed; false with `error` set when it cannot be drawn or written.
bool draw_window_picture(CWnd& window, const std::string& path, std::string* error);
// The width in pixels of `text` in the font the Qt backend draws `window`
// with, loading the Qt module if needed; -1 when it cannot be loaded.
int measure_text_as_drawn(const CWnd& window, std::string_view text);

// The failure path (see above).
void report_failure(const std::string& message);
using FailureHandler = std::function<void(const std::string& message)>;
// Returns the former handler; an empty handler restores the default.
FailureHandler set_failure_handler(FailureHandler handler);
// True once any failure was reported in this process.
bool had_failure();

// Called by backends once a window is on the screen, with the backend's own
// window object (a QWidget* for Qt): lets tests drive and photograph it.
using ShownHook = std::function<void(CWnd& window, void* native)>;
ShownHook set_shown_hook(ShownHook hook);
void notify_shown(CWnd& window, void* native);

// A readable name of a window for messages and the log: its title, and the
// template id for dialogs and pages, e.g. "Select Elements" (dialog 132).
std::string describe_window(const CWnd& window);

}  // namespace ui
