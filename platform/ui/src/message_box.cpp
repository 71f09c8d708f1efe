/*
 * Turns message box and file dialog calls into requests for the current backend and logs both the
 * question and the answer. The question is logged before the backend is looked up, so it appears
 * even when there is none to reply. Both AfxMessageBox overloads end in ShowMessageBox, without an
 * owner or a caption. For files, DoModal sends the settings gathered by the constructor and m_ofn,
 * and the name getters then split the path it stored.
 */
#include "ui/message_box.h"

#include <filesystem>

#include "src/ui_log.h"
#include "ui/app.h"
#include "ui/backend.h"

namespace ui {

namespace {

const char* buttons_name(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return "OKCANCEL";
        case MB_YESNOCANCEL: return "YESNOCANCEL";
        case MB_YESNO: return "YESNO";
        default: return "OK";
    }
}

const char* icon_name(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONERROR: return "error";
        case MB_ICONQUESTION: return "question";
        case MB_ICONWARNING: return "warning";
        case MB_ICONINFORMATION: return "information";
        default: return "none";
    }
}

}  // namespace

int ShowMessageBox(CWnd* owner, std::string_view text, const char* caption, UINT type) {
    MessageBoxRequest request;
    request.text = std::string(text);
    // A null caption stands for the application's name, while an empty one is kept as it is.
    request.caption = caption ? caption : AfxGetAppName();
    request.type = type;
    request.owner = owner;
    detail::log_line("box " + detail::quote(request.caption) + " " + buttons_name(type) + " icon=" +
                     icon_name(type) + " " + detail::quote(request.text));
    Backend* b = current_backend();
    if (!b) return 0;
    int answer = b->message_box(request);
    // Zero is also what callers get without a backend, so it is not logged as an answer.
    if (answer != 0) detail::log_line("answer " + detail::result_name(answer));
    return answer;
}

int AfxMessageBox(std::string_view text, UINT type, UINT) { return ShowMessageBox(nullptr, text, nullptr, type); }

int AfxMessageBox(UINT stringId, UINT type, UINT) {
    std::string text;
    // A missing string still produces a box, with the id in its text.
    if (!LoadUiString(stringId, text)) text = "(missing string " + std::to_string(stringId) + ")";
    return ShowMessageBox(nullptr, text, nullptr, type);
}

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent)
    : open_(openFileDialog != FALSE),
      default_ext_(defaultExt ? defaultExt : ""),
      initial_name_(fileName ? fileName : ""),
      filter_(filter ? filter : ""),
      parent_(parent) {
    m_ofn.Flags = flags;
}

INT_PTR CFileDialog::DoModal() {
    FileDialogRequest request;
    request.open = open_;
    request.title = m_ofn.lpstrTitle.empty() ? (open_ ? "Open" : "Save As") : m_ofn.lpstrTitle;
    request.initial_name = initial_name_;
    request.default_ext = default_ext_;
    request.filter = filter_;
    request.flags = m_ofn.Flags;
    request.owner = parent_;
    detail::log_line(std::string("file ") + (open_ ? "open " : "save ") + detail::quote(request.title));
    Backend* b = current_backend();
    if (!b) return -1;
    auto answer = b->file_dialog(request);
    // Here -1 means that no answer came, just as without a backend. path_ then keeps its earlier
    // value, as it does after a cancel.
    if (!answer) return -1;
    if (answer->result == IDOK) {
        // With the default extension txt, report is stored as report.txt and report.dat stays as
        // it is. The dot is added here, so default_ext_ has to come without one.
        path_ = answer->path;
        // A name without extension gets the default one, as on the original.
        if (!default_ext_.empty() && std::filesystem::path(path_).extension().empty())
            path_ += "." + default_ext_;
        detail::log_line("answer OK " + detail::quote(path_));
    } else {
        detail::log_line("answer Cancel");
    }
    return answer->result;
}

std::string CFileDialog::GetFileName() const { return std::filesystem::path(path_).filename().string(); }

std::string CFileDialog::GetFileExt() const {
    std::string ext = std::filesystem::path(path_).extension().string();
    // Drops the leading dot; the test for empty is needed because substr(1) throws on an empty
    // string. For b.tar.gz this gives gz, while GetFileTitle gives b.tar.
    return ext.empty() ? ext : ext.substr(1);
}

std::string CFileDialog::GetFileTitle() const { return std::filesystem::path(path_).stem().string(); }

}  // namespace ui
