/*
 * Holds the model of a window tree: text, state flags, rectangle, font, focus, child order and
 * notification handlers. Setters update the model first and then call changed, which tells the
 * active backend only once the window has been created. Notifications go one step up: Notify fills
 * in the sender and the parent's dispatch offers them to OnChildNotify, then to the registered
 * handlers. Parent and child links are plain pointers that do not own, so attaching, detaching and
 * destruction must keep both ends in step. The focus is stored once, in the root of each tree.
 */
#include "ui/wnd.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

#include "ui/app.h"
#include "ui/backend.h"
#include "ui/hosted.h"
#include "ui/message_box.h"

namespace ui {

namespace {

// What a control of `kind` tells its parent when it gains or loses the focus;
// nothing for the kinds that do not tell.
std::optional<UINT> focus_notification(ControlKind kind, bool gained) {
    switch (kind) {
        case ControlKind::Edit: return gained ? EN_SETFOCUS : EN_KILLFOCUS;
        case ControlKind::ComboBox: return gained ? CBN_SETFOCUS : CBN_KILLFOCUS;
        case ControlKind::ListBox:
        case ControlKind::CheckListBox: return gained ? LBN_SETFOCUS : LBN_KILLFOCUS;
        case ControlKind::ListView:
        case ControlKind::TreeView: return gained ? NM_SETFOCUS : NM_KILLFOCUS;
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: return gained ? BN_SETFOCUS : BN_KILLFOCUS;
        // Group boxes, statics, pictures and hosted controls end here. An empty optional is needed
        // because 0 is itself a code, BN_CLICKED.
        default: return std::nullopt;
    }
}

}  // namespace

// The size is in tenths of a point, so 88 means 8.8 points. A size of zero or less is refused and
// leaves the font as it was.
BOOL CFont::CreatePointFont(int pointSizeTenths, std::string_view face) {
    if (pointSizeTenths <= 0) return FALSE;
    tenths_ = pointSizeTenths;
    face_ = std::string(face);
    return TRUE;
}

BOOL CFont::DeleteObject() {
    bool had = !empty();
    tenths_ = 0;
    face_.clear();
    return had;
}

CWnd::CWnd() = default;

// Children are not deleted, they only lose their parent. The hosted control is cut off first so
// that it keeps no site pointing to a dying window.
CWnd::~CWnd() {
    if (hosted_) hosted_->set_site(nullptr);
    // Has to run while parent_ is still set, because the root that stores the focus is found
    // through it.
    forget_focus_within();
    if (parent_) parent_->detach_child(this);
    for (CWnd* child : children_) child->parent_ = nullptr;
}

// Climbs only while the window is a control, so a control on a page yields the page, whereas
// focus_root goes on to the sheet.
CWnd* CWnd::GetTopLevel() {
    CWnd* w = this;
    while (w->type_ == WindowType::Control && w->parent_) w = w->parent_;
    return w;
}

void CWnd::store_text(std::string_view text) {
    if (text_ == text) return;
    // The new string is complete before text_ is replaced, so `text` may be a view into text_
    // itself.
    text_ = std::string(text);
    changed(Change::Text);
}

void CWnd::SetWindowText(std::string_view text) { store_text(text); }

std::string CWnd::GetWindowText() const { return text_; }

// Returns whether the window was disabled before the call, not whether the call succeeded.
BOOL CWnd::EnableWindow(BOOL enable) {
    bool was_disabled = !enabled_;
    bool now = enable != FALSE;
    if (now != enabled_) {
        enabled_ = now;
        changed(Change::Enabled);
    }
    return was_disabled;
}

BOOL CWnd::ShowWindow(int cmd) {
    bool was_visible = visible_;
    // Every command except SW_HIDE simply means visible.
    bool now = cmd != SW_HIDE;
    if (now != visible_) {
        visible_ = now;
        changed(Change::Visible);
    }
    return was_visible;
}

CWnd* CWnd::focus_root() {
    CWnd* w = this;
    while (w->parent_) w = w->parent_;
    return w;
}

// Clears the stored focus if it lies on this window or on a descendant, found by climbing from the
// focused window. No kill-focus notification is sent.
void CWnd::forget_focus_within() {
    CWnd* root = focus_root();
    CWnd* f = root->focus_;
    if (!f) return;
    for (CWnd* w = f; w; w = w->parent_) {
        if (w == this) {
            root->focus_ = nullptr;
            return;
        }
    }
}

CWnd* CWnd::GetFocus() { return focus_root()->focus_; }

CWnd* CWnd::SetFocus() {
    // One focus per top-level window: a sheet's buttons and its pages' controls share it.
    CWnd* top = focus_root();
    CWnd* previous = top->focus_;
    if (previous == this) return previous;
    // Stored before any notification, so a handler that asks for the focus already sees the new
    // window. The loser is told first, then the gainer.
    top->focus_ = this;
    if (previous && previous->type_ == WindowType::Control) {
        if (auto code = focus_notification(previous->kind_, false)) previous->Notify(*code);
    }
    if (type_ == WindowType::Control) {
        if (auto code = focus_notification(kind_, true)) Notify(*code);
    }
    changed(Change::Focus);
    return previous;
}

void CWnd::SetFont(const CFont* font, BOOL redraw) {
    if (!font) return;
    // The window keeps its own copy, so the caller may delete its font afterwards.
    font_ = *font;
    changed(Change::Font);
}

// Only the two font messages have an effect. Their pointer is to a CFont, not a system handle, and
// the one returned points into this window, so it must not outlive it.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETFONT: SetFont(reinterpret_cast<const CFont*>(wParam), BOOL(lParam)); return 0;
        case WM_GETFONT: return font_.empty() ? 0 : reinterpret_cast<LRESULT>(&font_);
        default: return 0;
    }
}

void CWnd::GetWindowRect(CRect* rect) const {
    if (!rect) return;
    CRect r = rect_;
    // Each rectangle is relative to its parent, so the ancestors' corners are added up: a control
    // at (10, 20) on a page at (5, 5) in a sheet at (100, 100) lies at (115, 125).
    for (const CWnd* p = parent_; p; p = p->parent_) r.OffsetRect(p->rect_.left, p->rect_.top);
    *rect = r;
}

void CWnd::GetClientRect(CRect* rect) const {
    // No frame is subtracted: the client area is as large as the window and shares its top left
    // corner, which the conversions below rely on.
    if (rect) *rect = CRect(0, 0, rect_.Width(), rect_.Height());
}

namespace {
CPoint origin_on_screen(const CWnd& w) {
    CRect r;
    w.GetWindowRect(&r);
    return {r.left, r.top};
}
}  // namespace

void CWnd::ScreenToClient(CRect* rect) const {
    if (!rect) return;
    CPoint o = origin_on_screen(*this);
    rect->OffsetRect(-o.x, -o.y);
}

void CWnd::ClientToScreen(CRect* rect) const {
    if (!rect) return;
    CPoint o = origin_on_screen(*this);
    rect->OffsetRect(o.x, o.y);
}

void CWnd::ScreenToClient(CPoint* point) const {
    if (!point) return;
    CPoint o = origin_on_screen(*this);
    point->x -= o.x;
    point->y -= o.y;
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    MoveWindow(CRect(x, y, x + width, y + height), repaint);
}

void CWnd::MoveWindow(const CRect& rect, BOOL) {
    // An unchanged rectangle is not reported to the backend.
    if (rect_ == rect) return;
    rect_ = rect;
    changed(Change::Geometry);
}

// The window to insert after is ignored, so this never alters the child order.
BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT flags) {
    CRect r = rect_;
    if (!(flags & SWP_NOMOVE)) {
        r = CRect(x, y, x + r.Width(), y + r.Height());
    }
    if (!(flags & SWP_NOSIZE)) {
        // Measured from the corner that may just have moved: (0, 0, 50, 20) with position 10, 10
        // and size 80, 30 becomes (10, 10, 90, 40).
        r.right = r.left + cx;
        r.bottom = r.top + cy;
    }
    MoveWindow(r);
    if (flags & SWP_SHOWWINDOW) ShowWindow(SW_SHOW);
    // Comes last, so hiding wins if both flags are given.
    if (flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
    return TRUE;
}

// Searches direct children only; with duplicate ids the first in window order is found.
CWnd* CWnd::GetDlgItem(int id) const {
    for (CWnd* child : children_) {
        if (child->id_ == id && child->type_ == WindowType::Control) return child;
    }
    return nullptr;
}

CWnd* CWnd::GetWindow(UINT cmd) const {
    if (cmd == GW_CHILD) return children_.empty() ? nullptr : children_.front();
    // All other commands walk the siblings and so need a parent. Stepping past either end gives
    // null, which ends a caller's loop.
    if (!parent_) return nullptr;
    const auto& sibs = parent_->children_;
    auto it = std::find(sibs.begin(), sibs.end(), this);
    if (it == sibs.end()) return nullptr;
    switch (cmd) {
        case GW_HWNDFIRST: return sibs.front();
        case GW_HWNDLAST: return sibs.back();
        case GW_HWNDNEXT: return (it + 1 == sibs.end()) ? nullptr : *(it + 1);
        case GW_HWNDPREV: return (it == sibs.begin()) ? nullptr : *(it - 1);
        default: return nullptr;
    }
}

CWnd* CWnd::GetNextWindow(UINT cmd) const { return GetWindow(cmd); }

int CWnd::MessageBox(std::string_view text, const char* caption, UINT type) {
    return ShowMessageBox(this, text, caption, type);
}

void CWnd::BeginWaitCursor() {
    if (Backend* b = active_backend()) b->wait_cursor(true);
}

void CWnd::EndWaitCursor() {
    if (Backend* b = active_backend()) b->wait_cursor(false);
}

void CWnd::OnHelp() {
    if (CWinApp* app = AfxGetApp()) app->WinHelp(0, HELP_CONTEXT);
}

void CWnd::On(int id, UINT code, Handler handler) {
    // Only one of the two slots is filled, and dispatch tests each before calling it. An earlier
    // handler for the same pair stays in place.
    handlers_.emplace(std::make_pair(id, code), HandlerEntry{std::move(handler), {}});
}

void CWnd::OnNotify(int id, UINT code, NotifyHandler handler) {
    handlers_.emplace(std::make_pair(id, code), HandlerEntry{{}, std::move(handler)});
}

// Events of a hosted control share the handler table, with the dispid mapped to a notification
// code.
void CWnd::OnEvent(int id, long dispid, Handler handler) { On(id, hosted_event_code(dispid), std::move(handler)); }

DispValue CWnd::InvokeHelper(long dispid, WORD flags, const std::vector<DispValue>& args) {
    // For a hosted kind the window text is reported as the class name.
    if (!hosted_)
        throw HostedCallError("control " + std::to_string(id_) + " hosts no control" +
                              (kind_ == ControlKind::Hosted ? " (class \"" + text_ + "\" is not registered)" : ""));
    return hosted_->invoke(dispid, flags, args);
}

void CWnd::set_hosted(std::unique_ptr<HostedControl> control) {
    // The old control must lose its site before the next line destroys it.
    if (hosted_) hosted_->set_site(nullptr);
    hosted_ = std::move(control);
    if (hosted_) hosted_->set_site(this);
}

std::unique_ptr<HostedControl> CWnd::take_hosted() {
    if (hosted_) hosted_->set_site(nullptr);
    // Moving out leaves hosted_ null, so the caller becomes the sole owner.
    return std::move(hosted_);
}

LRESULT CWnd::Notify(UINT code, NotifyInfo* info) {
    NotifyInfo local;
    // Without a caller's info a local one carries the result back from the handlers.
    NotifyInfo& n = info ? *info : local;
    n.id = id_;
    n.code = code;
    n.from = this;
    if (!parent_) return 0;
    parent_->dispatch(n);
    return n.result;
}

void CWnd::dispatch(NotifyInfo& info) {
    // An exception from page code must not end the program behind the
    // user's back: it is shown, as the original framework shows it.
    try {
        // A true result means the notification is dealt with, and the registered handlers are not
        // run.
        if (OnChildNotify(info)) return;
        auto range = handlers_.equal_range({info.id, info.code});
        // Copy first: a handler may register further handlers.
        std::vector<HandlerEntry> entries;
        for (auto it = range.first; it != range.second; ++it) entries.push_back(it->second);
        for (auto& e : entries) {
            if (e.plain) e.plain();
            if (e.notify) e.notify(info);
        }
    } catch (const std::exception& e) {
        AfxMessageBox(std::string("Unexpected error: ") + e.what(), MB_OK | MB_ICONERROR);
    }
}

void CWnd::attach_child(CWnd* child) {
    if (!child) return;
    // Leaving the old parent first keeps a child in one list only. Attaching again to the same
    // parent moves it to the end.
    if (child->parent_) child->parent_->detach_child(child);
    child->parent_ = this;
    children_.push_back(child);
}

void CWnd::detach_child(CWnd* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    // Must come before the parent link is cut, or the root would keep pointing to a window outside
    // its tree.
    child->forget_focus_within();
    children_.erase(it);
    child->parent_ = nullptr;
}

void CWnd::replace_child(CWnd* old_child, CWnd* new_child) {
    auto it = std::find(children_.begin(), children_.end(), old_child);
    if (it == children_.end() || !new_child) return;
    if (new_child->parent_) new_child->parent_->detach_child(new_child);
    // Searched again because detaching new_child may have erased from this same vector, which
    // makes the earlier iterator invalid.
    it = std::find(children_.begin(), children_.end(), old_child);
    // The focus is dropped, not handed to the replacement.
    old_child->forget_focus_within();
    *it = new_child;
    new_child->parent_ = this;
    old_child->parent_ = nullptr;
}

void CWnd::changed(Change what) {
    // Until creation, changes stay in the model only.
    if (!created_) return;
    if (Backend* b = active_backend()) b->changed(*this, what);
}

// Parent, children, handlers, focus and hosted control are not copied, and the backend is not
// told.
void CWnd::copy_common_state(const CWnd& other) {
    id_ = other.id_;
    kind_ = other.kind_;
    type_ = other.type_;
    styles_ = other.styles_;
    text_ = other.text_;
    enabled_ = other.enabled_;
    visible_ = other.visible_;
    rect_ = other.rect_;
    font_ = other.font_;
}

}  // namespace ui
