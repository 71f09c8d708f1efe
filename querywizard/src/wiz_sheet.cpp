#include "wiz_sheet.h"

#include <strings.h>

#include <algorithm>
#include <unordered_map>

#include "messages.h"
#include "morvex/cmd/cmd_api.h"
#include "morvex/cmd/cmd_utl.h"
#include "morvex/gu.h"
#include "morvex/vob_utl.h"
#include "request_search.h"
#include "resource_ids.h"
#include "wizard_state.h"

namespace tvquery {

namespace {

constexpr int kMtLabelType = 20;

// Splits at backslashes and drops empty parts, so leading or doubled separators add nothing: \proj
// gives one part, \proj\src gives two. RunQuery uses this count to tell a VOB from a directory
// below it.
std::vector<std::string> path_parts(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// The VOB of a chosen element's top-level path: a VOB tag for a dynamic view;
// for a snapshot view a load scope, which may lie below its VOB's root
// ("\proj\src"), so the VOB that holds it in the view. Message 111 when
// neither resolves.
bool resolve_vob(const std::string& root, const std::string& path, vob_t& vob) {
    auto resolve = [&vob](const std::string& text) {
        return vob_resolve_general(text.c_str(), VOB_OBJSEL_VOB, 0, 0, &vob, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr) == 0;
    };
    if (resolve(path) || (!root.empty() && resolve(HostPath(root, path)))) return true;
    show_text(load_text(IDS_NO_VOB_HANDLE) + path + ".");
    return false;
}

void ListLabelTypes(const std::string& root, const std::string& path, std::vector<std::string>& out) {
    vob_t vob = 0;
    if (!resolve_vob(root, path, vob)) return;
    dbid_t* ids = nullptr;
    char** names = nullptr;
    int count = 0;
    if (cmd_utl_get_types(wizard_area(), vob, kMtLabelType, 0, &ids, &names, &count) != 0) return;
    for (int i = 0; i < count; ++i) {
        int occurs = 0;
        if (vob_type_get_occurs(vob, ids[i], &occurs) == 0 && occurs == 1) out.emplace_back(names[i]);
    }
}

void ListTypesOfKind(const std::string& root, const std::string& path, const char* kind,
                     std::vector<std::string>& out) {
    vob_t vob = 0;
    if (!resolve_vob(root, path, vob)) return;
    int mtype = vob_utl_objsel_kind_to_mtype(vob_utl_str_to_objsel_kind(kind));
    dbid_t* ids = nullptr;
    char** names = nullptr;
    int count = 0;
    if (cmd_utl_get_types(wizard_area(), vob, mtype, 0, &ids, &names, &count) != 0) return;
    for (int i = 0; i < count; ++i) out.emplace_back(names[i]);
}

}  // namespace

// Chooses by the page's class, not by its index, so reordering the pages keeps the topics right. A
// null page fails every cast and gives null, and OnHelp then opens nothing.
const char* HelpTopic(const ui::CPropertyPage* page) {
    if (dynamic_cast<const CWizPage1*>(page)) return "mxint_tv/select_view.htm";
    if (dynamic_cast<const CWizPage2*>(page)) return "mxint_tv/select_elements.htm";
    if (dynamic_cast<const CWizPage3*>(page)) return "mxint_tv/base_config.htm";
    if (dynamic_cast<const CWizPage4*>(page)) return "mxint_tv/final_config.htm";
    if (dynamic_cast<const CWizPage5*>(page)) return "mxint_tv/config_vobs.htm";
    if (dynamic_cast<const CWizPage6*>(page)) return "mxint_tv/results.htm";
    return nullptr;
}

CWizPropSheet::CWizPropSheet() : ui::CPropertySheet(IDS_SHEET_CAPTION, nullptr, 0) {
    AddPage(&m_page1);
    AddPage(&m_page2);
    AddPage(&m_page3);
    AddPage(&m_page4);
    AddPage(&m_page6);
    SetWizardMode();
}

BOOL CWizPropSheet::OnInitDialog() {
    BOOL result = ui::CPropertySheet::OnInitDialog();
    ui::CWnd* cancel = GetDlgItem(ui::IDCANCEL);
    ui::CWnd* next = GetDlgItem(ui::ID_WIZNEXT);
    ui::CWnd* back = GetDlgItem(ui::ID_WIZBACK);
    if (!cancel || !next || !back) return result;
    ui::CRect cancel_rect, next_rect, back_rect;
    cancel->GetWindowRect(&cancel_rect);
    next->GetWindowRect(&next_rect);
    back->GetWindowRect(&back_rect);
    // GetWindowRect gives screen coordinates, but SetWindowPos places a child window in its
    // parent's client coordinates.
    ScreenToClient(&cancel_rect);
    ScreenToClient(&next_rect);
    ScreenToClient(&back_rect);
    // Back and Next move one button's step to the left, so that Finish takes
    // Next's place and Cancel stays free: Back, Next, Finish, Cancel.
    int d = cancel_rect.left - next_rect.left;
    // With Next at 200 and Cancel at 290, d is 90: Next moves to 110, and a Back button at 120
    // moves to 30. The zero width and height are ignored because of SWP_NOSIZE.
    back->SetWindowPos(nullptr, back_rect.left - d, back_rect.top, 0, 0,
                       ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    next->SetWindowPos(nullptr, next_rect.left - d, next_rect.top, 0, 0,
                       ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    if (ui::CWnd* finish = GetDlgItem(ui::ID_WIZFINISH)) {
        finish->EnableWindow(FALSE);
        finish->ShowWindow(ui::SW_SHOW);
    }
    return result;
}

void CWizPropSheet::OnHelp() {
    if (const char* topic = HelpTopic(GetActivePage())) gu_help(nullptr, topic, GU_HELP_TOPIC, 0);
}

void CWizPropSheet::RunQuery() {
    ui::CWaitCursor wait;
    m_results.clear();
    std::vector<std::string> texts = m_page2.ElementTexts();
    std::vector<std::string> tops = m_page2.TopLevelPaths();
    std::string root = m_page1.GetSelectedViewRoot();
    std::string base = m_page3.BuildBaseSelector();
    std::string final_selector = m_page4.BuildFinalSelector();
    if (final_selector.empty()) root = m_page4.GetFinalViewRoot();
    // A tracker that cannot be reached is announced once per search.
    AllowTrackerRetry();
    if (!texts.empty()) {
        // The record type is read through the element's pathname in the
        // view, which does not depend on the current folder.
        std::string current = GetRecordType(HostPath(root, texts.front()));
        RequestLinks links;
        std::vector<std::string> shown;
        std::unordered_map<std::string, CTavrelRecord*> by_id;   // the results, found without a scan
        for (std::size_t i = 0; i < texts.size(); ++i) {
            std::string pathname = HostPath(root, texts[i]);
            std::string type = GetRecordType(pathname);
            if (type != current) {
                show_message(IDS_MULTIPLE_RECORD_TYPES);
                current = type;
            }
            // Only a VOB itself stands for all its elements; a snapshot
            // view's load scope below it is searched as the element it is.
            bool whole_vob = texts[i] == tops[i] && path_parts(texts[i]).size() == 1;
            links.ids.clear();
            FindResult found = FindRequestIds(pathname, whole_vob, base, final_selector, links);
            // A selector that names nothing fails every element of its VOB
            // alike: each distinct message is shown once.
            if (found.status != 0 && std::find(shown.begin(), shown.end(), found.message) == shown.end()) {
                shown.push_back(found.message);
                show_text(found.message);
            }
            for (const std::string& id : links.ids) {
                if (auto same = by_id.find(id); same != by_id.end()) {
                    ++same->second->occurrences;
                    continue;
                }
                m_results.push_back(std::make_unique<CTavrelRecord>(current, id));
                by_id.emplace(id, m_results.back().get());
            }
        }
    }
    // Every platform result has been copied out; the area is emptied so that
    // repeated searches do not grow it without end.
    stg_free_area(wizard_area(), 1);
    SetActivePage(&m_page6);
}

void CWizPropSheet::FillTypeCombo(ui::CComboBox& combo, const char* kind) {
    ui::CWaitCursor wait;
    combo.ResetContent();
    bool labels = std::string(kind) == "lbtype";
    const std::string root = m_page1.GetSelectedViewRoot();
    for (const std::string& path : m_page2.TopLevelPaths()) {
        std::vector<std::string> names;
        if (labels)
            ListLabelTypes(root, path, names);
        else
            ListTypesOfKind(root, path, kind, names);
        for (const std::string& name : names)
            if (combo.FindStringExact(-1, name) == ui::CB_ERR) combo.AddString(name);
    }
    stg_free_area(wizard_area(), 1);
}

// The records are owned by m_results, so pointers taken from results() dangle after this call.
void CWizPropSheet::FinishCleanup() {
    m_results.clear();
    m_page2.DeleteStoredPaths();
}

}  // namespace tvquery
