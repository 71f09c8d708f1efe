#pragma once
// The VOB-list control of the Morvex installation: a list of the VOB tags of
// the default region with one selection, hosted by class in a dialog row of
// kind ControlKind::Hosted whose text is kVobListClass.
//
// Members (dispatch numbers, flags as in ui/hosted.h):
//   1, 2  text properties (get / put), kept by the control
//   3     SelectedIndex (32-bit, get / put): the selected item, -1 for none
//   4     ItemCount (32-bit, get): the number of tags listed
//   5     FillList() method: lists the region's VOB tags, in the registry's order
//   6     ItemText(index) indexed get: the tag at that index
//   7     ItemComment(index) indexed get: the tag's comment
// Event 1 (no arguments) is raised when a person (or an answer script)
// changes the selection, never when the program sets it.
#include <string>
#include <vector>

#include "ui/hosted.h"

namespace morvex {

inline constexpr const char* kVobListClass = "{5B0C7E1A-93D4-4F62-8A1E-2C7D9B3F6A41}";

class VobListControl : public ui::HostedListControl {
public:
    VobListControl();
    ui::DispValue invoke(long dispid, WORD flags, const std::vector<ui::DispValue>& args) override;

    // The VOB tags and comments of the default region; throws ui::HostedCallError
    // when the registry cannot be read.
    void fill();

private:
    std::string texts_[2];
    std::vector<std::string> comments_;
};

// The class name the control is registered under; calling it also makes
// sure the library (and so the registration) is linked into the program.
const char* vob_list_control_class();

}  // namespace morvex
