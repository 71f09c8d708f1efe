#include "ui/backend.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "src/ui_log.h"
#include "src/window_init.h"
#include "ui/dialog.h"
#include "ui/property_sheet.h"

namespace ui {

namespace {

struct BackendState {
    std::unique_ptr<Backend> backend;
    FailureHandler failure_handler;
    ShownHook shown_hook;
    bool had_failure = false;
    bool qt_loaded = false;
    int windows_being_made = 0;
};

// The static is built on the first call, so static initializers in other source files can use it
// whatever order they run in.
BackendState& state() {
    static BackendState s;
    return s;
}

// A variable that is set but empty counts as unset, so an empty TVMX_UI_SCRIPT falls through to
// the display check.
bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// The Qt module lies beside this library (the build's lib/, or the
// installed lib/tvmx/); the program's ../lib is the second place to look.
std::vector<std::filesystem::path> qt_module_candidates() {
    std::vector<std::filesystem::path> out;
    Dl_info info{};
    // dladdr maps the address of a function in this library back to the file it was loaded from.
    // canonical() then resolves symbolic links, so the parent directory is the real one.
    if (dladdr(reinterpret_cast<void*>(&current_backend), &info) && info.dli_fname) {
        std::error_code ec;
        auto lib = std::filesystem::canonical(info.dli_fname, ec);
        if (!ec) out.push_back(lib.parent_path() / "libtvmx_ui_qt.so");
    }
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // For a program at /opt/x/bin/app this gives /opt/x/lib/libtvmx_ui_qt.so, and the next
        // line the same name under /opt/x/lib/tvmx.
        out.push_back(exe.parent_path().parent_path() / "lib" / "libtvmx_ui_qt.so");
        out.push_back(exe.parent_path().parent_path() / "lib" / "tvmx" / "libtvmx_ui_qt.so");
    }
    return out;
}

// Qt's platforms that show windows to nobody: a window there waits for an
// answer that never comes.
std::string unseen_qt_platform() {
    const char* v = std::getenv("QT_QPA_PLATFORM");
    if (!v) return {};
    std::string name(v);
    name = name.substr(0, name.find(':'));
    return (name == "offscreen" || name == "minimal") ? name : std::string();
}

}  // namespace

// Unlike current_backend(), this never creates a backend; it returns null until one has been
// chosen or set.
Backend* active_backend() { return state().backend.get(); }

// Destroys the backend held before. Passing null makes the next current_backend() choose again.
void set_backend(std::unique_ptr<Backend> backend) { state().backend = std::move(backend); }

Backend* current_backend() {
    BackendState& s = state();
    if (s.backend) return s.backend.get();
    std::string error;
    if (env_set("TVMX_UI_SCRIPT")) {
        s.backend = make_script_backend(std::getenv("TVMX_UI_SCRIPT"), &error);
        if (!s.backend) report_failure(error);
    } else if (std::string unseen = unseen_qt_platform(); !unseen.empty()) {
        report_failure("cannot show a window: Qt's platform \"" + unseen +
                       "\" (QT_QPA_PLATFORM) shows it to nobody, and no TVMX_UI_SCRIPT names a script to answer it");
    } else if (env_set("DISPLAY") || env_set("WAYLAND_DISPLAY") || env_set("QT_QPA_PLATFORM")) {
        s.backend = load_qt_backend(&error);
        if (!s.backend) report_failure(error);
    } else {
        report_failure(
            "cannot show a window: there is no display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM "
            "are not set) and no TVMX_UI_SCRIPT names a script to answer it");
    }
    return s.backend.get();
}

using CreateBackendFn = Backend* (*)();
using DrawPictureFn = bool (*)(CWnd& window, const char* path, std::string& error);
using MeasureTextFn = int (*)(const CWnd& window, const char* text, std::size_t size);

namespace {

// The Qt module, opened once: it stays loaded for the rest of the process
// (Qt does not unload cleanly). nullptr with `error` set when it cannot be.
void* open_qt_module(std::string& path_opened, std::string* error) {
    static void* handle = nullptr;
    static std::string opened;
    if (handle) {
        path_opened = opened;
        return handle;
    }
    std::string tried;
    for (const auto& path : qt_module_candidates()) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            tried += " " + path.string();
            continue;
        }
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            if (error) *error = "cannot load the window module " + path.string() + ": " + ::dlerror();
            return nullptr;
        }
        opened = path_opened = path.string();
        return handle;
    }
    if (error) *error = "cannot find the window module libtvmx_ui_qt.so (looked at" + tried + ")";
    return nullptr;
}

// An entry point of the Qt module, loading the module if needed; nullptr
// with `error` set when the module or the entry point is missing. `module`:
// the module's path.
void* qt_entry_point(const char* name, std::string* error, std::string& module) {
    void* handle = open_qt_module(module, error);
    if (!handle) return nullptr;
    state().qt_loaded = true;
    void* entry = ::dlsym(handle, name);
    if (!entry && error) *error = "the window module " + module + " has no " + name;
    return entry;
}

}  // namespace

std::unique_ptr<Backend> load_qt_backend(std::string* error) {
    std::string module;
    auto create = reinterpret_cast<CreateBackendFn>(qt_entry_point("tvmx_ui_qt_create_backend", error, module));
    if (!create) return nullptr;
    Backend* b = create();
    if (!b && error) *error = "the window module " + module + " could not start Qt";
    return std::unique_ptr<Backend>(b);
}

bool draw_window_picture(CWnd& window, const std::string& path, std::string* error) {
    std::string why, module;
    auto draw = reinterpret_cast<DrawPictureFn>(qt_entry_point("tvmx_ui_qt_draw_picture", &why, module));
    if (draw && draw(window, path.c_str(), why)) return true;
    if (error) *error = why;
    return false;
}

int measure_text_as_drawn(const CWnd& window, std::string_view text) {
    // Looked up once: a picture run measures every item of every list.
    static std::string module;
    static auto measure =
        reinterpret_cast<MeasureTextFn>(qt_entry_point("tvmx_ui_qt_measure_text", nullptr, module));
    return measure ? measure(window, text.data(), text.size()) : -1;
}

bool qt_backend_loaded() { return state().qt_loaded; }

namespace detail {

WindowInitScope::WindowInitScope() { ++state().windows_being_made; }
WindowInitScope::~WindowInitScope() { --state().windows_being_made; }

Backend* backend_for_measuring() {
    if (Backend* b = active_backend()) return b;
    return state().windows_being_made > 0 ? current_backend() : nullptr;
}

}  // namespace detail

// Returns only if a handler is installed, so callers must still cope with the failure afterwards.
// The flag and the log line come first, so they are in place before the handler runs or the
// process exits.
void report_failure(const std::string& message) {
    BackendState& s = state();
    s.had_failure = true;
    detail::log_line("failure " + detail::quote(message));
    if (s.failure_handler) {
        s.failure_handler(message);
        return;
    }
    std::fprintf(stderr, "tvmx ui: %s\n", message.c_str());
    std::fflush(stderr);
    std::exit(kUiFailureExitCode);
}

// Gives back the previous handler so that a caller can restore it later.
FailureHandler set_failure_handler(FailureHandler handler) {
    FailureHandler old = std::move(state().failure_handler);
    state().failure_handler = std::move(handler);
    return old;
}

bool had_failure() { return state().had_failure; }

ShownHook set_shown_hook(ShownHook hook) {
    ShownHook old = std::move(state().shown_hook);
    state().shown_hook = std::move(hook);
    return old;
}

void notify_shown(CWnd& window, void* native) {
    if (state().shown_hook) state().shown_hook(window, native);
}

// Yields the quoted title followed by the kind, such as (dialog 120) or (control 7). The
// static_casts rely on window_type() matching the real class.
std::string describe_window(const CWnd& window) {
    std::string title = detail::quote(window.GetWindowText());
    switch (window.window_type()) {
        case WindowType::Sheet:
            return title + (static_cast<const CPropertySheet&>(window).IsWizardMode() ? " (wizard)" : " (sheet)");
        case WindowType::Dialog:
        case WindowType::Page:
            return title + " (dialog " + std::to_string(static_cast<const CDialog&>(window).GetTemplateId()) + ")";
        case WindowType::Control:
            break;
    }
    return title + " (control " + std::to_string(window.GetDlgCtrlID()) + ")";
}

}  // namespace ui
