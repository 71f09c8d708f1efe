/*
 * Keeps a registry from class names to maker functions, and passes hosted controls' events and
 * change notices to their site window. A hosted list stores its items and one selected index, with
 * -1 for none. Setting items or the selection from code reports a change, while a user's choice
 * also fires the selection event.
 */
#include "ui/hosted.h"

#include <map>

#include "src/list_helpers.h"

namespace ui {

namespace {

struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const { return compare_texts(a, b) < 0; }
};

std::map<std::string, HostedControlMaker, NoCaseLess>& makers() {
    // Built on the first call, so registering from another file's static initializer works
    // whatever the initialization order.
    static std::map<std::string, HostedControlMaker, NoCaseLess> m;
    return m;
}

}  // namespace

HostedControl::~HostedControl() = default;

void HostedControl::fire_event(long dispid) {
    if (site_) site_->Notify(hosted_event_code(dispid));
}

void HostedControl::shown_state_changed() {
    if (site_) site_->changed(Change::Items);
}

bool HostedListControl::user_select(int index) {
    if (index < 0 || index >= int(items_.size())) return false;
    if (CWnd* s = site(); s && (!s->IsWindowEnabled() || !s->IsWindowVisible())) return false;
    // Stored before the event so that a handler reads the new index. The event fires even if that
    // index was already selected.
    set_selection(index);
    fire_event(selection_event_);
    return true;
}

void HostedListControl::set_items(std::vector<std::string> items) {
    items_ = std::move(items);
    selection_ = -1;
    shown_state_changed();
}

void HostedListControl::set_selection(int index) {
    int now = (index >= 0 && index < int(items_.size())) ? index : -1;
    if (now == selection_) return;
    selection_ = now;
    shown_state_changed();
}

void register_hosted_control(std::string_view class_name, HostedControlMaker maker) {
    makers()[std::string(class_name)] = std::move(maker);
}

void unregister_hosted_control(std::string_view class_name) { makers().erase(std::string(class_name)); }

std::unique_ptr<HostedControl> make_hosted_control(std::string_view class_name) {
    auto it = makers().find(std::string(class_name));
    // An entry with an empty maker gives nullptr, just like an unknown name.
    if (it == makers().end() || !it->second) return nullptr;
    return it->second();
}

}  // namespace ui
