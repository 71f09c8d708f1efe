#pragma once
// Simple controls: buttons (push, check box, radio, group box), static texts
// and pictures, edits, combo boxes, list boxes and check lists.
//
// Notifications follow the original platform: a program's own calls raise
// nothing, except that changing an edit's text raises EN_CHANGE (only when
// the text really changes). Input from a person or a script raises the
// notifications a person's input raises (see the user_* functions).
//
// Sorted lists (style::Sorted) insert by case-insensitive comparison, after
// the items that compare equal.
#include <string>
#include <string_view>
#include <vector>

#include "ui/wnd.h"

namespace ui {

class CButton : public CWnd {
public:
    CButton();
    // Check state of a check box or radio button (BST_UNCHECKED, BST_CHECKED).
    int GetCheck() const { return check_; }
    void SetCheck(int check);
    BOOL GetState() const { return check_ != 0; }

    // A click: check boxes toggle, radio buttons check themselves and clear
    // the other radio buttons of their group; then BN_CLICKED. A disabled or
    // hidden button ignores the click (returns false).
    bool user_click();

private:
    int check_ = BST_UNCHECKED;
};

class CStatic : public CWnd {
public:
    CStatic();
};

class CEdit : public CWnd {
public:
    CEdit();
    void SetWindowText(std::string_view text) override;
    void SetSel(int start, int end, BOOL noScroll = FALSE) {}
    void LimitText(int maxChars = 0) { limit_ = maxChars; }
    int GetLimitText() const { return limit_; }
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    bool IsPassword() const { return has_style(style::Password); }

    // Text typed by a person or a script: stored (cut at the limit), EN_CHANGE.
    bool user_set_text(std::string_view text);

private:
    int limit_ = 0;
};

// Items of combo and list boxes.
struct ListItem {
    std::string text;
    DWORD_PTR data = 0;
    bool selected = false;   // list boxes
    int check = 0;           // check lists
};

class CComboBox : public CWnd {
public:
    CComboBox();
    // Index of the new item (sorted position with style::Sorted), CB_ERRSPACE
    // when the list is full.
    int AddString(std::string_view text);
    int InsertString(int index, std::string_view text);   // -1: at the end; CB_ERR for a bad index
    int DeleteString(int index);                           // remaining count, or CB_ERR
    void ResetContent();
    int GetCount() const { return int(items_.size()); }
    int GetCurSel() const { return cur_; }
    // Selects item `index` and shows its text in the edit field; -1 clears
    // the selection (and returns CB_ERR, as any bad index does).
    int SetCurSel(int index);
    int GetLBText(int index, std::string& out) const;      // length, or CB_ERR
    std::string GetLBText(int index) const;                // empty for a bad index
    int GetLBTextLen(int index) const;
    // First item after `start` (-1: from the first) whose text begins with
    // `prefix` (case-insensitive), wrapping around to the first item; CB_ERR
    // when none.
    int FindString(int start, std::string_view prefix) const;
    // The same for the whole text (case-insensitive).
    int FindStringExact(int start, std::string_view text) const;
    // FindString, then SetCurSel of the item found; CB_ERR when none.
    int SelectString(int start, std::string_view prefix);
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    BOOL GetDroppedState() const { return FALSE; }
    void ShowDropDown(BOOL show = TRUE) {}
    bool is_editable() const { return !has_style(style::DropDownList); }
    const std::vector<ListItem>& items() const { return items_; }

    // A person opening the list: CBN_DROPDOWN (handlers may fill it).
    void user_dropdown();
    // A person choosing item `index` from the list: it becomes the selection,
    // its text the edit text; CBN_SELCHANGE, then CBN_CLOSEUP.
    bool user_select(int index);
    // A person typing into the edit field: the text, no selection; CBN_EDITCHANGE.
    bool user_set_text(std::string_view text);

private:
    std::vector<ListItem> items_;
    int cur_ = CB_ERR;
};

class CListBox : public CWnd {
public:
    CListBox();
    int AddString(std::string_view text);
    int InsertString(int index, std::string_view text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const { return int(items_.size()); }
    // Single-selection lists.
    int GetCurSel() const;
    int SetCurSel(int index);   // -1 clears; LB_ERR for -1 or a bad index
    // Multiple-selection lists (also work on single-selection lists).
    int GetSel(int index) const;            // > 0 selected, 0 not, LB_ERR bad index
    int SetSel(int index, BOOL select = TRUE);   // index -1: every item
    int GetSelCount() const;
    int GetSelItems(int maxItems, int* out) const;
    int GetText(int index, std::string& out) const;   // length or LB_ERR
    std::string GetText(int index) const;
    int GetTextLen(int index) const;
    int FindString(int start, std::string_view prefix) const;
    int FindStringExact(int start, std::string_view text) const;
    int SelectString(int start, std::string_view prefix);
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    bool is_multi() const { return has_style(style::MultiSelect); }
    const std::vector<ListItem>& items() const { return items_; }

    // A person selecting one item (index -1: clearing the selection); with
    // `add` on a multiple-selection list the item is added to the selection.
    // LBN_SELCHANGE when the selection changed.
    bool user_select(int index, bool add = false);

protected:
    std::vector<ListItem> items_;
};

class CCheckListBox : public CListBox {
public:
    CCheckListBox();
    int GetCheck(int index) const;            // 0, 1, 2; LB_ERR bad index
    void SetCheck(int index, int check);
    // A person clicking an item's check mark: the item is selected first
    // (LBN_SELCHANGE when that changes the selection), then the mark is set
    // and CLBN_CHKCHANGE raised.
    bool user_set_check(int index, int check);
};

}  // namespace ui
