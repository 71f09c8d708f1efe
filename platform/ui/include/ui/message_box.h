#pragma once
// Message boxes and the file dialog.
#include <string>
#include <string_view>

#include "ui/wnd.h"

namespace ui {

// Shows a message box with the application's name as title. `type`: one of
// MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL, or'ed with an MB_ICON* value.
// Returns the button chosen (IDOK, IDCANCEL, IDYES, IDNO), or 0 when no
// backend could show it (see ui/backend.h).
int AfxMessageBox(std::string_view text, UINT type = MB_OK, UINT helpId = 0);
// The same with the text of string `stringId` of the resource module.
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = UINT(-1));
// With an explicit title (nullptr: the application's name).
int ShowMessageBox(CWnd* owner, std::string_view text, const char* caption, UINT type);

// The open or save file dialog. DoModal returns IDOK with the chosen path
// in GetPathName(), or IDCANCEL; -1 when no backend could show it. With
// OFN_OVERWRITEPROMPT (save dialogs) the dialog itself asks before a path
// that exists is accepted; a scripted answer counts as confirmed.
class CFileDialog {
public:
    CFileDialog(BOOL openFileDialog, const char* defaultExt = nullptr, const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parent = nullptr);
    virtual ~CFileDialog() = default;
    virtual INT_PTR DoModal();
    std::string GetPathName() const { return path_; }
    std::string GetFileName() const;    // the last component
    std::string GetFileExt() const;     // without the dot
    std::string GetFileTitle() const;   // the file name without its extension

    struct {
        DWORD Flags = 0;
        std::string lpstrTitle;
    } m_ofn;
    bool is_open_dialog() const { return open_; }
    const std::string& default_ext() const { return default_ext_; }
    const std::string& filter() const { return filter_; }
    const std::string& initial_name() const { return initial_name_; }

private:
    bool open_;
    std::string default_ext_;
    std::string initial_name_;
    std::string filter_;
    CWnd* parent_;
    std::string path_;
};

}  // namespace ui
