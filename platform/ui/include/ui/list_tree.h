#pragma once
// Report lists (CListCtrl), trees (CTreeCtrl) and their image lists.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/wnd.h"

namespace ui {

// Pictures of an image list, as the backends draw them.
enum class StockImage { Folder, FolderOpen, File, None };

// An image list. Create(bitmapId, ...) makes the usual strip of the system's
// trees: 0 folder, 1 open folder, 2 and 3 file.
class CImageList {
public:
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    int Add(StockImage image);
    int GetImageCount() const { return int(images_.size()); }
    StockImage image(int index) const;
    BOOL DeleteImageList() { images_.clear(); return TRUE; }

private:
    std::vector<StockImage> images_;
};

struct LVCOLUMN_ {
    std::string heading;
    int format = LVCFMT_LEFT;
    int width = -1;
};

struct ListViewItem {
    std::vector<std::string> texts;   // [0] the item, then sub-items
    DWORD_PTR data = 0;
    int image = -1;
    UINT state = 0;                   // LVIS_SELECTED, LVIS_FOCUSED
    int check = 0;                    // style::CheckBoxes
};

struct LVFINDINFO {
    UINT flags = LVFI_STRING;
    const char* psz = nullptr;
};

using POSITION = std::uintptr_t;   // 0: no more

class CListCtrl : public CWnd {
public:
    CListCtrl();
    // Returns the column's index, or -1.
    int InsertColumn(int col, std::string_view heading, int format = LVCFMT_LEFT, int width = -1,
                     int subItem = -1);
    BOOL DeleteColumn(int col);
    int GetColumnCount() const { return int(columns_.size()); }
    BOOL SetColumnWidth(int col, int width);   // LVSCW_AUTOSIZE: widest text
    int GetColumnWidth(int col) const;
    const std::vector<LVCOLUMN_>& columns() const { return columns_; }

    // Inserts an item at `index`, or at its sorted place when the list is
    // sorted; returns the index it got, or -1.
    int InsertItem(int index, std::string_view text);
    int InsertItem(int index, std::string_view text, int image);
    BOOL SetItemText(int index, int subItem, std::string_view text);
    std::string GetItemText(int index, int subItem) const;
    BOOL SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetItemCount() const { return int(items_.size()); }
    // Next item after `start` (-1: from the first) that has the flags
    // (LVNI_SELECTED, LVNI_FOCUSED; LVNI_ALL: any), or -1.
    int GetNextItem(int start, UINT flags) const;
    BOOL SetItemState(int index, UINT state, UINT mask);   // index -1: every item
    UINT GetItemState(int index, UINT mask) const;
    UINT GetSelectedCount() const;
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& pos) const;
    // Case-insensitive whole-text search of item texts after `start`; -1 none.
    int FindItem(const LVFINDINFO* info, int start = -1) const;
    // Check marks (style::CheckBoxes or LVS_EX_CHECKBOXES).
    BOOL GetCheck(int index) const;
    BOOL SetCheck(int index, BOOL check = TRUE);
    DWORD SetExtendedStyle(DWORD exStyle);
    DWORD GetExtendedStyle() const { return ex_style_; }
    bool has_checkboxes() const { return has_style(style::CheckBoxes) || (ex_style_ & LVS_EX_CHECKBOXES); }
    // Width in pixels of `text` in the list's font, as the backend measures it
    // (6 pixels per character without a backend that can measure).
    int GetStringWidth(std::string_view text) const;
    CImageList* SetImageList(CImageList* list, int which);
    BOOL EnsureVisible(int index, BOOL partialOK) { return index >= 0 && index < GetItemCount(); }
    const std::vector<ListViewItem>& items() const { return items_; }
    const CImageList* image_list() const { return images_; }

    // A person selecting item `index` (-1: clearing); `add` extends a
    // multiple selection. LVN_ITEMCHANGED (index set) when it changed.
    bool user_select(int index, bool add = false);
    // A person clicking item `index`'s check mark: LVN_ITEMCHANGED.
    bool user_set_check(int index, bool check);

private:
    std::vector<LVCOLUMN_> columns_;
    std::vector<ListViewItem> items_;
    // Whether items_ are in ascending order of their first texts: then a
    // sorted insert finds its place by halving instead of a scan.
    bool ascending_ = true;
    bool fits_order(std::size_t pos) const;
    DWORD ex_style_ = 0;
    CImageList* images_ = nullptr;
};

// Tree items.
struct TVITEM {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    const char* pszText = nullptr;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0;
    LPARAM lParam = 0;
};

struct TVINSERTSTRUCT {
    HTREEITEM hParent = nullptr;        // nullptr or TVI_ROOT: top level
    HTREEITEM hInsertAfter = nullptr;   // TVI_LAST (also nullptr), TVI_FIRST, TVI_SORT, or an item
    TVITEM item;
};

extern const HTREEITEM TVI_ROOT;
extern const HTREEITEM TVI_FIRST;
extern const HTREEITEM TVI_LAST;
extern const HTREEITEM TVI_SORT;

// A tree node; page code sees it only as an HTREEITEM.
struct TreeItemNode {
    std::string text;
    int image = 0;
    int selected_image = 0;
    bool has_children_mark = false;   // shows an expansion button before any child exists
    UINT state = 0;                   // TVIS_EXPANDED, TVIS_EXPANDEDONCE, TVIS_SELECTED
    LPARAM data = 0;
    TreeItemNode* parent = nullptr;
    std::vector<std::unique_ptr<TreeItemNode>> children;
};

class CTreeCtrl : public CWnd {
public:
    CTreeCtrl();
    ~CTreeCtrl() override;
    // Returns the new item, or nullptr for a bad parent or insert-after item.
    // TVI_SORT inserts by case-insensitive text order.
    HTREEITEM InsertItem(const TVINSERTSTRUCT* insert);
    HTREEITEM InsertItem(std::string_view text, HTREEITEM parent = nullptr, HTREEITEM after = nullptr);
    HTREEITEM InsertItem(std::string_view text, int image, int selectedImage, HTREEITEM parent = nullptr,
                         HTREEITEM after = nullptr);
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetSelectedItem() const;
    BOOL SelectItem(HTREEITEM item);   // nullptr clears; no notification
    std::string GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, std::string_view text);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    BOOL SetItem(TVITEM* item);   // mask: TVIF_TEXT, IMAGE, SELECTEDIMAGE, CHILDREN, STATE, PARAM
    BOOL GetItem(TVITEM* item) const;
    BOOL ItemHasChildren(HTREEITEM item) const;
    // Expands or collapses by program: no TVN_ITEMEXPANDING.
    BOOL Expand(HTREEITEM item, UINT code);
    UINT GetCount() const;
    CImageList* SetImageList(CImageList* list, int which);
    const CImageList* image_list() const { return images_; }
    const std::vector<std::unique_ptr<TreeItemNode>>& roots() const { return roots_; }
    // True when `item` is a node of this tree.
    bool contains(HTREEITEM item) const;

    // A person expanding (or collapsing) an item: TVN_ITEMEXPANDING with the
    // action first (handlers may add children or drop the child mark), then
    // the state changes, then TVN_ITEMEXPANDED. Returns false for an item
    // that cannot expand (no children and no child mark).
    bool user_expand(HTREEITEM item, bool expand);
    // A person selecting an item: TVN_SELCHANGED when it changed.
    bool user_select(HTREEITEM item);
    // The item reached by the texts of `path` from the top level, or nullptr.
    HTREEITEM find_path(const std::vector<std::string>& path) const;

private:
    std::vector<std::unique_ptr<TreeItemNode>>& siblings_of(TreeItemNode* parent);
    std::vector<std::unique_ptr<TreeItemNode>> roots_;
    TreeItemNode* selected_ = nullptr;
    CImageList* images_ = nullptr;
};

}  // namespace ui
