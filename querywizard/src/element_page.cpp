/*
 * Lets the user pick elements from a lazily loaded tree into a list that the search reads. The top
 * level comes from the mounted VOBs or from a snapshot view's load scopes, depending on page 1;
 * deeper levels are read from the file system when a folder is first expanded. The list rows and
 * m_stored, keyed by row text, describe the same elements and have to change together. Changes to
 * the list also switch the wizard buttons and mark pages 3 and 4 for refill.
 */
#include "element_page.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "messages.h"
#include "morvex/cmd/cmd_utl.h"
#include "morvex/cmd/ws.h"
#include "morvex/tbs.h"
#include "resource_ids.h"
#include "wiz_sheet.h"
#include "wizard_state.h"

namespace tvquery {

namespace fs = std::filesystem;

namespace {
// Positions in the image strip that tree and list share; they must follow the order of the
// pictures in IDB_TREE_IMAGES.
constexpr int kFolderImage = 0, kFolderOpenImage = 1, kFileImage = 2, kFileSelectedImage = 3;

// A folder is given an expand button before its children are known; OnItemExpanding loads them or
// takes the button away. A null parent puts the item at the top level. The returned handle is null
// on failure, which OnItemExpanding uses to see whether anything was added.
ui::HTREEITEM insert_item(ui::CTreeCtrl& tree, const std::string& text, bool folder, ui::HTREEITEM parent) {
    ui::TVINSERTSTRUCT insert;
    insert.hParent = parent ? parent : ui::TVI_ROOT;
    insert.hInsertAfter = ui::TVI_SORT;
    insert.item.mask = ui::TVIF_TEXT | ui::TVIF_IMAGE | ui::TVIF_SELECTEDIMAGE | ui::TVIF_CHILDREN;
    insert.item.pszText = text.c_str();
    insert.item.iImage = folder ? kFolderImage : kFileImage;
    insert.item.iSelectedImage = folder ? kFolderOpenImage : kFileSelectedImage;
    insert.item.cChildren = folder ? 1 : 0;
    return tree.InsertItem(&insert);
}
}  // namespace

// Appends copies of the tags, so out does not depend on the memory of wizard_area(). On failure
// out is left as it was.
void ListMountedVobs(std::vector<std::string>& out) {
    char** tags = nullptr;
    int count = 0;
    if (cmd_utl_get_avobs(wizard_area(), 0, &tags, &count) != 0) {
        show_message(IDS_NO_MOUNTED_VOBS);
        return;
    }
    for (int i = 0; i < count; ++i) out.emplace_back(tags[i]);
}

// status carries the error of whichever call failed down to the message at the end. The handle is
// released on both paths once it was obtained, and the scopes are copied before they are freed.
void ListLoadScopes(const std::string& root, std::vector<std::string>& out) {
    ws_handle_t handle = 0;
    int status = ws_get_handle(root.c_str(), 0, &handle);
    if (status == 0) {
        char** scopes = nullptr;
        int count = 0;
        status = ws_get_scopes(handle, &scopes, &count);
        if (status == 0) {
            for (int i = 0; i < count; ++i) out.emplace_back(scopes[i]);
            ws_free_scopes(scopes, count);
            ws_free_handle(handle);
            return;
        }
        ws_free_handle(handle);
    }
    show_text(load_text(IDS_NO_VIEW_INFO) + " " + root + ".\n" + tbs_strerror(status));
}

// Every non-zero status counts as not version controlled, including a lookup that failed for
// another reason. OnItemExpanding passes bare names, so it must make their directory the current
// one first.
bool IsNotVersionControlled(const std::string& name) {
    long long result[4] = {};
    return cmd_resolve_obj_long(name.c_str(), 1, nullptr, result, nullptr, nullptr) != 0;
}

// Only the part after root is converted, so a backslash inside the root itself stays. The root
// "/view/a" and the text "\proj\src" give "/view/a/proj/src"; the separator between them comes
// from the text's leading backslash.
std::string HostPath(const std::string& root, const std::string& text) {
    std::string path = root + text;
    std::replace(path.begin() + std::ptrdiff_t(root.size()), path.end(), '\\', '/');
    return path;
}

CWizPage2::CWizPage2() : ui::CPropertyPage(IDD_ELEMENT_PAGE) {}

ui::CTreeCtrl& CWizPage2::tree() { return *ui::GetDlgItemAs<ui::CTreeCtrl>(*this, IDC_ELEMENT_TREE); }
ui::CListCtrl& CWizPage2::list() { return *ui::GetDlgItemAs<ui::CListCtrl>(*this, IDC_ELEMENT_LIST); }

BOOL CWizPage2::OnInitDialog() {
    ui::CPropertyPage::OnInitDialog();
    m_font.ApplyToPage(this);
    m_sheet = static_cast<CWizPropSheet*>(GetSheet());
    m_images.Create(IDB_TREE_IMAGES, 16, 0, RGB(255, 255, 255));
    tree().SetImageList(&m_images, ui::TVSIL_NORMAL);
    list().SetImageList(&m_images, ui::LVSIL_SMALL);
    list().InsertColumn(0, "", ui::LVCFMT_LEFT);
    OnNotify(IDC_ELEMENT_TREE, ui::TVN_ITEMEXPANDING, &CWizPage2::OnItemExpanding);
    OnNotify(IDC_ELEMENT_LIST, ui::NM_SETFOCUS, [](ui::NotifyInfo& n) { n.result = 0; });
    OnNotify(IDC_ELEMENT_LIST, ui::NM_KILLFOCUS, [](ui::NotifyInfo& n) { n.result = 0; });
    On(IDC_ADD, ui::BN_CLICKED, &CWizPage2::OnAdd);
    On(IDC_ADD_ALL, ui::BN_CLICKED, &CWizPage2::OnAddAll);
    On(IDC_REMOVE, ui::BN_CLICKED, &CWizPage2::OnRemove);
    On(IDC_REMOVE_ALL, ui::BN_CLICKED, &CWizPage2::OnRemoveAll);
    // Leaves loading the tree to the first OnSetActive.
    m_refill = true;
    return TRUE;
}

BOOL CWizPage2::OnSetActive() {
    if (m_refill) {
        ui::CWaitCursor wait;
        FillElementTree();
        // The old entries belong to the previous tree, so the list is emptied with it; this also
        // marks the configuration pages for refill.
        OnRemoveAll();
        m_refill = false;
    }
    bool has_entries = list().GetItemCount() > 0;
    m_sheet->SetWizardButtons(ui::PSWIZB_BACK | (has_entries ? ui::PSWIZB_NEXT | ui::PSWIZB_FINISH
                                                              : ui::PSWIZB_DISABLEDFINISH));
    m_sheet->SetFinishText(load_text(IDS_RUN));
    // Done after the Finish text is set, so that an empty list ends with the button disabled.
    if (!has_entries) m_sheet->button(ui::ID_WIZFINISH)->EnableWindow(FALSE);
    return ui::CPropertyPage::OnSetActive();
}

void CWizPage2::FillElementTree() {
    tree().DeleteAllItems();
    // Page 1's choice is copied here, and later expansions build their paths from m_root; a
    // changed view takes effect only through a refill.
    m_dynamic = m_sheet->m_page1.IsDynamicSelected();
    m_root = m_sheet->m_page1.GetSelectedViewRoot();
    std::vector<std::string> entries;
    if (m_dynamic)
        ListMountedVobs(entries);
    else
        ListLoadScopes(m_root, entries);
    for (const std::string& entry : entries) {
        bool folder = true;
        if (!m_dynamic) {
            std::error_code error;
            fs::file_status status = fs::status(HostPath(m_root, entry), error);
            // A scope that cannot be examined is shown as a folder, so it can still be expanded;
            // if nothing is found then, its button goes away.
            folder = error || !fs::exists(status) || fs::is_directory(status);
        }
        std::size_t slash = entry.find('\\');
        // The leading backslash is dropped because ItemPath puts one before each item. The scope
        // "\proj\src" becomes a single top-level item "proj\src".
        insert_item(tree(), slash == std::string::npos ? entry : entry.substr(slash + 1), folder, nullptr);
    }
}

// Walks from the item up to the root and puts each text in front: for "src" below "proj" the path
// grows from "\src" to "\proj\src". These texts serve as list entries and as keys of m_stored.
std::string CWizPage2::ItemPath(ui::HTREEITEM item) {
    std::string path;
    for (ui::HTREEITEM at = item; at; at = tree().GetParentItem(at)) path = "\\" + tree().GetItemText(at) + path;
    return path;
}

// Loads a folder's children on its first expansion. TVIS_EXPANDEDONCE marks it as done, even after
// an error, so a folder is not read again until the tree is rebuilt.
void CWizPage2::OnItemExpanding(ui::NotifyInfo& info) {
    info.result = 0;
    ui::HTREEITEM item = info.item;
    if (info.action != ui::TVE_EXPAND || !item || (tree().GetItemState(item, ui::TVIS_EXPANDEDONCE) & ui::TVIS_EXPANDEDONCE))
        return;
    ui::CWaitCursor wait;
    std::string path = HostPath(m_root, ItemPath(item));
    bool added = false;
    std::error_code error;
    fs::path previous = fs::current_path(error);
    // The current directory belongs to the whole process and is changed only so that the bare
    // names below can be resolved; it is put back after the children are inserted. If the old
    // directory cannot be determined, the change is not attempted.
    if (!error) fs::current_path(path, error);
    if (!error) {
        std::vector<std::pair<std::string, bool>> children;
        for (fs::directory_iterator it(".", error), end; !error && it != end; it.increment(error)) {
            std::string name = it->path().filename().string();
            if (name == "." || name == ".." || IsNotVersionControlled(name)) continue;
            // A separate error code keeps one unreadable entry from ending the loop; that entry is
            // shown as a file.
            std::error_code kind_error;
            children.emplace_back(name, it->is_directory(kind_error));
        }
        // The insertion stands before the || so that it runs for each child; the other way round,
        // the first success would skip the rest.
        for (const auto& [name, folder] : children) added = insert_item(tree(), name, folder, item) || added;
        std::error_code restore;
        fs::current_path(previous, restore);
    }
    tree().SetItemState(item, ui::TVIS_EXPANDEDONCE, ui::TVIS_EXPANDEDONCE);
    // With no children to show, the expand button is removed.
    if (!added) {
        ui::TVITEM change;
        change.mask = ui::TVIF_CHILDREN;
        change.hItem = item;
        change.cChildren = 0;
        tree().SetItem(&change);
    }
}

// Adds the item's path as a list row and records its top-level path. "\proj\src" picked below the
// item "proj" stores "\proj", whereas a top-level item "proj\src" stores its own full path.
void CWizPage2::AddElement(ui::HTREEITEM item) {
    std::string text = ItemPath(item);
    if (m_stored.count(text)) return;   // exact comparison: the list's own search ignores case
    ui::HTREEITEM top = item;
    while (tree().GetParentItem(top)) top = tree().GetParentItem(top);
    int image = 0, selected = 0;
    tree().GetItemImage(item, image, selected);
    // Inserted at index 0, so the newest entry is placed first.
    list().InsertItem(0, text, image);
    m_stored[text] = "\\" + tree().GetItemText(top);
    EnableListButtons(true);
}

void CWizPage2::FitColumn() {
    int widest = 0;
    for (int i = 0; i < list().GetItemCount(); ++i)
        widest = std::max(widest, list().GetStringWidth(list().GetItemText(i, 0)));
    list().SetColumnWidth(0, widest + 64);
}

void CWizPage2::EnableListButtons(bool has_entries) {
    GetDlgItem(IDC_REMOVE)->EnableWindow(has_entries);
    GetDlgItem(IDC_REMOVE_ALL)->EnableWindow(has_entries);
    DWORD flags = ui::PSWIZB_BACK | (has_entries ? ui::PSWIZB_NEXT | ui::PSWIZB_FINISH : ui::PSWIZB_DISABLEDFINISH);
    m_sheet->SetWizardButtons(flags);
}

// At their next activation both pages drop their texts and loaded type lists, so input made there
// earlier is lost whenever this is called.
void CWizPage2::MarkConfigPagesForRefill() {
    m_sheet->m_page3.m_refill = true;
    m_sheet->m_page4.m_refill = true;
}

void CWizPage2::OnAdd() {
    if (ui::HTREEITEM item = tree().GetSelectedItem()) {
        AddElement(item);
        FitColumn();
    }
    MarkConfigPagesForRefill();
}

// Takes only the top-level items; entries chosen deeper in the tree are dropped when the list is
// cleared.
void CWizPage2::OnAddAll() {
    list().DeleteAllItems();
    m_stored.clear();
    for (ui::HTREEITEM item = tree().GetRootItem(); item; item = tree().GetNextSiblingItem(item)) AddElement(item);
    if (list().GetItemCount() > 0) EnableListButtons(true);
    FitColumn();
    MarkConfigPagesForRefill();
}

void CWizPage2::OnRemove() {
    // Runs backwards because deleting a row moves the later ones up. With rows 1 and 2 selected,
    // deleting 2 first leaves 1 in its place.
    for (int i = list().GetItemCount() - 1; i >= 0; --i) {
        if (!(list().GetItemState(i, ui::LVIS_SELECTED) & ui::LVIS_SELECTED)) continue;
        // The key is read from the row, so this has to come before the row is deleted.
        m_stored.erase(list().GetItemText(i, 0));
        list().DeleteItem(i);
    }
    if (list().GetItemCount() == 0) EnableListButtons(false);
    MarkConfigPagesForRefill();
}

void CWizPage2::OnRemoveAll() {
    list().DeleteAllItems();
    m_stored.clear();
    EnableListButtons(false);
    MarkConfigPagesForRefill();
}

std::vector<std::string> CWizPage2::ElementTexts() const {
    std::vector<std::string> texts;
    // A page whose list control does not exist yields an empty result.
    if (auto* l = ui::GetDlgItemAs<ui::CListCtrl>(*this, IDC_ELEMENT_LIST))
        for (int i = 0; i < l->GetItemCount(); ++i) texts.push_back(l->GetItemText(i, 0));
    return texts;
}

// Returns one path per row in the order of ElementTexts, so the two results can be read by the
// same index. A row without a stored path contributes an empty string, which keeps the indexes
// aligned.
std::vector<std::string> CWizPage2::TopLevelPaths() const {
    std::vector<std::string> paths;
    for (const std::string& text : ElementTexts()) {
        auto it = m_stored.find(text);
        paths.push_back(it == m_stored.end() ? std::string() : it->second);
    }
    return paths;
}

// Leaves the list rows in place, so TopLevelPaths returns empty strings for them afterwards; call
// this only when the paths are no longer needed.
void CWizPage2::DeleteStoredPaths() { m_stored.clear(); }

BOOL CWizPage2::OnWizardFinish() {
    m_sheet->RunQuery();
    return FALSE;
}

void CWizPage2::OnCancel() { DeleteStoredPaths(); }

}  // namespace tvquery
