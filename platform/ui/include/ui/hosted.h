#pragma once
// Controls hosted by class: a template row of kind ControlKind::Hosted names
// a control class in its text (a class identifier in braces, or any name the
// control's maker registered). When the dialog makes its controls it asks
// the maker registered for that name for the control object and puts it in
// the row's window; page code then calls the control's members by dispatch
// number through that window (CWnd::InvokeHelper) and receives its events
// through handlers registered with CWnd::OnEvent.
//
// A program that hosts a control links the library that registers its maker
// (register_hosted_control, or the TVMX_HOSTED_CONTROL macro at namespace
// scope). A row whose class has no maker makes a plain frame; calling a
// member through it raises HostedCallError naming the class.
//
// Members are called with these flags (the usual automation values):
//   1 method, 2 property get, 4 property put (the value is the last argument).
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ui/wnd.h"

namespace ui {

constexpr WORD kInvokeMethod = 0x1;
constexpr WORD kInvokePropertyGet = 0x2;
constexpr WORD kInvokePropertyPut = 0x4;

// A failed call: no hosted control in the window, a member the control does
// not have, arguments of the wrong number or type, or the control's own
// failure. what() says which, naming the control id and the member.
class HostedCallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HostedControl {
public:
    virtual ~HostedControl();

    // Member `dispid` called with `flags` (see above). Throws HostedCallError.
    virtual DispValue invoke(long dispid, WORD flags, const std::vector<DispValue>& args) = 0;

    // What backends show and what a person or a script can do with the
    // control. A control shaped as a list of texts with one selection
    // returns its texts (nullptr: any other shape, shown as a frame).
    virtual const std::vector<std::string>* list_texts() const { return nullptr; }
    // The selected item, -1 when none.
    virtual int list_selection() const { return -1; }
    // A person choosing item `index`; the control raises its own events.
    // False when it cannot be chosen.
    virtual bool user_select(int index) { return false; }

    // The window the control lives in (nullptr while it is in none).
    CWnd* site() const { return site_; }
    void set_site(CWnd* site) { site_ = site; }

protected:
    // Raises event `dispid` to the handlers of the site's dialog (OnEvent).
    void fire_event(long dispid);
    // Tells the backend that what list_texts/list_selection give changed.
    void shown_state_changed();

private:
    CWnd* site_ = nullptr;
};

// A hosted control shaped as a list of texts with one selection. Selecting
// by program raises nothing; a person's choice selects the item and raises
// the event given to the constructor.
class HostedListControl : public HostedControl {
public:
    explicit HostedListControl(long selectionEvent) : selection_event_(selectionEvent) {}
    const std::vector<std::string>* list_texts() const override { return &items_; }
    int list_selection() const override { return selection_; }
    bool user_select(int index) override;

    void set_items(std::vector<std::string> items);
    const std::vector<std::string>& items() const { return items_; }
    // index outside the list: no selection. Raises nothing.
    void set_selection(int index);

private:
    std::vector<std::string> items_;
    int selection_ = -1;
    long selection_event_;
};

// The notification code that event `dispid` of a hosted control raises (the
// handlers of CWnd::OnEvent are registered under it).
constexpr UINT hosted_event_code(long dispid) { return 0x7F000000u | (UINT(dispid) & 0xFFFFFFu); }

using HostedControlMaker = std::function<std::unique_ptr<HostedControl>()>;

// Registers the maker of control class `class_name`; a second maker for the
// same name replaces the first. Names compare without regard to case.
void register_hosted_control(std::string_view class_name, HostedControlMaker maker);
void unregister_hosted_control(std::string_view class_name);
// A new control of that class, or nullptr when no maker is registered.
std::unique_ptr<HostedControl> make_hosted_control(std::string_view class_name);

class HostedControlRegistration {
public:
    HostedControlRegistration(std::string_view name, HostedControlMaker maker) : name_(name) {
        register_hosted_control(name_, std::move(maker));
    }
    ~HostedControlRegistration() { unregister_hosted_control(name_); }
    HostedControlRegistration(const HostedControlRegistration&) = delete;
    HostedControlRegistration& operator=(const HostedControlRegistration&) = delete;

private:
    std::string name_;
};

}  // namespace ui

// Registers class `Type` (default-constructible, derived from HostedControl)
// under `name` for the life of the program.
#define TVMX_HOSTED_CONTROL(name, Type)                                                              \
    static const ::ui::HostedControlRegistration TVMX_UI_CONCAT(tvmx_hosted_control_, __LINE__){ \
        name, [] { return std::unique_ptr<::ui::HostedControl>(new Type()); }}
