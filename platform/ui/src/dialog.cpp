#include "ui/dialog.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "src/list_helpers.h"
#include "src/ui_log.h"
#include "src/window_init.h"
#include "ui/backend.h"
#include "ui/hosted.h"
#include "ui/message_box.h"

namespace ui {

namespace {

// Several kinds share a class, so the caller must still set the exact kind. A hosted control
// starts as a plain CWnd and gets its content later through set_hosted().
std::unique_ptr<CWnd> make_control(ControlKind kind) {
    switch (kind) {
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
        case ControlKind::GroupBox: return std::make_unique<CButton>();
        case ControlKind::Static:
        case ControlKind::Picture: return std::make_unique<CStatic>();
        case ControlKind::Edit: return std::make_unique<CEdit>();
        case ControlKind::ComboBox: return std::make_unique<CComboBox>();
        case ControlKind::ListBox: return std::make_unique<CListBox>();
        case ControlKind::CheckListBox: return std::make_unique<CCheckListBox>();
        case ControlKind::ListView: return std::make_unique<CListCtrl>();
        case ControlKind::TreeView: return std::make_unique<CTreeCtrl>();
        case ControlKind::Hosted: return std::make_unique<CWnd>();
    }
    return std::make_unique<CWnd>();
}

// Whether `member` can stand for a control made for `kind`.
bool fits(ControlKind kind, const CWnd& member) {
    switch (kind) {
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
        case ControlKind::GroupBox: return dynamic_cast<const CButton*>(&member) != nullptr;
        case ControlKind::Static:
        case ControlKind::Picture: return dynamic_cast<const CStatic*>(&member) != nullptr;
        case ControlKind::Edit: return dynamic_cast<const CEdit*>(&member) != nullptr;
        case ControlKind::ComboBox: return dynamic_cast<const CComboBox*>(&member) != nullptr;
        case ControlKind::ListBox:
            // CCheckListBox is also a CListBox, so the first cast alone would accept it in place
            // of a plain list.
            return dynamic_cast<const CListBox*>(&member) != nullptr &&
                   dynamic_cast<const CCheckListBox*>(&member) == nullptr;
        case ControlKind::CheckListBox: return dynamic_cast<const CCheckListBox*>(&member) != nullptr;
        case ControlKind::ListView: return dynamic_cast<const CListCtrl*>(&member) != nullptr;
        case ControlKind::TreeView: return dynamic_cast<const CTreeCtrl*>(&member) != nullptr;
        case ControlKind::Hosted: return true;
    }
    return false;
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : template_id_(templateId) {
    set_window_type(WindowType::Dialog);
}

// Only the address of the template is kept, so tmpl must outlive the dialog.
CDialog::CDialog(const DialogTemplate& tmpl, CWnd* parent) : template_id_(tmpl.id), tmpl_(&tmpl) {
    set_window_type(WindowType::Dialog);
}

// A derived class's part is already gone at this point, so the OnDestroy() reached from here is
// CDialog's own. A class that needs its override to run must destroy the window earlier.
CDialog::~CDialog() {
    if (IsWindow()) DestroyWindow();
}

// A failed lookup is not cached, so a template registered later is still found.
const DialogTemplate* CDialog::GetTemplate() const {
    if (!tmpl_) tmpl_ = find_dialog_template(template_id_);
    return tmpl_;
}

// Needs a template; CreateFromTemplate() checks for one before calling this.
void CDialog::create_controls() {
    const DialogTemplate* t = GetTemplate();
    CFont font;
    // CreatePointFont takes tenths of a point, so 9 points is passed as 90.
    font.CreatePointFont(t->font_points * 10, t->font_face ? t->font_face : "");
    for (const ControlTemplate& ct : t->controls) {
        std::unique_ptr<CWnd> c = make_control(ct.kind);
        // Set explicitly because the constructors give only a default: a CButton made for a check
        // box starts out as a push button.
        c->set_control_kind(ct.kind);
        c->set_id(ct.id);
        c->set_styles(ct.styles);
        c->SetWindowText(template_text(ct));   // not yet a window: no notification
        // Right and bottom are converted as edges, not as widths added to the left and top.
        // Controls that touch in the template therefore share the same pixel edge after rounding.
        c->set_rect(CRect(dlu_to_px_x(ct.x), dlu_to_px_y(ct.y), dlu_to_px_x(ct.x + ct.cx),
                          dlu_to_px_y(ct.y + ct.cy)));
        c->EnableWindow(!(ct.styles & style::Disabled));
        c->ShowWindow((ct.styles & style::Hidden) ? SW_HIDE : SW_SHOW);
        c->SetFont(&font);
        if (ct.kind == ControlKind::Hosted) c->set_hosted(make_hosted_control(ct.text ? ct.text : ""));
        // The child list gets a plain pointer, while owned_controls_ keeps the object alive.
        attach_child(c.get());
        owned_controls_.push_back(std::move(c));
    }
    SetFont(&font);
    set_rect(CRect(0, 0, dlu_to_px_x(t->cx), dlu_to_px_y(t->cy)));
    // A title set before creation wins over the template's.
    if (GetWindowText().empty()) SetWindowText(template_title(*t));
    // Done last, so that filling in the controls above does not count as changes to live windows.
    for (CWnd* child : children()) child->set_created(true);
}

BOOL CDialog::CreateFromTemplate(CWnd* parent) {
    if (IsWindow()) return TRUE;
    if (!GetTemplate()) {
        report_failure("no dialog template " + std::to_string(template_id_) + " is registered");
        return FALSE;
    }
    ended_ = false;
    result_ = 0;
    if (parent) parent->attach_child(this);
    create_controls();
    set_created(true);
    try {
        detail::WindowInitScope making;
        OnInitDialog();
    } catch (const std::exception& e) {
        AfxMessageBox(std::string("Unexpected error: ") + e.what(), MB_OK | MB_ICONERROR);
    }
    changed(Change::Created);
    return TRUE;
}

void CDialog::DestroyWindow() {
    if (!IsWindow()) return;
    try {
        // Runs while the controls are still attached, so an override can read them one last time.
        OnDestroy();
    } catch (const std::exception& e) {
        AfxMessageBox(std::string("Unexpected error: ") + e.what(), MB_OK | MB_ICONERROR);
    }
    changed(Change::Destroyed);
    // Bound members that still exist are among the children (a member's
    // destructor detaches it); a hosted control goes with its window.
    for (CWnd* child : std::vector<CWnd*>(children())) {
        child->set_created(false);
        // A bound member belongs to the program and outlives the window, so its hosted control has
        // to be taken out here. For the other controls it goes when owned_controls_ is cleared.
        if (std::find(bound_.begin(), bound_.end(), child) != bound_.end()) child->take_hosted();
        detach_child(child);
    }
    // Freed only after the loop has detached them, so the child list never points at a deleted
    // control.
    owned_controls_.clear();
    bound_.clear();
    set_created(false);
    if (CWnd* p = GetParent()) p->detach_child(this);
}

// Returns the value given to EndDialog(), or -1 if the dialog could not be created, no backend was
// available, or the run finished without EndDialog().
INT_PTR CDialog::DoModal() {
    if (!CreateFromTemplate(nullptr)) return -1;
    int result = -1;
    // OnInitDialog() may already have called EndDialog(). The window is then never shown, and the
    // stored result is returned.
    if (!ended_) {
        detail::log_window(*this);
        Backend* b = current_backend();
        if (b && b->run_modal(*this) && ended_) result = result_;
    } else {
        result = result_;
    }
    if (result != -1) detail::log_result(*this, result);
    DestroyWindow();
    return result;
}

// An override that skips this call must run UpdateData(FALSE) itself, or the controls are neither
// loaded nor bound.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // When validation fails the dialog stays open so that the user can correct the input.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// TRUE moves values from the controls to the variables, FALSE the other way. The exchange stops at
// the first failure, and variables saved before it keep their new values.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const DataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

// Only records the outcome and signals the change. The window lives on until DoModal() destroys
// it, so code after this call can still use the controls.
void CDialog::EndDialog(int result) {
    ended_ = true;
    result_ = result;
    changed(Change::Visible);
}

// Gives the OK and Cancel buttons their default action. A handler registered for the button takes
// precedence: the function then returns false and leaves the click to it.
bool CDialog::OnChildNotify(NotifyInfo& info) {
    if (info.code != BN_CLICKED || (info.id != IDOK && info.id != IDCANCEL)) return false;
    if (has_handler(info.id, info.code)) return false;
    if (info.id == IDOK) OnOK();
    else OnCancel();
    return true;
}

// Puts the program's object in the place of the control made from the template. Returns false if
// the id is unknown or the class does not suit the kind; binding the same object again succeeds
// and changes nothing.
bool CDialog::bind_control(int id, CWnd& member) {
    CWnd* current = GetDlgItem(id);
    if (!current) return false;
    if (current == &member) return true;
    if (!fits(current->control_kind(), member)) return false;
    // A hosted control takes the kind of the class that hosts it (a list
    // box class hosted in the template's place is shown as a list box).
    ControlKind own = member.control_kind();
    // own was read before this line because the copy brings over the template control's kind; the
    // next line puts it back where a hosted place is taken by a list box or the like.
    member.copy_common_state(*current);
    if (current->control_kind() == ControlKind::Hosted && fits(own, member)) member.set_control_kind(own);
    member.set_created(true);
    // The hosted content must move before the old control is erased below, or it would be lost
    // with it.
    if (current->GetHostedControl()) member.set_hosted(current->take_hosted());
    // The child list is switched to the member first; erasing the owned control before that would
    // leave a dangling pointer in the list.
    replace_child(current, &member);
    for (auto it = owned_controls_.begin(); it != owned_controls_.end(); ++it) {
        if (it->get() == current) {
            owned_controls_.erase(it);
            break;
        }
    }
    // DestroyWindow() uses this list to tell the program's objects from the dialog's own.
    bound_.push_back(&member);
    return true;
}

void CDialog::SetDlgItemText(int id, std::string_view text) {
    if (CWnd* c = GetDlgItem(id)) c->SetWindowText(text);
}

std::string CDialog::GetDlgItemText(int id) const {
    CWnd* c = GetDlgItem(id);
    return c ? c->GetWindowText() : std::string();
}

int CDialog::GetDlgItemText(int id, std::string& out) const {
    out = GetDlgItemText(id);
    return int(out.size());
}

// The same bits print differently: 4294967295 gives "-1" when signed and "4294967295" when not.
void CDialog::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    SetDlgItemText(id, isSigned ? std::to_string(int(value)) : std::to_string(value));
}

// Failure returns 0, so only translated can tell it from a real zero. The whole text must be a
// number: "12abc" and an empty text fail, and so does "-5" when isSigned is false.
UINT CDialog::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    std::string text = GetDlgItemText(id);
    if (translated) *translated = FALSE;
    try {
        std::size_t used = 0;
        long long v = std::stoll(text, &used, 10);
        if (used != text.size() || (!isSigned && v < 0)) return 0;
        if (translated) *translated = TRUE;
        return UINT(v);
    } catch (const std::exception&) {
        return 0;
    }
}

void CDialog::CheckDlgButton(int id, UINT check) {
    if (auto* b = GetDlgItemAs<CButton>(*this, id)) b->SetCheck(int(check));
}

UINT CDialog::IsDlgButtonChecked(int id) const {
    auto* b = GetDlgItemAs<CButton>(*this, id);
    return b ? UINT(b->GetCheck()) : 0;
}

// Works on the id range, both ends included, and not on radio groups. If check lies outside the
// range, every button in it is cleared.
void CDialog::CheckRadioButton(int first, int last, int check) {
    for (CWnd* c : children()) {
        int id = c->GetDlgCtrlID();
        if (id < first || id > last) continue;
        if (auto* b = dynamic_cast<CButton*>(c)) b->SetCheck(id == check ? BST_CHECKED : BST_UNCHECKED);
    }
}

// Returns 0 if no button in the range is checked, so 0 cannot serve as a button id here.
int CDialog::GetCheckedRadioButton(int first, int last) const {
    for (CWnd* c : children()) {
        int id = c->GetDlgCtrlID();
        if (id < first || id > last) continue;
        if (auto* b = dynamic_cast<CButton*>(c); b && b->GetCheck()) return id;
    }
    return 0;
}

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control) control->SetFocus();
}

// ---- data exchange

CWnd* CDataExchange::PrepareCtrl(int id) {
    // A missing control is a mistake in the program, not in the user's input, so it throws a
    // logic_error that UpdateData() does not catch.
    CWnd* c = m_pDlgWnd->GetDlgItem(id);
    if (!c)
        throw std::logic_error("data exchange with control " + std::to_string(id) + ", which " +
                               describe_window(*m_pDlgWnd) + " does not have");
    return c;
}

// Never returns: the exception unwinds DoDataExchange() and makes UpdateData() return FALSE.
void CDataExchange::Fail() { throw DataExchangeFailure{}; }

namespace {
// Turns a control of the wrong class into an error naming the dialog and the id; what completes
// the sentence "is not ...".
template <class T>
T& control_as(CDataExchange* pDX, int id, const char* what) {
    CWnd* c = pDX->PrepareCtrl(id);
    T* t = dynamic_cast<T*>(c);
    if (!t)
        throw std::logic_error("control " + std::to_string(id) + " of " + describe_window(*pDX->m_pDlgWnd) +
                               " is not " + what);
    return *t;
}
}  // namespace

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
    CWnd* c = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate) value = c->GetWindowText();
    else c->SetWindowText(value);
}

// On bad input value keeps its old content, the user gets a message and the exchange is aborted.
void DDX_Text(CDataExchange* pDX, int id, int& value) {
    CWnd* c = pDX->PrepareCtrl(id);
    if (!pDX->m_bSaveAndValidate) {
        c->SetWindowText(std::to_string(value));
        return;
    }
    std::string text = c->GetWindowText();
    try {
        std::size_t used = 0;
        long v = std::stol(text, &used, 10);
        // used must cover the whole text, so "12x" is rejected. The range test matters where long
        // is wider than int: 3000000000 parses but does not fit. Empty text makes stol throw and
        // ends at the same message.
        if (used == text.size() && v >= INT32_MIN && v <= INT32_MAX) {
            value = int(v);
            return;
        }
    } catch (const std::exception&) {
    }
    AfxMessageBox("Please enter an integer.", MB_OK | MB_ICONEXCLAMATION);
    // The focus must be set before Fail(), because nothing after that call runs.
    c->SetFocus();
    pDX->Fail();
}

// Borrows the int version for parsing and its messages, so a saved value lies between 0 and
// 2147483647. v carries the number in both directions.
void DDX_Text(CDataExchange* pDX, int id, UINT& value) {
    int v = int(value);
    DDX_Text(pDX, id, v);
    if (pDX->m_bSaveAndValidate) {
        if (v < 0) {
            AfxMessageBox("Please enter a positive integer.", MB_OK | MB_ICONEXCLAMATION);
            pDX->Fail();
        }
        value = UINT(v);
    }
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    auto& b = control_as<CButton>(pDX, id, "a button");
    if (pDX->m_bSaveAndValidate) value = b.GetCheck();
    else b.SetCheck(value);
}

// value is the position within the group, not a control id. Saving gives -1 if no button is
// checked, and loading -1 clears them all.
void DDX_Radio(CDataExchange* pDX, int id, int& value) {
    auto& first = control_as<CButton>(pDX, id, "a radio button");
    // The group may hold buttons before the named one; they are dropped so that the named button
    // is index 0. With ids 10 to 13 and 11 named, a check on 12 is saved as 1.
    std::vector<CWnd*> group = radio_group_of(*pDX->m_pDlgWnd, first);
    // The group starts at the named button.
    while (!group.empty() && group.front() != &first) group.erase(group.begin());
    if (pDX->m_bSaveAndValidate) {
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (static_cast<CButton*>(group[i])->GetCheck()) {
                value = int(i);
                break;
            }
    } else {
        for (std::size_t i = 0; i < group.size(); ++i)
            static_cast<CButton*>(group[i])->SetCheck(int(i) == value ? BST_CHECKED : BST_UNCHECKED);
    }
}

// No selection is saved as CB_ERR. Loading goes through SetCurSel(), so it triggers no
// CBN_SELCHANGE handler.
void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
    auto& combo = control_as<CComboBox>(pDX, id, "a combo box");
    if (pDX->m_bSaveAndValidate) index = combo.GetCurSel();
    else combo.SetCurSel(index);
}

void DDX_CBString(CDataExchange* pDX, int id, std::string& value) {
    auto& combo = control_as<CComboBox>(pDX, id, "a combo box");
    if (pDX->m_bSaveAndValidate) {
        value = combo.GetWindowText();
        return;
    }
    int found = combo.FindStringExact(-1, value);
    if (found >= 0) {
        combo.SetCurSel(found);
    } else {
        // Clears the selection and the old text first. An editable box then shows the value as
        // free text; any other box stays empty.
        combo.SetCurSel(-1);
        if (combo.is_editable()) combo.SetWindowText(value);
    }
}

void DDX_LBIndex(CDataExchange* pDX, int id, int& index) {
    auto& list = control_as<CListBox>(pDX, id, "a list box");
    if (pDX->m_bSaveAndValidate) index = list.GetCurSel();
    else list.SetCurSel(index);
}

// Only the text of an item can be saved, and an empty string stands for no selection. With several
// items selected, the first one counts.
void DDX_LBString(CDataExchange* pDX, int id, std::string& value) {
    auto& list = control_as<CListBox>(pDX, id, "a list box");
    if (pDX->m_bSaveAndValidate) {
        int sel = list.GetCurSel();
        value = sel >= 0 ? list.GetText(sel) : std::string();
    } else {
        // A text that is not found gives a negative index, which makes SetCurSel() clear the
        // selection.
        list.SetCurSel(list.FindStringExact(-1, value));
    }
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    CWnd* current = pDX->PrepareCtrl(id);
    // DoDataExchange() runs on every UpdateData(), so after the first exchange the object is
    // normally in place already.
    if (current == &control) return;
    // PrepareCtrl() has already shown that the control exists, so a refusal here means that the
    // classes do not match.
    if (!pDX->m_pDlgWnd->bind_control(id, control))
        throw std::logic_error("control " + std::to_string(id) + " of " + describe_window(*pDX->m_pDlgWnd) +
                               " cannot be bound to an object of another kind");
}

}  // namespace ui
