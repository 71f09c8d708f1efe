#pragma once
// CWnd: the model of one window (a dialog, a property page, a sheet, or a
// control in one of them). Every window holds its own state (text, enabled,
// shown, position, font) and raises notifications to its parent window's
// handlers; a backend (Qt widgets, or the script) mirrors that state and turns
// a person's or a script's input into the same notifications.
//
// Texts are UTF-8 throughout the framework.
//
// Windows are created and destroyed by their dialog (controls: when the dialog
// or page window is made, from its template; pages: on first activation). A
// CWnd object may outlive its window: after DestroyWindow it keeps its last
// state but IsWindow() is false and it has no parent.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ui/constants.h"
#include "ui/dialog_template.h"

namespace ui {

struct CPoint {
    int x = 0, y = 0;
};

struct CRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    CRect() = default;
    CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    bool operator==(const CRect&) const = default;
};

// A font by face and size in tenths of a point. Made empty; CreatePointFont
// fills it. Windows keep a copy of the face and size, so a font object may
// be destroyed while windows still show it.
class CFont {
public:
    BOOL CreatePointFont(int pointSizeTenths, std::string_view face);
    BOOL DeleteObject();
    bool empty() const { return tenths_ == 0; }
    const std::string& face() const { return face_; }
    int point_tenths() const { return tenths_; }

private:
    std::string face_;
    int tenths_ = 0;
};

class CWnd;
class CDialog;
class HostedControl;
// An argument or result of a hosted control's member: nothing, a 32-bit
// integer or a text (UTF-8).
using DispValue = std::variant<std::monostate, std::int32_t, std::string>;
using HTREEITEM = struct TreeItemNode*;

// What a notification carries. `result` is the handler's answer for
// notifications that have one (*pResult of the original); it starts at 0.
struct NotifyInfo {
    int id = 0;
    UINT code = 0;
    CWnd* from = nullptr;
    HTREEITEM item = nullptr;   // tree notifications
    UINT action = 0;            // TVN_ITEMEXPANDING: TVE_EXPAND or TVE_COLLAPSE
    int index = -1;             // list notifications: the item concerned
    LRESULT result = 0;
};

// What changed in a window, for the backend that mirrors it.
enum class Change {
    Created,      // the window (and its controls) now exist
    Destroyed,
    Text,
    Enabled,
    Visible,
    Geometry,
    Font,
    Check,        // check state of a button, or item check marks of a list
    Items,        // list contents (items, columns, tree nodes)
    Selection,
    ActivePage,   // a sheet's active page
    Focus,
    ItemState,    // a tree node's expansion or child mark, a list item's sub-texts
};

enum class WindowType { Control, Dialog, Page, Sheet };

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    WindowType window_type() const { return type_; }
    ControlKind control_kind() const { return kind_; }   // meaningful for controls
    std::uint32_t styles() const { return styles_; }
    bool has_style(std::uint32_t s) const { return (styles_ & s) != 0; }

    // True while the window exists (between its creation and destruction).
    bool IsWindow() const { return created_; }
    // The window as an opaque handle, or nullptr when it does not exist.
    void* GetSafeHwnd() const { return created_ ? const_cast<CWnd*>(this) : nullptr; }

    int GetDlgCtrlID() const { return id_; }
    CWnd* GetParent() const { return parent_; }
    // The dialog, page or sheet at the top of this window's parent chain.
    CWnd* GetTopLevel();
    // The outermost window (a page's sheet): the one that keeps the focus.
    CWnd* focus_root();

    virtual void SetWindowText(std::string_view text);
    virtual std::string GetWindowText() const;
    void GetWindowText(std::string& out) const { out = GetWindowText(); }
    int GetWindowTextLength() const { return int(GetWindowText().size()); }

    // Returns nonzero when the window was disabled before the call.
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const { return enabled_; }
    // Returns nonzero when the window was visible before the call.
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const { return visible_; }

    // Gives this window the keyboard focus within its top-level window; the
    // control that had it gets its kill-focus notification first. Returns
    // the window that had the focus (or nullptr).
    CWnd* SetFocus();
    CWnd* GetFocus();

    void SetFont(const CFont* font, BOOL redraw = TRUE);
    // The window's font (face empty, size 0 when none was set).
    const CFont& GetFont() const { return font_; }
    // WM_SETFONT (wParam: a const CFont*, lParam: redraw) and WM_GETFONT
    // (returns a const CFont*); any other message is ignored and gives 0.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Geometry in pixels. A top-level window is at (0,0) of the "screen", so
    // screen and client coordinates of its children coincide.
    void GetWindowRect(CRect* rect) const;
    void GetClientRect(CRect* rect) const;
    void ScreenToClient(CRect* rect) const;
    void ClientToScreen(CRect* rect) const;
    void ScreenToClient(CPoint* point) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const CRect& rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    const CRect& rect() const { return rect_; }

    // Children (controls of a dialog or page, buttons and pages of a sheet),
    // in creation order, which is the template's order.
    CWnd* GetDlgItem(int id) const;
    CWnd* GetWindow(UINT cmd) const;           // GW_CHILD, GW_HWNDNEXT, GW_HWNDPREV, ...
    CWnd* GetNextWindow(UINT cmd = GW_HWNDNEXT) const;
    const std::vector<CWnd*>& children() const { return children_; }

    // A message box owned by this window (title: the application's name
    // when `caption` is null). Returns the button chosen (IDOK, IDYES, ...).
    int MessageBox(std::string_view text, const char* caption = nullptr, UINT type = MB_OK);

    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor() {}

    // The help command as the sheet or page's Help button and F1 send it.
    // Default: the application's WinHelp(0, HELP_CONTEXT).
    virtual void OnHelp();

    // Handlers for notifications of this window's children, by control id
    // and code (the message map of the original). Several handlers for the
    // same pair all run, in registration order. An exception escaping a
    // handler is reported in an error box, never lost.
    using Handler = std::function<void()>;
    using NotifyHandler = std::function<void(NotifyInfo&)>;
    void On(int id, UINT code, Handler handler);
    void OnNotify(int id, UINT code, NotifyHandler handler);
    template <class T>
    void On(int id, UINT code, void (T::*member)()) {
        T* self = static_cast<T*>(this);
        On(id, code, Handler([self, member] { (self->*member)(); }));
    }
    template <class T>
    void OnNotify(int id, UINT code, void (T::*member)(NotifyInfo&)) {
        T* self = static_cast<T*>(this);
        OnNotify(id, code, NotifyHandler([self, member](NotifyInfo& n) { (self->*member)(n); }));
    }

    // Handlers for event `dispid` of the hosted control with this id (the
    // event sink of the original); see ui/hosted.h.
    void OnEvent(int id, long dispid, Handler handler);
    template <class T>
    void OnEvent(int id, long dispid, void (T::*member)()) {
        T* self = static_cast<T*>(this);
        OnEvent(id, dispid, Handler([self, member] { (self->*member)(); }));
    }

    // The control hosted in this window (ui/hosted.h), or nullptr.
    HostedControl* GetHostedControl() const { return hosted_.get(); }
    // Calls member `dispid` of the hosted control with `flags` (1 method,
    // 2 property get, 4 property put). Throws HostedCallError when the window
    // hosts no control or the call fails.
    DispValue InvokeHelper(long dispid, WORD flags, const std::vector<DispValue>& args = {});

    // Called for every notification of a child before the registered
    // handlers; return true to stop them (an override point like OnCommand).
    virtual bool OnChildNotify(NotifyInfo& info) { return false; }

    // Raises `code` from this window to its parent's handlers; returns the
    // handlers' result. Used by controls and backends.
    LRESULT Notify(UINT code, NotifyInfo* info = nullptr);

    // --- for the framework and its backends ---
    void set_id(int id) { id_ = id; }
    void set_styles(std::uint32_t s) { styles_ = s; }
    void set_window_type(WindowType t) { type_ = t; }
    void set_control_kind(ControlKind k) { kind_ = k; }
    void attach_child(CWnd* child);
    void detach_child(CWnd* child);
    void replace_child(CWnd* old_child, CWnd* new_child);
    void set_created(bool created) { created_ = created; }
    void set_rect(const CRect& r) { rect_ = r; }
    // Tells the backend that something changed (no-op without a backend).
    void changed(Change what);
    // Runs the handlers registered for (info.id, info.code).
    void dispatch(NotifyInfo& info);
    bool has_handler(int id, UINT code) const { return handlers_.count({id, code}) != 0; }
    // Forgets the focus when it is this window or one of its children
    // (before they are destroyed).
    void forget_focus_within();
    // Copies the common state (text, enabled, shown, rect, font, styles).
    void copy_common_state(const CWnd& other);
    // Puts a hosted control into this window (it becomes the control's site).
    void set_hosted(std::unique_ptr<HostedControl> control);
    std::unique_ptr<HostedControl> take_hosted();

protected:
    // The text as stored, without side effects (controls override
    // SetWindowText to add their notifications).
    void store_text(std::string_view text);

private:
    struct HandlerEntry {
        Handler plain;
        NotifyHandler notify;
    };
    WindowType type_ = WindowType::Control;
    ControlKind kind_ = ControlKind::Static;
    int id_ = 0;
    std::uint32_t styles_ = 0;
    std::string text_;
    bool enabled_ = true;
    bool visible_ = true;
    bool created_ = false;
    CRect rect_;
    CFont font_;
    CWnd* parent_ = nullptr;
    CWnd* focus_ = nullptr;   // top-level windows: the child with the focus
    std::vector<CWnd*> children_;
    std::multimap<std::pair<int, UINT>, HandlerEntry> handlers_;
    std::unique_ptr<HostedControl> hosted_;
};

// The control of `parent` with this id, as the class T, or nullptr when
// there is none or it is of another class.
template <class T>
T* GetDlgItemAs(const CWnd& parent, int id) {
    return dynamic_cast<T*>(parent.GetDlgItem(id));
}

}  // namespace ui
