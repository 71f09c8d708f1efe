/*
 * Runs the program's application object and provides process-wide services around it: arguments,
 * settings, string resources, the wait cursor and dialog templates. The CWinApp constructor
 * registers the object, so one must exist before AfxWinMain, which calls InitInstance and then
 * ExitInstance. Settings are kept in the registry under HKEY_CURRENT_USER; while the registry key
 * is empty, reads return the caller's default and writes return FALSE.
 */
#include "ui/app.h"

#include <exception>
#include <vector>

#include "ui/backend.h"
#include "ui/message_box.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/resources.h"
#include "win/text.h"

namespace ui {

namespace {

CWinApp*& the_app() {
    // A static inside a function is set up on first use, so a CWinApp defined as a global can
    // register itself whatever the order in which globals are built.
    static CWinApp* app = nullptr;
    return app;
}

HINSTANCE& resource_handle() {
    static HINSTANCE h = nullptr;
    return h;
}

std::vector<std::string>& args() {
    static std::vector<std::string> a;
    return a;
}

std::u16string wide(std::string_view utf8) { return win::utf8_to_utf16(utf8); }

}  // namespace

CWinApp::CWinApp(const char* appName) {
    m_pszAppName = appName ? appName : win::program_name();
    m_pszProfileName = win::program_name();
    the_app() = this;
}

CWinApp::~CWinApp() {
    // If a later object has taken over the registration, it stays in place.
    if (the_app() == this) the_app() = nullptr;
}

int CWinApp::ExitInstance() { return had_failure() ? kUiFailureExitCode : 0; }

void CWinApp::SetRegistryKey(std::string_view key) { m_pszRegistryKey = std::string(key); }

void CWinApp::SetRegistryKey(UINT stringId) { m_pszRegistryKey = LoadUiString(stringId); }

std::string CWinApp::profile_key() const {
    if (m_pszRegistryKey.empty()) return {};
    // With the key "Vendor" and the profile name "tool" this is Software\Vendor\tool; the callers
    // append the section as one more level.
    return "Software\\" + m_pszRegistryKey + "\\" + m_pszProfileName;
}

std::string CWinApp::GetProfileString(std::string_view section, std::string_view entry,
                                      std::string_view defaultValue) const {
    std::string key = profile_key();
    if (key.empty()) return std::string(defaultValue);
    std::u16string value;
    if (win::reg_get_string(HKEY_CURRENT_USER, wide(key + "\\" + std::string(section)), wide(entry), value) !=
        ERROR_SUCCESS)
        return std::string(defaultValue);
    return win::utf16_to_utf8(value);
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) {
    std::string key = profile_key();
    if (key.empty() || !section) return FALSE;
    std::u16string sub = wide(key + "\\" + section);
    // A null entry removes the whole section with everything below it. A section that does not
    // exist counts as removed.
    if (!entry) {
        LSTATUS st = RegDeleteTreeW(HKEY_CURRENT_USER, sub.c_str());
        if (st == ERROR_SUCCESS || st == ERROR_FILE_NOT_FOUND) {
            RegDeleteKeyW(HKEY_CURRENT_USER, sub.c_str());
            return TRUE;
        }
        return FALSE;
    }
    // A null value deletes the entry, and again a missing one counts as success.
    if (!value) {
        win::UniqueHKey k;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_SET_VALUE, k.put()) != ERROR_SUCCESS)
            return TRUE;   // nothing to remove
        std::u16string name = wide(entry);
        LSTATUS st = RegDeleteValueW(k.get(), name.c_str());
        return st == ERROR_SUCCESS || st == ERROR_FILE_NOT_FOUND;
    }
    return win::reg_set_string(HKEY_CURRENT_USER, sub, wide(entry), wide(value)) == ERROR_SUCCESS;
}

UINT CWinApp::GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) const {
    std::string key = profile_key();
    if (key.empty()) return UINT(defaultValue);
    DWORD value = 0;
    if (win::reg_get_dword(HKEY_CURRENT_USER, wide(key + "\\" + std::string(section)), wide(entry), value) !=
        ERROR_SUCCESS)
        return UINT(defaultValue);
    return value;
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value) {
    std::string key = profile_key();
    if (key.empty() || !section || !entry) return FALSE;
    // A negative number keeps its bits: -1 is stored as 4294967295, and GetProfileInt returns that
    // as a UINT, which converts back to -1.
    return win::reg_set_dword(HKEY_CURRENT_USER, wide(key + "\\" + section), wide(entry), DWORD(value)) ==
           ERROR_SUCCESS;
}

CWinApp* AfxGetApp() { return the_app(); }

std::string AfxGetAppName() {
    if (CWinApp* app = the_app()) return app->m_pszAppName;
    return win::program_name();
}

const std::vector<std::string>& AfxGetArgs() { return args(); }

int AfxWinMain(int argc, char** argv) {
    args().assign(argv, argv + argc);
    CWinApp* app = the_app();
    if (!app) {
        report_failure("the program has no application object");
        return kUiFailureExitCode;
    }
    try {
        app->InitInstance();
    } catch (const std::exception& e) {
        AfxMessageBox(std::string("Unexpected error: ") + e.what(), MB_OK | MB_ICONERROR);
        // ExitInstance still gets its turn after InitInstance has thrown, but its result is
        // dropped in favour of the failure code.
        app->ExitInstance();
        return kUiFailureExitCode;
    }
    // No message loop: every window of these programs is modal and has ended.
    int code = app->ExitInstance();
    // A zero from ExitInstance does not hide a failure recorded earlier; any other code is passed
    // on unchanged.
    return (code == 0 && had_failure()) ? kUiFailureExitCode : code;
}

HINSTANCE AfxGetResourceHandle() { return resource_handle() ? resource_handle() : AfxGetInstanceHandle(); }

void AfxSetResourceHandle(HINSTANCE module) { resource_handle() = module; }

HINSTANCE AfxGetInstanceHandle() { return GetModuleHandleW(nullptr); }

bool LoadUiString(UINT id, std::string& out) {
    auto text = win::load_string(AfxGetResourceHandle(), id);
    // A string not found in the current resource module is looked up again with a null module. If
    // that fails too, out is emptied so that no earlier text is left in it.
    if (!text) text = win::load_string(nullptr, id);
    if (!text) {
        out.clear();
        return false;
    }
    out = win::utf16_to_utf8(*text);
    return true;
}

std::string LoadUiString(UINT id) {
    std::string s;
    LoadUiString(id, s);
    return s;
}

CWaitCursor::CWaitCursor() {
    if (Backend* b = active_backend()) b->wait_cursor(true);
}

CWaitCursor::~CWaitCursor() {
    if (Backend* b = active_backend()) b->wait_cursor(false);
}

void AfxThrowInvalidArgException() { throw CInvalidArgException(); }

BOOL CDialogTemplate::Load(UINT templateId) {
    tmpl_ = find_dialog_template(templateId);
    return tmpl_ != nullptr;
}

BOOL CDialogTemplate::GetFont(std::string& face, WORD& pointSize) const {
    // Fails until Load has found a template. A template without a face gives an empty string,
    // since a std::string must not be assigned a null pointer.
    if (!tmpl_) return FALSE;
    face = tmpl_->font_face ? tmpl_->font_face : "";
    pointSize = WORD(tmpl_->font_points);
    return TRUE;
}

}  // namespace ui
