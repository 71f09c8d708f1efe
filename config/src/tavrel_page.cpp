#include "tavrel_page.h"

#include <filesystem>

#include "config_app.h"
#include "messages.h"
#include "resource_ids.h"
#include "ui/app.h"
#include "win/module.h"
#include "win/temp.h"

namespace tvconfig {

namespace {

std::string or_default(const std::string& value, unsigned default_id) {
    return value.empty() ? ui::LoadUiString(default_id) : value;
}

bool tool_exists(const std::string& tool) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(tool, ec)) return true;
    // This host's programs carry no .exe; the command processor drops it too.
    const std::string exe = ".exe";
    // A path such as /opt/tv/tvload.exe is also tried as /opt/tv/tvload. The size test comes
    // first: it keeps the subtraction from wrapping below zero and rules out a bare ".exe".
    return tool.size() > exe.size() && tool.compare(tool.size() - exe.size(), exe.size(), exe) == 0 &&
           std::filesystem::is_regular_file(tool.substr(0, tool.size() - exe.size()), ec);
}

}  // namespace

CTavrelPage::CTavrelPage() : ui::CPropertyPage(IDD_TAVREL_PAGE) {
    On(IDC_UPDATE_SCHEMA, ui::BN_CLICKED, &CTavrelPage::UpdateTrackerSchema);
}

void CTavrelPage::DoDataExchange(ui::CDataExchange* pDX) {
    ui::DDX_Text(pDX, IDC_USER_NAME, m_userName);
    ui::DDX_Text(pDX, IDC_PASSWORD, m_password);
    ui::DDX_Text(pDX, IDC_SCHEMA_NAME, m_schemaName);
    ui::DDX_Text(pDX, IDC_TRACKER_RECORD_TYPE, m_recordType);
    ui::DDX_Text(pDX, IDC_FORM_NAME, m_formName);
}

BOOL CTavrelPage::OnInitDialog() {
    m_userName = ui::LoadUiString(IDS_DEFAULT_USER);
    m_schemaName = ui::LoadUiString(IDS_DEFAULT_SCHEMA);
    m_recordType = or_default(config_app().m_recordType, IDS_DEFAULT_RECORD_TYPE);
    m_formName = ui::LoadUiString(IDS_DEFAULT_FORM);
    ui::CPropertyPage::OnInitDialog();
    m_font.ApplyToPage(this);
    return TRUE;
}

BOOL CTavrelPage::OnSetActive() {
    CConfigApp& app = config_app();
    // Loaded again at each activation, since the record type is shared through the application
    // object and can change there while this page is not active.
    m_recordType = or_default(app.m_recordType, IDS_DEFAULT_RECORD_TYPE);
    m_userName = or_default(app.GetProfileString(kSchemaSection, "User Name"), IDS_DEFAULT_USER);
    m_schemaName = or_default(app.GetProfileString(kSchemaSection, "Schema Name"), IDS_DEFAULT_SCHEMA);
    m_formName = or_default(app.GetProfileString(kSchemaSection, "Form Name"), IDS_DEFAULT_FORM);
    ui::CPropertyPage::OnSetActive();
    UpdateData(FALSE);
    return TRUE;
}

BOOL CTavrelPage::OnKillActive() {
    BOOL ok = ui::CPropertyPage::OnKillActive();
    CConfigApp& app = config_app();
    // An emptied field leaves the former stored value alone, so the next activation brings that
    // value back.
    if (!m_recordType.empty()) app.m_recordType = m_recordType;
    if (!m_userName.empty()) app.WriteProfileString(kSchemaSection, "User Name", m_userName.c_str());
    if (!m_schemaName.empty()) app.WriteProfileString(kSchemaSection, "Schema Name", m_schemaName.c_str());
    if (!m_formName.empty()) app.WriteProfileString(kSchemaSection, "Form Name", m_formName.c_str());
    return ok;
}

void CTavrelPage::UpdateTrackerSchema() {
    UpdateData(TRUE);
    if (m_userName.empty()) return void(show_message(121));
    if (m_schemaName.empty()) return void(show_message(122));
    if (m_recordType.empty()) return void(show_message(123));
    if (m_formName.empty()) return void(show_message(124));
    SchemaValues values{m_userName, m_password, m_schemaName, m_recordType, m_formName};
    if (has_control_characters(values)) return void(show_message(IDS_CONTROL_CHARACTERS));

    ui::CWaitCursor wait;
    std::string tool = find_load_tool();
    if (tool.empty()) return void(show_message(125));
    if (!tool_exists(tool)) return void(show_message(126, ui::MB_OK, tool));
    std::string command = load_tool_command(tool, values);

    std::string program_dir = win::executable_dir().string();
    std::string schema_file = (std::filesystem::path(program_dir) / "tvschema.txt").string();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(schema_file, ec)) return void(show_message(128, ui::MB_OK, schema_file));

    char temp[260] = {};
    DWORD length = GetTempPathA(sizeof temp, temp);
    if (length == 0 || length >= sizeof temp) return void(show_message(130));

    bool written = false;
    int status = run_batch_file(temp, batch_file_text(program_dir, command), values.password, written);
    if (!written) return void(show_message(130));
    if (status != 0)
        show_message(131);
    else
        show_message(133, ui::MB_OK | ui::MB_ICONINFORMATION);
}

}  // namespace tvconfig
