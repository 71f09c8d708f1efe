/*
 * Holds the state of buttons, edits, combo boxes and list boxes apart from whatever draws them.
 * Calls by the program change that state and signal it through changed(). The user_ methods stand
 * for input: they refuse a disabled or hidden control, take the focus, reuse the program's setters
 * where they fit, and then send the notification codes. Handlers therefore see the new state when
 * they run. Item indexes start at 0, and a bad index gives CB_ERR or LB_ERR from the methods that
 * return a result.
 */
#include "ui/controls.h"

#include <algorithm>

#include "src/list_helpers.h"

namespace ui {

// ---- CButton

CButton::CButton() { set_control_kind(ControlKind::PushButton); }

// Setting the current value again signals nothing. No BN_CLICKED is sent from here; that belongs
// to user_click().
void CButton::SetCheck(int check) {
    if (check == check_) return;
    check_ = check;
    changed(Change::Check);
}

// The check state is updated before BN_CLICKED, so a click handler reads the new value. False
// means the click was refused.
bool CButton::user_click() {
    if (!IsWindowEnabled() || !IsWindowVisible()) return false;
    SetFocus();
    if (control_kind() == ControlKind::CheckBox) {
        // Any state other than BST_CHECKED becomes checked, so a click toggles between two states
        // only.
        SetCheck(check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    } else if (control_kind() == ControlKind::RadioButton) {
        if (CWnd* parent = GetParent()) {
            // The others are cleared first, so two buttons of the group are never checked at once.
            // The cast relies on radio_group_of returning only CButton objects.
            for (CWnd* other : radio_group_of(*parent, *this)) {
                if (other != this) static_cast<CButton*>(other)->SetCheck(BST_UNCHECKED);
            }
        }
        SetCheck(BST_CHECKED);
    }
    Notify(BN_CLICKED);
    return true;
}

// ---- CStatic

CStatic::CStatic() { set_control_kind(ControlKind::Static); }

// ---- CEdit

CEdit::CEdit() { set_control_kind(ControlKind::Edit); }

// Unlike the list controls, an edit notifies on the program's own changes too. The comparison
// stops a change handler that writes the same text back from calling itself without end.
void CEdit::SetWindowText(std::string_view text) {
    if (text == GetWindowText()) return;
    store_text(text);
    Notify(EN_CHANGE);
}

// The flag lives in the style bits, which user_set_text() tests. The change is signalled even when
// the flag already had this value.
BOOL CEdit::SetReadOnly(BOOL readOnly) {
    std::uint32_t s = styles();
    set_styles(readOnly ? (s | style::ReadOnly) : (s & ~style::ReadOnly));
    changed(Change::Enabled);
    return TRUE;
}

bool CEdit::user_set_text(std::string_view text) {
    if (!IsWindowEnabled() || !IsWindowVisible() || has_style(style::ReadOnly)) return false;
    SetFocus();
    std::string_view cut = text;
    // The limit binds only user input; SetWindowText() called by the program is not cut. With
    // limit_ 5, "abcdefg" is stored as "abcde" and the call still returns true. A limit of 0 means
    // none.
    if (limit_ > 0 && cut.size() > std::size_t(limit_)) cut = cut.substr(0, std::size_t(limit_));
    SetWindowText(cut);
    return true;
}

// ---- CComboBox

CComboBox::CComboBox() { set_control_kind(ControlKind::ComboBox); }

// Returns the index where the text landed, which in a sorted box need not be the last one.
int CComboBox::AddString(std::string_view text) {
    if (items_.size() >= kMaxListItems) return CB_ERRSPACE;
    std::size_t pos = has_style(style::Sorted) ? sorted_position(items_, text) : items_.size();
    items_.insert(items_.begin() + long(pos), ListItem{std::string(text)});
    // cur_ must keep pointing at the same item. With cur_ 2, an insert at 1 moves it to 3, while
    // an insert at 3 leaves it. With no selection cur_ is negative and the test fails.
    if (cur_ >= int(pos)) ++cur_;
    changed(Change::Items);
    return int(pos);
}

// An index of -1 appends, and an index equal to the count is also accepted. The position is taken
// as given, even when the Sorted style is set.
int CComboBox::InsertString(int index, std::string_view text) {
    if (index < -1 || index > GetCount()) return CB_ERR;
    if (items_.size() >= kMaxListItems) return CB_ERRSPACE;
    std::size_t pos = index == -1 ? items_.size() : std::size_t(index);
    items_.insert(items_.begin() + long(pos), ListItem{std::string(text)});
    if (cur_ >= int(pos)) ++cur_;
    changed(Change::Items);
    return int(pos);
}

// Returns the number of items left. Deleting item 1 while cur_ is 3 moves cur_ to 2; deleting the
// selected item leaves no selection.
int CComboBox::DeleteString(int index) {
    if (index < 0 || index >= GetCount()) return CB_ERR;
    items_.erase(items_.begin() + index);
    if (cur_ == index) cur_ = CB_ERR;
    else if (cur_ > index) --cur_;
    changed(Change::Items);
    return GetCount();
}

void CComboBox::ResetContent() {
    items_.clear();
    cur_ = CB_ERR;
    // An editable box keeps its text, since that text need not come from an item.
    if (!is_editable()) store_text("");
    changed(Change::Items);
}

// Sends no CBN_SELCHANGE; only user_select() does. Any index out of range clears the selection and
// returns CB_ERR, so after a deliberate -1 that result is not a failure.
int CComboBox::SetCurSel(int index) {
    if (index < 0 || index >= GetCount()) {
        if (cur_ != CB_ERR) {
            cur_ = CB_ERR;
            changed(Change::Selection);
        }
        // Only -1 clears the text as well: asking for item 7 of 3 drops the selection but leaves
        // the text alone.
        if (index == -1) store_text("");
        return CB_ERR;
    }
    cur_ = index;
    store_text(items_[std::size_t(index)].text);
    changed(Change::Selection);
    return index;
}

// Returns the text's length. On a bad index out is left untouched, which is why the overload below
// returns an empty string then.
int CComboBox::GetLBText(int index, std::string& out) const {
    if (index < 0 || index >= GetCount()) return CB_ERR;
    out = items_[std::size_t(index)].text;
    return int(out.size());
}

std::string CComboBox::GetLBText(int index) const {
    std::string s;
    GetLBText(index, s);
    return s;
}

int CComboBox::GetLBTextLen(int index) const {
    if (index < 0 || index >= GetCount()) return CB_ERR;
    return int(items_[std::size_t(index)].text.size());
}

int CComboBox::FindString(int start, std::string_view prefix) const {
    return find_item(items_, start, prefix, false);
}

int CComboBox::FindStringExact(int start, std::string_view text) const {
    return find_item(items_, start, text, true);
}

// Goes through SetCurSel(), so the box's text becomes the full item and not just the prefix.
int CComboBox::SelectString(int start, std::string_view prefix) {
    int found = FindString(start, prefix);
    if (found < 0) return CB_ERR;
    return SetCurSel(found);
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
    if (index < 0 || index >= GetCount()) return CB_ERR;
    items_[std::size_t(index)].data = data;
    return 0;
}

// The error value is CB_ERR converted to the unsigned type, so compare the result with
// DWORD_PTR(CB_ERR) and do not test for a negative number.
DWORD_PTR CComboBox::GetItemData(int index) const {
    if (index < 0 || index >= GetCount()) return DWORD_PTR(CB_ERR);
    return items_[std::size_t(index)].data;
}

void CComboBox::user_dropdown() {
    if (!IsWindowEnabled() || !IsWindowVisible()) return;
    SetFocus();
    Notify(CBN_DROPDOWN);
}

// Both notifications go out even if the item was already selected, with CBN_SELCHANGE before
// CBN_CLOSEUP.
bool CComboBox::user_select(int index) {
    if (!IsWindowEnabled() || !IsWindowVisible() || index < 0 || index >= GetCount()) return false;
    SetFocus();
    SetCurSel(index);
    Notify(CBN_SELCHANGE);
    Notify(CBN_CLOSEUP);
    return true;
}

bool CComboBox::user_set_text(std::string_view text) {
    if (!IsWindowEnabled() || !IsWindowVisible() || !is_editable()) return false;
    SetFocus();
    // Typed text no longer stands for an item, so the selection is dropped, even if the text
    // happens to equal one.
    if (cur_ != CB_ERR) {
        cur_ = CB_ERR;
        changed(Change::Selection);
    }
    store_text(text);
    Notify(CBN_EDITCHANGE);
    return true;
}

// ---- CListBox

CListBox::CListBox() { set_control_kind(ControlKind::ListBox); }

// No index needs shifting as in CComboBox: selection is a flag inside each item and moves with it.
int CListBox::AddString(std::string_view text) {
    if (items_.size() >= kMaxListItems) return LB_ERRSPACE;
    std::size_t pos = has_style(style::Sorted) ? sorted_position(items_, text) : items_.size();
    items_.insert(items_.begin() + long(pos), ListItem{std::string(text)});
    changed(Change::Items);
    return int(pos);
}

int CListBox::InsertString(int index, std::string_view text) {
    if (index < -1 || index > GetCount()) return LB_ERR;
    if (items_.size() >= kMaxListItems) return LB_ERRSPACE;
    std::size_t pos = index == -1 ? items_.size() : std::size_t(index);
    items_.insert(items_.begin() + long(pos), ListItem{std::string(text)});
    changed(Change::Items);
    return int(pos);
}

int CListBox::DeleteString(int index) {
    if (index < 0 || index >= GetCount()) return LB_ERR;
    items_.erase(items_.begin() + index);
    changed(Change::Items);
    return GetCount();
}

void CListBox::ResetContent() {
    items_.clear();
    changed(Change::Items);
}

// With several items selected this is the lowest index.
int CListBox::GetCurSel() const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].selected) return int(i);
    return LB_ERR;
}

// Leaves at most one item selected. An index out of range matches no item, so it clears them all
// and returns LB_ERR. Listeners get one signal, and only if some flag changed.
int CListBox::SetCurSel(int index) {
    bool any = false;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        bool want = int(i) == index;
        if (items_[i].selected != want) {
            items_[i].selected = want;
            any = true;
        }
    }
    if (any) changed(Change::Selection);
    return (index < 0 || index >= GetCount()) ? LB_ERR : index;
}

int CListBox::GetSel(int index) const {
    if (index < 0 || index >= GetCount()) return LB_ERR;
    return items_[std::size_t(index)].selected ? 1 : 0;
}

// An index of -1 applies to every item; any other index touches that item alone and leaves the
// rest selected. Single-selection boxes are not treated specially here.
int CListBox::SetSel(int index, BOOL select) {
    if (index < -1 || index >= GetCount()) return LB_ERR;
    bool any = false;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (index != -1 && int(i) != index) continue;
        // select is turned into a bool first because a BOOL may hold any nonzero value for true.
        if (items_[i].selected != bool(select)) {
            items_[i].selected = select != FALSE;
            any = true;
        }
    }
    if (any) changed(Change::Selection);
    return 0;
}

int CListBox::GetSelCount() const {
    return int(std::count_if(items_.begin(), items_.end(), [](const ListItem& i) { return i.selected; }));
}

// Writes the indexes in ascending order and returns how many it wrote; out needs room for maxItems
// of them.
int CListBox::GetSelItems(int maxItems, int* out) const {
    int n = 0;
    for (std::size_t i = 0; i < items_.size() && n < maxItems; ++i)
        if (items_[i].selected) out[n++] = int(i);
    return n;
}

int CListBox::GetText(int index, std::string& out) const {
    if (index < 0 || index >= GetCount()) return LB_ERR;
    out = items_[std::size_t(index)].text;
    return int(out.size());
}

std::string CListBox::GetText(int index) const {
    std::string s;
    GetText(index, s);
    return s;
}

int CListBox::GetTextLen(int index) const {
    if (index < 0 || index >= GetCount()) return LB_ERR;
    return int(items_[std::size_t(index)].text.size());
}

int CListBox::FindString(int start, std::string_view prefix) const {
    return find_item(items_, start, prefix, false);
}

int CListBox::FindStringExact(int start, std::string_view text) const {
    return find_item(items_, start, text, true);
}

// Replaces the whole selection, since it goes through SetCurSel().
int CListBox::SelectString(int start, std::string_view prefix) {
    int found = FindString(start, prefix);
    if (found < 0) return LB_ERR;
    SetCurSel(found);
    return found;
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
    if (index < 0 || index >= GetCount()) return LB_ERR;
    items_[std::size_t(index)].data = data;
    return 0;
}

DWORD_PTR CListBox::GetItemData(int index) const {
    if (index < 0 || index >= GetCount()) return DWORD_PTR(LB_ERR);
    return items_[std::size_t(index)].data;
}

// With item 1 selected, choosing 3 with add gives 1 and 3 in a multiple-selection box, but only 3
// in a single one. An index of -1 without add clears everything. True means the input was
// accepted, not that something changed.
bool CListBox::user_select(int index, bool add) {
    if (!IsWindowEnabled() || !IsWindowVisible() || index < -1 || index >= GetCount()) return false;
    SetFocus();
    bool any = false;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        bool want = int(i) == index || (add && is_multi() && items_[i].selected);
        if (items_[i].selected != want) {
            items_[i].selected = want;
            any = true;
        }
    }
    // A combo box notifies on every choice; a list box stays silent when the selection is the same
    // as before.
    if (any) {
        changed(Change::Selection);
        Notify(LBN_SELCHANGE);
    }
    return true;
}

// ---- CCheckListBox

CCheckListBox::CCheckListBox() { set_control_kind(ControlKind::CheckListBox); }

int CCheckListBox::GetCheck(int index) const {
    if (index < 0 || index >= GetCount()) return LB_ERR;
    return items_[std::size_t(index)].check;
}

// A bad index is ignored, and no notification is sent; user_set_check() adds that.
void CCheckListBox::SetCheck(int index, int check) {
    if (index < 0 || index >= GetCount()) return;
    if (items_[std::size_t(index)].check == check) return;
    items_[std::size_t(index)].check = check;
    changed(Change::Check);
}

bool CCheckListBox::user_set_check(int index, int check) {
    if (!IsWindowEnabled() || !IsWindowVisible() || index < 0 || index >= GetCount()) return false;
    // The row is selected first unless it is already the only selected one, so LBN_SELCHANGE can
    // arrive before CLBN_CHKCHANGE. The check is compared afterwards, so it takes in anything that
    // handler did.
    if (GetSel(index) <= 0 || GetSelCount() != 1) user_select(index);
    if (GetCheck(index) != check) {
        SetCheck(index, check);
        NotifyInfo n;
        // The index tells the handler which row changed.
        n.index = index;
        Notify(CLBN_CHKCHANGE, &n);
    }
    return true;
}

}  // namespace ui
