#include "morvex_page.h"

#include <algorithm>

#include "config_app.h"
#include "definition_reader.h"
#include "messages.h"
#include "platform_calls.h"
#include "resource_ids.h"
#include "ui/app.h"

namespace tvconfig {

namespace {

constexpr const char* kDefaultWindowsPath = "TVMX\\config.pl";
constexpr const char* kDefaultUnixPath = "TVMX/config.pl";
constexpr std::size_t kAreaSize = 4096;

// A trigger type's definition fetched from the VOB; freed with the object.
struct FetchedDefinition {
    cmd_type_info_t info{};
    bool fetched = false;
    ~FetchedDefinition() {
        if (fetched) cmd_utl_free_type_info(&info);
    }
    // Keeps the order of the definition, which matters to the readers: the checkin policy comes
    // from the first action and the flavour from later ones too. A definition that was not fetched
    // gives an empty list.
    std::vector<Action> actions() const {
        std::vector<Action> out;
        if (!fetched || !info.trtype) return out;
        for (int i = 0; i < info.trtype->action_count; ++i) {
            const vob_trtype_action_t& a = info.trtype->actions[i];
            out.push_back({a.kind, a.text ? a.text : ""});
        }
        return out;
    }
};

bool fetch(const std::string& name, vob_t vob, dbid_t id, stg_area_t area, FetchedDefinition& out) {
    out.fetched = cmd_utl_get_type_info(name.c_str(), vob, id, kTriggerType, 1, area, &out.info) == 0;
    return out.fetched;
}

std::vector<std::string> checked_items(const ui::CCheckListBox& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetCheck(i) == 1) names.push_back(list.GetText(i));
    return names;
}

}  // namespace

CMorvexPage::CMorvexPage() : ui::CPropertyPage(IDD_MORVEX_PAGE) {
    // One area serves the type lists, the fetched definitions and the command lines that
    // ApplyVobSettings runs.
    m_area = stg_create_area(kAreaSize);
    if (!m_area) show_message(107);

    for (int id : {IDC_CHECKIN_NEVER, IDC_CHECKIN_OPTIONAL, IDC_CHECKIN_REQUIRED, IDC_CHECKOUT_NEVER,
                   IDC_CHECKOUT_PROMPT, IDC_BRANCH_ALL, IDC_ELEMENT_ALL, IDC_WINDOWS_V1, IDC_WINDOWS_V2, IDC_UNIX_V1,
                   IDC_UNIX_V2, IDC_WINDOWS_CENTRAL, IDC_UNIX_CENTRAL})
        On(id, ui::BN_CLICKED, &CMorvexPage::OnPolicyClicked);
    On(IDC_BRANCH_SELECTED, ui::BN_CLICKED, [this] { OnRestrictionSelected(IDC_BRANCH_SELECTED); });
    On(IDC_ELEMENT_SELECTED, ui::BN_CLICKED, [this] { OnRestrictionSelected(IDC_ELEMENT_SELECTED); });
    On(IDC_RECORD_TYPE, ui::EN_CHANGE, [this] { SetPageModified(true); });
    for (int id : {IDC_BRANCH_LIST, IDC_ELEMENT_LIST}) {
        On(id, ui::LBN_SELCHANGE, [this] { SetPageModified(true); });
        // A click on a mark of the selected item changes no selection.
        On(id, ui::CLBN_CHKCHANGE, [this] { SetPageModified(true); });
    }
    for (int id : {IDC_WINDOWS_PATH, IDC_UNIX_PATH}) {
        On(id, ui::EN_CHANGE, [this, id] { OnPathChanged(id); });
        On(id, ui::EN_KILLFOCUS, [this, id] { OnPathLeft(id); });
    }
    On(IDC_BRANCH_SELECT_ALL, ui::BN_CLICKED, [this] { SetAllBranchChecks(1); });
    On(IDC_BRANCH_CLEAR_ALL, ui::BN_CLICKED, [this] { SetAllBranchChecks(0); });
    On(IDC_RESTORE, ui::BN_CLICKED, [this] {
        if (m_vobTag.empty()) return;
        LoadVobSettings();
        UpdateControlStates();
    });
    On(IDC_APPLY_VOB, ui::BN_CLICKED, [this] {
        if (!m_vobTag.empty() && m_modified) ApplyVobSettings();
    });
    OnEvent(IDC_VOB_LIST, CMXVobListBox::kSelectionChanged, &CMorvexPage::OnVobSelChange);
}

CMorvexPage::~CMorvexPage() { stg_delete_area(&m_area); }

void CMorvexPage::DoDataExchange(ui::CDataExchange* pDX) {
    ui::DDX_Control(pDX, IDC_VOB_LIST, m_vobList);
    ui::DDX_Control(pDX, IDC_BRANCH_LIST, m_branchList);
    ui::DDX_Control(pDX, IDC_ELEMENT_LIST, m_elementList);
    ui::DDX_Radio(pDX, IDC_CHECKOUT_NEVER, m_checkoutPolicy);
    // A radio member holds the position of the chosen button in its group, counted from the id
    // given here: m_checkinPolicy 2 is IDC_CHECKIN_REQUIRED, and -1 means no button.
    ui::DDX_Radio(pDX, IDC_CHECKIN_NEVER, m_checkinPolicy);
    ui::DDX_Radio(pDX, IDC_BRANCH_ALL, m_branchRestriction);
    ui::DDX_Radio(pDX, IDC_ELEMENT_ALL, m_elementRestriction);
    ui::DDX_Text(pDX, IDC_RECORD_TYPE, m_recordType);
    ui::DDX_Radio(pDX, IDC_WINDOWS_V1, m_windowsFlavour);
    ui::DDX_Radio(pDX, IDC_UNIX_V1, m_unixFlavour);
    ui::DDX_Text(pDX, IDC_WINDOWS_PATH, m_windowsPath);
    ui::DDX_Text(pDX, IDC_UNIX_PATH, m_unixPath);
    ui::DDX_Check(pDX, IDC_WINDOWS_CENTRAL, m_windowsCentral);
    ui::DDX_Check(pDX, IDC_UNIX_CENTRAL, m_unixCentral);
}

BOOL CMorvexPage::OnInitDialog() {
    // The base call comes first because it runs DoDataExchange, which attaches m_vobList and the
    // two check lists to their controls; the lines below use them.
    ui::CPropertyPage::OnInitDialog();
    m_font.ApplyToPage(this);
    m_vobList.FillList();
    ResetVobSettings();
    return TRUE;
}

BOOL CMorvexPage::OnApply() {
    if (!m_vobTag.empty() && m_modified) {
        ApplyVobSettings();
        // ApplyVobSettings returns no result. It clears m_modified only at its end, so a mark
        // still set here means that one of its checks stopped it.
        if (m_modified) return FALSE;
    }
    return ui::CPropertyPage::OnApply();
}

void CMorvexPage::OnDestroy() { stg_delete_area(&m_area); }

void CMorvexPage::SetPageModified(bool modified) {
    m_modified = modified;
    SetModified(modified ? TRUE : FALSE);
    Enable(IDC_RESTORE, modified);
}

void CMorvexPage::Enable(int id, bool enable) {
    if (ui::CWnd* c = GetDlgItem(id)) c->EnableWindow(enable ? TRUE : FALSE);
}

bool CMorvexPage::Enabled(int id) const {
    ui::CWnd* c = GetDlgItem(id);
    return c && c->IsWindowEnabled();
}

void CMorvexPage::OnPolicyClicked() {
    UpdateControlStates();
    SetPageModified(true);
}

void CMorvexPage::OnRestrictionSelected(int restriction_id) {
    bool branch = restriction_id == IDC_BRANCH_SELECTED;
    // The member still holds the choice from before the click, as UpdateData has not run yet. It
    // must be read before UpdateControlStates refreshes it.
    int was = branch ? m_branchRestriction : m_elementRestriction;
    // Under "all types" CheckMarksFor has marked every item, so a switch to "selected" starts from
    // an empty list. A second click on "selected" finds 1 here and keeps the user's marks.
    if (was == 0) {
        ui::CCheckListBox& list = branch ? m_branchList : m_elementList;
        for (int i = 0; i < list.GetCount(); ++i) list.SetCheck(i, 0);
    }
    UpdateControlStates();
    SetPageModified(true);
}

void CMorvexPage::OnPathChanged(int edit_id) {
    std::string& path = edit_id == IDC_WINDOWS_PATH ? m_windowsPath : m_unixPath;
    // Tests the member, not the edit control. While the user types, the member keeps its last
    // exchanged value, so clearing the field to type a new path does not bring the default back at
    // once.
    if (path.empty()) {
        path = edit_id == IDC_WINDOWS_PATH ? kDefaultWindowsPath : kDefaultUnixPath;
        SetDlgItemText(edit_id, path);
    }
    SetPageModified(true);
}

void CMorvexPage::OnPathLeft(int edit_id) {
    // Refreshes the member first, so a field left empty is seen as empty and gets its default
    // path.
    UpdateData(TRUE);
    OnPathChanged(edit_id);
}

void CMorvexPage::SetAllBranchChecks(int check) {
    for (int i = 0; i < m_branchList.GetCount(); ++i) m_branchList.SetCheck(i, check);
    SetPageModified(true);
}

void CMorvexPage::CheckMarksFor(ui::CCheckListBox& list, bool group_enabled, bool list_enabled) {
    // An enabled list belongs to the user and keeps its marks. A disabled one only mirrors the
    // policy: all marked when the group is enabled (all types apply), none marked when it is not.
    if (group_enabled && list_enabled) return;
    int mark = group_enabled ? 1 : 0;
    for (int i = 0; i < list.GetCount(); ++i) list.SetCheck(i, mark);
}

void CMorvexPage::UpdateControlStates() {
    UpdateData(TRUE);
    const bool vob = !m_vobTag.empty();
    for (int id : {IDC_CHECKOUT_GROUP, IDC_CHECKOUT_NEVER, IDC_CHECKOUT_PROMPT, IDC_CHECKIN_GROUP, IDC_CHECKIN_NEVER,
                   IDC_CHECKIN_OPTIONAL, IDC_CHECKIN_REQUIRED})
        Enable(id, vob);

    // With both policies at 0, or none chosen (-1), nothing below the policy groups applies.
    // Checkout 1 with checkin 0 is enough to make the rest active.
    const bool active = vob && (m_checkoutPolicy > 0 || m_checkinPolicy > 0);
    // Sampled before the loop below enables the field; afterwards the change from disabled to
    // enabled could no longer be seen.
    const bool record_type_was_enabled = Enabled(IDC_RECORD_TYPE);
    for (int id : {IDC_BRANCH_GROUP, IDC_BRANCH_ALL, IDC_BRANCH_SELECTED, IDC_ELEMENT_GROUP, IDC_ELEMENT_ALL,
                   IDC_ELEMENT_SELECTED, IDC_RECORD_TYPE_GROUP, IDC_RECORD_TYPE, IDC_WINDOWS_GROUP, IDC_WINDOWS_V1,
                   IDC_WINDOWS_V2, IDC_UNIX_GROUP, IDC_UNIX_V1, IDC_UNIX_V2})
        Enable(id, active);
    const bool branch_list = active && m_branchRestriction == 1;
    const bool element_list = active && m_elementRestriction == 1;
    for (int id : {IDC_BRANCH_LIST, IDC_BRANCH_SELECT_ALL, IDC_BRANCH_CLEAR_ALL}) Enable(id, branch_list);
    Enable(IDC_ELEMENT_LIST, element_list);
    for (int id : {IDC_WINDOWS_PATH, IDC_WINDOWS_PATH_LABEL, IDC_WINDOWS_CENTRAL})
        Enable(id, active && m_windowsFlavour == kV2);
    for (int id : {IDC_UNIX_PATH, IDC_UNIX_PATH_LABEL, IDC_UNIX_CENTRAL}) Enable(id, active && m_unixFlavour == kV2);

    // Fills in the shared default only when the field has just become enabled, so later clicks do
    // not overwrite what the user typed.
    if (!record_type_was_enabled && active) m_recordType = config_app().m_recordType;

    CheckMarksFor(m_branchList, active, branch_list);
    CheckMarksFor(m_elementList, active, element_list);

    if (!active) {
        m_branchRestriction = 0;
        m_elementRestriction = 0;
        m_recordType.clear();
    }
    // Shows the members changed above. Without it the next UpdateData(TRUE) would read the old
    // control contents back.
    UpdateData(FALSE);
}

PolicySettings CMorvexPage::policy_settings() {
    PolicySettings s;
    s.vob = m_vobTag;
    // No chosen button (-1) counts as 0, "never prompt"; the flavours below turn -1 into kV2.
    s.checkout = std::max(m_checkoutPolicy, 0);
    s.checkin = std::max(m_checkinPolicy, 0);
    s.windows_flavour = m_windowsFlavour == kV1 ? kV1 : kV2;
    s.unix_flavour = m_unixFlavour == kV1 ? kV1 : kV2;
    s.windows_path = m_windowsPath;
    s.unix_path = m_unixPath;
    s.windows_central = m_windowsCentral == 1;
    s.unix_central = m_unixCentral == 1;
    s.branch_selected = m_branchRestriction == 1;
    // The names are taken only for "selected": under "all types" every item is marked for display,
    // and those marks are no restriction.
    if (s.branch_selected) s.branch_types = checked_items(m_branchList);
    s.element_selected = m_elementRestriction == 1;
    if (s.element_selected) s.element_types = checked_items(m_elementList);
    s.record_type = m_recordType;
    return s;
}

void CMorvexPage::ApplyVobSettings() {
    ui::CWaitCursor wait;
    UpdateData(TRUE);
    PolicySettings s = policy_settings();

    if (s.unix_flavour == kV1 && !m_unixV1NoticeShown) {
        show_message(137);
        m_unixV1NoticeShown = true;
    }
    if (s.windows_flavour == kV2 && s.windows_central && !is_unc_path(s.windows_path)) {
        show_message(135, ui::MB_OK, s.windows_path);
        return;
    }
    if (s.unix_flavour == kV2 && s.unix_central && !is_unix_absolute_path(s.unix_path)) {
        show_message(136, ui::MB_OK, s.unix_path);
        return;
    }
    if (checkout_only(s) && (s.windows_flavour == kV1 || s.unix_flavour == kV1)) show_message(134);
    if (s.branch_selected && s.branch_types.empty()) {
        show_message(108);
        return;
    }
    if (s.element_selected && s.element_types.empty()) {
        show_message(109);
        return;
    }
    if (needs_record_type(s) && s.record_type.empty()) {
        show_message(110);
        return;
    }
    // The record type becomes a program argument in every developer's
    // checkout and checkin; the other texts are words of the lines below.
    if (!is_valid_record_type(s.record_type)) {
        show_message(IDS_RECORD_TYPE_RULE, ui::MB_OK, s.record_type);
        return;
    }
    if (auto bad = unsafe_value(s)) {
        show_message(IDS_UNSAFE_VALUE, ui::MB_OK, *bad);
        return;
    }
    // The VOB's actions are the only store of the policy: a path that would
    // read back otherwise corrupts it at the next load and apply.
    if (auto bad = unreadable_script_path(s)) {
        show_message(IDS_UNREADABLE_PATH, ui::MB_OK, *bad);
        return;
    }

    write_policy(
        s, [this](const std::string& line) { return cmdsyn_exec(line.c_str(), m_area); },
        [](unsigned message) { show_message(message); });

    if (!s.record_type.empty()) config_app().m_recordType = s.record_type;
    SetPageModified(false);
}

// Fills two parallel vectors, so ids[i] and names[i] describe the same type. A null name becomes
// an empty text rather than being dropped, which would shift the pairs. On failure out is left
// empty, and callers can still loop over it.
bool CMorvexPage::GetVobTypeList(vob_t vob, const std::string& word, TypeList& out) {
    out = {};
    dbid_t* ids = nullptr;
    char** names = nullptr;
    int count = 0;
    if (cmd_utl_get_types(m_area, vob, meta_type_of(word), 0, &ids, &names, &count) != 0) return false;
    for (int i = 0; i < count; ++i) {
        out.ids.push_back(ids[i]);
        out.names.emplace_back(names[i] ? names[i] : "");
    }
    return true;
}

void CMorvexPage::LoadVobSettings() {
    ui::CWaitCursor wait;
    m_unixV1NoticeShown = false;
    m_windowsCentral = 0;
    m_unixCentral = 0;

    vob_t vob = 0;
    if (resolve_vob(m_vobTag, &vob) != 0) {
        ResetVobSettings();
        show_message(115);
        return;
    }
    // Starting values for a VOB without the integration's trigger types; each one is replaced only
    // where a definition says otherwise.
    m_windowsFlavour = kV2;
    m_unixFlavour = kV2;
    m_checkoutPolicy = 0;
    m_checkinPolicy = 0;

    FetchedDefinition checkout_def, checkin_def;
    TypeList triggers;
    if (!GetVobTypeList(vob, "trtype", triggers)) {
        show_message(116);
    } else {
        auto co = std::find(triggers.names.begin(), triggers.names.end(), kCheckoutType);
        if (co != triggers.names.end()) {
            // The checkout choice has just two values, so the presence of the type is enough; its
            // text is not needed for the policy.
            m_checkoutPolicy = 1;
            fetch(*co, vob, triggers.ids[co - triggers.names.begin()], m_area, checkout_def);
        }
        auto ci = std::find(triggers.names.begin(), triggers.names.end(), kCheckinType);
        if (ci != triggers.names.end() && fetch(*ci, vob, triggers.ids[ci - triggers.names.begin()], m_area, checkin_def)) {
            std::vector<Action> actions = checkin_def.actions();
            // A definition without actions is read as an empty text and so gives 1, optional. The
            // policy can also be 0 with the type present, when its first action has -silent.
            m_checkinPolicy = checkin_policy_of(actions.empty() ? std::string() : actions.front().text);
        }
    }
    // The checkin definition is preferred for flavour, paths, record type and restrictions; the
    // checkout one stands in when no checkin definition was fetched.
    const FetchedDefinition* def = checkin_def.fetched ? &checkin_def : checkout_def.fetched ? &checkout_def : nullptr;

    m_recordType = config_app().m_recordType;
    m_windowsPath = kDefaultWindowsPath;
    m_unixPath = kDefaultUnixPath;

    std::vector<Action> actions = def ? def->actions() : std::vector<Action>{};
    FlavourRead win = flavour_of(actions, kWindowsAction);
    // A platform without an action keeps V2 and the default path. With V1 the default path stays
    // as well, ready for a switch to V2.
    if (win.seen) {
        m_windowsFlavour = win.flavour;
        if (win.flavour == kV2) {
            m_windowsPath = win.path;
            m_windowsCentral = win.central ? 1 : 0;
        }
    }
    FlavourRead unx = flavour_of(actions, kUnixAction);
    if (unx.seen) {
        m_unixFlavour = unx.flavour;
        if (unx.flavour == kV2) {
            m_unixPath = unx.path;
            m_unixCentral = unx.central ? 1 : 0;
        }
    }
    if (def) m_recordType = record_type_of(actions);
    // Falls back in steps: the definition, then the type last confirmed, then the string table's
    // default.
    if (m_recordType.empty()) m_recordType = config_app().m_recordType;
    if (m_recordType.empty()) m_recordType = ui::LoadUiString(IDS_DEFAULT_RECORD_TYPE);
    // Has to precede UpdateControlStates, which copies the application's type into m_recordType
    // when the field becomes enabled. Without this line the type just read from the VOB could be
    // replaced by an older one.
    if (!m_recordType.empty()) config_app().m_recordType = m_recordType;

    std::vector<vob_trtype_restriction_t> restrictions;
    if (def && def->info.trtype)
        restrictions.assign(def->info.trtype->restrictions,
                            def->info.trtype->restrictions + def->info.trtype->restriction_count);

    m_branchList.ResetContent();
    m_branchRestriction = 0;
    TypeList branches;
    if (!GetVobTypeList(vob, "brtype", branches)) show_message(117);
    for (const std::string& name : branches.names) m_branchList.AddString(name);
    for (const auto& r : restrictions) {
        // A restriction is a pair of meta-type and type id. Both kinds share one list, so each
        // loop picks its own; an id that is not among the VOB's types is passed over.
        if (r.first != kBranchType) continue;
        auto it = std::find(branches.ids.begin(), branches.ids.end(), dbid_t(r.second));
        if (it == branches.ids.end()) continue;
        // The position in branches.ids serves as the list index because the branch list is not
        // sorted and was filled in the same order. A Sorted style in its template would put the
        // marks on wrong items.
        m_branchList.SetCheck(int(it - branches.ids.begin()), 1);
        m_branchRestriction = 1;
    }

    m_elementList.ResetContent();
    m_elementRestriction = 0;
    TypeList elements;
    if (!GetVobTypeList(vob, "eltype", elements)) show_message(118);
    for (const std::string& name : elements.names) m_elementList.AddString(name);
    for (const auto& r : restrictions) {
        if (r.first != kElementType) continue;
        auto it = std::find(elements.ids.begin(), elements.ids.end(), dbid_t(r.second));
        if (it == elements.ids.end()) continue;
        // The list is sorted: the mark goes to the item that shows the type's name.
        int index = m_elementList.FindStringExact(-1, elements.names[it - elements.ids.begin()]);
        if (index >= 0) m_elementList.SetCheck(index, 1);
        m_elementRestriction = 1;
    }

    // Must come before UpdateControlStates, whose first step reads the controls and would
    // overwrite everything loaded above.
    UpdateData(FALSE);
    UpdateControlStates();
    stg_free_area(m_area, 1);
    // Last, because filling the edit fields can fire their change handlers, which mark the page as
    // modified.
    SetPageModified(false);
}

void CMorvexPage::ResetVobSettings() {
    m_checkoutPolicy = 0;
    m_checkinPolicy = 0;
    m_branchRestriction = 0;
    m_elementRestriction = 0;
    m_branchList.ResetContent();
    m_elementList.ResetContent();
    m_recordType.clear();
    m_windowsFlavour = kV2;
    m_unixFlavour = kV2;
    m_windowsCentral = 0;
    m_unixCentral = 0;
    UpdateData(FALSE);
    UpdateControlStates();
    SetPageModified(false);
}

// Returns true when the caller may leave the current VOB. Yes applies and succeeds only if the
// mark is cleared, No drops the changes and the tag, and any other answer keeps both.
bool CMorvexPage::QuerySaveVobSettings() {
    if (m_vobTag.empty() || !m_modified) return true;
    switch (show_message(119, ui::MB_YESNOCANCEL, m_vobTag)) {
    case ui::IDYES:
        ApplyVobSettings();
        return !m_modified;
    case ui::IDNO:
        SetPageModified(false);
        m_vobTag.clear();
        return true;
    default:
        return false;
    }
}

bool CMorvexPage::ChangeVob(const std::string& tag) {
    // On refusal the old tag stays in place, and OnVobSelChange relies on it to restore the
    // selection.
    if (!QuerySaveVobSettings()) return false;
    m_vobTag = tag;
    if (tag.empty())
        ResetVobSettings();
    else
        LoadVobSettings();
    return true;
}

void CMorvexPage::OnVobSelChange() {
    long index = m_vobList.GetSelectedIndex();
    if (index < 0) {
        m_vobTag.clear();
        return;
    }
    if (ChangeVob(m_vobList.GetItemText(index))) return;
    // The change was refused, but the list already shows the new item. The old one is found again
    // by its tag, as its index was not kept.
    long count = m_vobList.GetItemCount();
    for (long i = 0; i < count; ++i) {
        if (m_vobList.GetItemText(i) == m_vobTag) {
            m_vobList.SetSelectedIndex(i);
            break;
        }
    }
}

}  // namespace tvconfig
