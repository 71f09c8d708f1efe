#include "src/ui_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "ui/backend.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/hosted.h"
#include "ui/list_tree.h"
#include "ui/property_sheet.h"

namespace ui::detail {

namespace {

// Lines held back while a window or page is logged, written out in one go.
struct PendingLines {
    int depth = 0;
    std::string text;
};
thread_local PendingLines pending;

// The log that failed to open: the failure is reported once, and the report
// itself is not sent to that log again.
thread_local std::string unusable_log;

// Opens the log without waiting: a FIFO that nobody reads, or any other log
// that cannot be opened at once, ends the scripted run instead of hanging it.
int open_log(const char* path) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int err = errno;
        unusable_log = path;
        std::string why = (err == ENXIO || err == EAGAIN || err == EWOULDBLOCK)
                              ? "it cannot be opened without blocking (nothing reads it)"
                              : std::strerror(err);
        report_failure("cannot write the log " + std::string(path) + " (TVMX_UI_LOG): " + why);
        return -1;
    }
    // Once open, lines are written whole: a reader that is there is waited for.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

void append_to_log(const std::string& text) {
    const char* path = std::getenv("TVMX_UI_LOG");
    if (!path || !*path || text.empty() || unusable_log == path) return;
    // One write with O_APPEND: lines of several processes do not mix.
    int fd = open_log(path);
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += std::size_t(n);
    }
    ::close(fd);
}

// While one is alive, log_line gathers its lines; the outermost writes them
// with a single open and write, rather than one per control and list item.
class LineBatch {
public:
    LineBatch() { ++pending.depth; }
    ~LineBatch() {
        if (--pending.depth > 0) return;
        std::string text;
        text.swap(pending.text);
        append_to_log(text);
    }
    LineBatch(const LineBatch&) = delete;
    LineBatch& operator=(const LineBatch&) = delete;
};

}  // namespace

void log_line(std::string_view line) {
    const char* path = std::getenv("TVMX_UI_LOG");
    if (!path || !*path) return;
    if (pending.depth > 0) {
        pending.text.append(line);
        pending.text += '\n';
        return;
    }
    std::string text(line);
    text += '\n';
    append_to_log(text);
}

// Escaping keeps a value with line ends on one log line: the text a"b followed by a line feed
// becomes "a\"b\n". Bytes not listed here pass through unchanged.
std::string quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    out += '"';
    return out;
}

// There is no default case, so a compiler that checks enum switches can point out a new kind that
// lacks a name.
const char* kind_name(ControlKind kind) {
    switch (kind) {
        case ControlKind::PushButton: return "button";
        case ControlKind::CheckBox: return "checkbox";
        case ControlKind::RadioButton: return "radio";
        case ControlKind::GroupBox: return "group";
        case ControlKind::Static: return "static";
        case ControlKind::Picture: return "picture";
        case ControlKind::Edit: return "edit";
        case ControlKind::ComboBox: return "combo";
        case ControlKind::ListBox: return "listbox";
        case ControlKind::CheckListBox: return "checklist";
        case ControlKind::ListView: return "listview";
        case ControlKind::TreeView: return "tree";
        case ControlKind::Hosted: return "hosted";
    }
    return "control";
}

// Results without a name keep their number, so a dialog ended with 1234 is logged as 1234.
std::string result_name(int result) {
    switch (result) {
        case IDOK: return "OK";
        case IDCANCEL: return "Cancel";
        case IDYES: return "YES";
        case IDNO: return "NO";
        case IDABORT: return "ABORT";
        case IDRETRY: return "RETRY";
        case IDIGNORE: return "IGNORE";
        case ID_WIZFINISH: return "Finish";
        default: return std::to_string(result);
    }
}

namespace {

// Each word brings its own leading space, so the result can be appended directly; an enabled,
// visible control adds nothing.
std::string flags_of(const CWnd& c) {
    std::string f;
    if (!c.IsWindowEnabled()) f += " disabled";
    if (!c.IsWindowVisible()) f += " hidden";
    return f;
}

void log_control(const CWnd& c) {
    std::string line = "  " + std::string(kind_name(c.control_kind())) + " " + std::to_string(c.GetDlgCtrlID());
    // A password edit is logged as one asterisk per byte of its text, so "abc" gives "***" and the
    // content stays out of the file.
    bool password = c.control_kind() == ControlKind::Edit && c.has_style(style::Password);
    std::string text = c.GetWindowText();
    line += " " + quote(password ? std::string(text.size(), '*') : text);
    if (auto* b = dynamic_cast<const CButton*>(&c)) {
        // Other kinds of button get no check word. Any nonzero check state counts as checked.
        if (b->control_kind() == ControlKind::CheckBox || b->control_kind() == ControlKind::RadioButton)
            line += b->GetCheck() ? " checked" : " unchecked";
    }
    line += flags_of(c);
    // This line must go out before the item lines, which belong to the control above them.
    log_line(line);
    if (auto* combo = dynamic_cast<const CComboBox*>(&c)) {
        // Without a selection GetCurSel is CB_ERR, which equals no index, so no item is marked.
        for (int i = 0; i < combo->GetCount(); ++i)
            log_line("    item " + quote(combo->GetLBText(i)) + (combo->GetCurSel() == i ? " selected" : ""));
    } else if (auto* list = dynamic_cast<const CListBox*>(&c)) {
        // Check lists share this branch with plain list boxes; the kind decides whether the check
        // state is written.
        bool checks = c.control_kind() == ControlKind::CheckListBox;
        for (const auto& item : list->items()) {
            std::string l = "    item " + quote(item.text);
            if (item.selected) l += " selected";
            if (checks) l += item.check ? " checked" : " unchecked";
            log_line(l);
        }
    } else if (auto* lv = dynamic_cast<const CListCtrl*>(&c)) {
        std::string cols = "    columns";
        for (const auto& col : lv->columns()) cols += " " + quote(col.heading);
        if (!lv->columns().empty()) log_line(cols);
        for (const auto& item : lv->items()) {
            std::string l = "    item";
            for (const auto& t : item.texts) l += " " + quote(t);
            if (item.state & LVIS_SELECTED) l += " selected";
            if (lv->has_checkboxes()) l += item.check ? " checked" : " unchecked";
            log_line(l);
        }
    } else if (auto* tree = dynamic_cast<const CTreeCtrl*>(&c)) {
        // A std::function is used because the lambda has to call itself by name. Parents are
        // logged before their children, and each node carries its full path: "src" below "vob"
        // becomes "vob/src".
        std::function<void(const std::vector<std::unique_ptr<TreeItemNode>>&, const std::string&)> walk =
            [&](const std::vector<std::unique_ptr<TreeItemNode>>& list, const std::string& prefix) {
                for (const auto& n : list) {
                    std::string path = prefix.empty() ? n->text : prefix + "/" + n->text;
                    std::string l = "    node " + quote(path);
                    if (n->state & TVIS_EXPANDED) l += " expanded";
                    // Written only while no child nodes exist yet; otherwise the child lines that
                    // follow show it.
                    if (n->has_children_mark && n->children.empty()) l += " has-children";
                    if (tree->GetSelectedItem() == n.get()) l += " selected";
                    log_line(l);
                    walk(n->children, path);
                }
            };
        walk(tree->roots(), "");
    } else if (const HostedControl* hosted = c.GetHostedControl(); hosted && hosted->list_texts()) {
        const std::vector<std::string>& texts = *hosted->list_texts();
        for (std::size_t i = 0; i < texts.size(); ++i)
            log_line("    item " + quote(texts[i]) + (hosted->list_selection() == int(i) ? " selected" : ""));
    }
}

void log_children(const CWnd& parent) {
    for (const CWnd* child : parent.children()) {
        // Only controls are logged, and only one level deep; child windows of other types are
        // skipped.
        if (child->window_type() == WindowType::Control) log_control(*child);
    }
}

}  // namespace

void log_window(const CWnd& window) {
    LineBatch batch;
    if (window.window_type() == WindowType::Sheet) {
        auto& sheet = static_cast<const CPropertySheet&>(window);
        log_line("window " + quote(window.GetWindowText()) + (sheet.IsWizardMode() ? " wizard" : " sheet"));
        if (CPropertyPage* page = sheet.GetActivePage()) log_page(*page);
        return;
    }
    auto& dialog = static_cast<const CDialog&>(window);
    log_line("window " + quote(window.GetWindowText()) + " dialog " + std::to_string(dialog.GetTemplateId()));
    log_children(window);
}

void log_page(const CWnd& page) {
    LineBatch batch;
    auto& p = static_cast<const CPropertyPage&>(page);
    log_line("page " + quote(p.caption()) + " dialog " + std::to_string(p.GetTemplateId()));
    log_children(page);
}

void log_result(const CWnd& window, int result) {
    log_line("closed " + quote(window.GetWindowText()) + " " + result_name(result));
}

}  // namespace ui::detail
