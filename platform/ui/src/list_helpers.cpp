/*
 * Compares, places and finds list texts without regard to case, using one comparison throughout so
 * that sorting and searching agree on equality, and collects the radio buttons of a group.
 */
#include "src/list_helpers.h"

#include <algorithm>

#include "win/text.h"

namespace ui {

int compare_texts(std::string_view a, std::string_view b) { return win::compare_nocase(a, b); }

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) return false;
    // An empty prefix matches any text.
    return win::compare_nocase(text.substr(0, prefix.size()), prefix) == 0;
}

std::size_t sorted_position(const std::vector<ListItem>& items, std::string_view text) {
    std::size_t pos = 0;
    while (pos < items.size() && compare_texts(items[pos].text, text) <= 0) ++pos;
    return pos;
}

int find_item(const std::vector<ListItem>& items, int start, std::string_view text, bool exact) {
    int n = int(items.size());
    if (n == 0) return -1;
    // With 4 items and start 2 the order is 3, 0, 1, 2, so the start item itself is tried last.
    // Start 3 gives first 4, which the modulo turns into 0.
    int first = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        int i = (first + k) % n;
        const std::string& t = items[std::size_t(i)].text;
        if (exact ? compare_texts(t, text) == 0 : starts_with_nocase(t, text)) return i;
    }
    return -1;
}

std::vector<CWnd*> radio_group_of(const CWnd& parent, const CWnd& radio) {
    const auto& kids = parent.children();
    auto it = std::find(kids.begin(), kids.end(), &radio);
    std::vector<CWnd*> group;
    if (it == kids.end()) return group;
    std::size_t self = std::size_t(it - kids.begin());
    // If no control at or before the radio has the Group style, the group begins at the first
    // child.
    std::size_t begin = self;
    while (begin > 0 && !kids[begin]->has_style(style::Group)) --begin;
    for (std::size_t i = begin; i < kids.size(); ++i) {
        if (i > begin && kids[i]->has_style(style::Group)) break;
        // Other kinds of control in the range are passed over without ending the group.
        if (kids[i]->control_kind() == ControlKind::RadioButton &&
            kids[i]->window_type() == WindowType::Control)
            group.push_back(kids[i]);
    }
    return group;
}

}  // namespace ui
