#pragma once
// Helpers shared by the list controls: sorted insert, searches, radio groups.
#include <cstddef>
#include <string_view>
#include <vector>

#include "ui/controls.h"

namespace ui {

// Lists refuse items beyond this count (AddString gives CB_ERRSPACE).
constexpr std::size_t kMaxListItems = 32767;

// Case-insensitive comparison of UTF-8 texts.
int compare_texts(std::string_view a, std::string_view b);
bool starts_with_nocase(std::string_view text, std::string_view prefix);

// Where `text` goes in a list sorted case-insensitively: after equal items.
std::size_t sorted_position(const std::vector<ListItem>& items, std::string_view text);

// The search of FindString / FindStringExact: from the item after `start`
// (-1: from the first), wrapping around; -1 when none.
int find_item(const std::vector<ListItem>& items, int start, std::string_view text, bool exact);

// The radio buttons of `radio`'s group among `parent`'s children: from the
// nearest control at or before it with style::Group up to (not including)
// the next control with style::Group.
std::vector<CWnd*> radio_group_of(const CWnd& parent, const CWnd& radio);

}  // namespace ui
