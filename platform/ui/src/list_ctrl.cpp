#include <algorithm>

#include "src/list_helpers.h"
#include "src/window_init.h"
#include "ui/backend.h"
#include "ui/list_tree.h"

namespace ui {

// ---- CImageList

BOOL CImageList::Create(UINT, int, int, COLORREF) {
    // The arguments are ignored: this overload gives the same four images, at indexes 0 to 3,
    // whatever is asked for.
    images_ = {StockImage::Folder, StockImage::FolderOpen, StockImage::File, StockImage::File};
    return TRUE;
}

BOOL CImageList::Create(int, int, UINT, int, int) {
    images_.clear();
    return TRUE;
}

int CImageList::Add(StockImage image) {
    images_.push_back(image);
    return int(images_.size()) - 1;
}

StockImage CImageList::image(int index) const {
    // An index of -1, which a row gets when it is inserted without an image, gives None.
    if (index < 0 || index >= int(images_.size())) return StockImage::None;
    return images_[std::size_t(index)];
}

// ---- CListCtrl

CListCtrl::CListCtrl() { set_control_kind(ControlKind::ListView); }

int CListCtrl::InsertColumn(int col, std::string_view heading, int format, int width, int) {
    if (col < 0) return -1;
    // A position past the end is clamped: 9 with two columns present becomes 2, and the return
    // value tells the caller so.
    std::size_t pos = std::min<std::size_t>(std::size_t(col), columns_.size());
    columns_.insert(columns_.begin() + long(pos), LVCOLUMN_{std::string(heading), format, width});
    for (auto& item : items_) {
        // Cells move along with their columns: inserting at 1 turns {a, b, c} into {a, empty, b,
        // c}. Rows too short to reach pos need no gap, and a column inserted at 0 leaves the texts
        // where they are.
        if (item.texts.size() > pos && pos > 0) item.texts.insert(item.texts.begin() + long(pos), std::string());
    }
    changed(Change::Items);
    return int(pos);
}

BOOL CListCtrl::DeleteColumn(int col) {
    if (col < 0 || col >= GetColumnCount()) return FALSE;
    columns_.erase(columns_.begin() + col);
    for (auto& item : items_) {
        // Deleting column 0 leaves the texts alone, so texts[0] still exists for sorting and
        // searching.
        if (std::size_t(col) < item.texts.size() && col > 0) item.texts.erase(item.texts.begin() + col);
    }
    changed(Change::Items);
    return TRUE;
}

BOOL CListCtrl::SetColumnWidth(int col, int width) {
    if (col < 0 || col >= GetColumnCount()) return FALSE;
    if (width == LVSCW_AUTOSIZE) {
        int widest = 0;
        // Autosize takes the widest cell plus 12 pixels and leaves the heading out of account;
        // with no rows the width is 12.
        for (const auto& item : items_) widest = std::max(widest, GetStringWidth(GetItemText(int(&item - items_.data()), col)));
        width = widest + 12;
    }
    columns_[std::size_t(col)].width = width;
    changed(Change::Items);
    return TRUE;
}

int CListCtrl::GetColumnWidth(int col) const {
    if (col < 0 || col >= GetColumnCount()) return 0;
    return columns_[std::size_t(col)].width;
}

int CListCtrl::InsertItem(int index, std::string_view text) { return InsertItem(index, text, -1); }

int CListCtrl::InsertItem(int index, std::string_view text, int image) {
    if (index < 0) return -1;
    std::size_t pos;
    if (has_style(style::Sorted) && !has_style(style::SortDescending) && ascending_) {
        // The first item after every one that is not above the text, as the scan below finds it.
        auto after = std::upper_bound(items_.begin(), items_.end(), text, [](std::string_view t, const ListViewItem& item) {
            return compare_texts(item.texts[0], t) > 0;
        });
        pos = std::size_t(after - items_.begin());
    } else if (has_style(style::Sorted) || has_style(style::SortDescending)) {
        bool down = has_style(style::SortDescending);
        pos = 0;
        while (pos < items_.size()) {
            int c = compare_texts(items_[pos].texts[0], text);
            if (down ? c < 0 : c > 0) break;
            ++pos;
        }
    } else {
        pos = std::min<std::size_t>(std::size_t(index), items_.size());
    }
    ListViewItem item;
    item.texts.push_back(std::string(text));
    item.image = image;
    items_.insert(items_.begin() + long(pos), std::move(item));
    ascending_ = ascending_ && fits_order(pos);
    changed(Change::Items);
    return int(pos);
}

bool CListCtrl::fits_order(std::size_t pos) const {
    const std::string& text = items_[pos].texts[0];
    if (pos > 0 && compare_texts(items_[pos - 1].texts[0], text) > 0) return false;
    return pos + 1 >= items_.size() || compare_texts(text, items_[pos + 1].texts[0]) <= 0;
}

BOOL CListCtrl::SetItemText(int index, int subItem, std::string_view text) {
    if (index < 0 || index >= GetItemCount() || subItem < 0) return FALSE;
    if (subItem > 0 && subItem >= std::max(1, GetColumnCount())) return FALSE;
    auto& texts = items_[std::size_t(index)].texts;
    if (texts.size() <= std::size_t(subItem)) texts.resize(std::size_t(subItem) + 1);
    texts[std::size_t(subItem)] = std::string(text);
    if (subItem == 0) ascending_ = ascending_ && fits_order(std::size_t(index));
    changed(Change::ItemState);
    return TRUE;
}

std::string CListCtrl::GetItemText(int index, int subItem) const {
    if (index < 0 || index >= GetItemCount() || subItem < 0) return {};
    const auto& texts = items_[std::size_t(index)].texts;
    return std::size_t(subItem) < texts.size() ? texts[std::size_t(subItem)] : std::string();
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data) {
    if (index < 0 || index >= GetItemCount()) return FALSE;
    items_[std::size_t(index)].data = data;
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int index) const {
    if (index < 0 || index >= GetItemCount()) return 0;
    return items_[std::size_t(index)].data;
}

BOOL CListCtrl::DeleteItem(int index) {
    if (index < 0 || index >= GetItemCount()) return FALSE;
    items_.erase(items_.begin() + index);
    changed(Change::Items);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    items_.clear();
    ascending_ = true;
    changed(Change::Items);
    return TRUE;
}

int CListCtrl::GetNextItem(int start, UINT flags) const {
    for (int i = start + 1; i < GetItemCount(); ++i) {
        UINT state = items_[std::size_t(i)].state;
        // LVNI_ALL is 0 and cannot be tested as a bit, so it is compared first. When both other
        // flags are given, a row needs both states.
        if (flags == LVNI_ALL) return i;
        if ((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED)) continue;
        if ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED)) continue;
        return i;
    }
    return -1;
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
    if (index < -1 || index >= GetItemCount()) return FALSE;
    bool any = false;
    for (int i = 0; i < GetItemCount(); ++i) {
        if (index != -1 && i != index) continue;
        UINT& s = items_[std::size_t(i)].state;
        // Bits outside mask survive: state 3 with mask 2 and new state 0 gives 1. An index of -1
        // applies this to all rows, with a single change report at the end.
        UINT next = (s & ~mask) | (state & mask);
        if (next != s) {
            s = next;
            any = true;
        }
    }
    if (any) changed(Change::Selection);
    return TRUE;
}

UINT CListCtrl::GetItemState(int index, UINT mask) const {
    if (index < 0 || index >= GetItemCount()) return 0;
    return items_[std::size_t(index)].state & mask;
}

UINT CListCtrl::GetSelectedCount() const {
    return UINT(std::count_if(items_.begin(), items_.end(),
                              [](const ListViewItem& i) { return (i.state & LVIS_SELECTED) != 0; }));
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    int first = GetNextItem(-1, LVNI_SELECTED);
    // A POSITION holds the row index plus one, which leaves 0 free to mean the end.
    return first < 0 ? 0 : POSITION(first + 1);
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    // With rows 2 and 5 selected, pos starts at 3. The first call returns 2 and sets pos to 6; the
    // second returns 5 and sets pos to 0, which ends the caller's loop.
    int current = int(pos) - 1;
    int next = GetNextItem(current, LVNI_SELECTED);
    pos = next < 0 ? 0 : POSITION(next + 1);
    return current;
}

int CListCtrl::FindItem(const LVFINDINFO* info, int start) const {
    if (!info || !info->psz) return -1;
    for (int i = start + 1; i < GetItemCount(); ++i) {
        // Compares whole texts from the row after start to the last one, without wrapping round.
        // Only psz is read from info.
        if (compare_texts(items_[std::size_t(i)].texts[0], info->psz) == 0) return i;
    }
    return -1;
}

BOOL CListCtrl::GetCheck(int index) const {
    if (index < 0 || index >= GetItemCount()) return FALSE;
    return items_[std::size_t(index)].check != 0;
}

BOOL CListCtrl::SetCheck(int index, BOOL check) {
    if (index < 0 || index >= GetItemCount()) return FALSE;
    int want = check ? 1 : 0;
    if (items_[std::size_t(index)].check != want) {
        items_[std::size_t(index)].check = want;
        changed(Change::Check);
    }
    return TRUE;
}

DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
    DWORD old = ex_style_;
    ex_style_ = exStyle;
    changed(Change::Items);
    return old;
}

int CListCtrl::GetStringWidth(std::string_view text) const {
    if (Backend* b = detail::backend_for_measuring()) {
        int w = b->text_width(*this, text);
        if (w >= 0) return w;
    }
    return int(text.size()) * 6;
}

CImageList* CListCtrl::SetImageList(CImageList* list, int) {
    CImageList* old = images_;
    images_ = list;
    changed(Change::Items);
    return old;
}

bool CListCtrl::user_select(int index, bool add) {
    if (!IsWindowEnabled() || !IsWindowVisible() || index < -1 || index >= GetItemCount()) return false;
    SetFocus();
    bool multi = has_style(style::MultiSelect);
    // The row count is read afresh on every pass and s is not used after Notify, so a handler may
    // remove rows without the loop running past the end.
    for (int i = 0; i < GetItemCount(); ++i) {
        UINT& s = items_[std::size_t(i)].state;
        // Other rows stay selected only when adding in a multi-select list. With index -1 no row
        // matches, so a plain call clears the selection.
        bool want = i == index || (add && multi && (s & LVIS_SELECTED));
        UINT next = want ? (s | LVIS_SELECTED) : (s & ~LVIS_SELECTED);
        if (i == index) next |= LVIS_FOCUSED;
        // State is stored before the notice, and rows are handled in index order: moving from row
        // 3 to row 1 announces row 1 while 3 is still selected, then row 3.
        if (next != s) {
            s = next;
            changed(Change::Selection);
            NotifyInfo n;
            n.index = i;
            Notify(LVN_ITEMCHANGED, &n);
        }
    }
    return true;
}

bool CListCtrl::user_set_check(int index, bool check) {
    if (!IsWindowEnabled() || !IsWindowVisible() || index < 0 || index >= GetItemCount()) return false;
    SetFocus();
    // A box already in the wanted state takes the focus but sends no notice. Otherwise the check
    // is stored first, so the handler can read it.
    if (GetCheck(index) != BOOL(check)) {
        SetCheck(index, check);
        NotifyInfo n;
        n.index = index;
        Notify(LVN_ITEMCHANGED, &n);
    }
    return true;
}

}  // namespace ui
