#pragma once
// The application object, its per-user profile, the resource source and the
// wait cursor.
//
// A window program declares one global application object (a class derived
// from CWinApp) and runs it from main:
//
//   CConfigApp theApp;
//   int main(int argc, char** argv) { return ui::AfxWinMain(argc, argv); }
//
// The profile lives in the registry under
// HKEY_CURRENT_USER\Software\<registry key>\<profile name>\<section>, with
// texts as REG_SZ and numbers as REG_DWORD. The profile name is the program's
// name; the registry key is set with SetRegistryKey. Without a registry key
// the profile reads give their defaults and writes fail (FALSE).
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ui/wnd.h"

namespace ui {

class CWinApp {
public:
    // `appName`: the name shown as message box title; nullptr: the program's
    // file name without extension.
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // FALSE ends the program after ExitInstance (no message loop runs).
    virtual BOOL InitInstance() { return TRUE; }
    // The program's exit code.
    virtual int ExitInstance();
    // The help command; the base does nothing.
    virtual void WinHelp(DWORD_PTR data, UINT cmd = HELP_CONTEXT) {}

    void SetRegistryKey(std::string_view key);
    void SetRegistryKey(UINT stringId);
    // Empty (or `defaultValue`) when the value is missing or unreadable.
    std::string GetProfileString(std::string_view section, std::string_view entry,
                                 std::string_view defaultValue = {}) const;
    // entry nullptr: removes the section; value nullptr: removes the entry.
    BOOL WriteProfileString(const char* section, const char* entry, const char* value);
    UINT GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) const;
    BOOL WriteProfileInt(const char* section, const char* entry, int value);
    // HKEY_CURRENT_USER subkey of the profile (UTF-8, backslashes), empty without a registry key.
    std::string profile_key() const;

    std::string m_pszAppName;
    std::string m_pszProfileName;
    std::string m_pszRegistryKey;
    CWnd* m_pMainWnd = nullptr;
};

// The application object (nullptr when the program has none).
CWinApp* AfxGetApp();
// Its name, or the program's name without an application object.
std::string AfxGetAppName();
// Runs the application object: InitInstance, then ExitInstance. Returns the
// exit code: ExitInstance's, or kUiFailureExitCode (ui/backend.h) when a
// window could not be shown or answered.
int AfxWinMain(int argc, char** argv);
// The program's arguments as AfxWinMain received them.
const std::vector<std::string>& AfxGetArgs();
// Control hosting needs no set-up here; kept for the callers' shape.
inline void AfxEnableControlContainer() {}

// The module that strings and dialog templates come from (the program's
// own by default; a localized resource module once set).
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
HINSTANCE AfxGetInstanceHandle();

// String `id` of the resource module (falling back to the program's),
// UTF-8; empty when neither has it.
std::string LoadUiString(UINT id);
bool LoadUiString(UINT id, std::string& out);

// Shows the wait cursor while it exists (nothing to show in scripted mode).
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore() {}
};

// The framework's invalid-argument exception, as AfxThrowInvalidArgException
// raises it. An exception that escapes a handler is shown in an error box.
class CInvalidArgException : public std::invalid_argument {
public:
    CInvalidArgException() : std::invalid_argument("Invalid argument.") {}
};
[[noreturn]] void AfxThrowInvalidArgException();

// The dialog font helper's needs: a template's font by id.
class CDialogTemplate {
public:
    CDialogTemplate() = default;
    BOOL Load(UINT templateId);
    // FALSE when nothing is loaded.
    BOOL GetFont(std::string& face, WORD& pointSize) const;

private:
    const DialogTemplate* tmpl_ = nullptr;
};

}  // namespace ui
