/*
 * Holds the items of a tree control as nodes owned by their parent's child list, with the top
 * level in roots_. A handle is the address of its node, so methods check it with contains() before
 * they use it. The plain methods change the data and report it through changed(), while the user_
 * methods also test the control's state and send notifications. The selection is kept twice, in
 * selected_ and in the TVIS_SELECTED bit, and SelectItem keeps the two in step.
 */
#include <algorithm>
#include <functional>

#include "src/list_helpers.h"
#include "ui/list_tree.h"

namespace ui {

namespace {
// Makes marker handles that are compared but must not be dereferenced, since no node is behind
// them.
HTREEITEM special(std::intptr_t v) { return reinterpret_cast<HTREEITEM>(v); }
}  // namespace

const HTREEITEM TVI_ROOT = special(-0x10000);
const HTREEITEM TVI_FIRST = special(-0x0FFFF);
const HTREEITEM TVI_LAST = special(-0x0FFFE);
const HTREEITEM TVI_SORT = special(-0x0FFFD);

CTreeCtrl::CTreeCtrl() { set_control_kind(ControlKind::TreeView); }
CTreeCtrl::~CTreeCtrl() = default;

// Searches the whole tree for the address. The handle is only compared, not followed, so one whose
// item has been deleted can be passed. The cost grows with the number of items, on nearly every
// call that takes a handle.
bool CTreeCtrl::contains(HTREEITEM item) const {
    if (!item || item == TVI_ROOT || item == TVI_FIRST || item == TVI_LAST || item == TVI_SORT) return false;
    std::function<bool(const std::vector<std::unique_ptr<TreeItemNode>>&)> walk =
        [&](const std::vector<std::unique_ptr<TreeItemNode>>& list) {
            for (const auto& n : list) {
                if (n.get() == item || walk(n->children)) return true;
            }
            return false;
        };
    return walk(roots_);
}

std::vector<std::unique_ptr<TreeItemNode>>& CTreeCtrl::siblings_of(TreeItemNode* parent) {
    return parent ? parent->children : roots_;
}

// Adds one node and returns its handle, or null without any change when the parent is not in the
// tree or hInsertAfter is not among its children. A null parent means the top level, and a null
// hInsertAfter appends.
HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCT* insert) {
    if (!insert) return nullptr;
    TreeItemNode* parent = nullptr;
    if (insert->hParent && insert->hParent != TVI_ROOT) {
        if (!contains(insert->hParent)) return nullptr;
        parent = insert->hParent;
    }
    auto& list = siblings_of(parent);
    const TVITEM& it = insert->item;
    std::string text = (it.mask & TVIF_TEXT) && it.pszText ? it.pszText : "";
    std::size_t pos = list.size();
    HTREEITEM after = insert->hInsertAfter;
    if (after == TVI_FIRST) {
        pos = 0;
    } else if (after == TVI_SORT) {
        // Goes past equal texts, so a new "b" among a, b, c lands at index 2, after the old one.
        // The place is right only if the siblings are already sorted.
        pos = 0;
        while (pos < list.size() && compare_texts(list[pos]->text, text) <= 0) ++pos;
    } else if (after && after != TVI_LAST) {
        auto found = std::find_if(list.begin(), list.end(), [&](const auto& n) { return n.get() == after; });
        if (found == list.end()) return nullptr;
        pos = std::size_t(found - list.begin()) + 1;
    }
    auto node = std::make_unique<TreeItemNode>();
    node->text = text;
    if (it.mask & TVIF_IMAGE) node->image = it.iImage;
    if (it.mask & TVIF_SELECTEDIMAGE) node->selected_image = it.iSelectedImage;
    if (it.mask & TVIF_CHILDREN) node->has_children_mark = it.cChildren != 0;
    if (it.mask & TVIF_PARAM) node->data = it.lParam;
    // The selected bit is left out because selected_ would not follow it; selecting goes through
    // SelectItem.
    if (it.mask & TVIF_STATE) node->state = (it.state & it.stateMask) & ~TVIS_SELECTED;
    node->parent = parent;
    // Taken before the move empties the pointer. The node stays at its address when the list
    // grows, so the handle remains valid.
    HTREEITEM result = node.get();
    list.insert(list.begin() + long(pos), std::move(node));
    changed(Change::Items);
    return result;
}

HTREEITEM CTreeCtrl::InsertItem(std::string_view text, HTREEITEM parent, HTREEITEM after) {
    // The copy supplies the terminating zero that a string_view may lack. It has to live until the
    // call returns.
    std::string t(text);
    TVINSERTSTRUCT ins;
    ins.hParent = parent;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = t.c_str();
    return InsertItem(&ins);
}

HTREEITEM CTreeCtrl::InsertItem(std::string_view text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM after) {
    std::string t(text);
    TVINSERTSTRUCT ins;
    ins.hParent = parent;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    ins.item.pszText = t.c_str();
    ins.item.iImage = image;
    ins.item.iSelectedImage = selectedImage;
    return InsertItem(&ins);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
    if (item == TVI_ROOT) return DeleteAllItems();
    if (!contains(item)) return FALSE;
    // The selection goes when it is the item or below it.
    for (TreeItemNode* s = selected_; s; s = s->parent) {
        if (s == item) {
            selected_ = nullptr;
            break;
        }
    }
    auto& list = siblings_of(item->parent);
    // Erasing the owner destroys the whole subtree. The search cannot miss, because contains() has
    // found the item.
    list.erase(std::find_if(list.begin(), list.end(), [&](const auto& n) { return n.get() == item; }));
    changed(Change::Items);
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems() {
    roots_.clear();
    selected_ = nullptr;
    changed(Change::Items);
    return TRUE;
}

HTREEITEM CTreeCtrl::GetRootItem() const { return roots_.empty() ? nullptr : roots_.front().get(); }

// Null and TVI_ROOT both ask for the first top-level item.
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
    if (!item || item == TVI_ROOT) return GetRootItem();
    if (!contains(item) || item->children.empty()) return nullptr;
    return item->children.front().get();
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    if (!contains(item)) return nullptr;
    const auto& list = item->parent ? item->parent->children : roots_;
    // Stops one short of the end, so the last sibling falls through to null. Writing i + 1 avoids
    // the wrap that size() - 1 would give for an empty list.
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
        if (list[i].get() == item) return list[i + 1].get();
    return nullptr;
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const {
    if (!contains(item)) return nullptr;
    const auto& list = item->parent ? item->parent->children : roots_;
    for (std::size_t i = 1; i < list.size(); ++i)
        if (list[i].get() == item) return list[i - 1].get();
    return nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
    return contains(item) ? item->parent : nullptr;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const { return selected_; }

// Null clears the selection. The old bit is removed before the new one is set, so at most one item
// carries it. No TVN_SELCHANGED is sent here; user_select does that.
BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
    if (item && !contains(item)) return FALSE;
    if (selected_ == item) return TRUE;
    if (selected_) selected_->state &= ~TVIS_SELECTED;
    selected_ = item;
    if (item) item->state |= TVIS_SELECTED;
    changed(Change::Selection);
    return TRUE;
}

std::string CTreeCtrl::GetItemText(HTREEITEM item) const { return contains(item) ? item->text : std::string(); }

BOOL CTreeCtrl::SetItemText(HTREEITEM item, std::string_view text) {
    if (!contains(item)) return FALSE;
    item->text = std::string(text);
    changed(Change::ItemState);
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const { return contains(item) ? DWORD_PTR(item->data) : 0; }

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
    if (!contains(item)) return FALSE;
    item->data = LPARAM(data);
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const { return contains(item) ? (item->state & mask) : 0; }

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
    if (!contains(item)) return FALSE;
    // The selected bit is passed to SelectItem and then taken out of the mask, so the assignment
    // below cannot change it. Clearing it on an item that is not selected does nothing.
    if (mask & TVIS_SELECTED) {
        if (state & TVIS_SELECTED) SelectItem(item);
        else if (selected_ == item) SelectItem(nullptr);
        mask &= ~TVIS_SELECTED;
    }
    // Only bits in the mask change: state 0x22 with a mask of 0x20 and a new state of 0 gives
    // 0x02.
    item->state = (item->state & ~mask) | (state & mask);
    changed(Change::ItemState);
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
    if (!contains(item)) return FALSE;
    image = item->image;
    selectedImage = item->selected_image;
    return TRUE;
}

BOOL CTreeCtrl::SetItem(TVITEM* it) {
    if (!it || !contains(it->hItem)) return FALSE;
    TreeItemNode* n = it->hItem;
    if ((it->mask & TVIF_TEXT) && it->pszText) n->text = it->pszText;
    if (it->mask & TVIF_IMAGE) n->image = it->iImage;
    if (it->mask & TVIF_SELECTEDIMAGE) n->selected_image = it->iSelectedImage;
    if (it->mask & TVIF_CHILDREN) n->has_children_mark = it->cChildren != 0;
    if (it->mask & TVIF_PARAM) n->data = it->lParam;
    // Goes through SetItemState so that a selected bit also moves selected_.
    if (it->mask & TVIF_STATE) SetItemState(n, it->state, it->stateMask);
    changed(Change::ItemState);
    return TRUE;
}

BOOL CTreeCtrl::GetItem(TVITEM* it) const {
    if (!it || !contains(it->hItem)) return FALSE;
    const TreeItemNode* n = it->hItem;
    // Points into the node, so it is valid only until the text changes or the item is deleted.
    it->pszText = n->text.c_str();
    it->iImage = n->image;
    it->iSelectedImage = n->selected_image;
    it->cChildren = (n->has_children_mark || !n->children.empty()) ? 1 : 0;
    it->lParam = n->data;
    // An empty state mask asks for all bits.
    it->state = n->state & (it->stateMask ? it->stateMask : ~0u);
    return TRUE;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
    if (!contains(item)) return FALSE;
    return item->has_children_mark || !item->children.empty();
}

// A code that is neither TVE_EXPAND nor a toggle of a closed item collapses it. TVIS_EXPANDEDONCE
// stays set after a collapse. No notification is sent, unlike user_expand.
BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
    if (!contains(item)) return FALSE;
    UINT before = item->state;
    bool expand = code == TVE_EXPAND || (code == TVE_TOGGLE && !(item->state & TVIS_EXPANDED));
    if (expand) item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else item->state &= ~TVIS_EXPANDED;
    if (item->state != before) changed(Change::ItemState);
    return TRUE;
}

// Counts the items of all levels, collapsed ones included.
UINT CTreeCtrl::GetCount() const {
    std::function<UINT(const std::vector<std::unique_ptr<TreeItemNode>>&)> count =
        [&](const std::vector<std::unique_ptr<TreeItemNode>>& list) {
            UINT n = 0;
            for (const auto& c : list) n += 1 + count(c->children);
            return n;
        };
    return count(roots_);
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int) {
    CImageList* old = images_;
    images_ = list;
    changed(Change::Items);
    return old;
}

// Expands or collapses as a click would. False means that the user could not do it: the control is
// disabled or hidden, the item is gone, or there is nothing to expand. A refusal by the program
// still returns true, because the click itself took place.
bool CTreeCtrl::user_expand(HTREEITEM item, bool expand) {
    if (!IsWindowEnabled() || !IsWindowVisible() || !contains(item)) return false;
    bool expanded = (item->state & TVIS_EXPANDED) != 0;
    if (expand == expanded) return true;
    // The children mark counts too, so an item can be opened while still empty and be filled by
    // the TVN_ITEMEXPANDING handler.
    if (expand && !ItemHasChildren(item)) return false;
    NotifyInfo n;
    n.item = item;
    n.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
    Notify(TVN_ITEMEXPANDING, &n);
    // A handler may have deleted the item, or refused (result nonzero).
    if (!contains(item) || n.result != 0) return true;
    // A handler that found nothing to show took the expansion button away.
    if (expand && !ItemHasChildren(item)) return true;
    if (expand) {
        item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    } else {
        item->state &= ~TVIS_EXPANDED;
    }
    changed(Change::ItemState);
    // A fresh record, so nothing the first handler wrote reaches the second notification.
    NotifyInfo done;
    done.item = item;
    done.action = n.action;
    Notify(TVN_ITEMEXPANDED, &done);
    return true;
}

bool CTreeCtrl::user_select(HTREEITEM item) {
    if (!IsWindowEnabled() || !IsWindowVisible() || (item && !contains(item))) return false;
    // The focus moves even when the item is already selected, as with a click.
    SetFocus();
    if (selected_ == item) return true;
    SelectItem(item);
    NotifyInfo n;
    n.item = item;
    // Sent after the change, so a handler that asks for the selected item gets the new one.
    Notify(TVN_SELCHANGED, &n);
    return true;
}

// Follows the texts down from the top level, case included. The first of equal siblings is taken
// with no way back: if two items are named A and only the second has a child B, A/B gives null. An
// empty path gives null too.
HTREEITEM CTreeCtrl::find_path(const std::vector<std::string>& path) const {
    const std::vector<std::unique_ptr<TreeItemNode>>* list = &roots_;
    TreeItemNode* found = nullptr;
    for (const auto& part : path) {
        found = nullptr;
        for (const auto& n : *list) {
            if (n->text == part) {
                found = n.get();
                break;
            }
        }
        if (!found) return nullptr;
        list = &found->children;
    }
    return found;
}

}  // namespace ui
