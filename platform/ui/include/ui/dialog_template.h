#pragma once
// Dialog templates: a dialog (or property page) described as data. One table
// per dialog: its id, title, font and size, and one row per control with the
// control's id, kind, text, position and styles. Positions and sizes are in
// dialog units (4 per average character width, 8 per character height), as
// resource scripts give them; the backends turn them into pixels.
//
// A module declares its templates at namespace scope and registers them:
//
//   static const ui::DialogTemplate kPage151{151, "Morvex - Tavrel Integration", 0,
//       "MS Shell Dlg", 8, 300, 200, {
//       {ui::IDC_STATIC, ui::ControlKind::Static, "Select a VOB:", 7, 7, 80, 8},
//       {1013, ui::ControlKind::RadioButton, "Never prompt ...", 14, 40, 180, 10, ui::style::Group},
//   }};
//   TVMX_DIALOG_TEMPLATE(kPage151);
//
// A template registered from the module that is the current resource source
// (AfxSetResourceHandle, e.g. a localized resource module) is preferred over
// one of the same id registered elsewhere.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/constants.h"

namespace ui {

enum class ControlKind {
    PushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    Static,
    Picture,        // a static picture (bitmap id in text_id); drawn as a frame
    Edit,
    ComboBox,       // editable drop-down unless style::DropDownList
    ListBox,
    CheckListBox,   // list box with a check mark per item
    ListView,       // report list: columns, items, sub-item texts, item data
    TreeView,
    Hosted,         // a control hosted by class name (text = class name); bound by DDX_Control
};

// Control styles. One bit means the same for every kind; bits that do not
// apply to a kind are ignored.
namespace style {
constexpr std::uint32_t Disabled = 1u << 0;
constexpr std::uint32_t Hidden = 1u << 1;
constexpr std::uint32_t Group = 1u << 2;          // starts a group (radio groups end at the next Group)
constexpr std::uint32_t TabStop = 1u << 3;
constexpr std::uint32_t Sorted = 1u << 4;         // combo, list box, check list, report list: sorted insert
constexpr std::uint32_t SortDescending = 1u << 5; // report list
constexpr std::uint32_t DropDownList = 1u << 6;   // combo without an edit field
constexpr std::uint32_t Password = 1u << 7;       // edit shows bullets; never logged in the clear
constexpr std::uint32_t ReadOnly = 1u << 8;
constexpr std::uint32_t MultiLine = 1u << 9;
constexpr std::uint32_t MultiSelect = 1u << 10;   // list box, report list: several items selectable
constexpr std::uint32_t NoHeader = 1u << 11;      // report list without column headers
constexpr std::uint32_t CheckBoxes = 1u << 12;    // report list with a check mark per item
constexpr std::uint32_t HasLines = 1u << 13;      // tree
constexpr std::uint32_t HasButtons = 1u << 14;    // tree
constexpr std::uint32_t LinesAtRoot = 1u << 15;   // tree
constexpr std::uint32_t DefaultButton = 1u << 16; // push button pressed by Enter
constexpr std::uint32_t ShowSelAlways = 1u << 17;
constexpr std::uint32_t Number = 1u << 18;        // edit accepts digits only
constexpr std::uint32_t Border = 1u << 19;
}  // namespace style

struct ControlTemplate {
    int id = IDC_STATIC;
    ControlKind kind = ControlKind::Static;
    const char* text = "";       // UTF-8; replaced by string text_id when that is set and found
    int x = 0, y = 0, cx = 0, cy = 0;   // dialog units
    std::uint32_t styles = 0;
    UINT text_id = 0;            // string table id (0: none)
};

struct DialogTemplate {
    UINT id = 0;                 // the template id page and dialog classes are constructed with
    const char* title = "";      // UTF-8; replaced by string title_id when that is set and found
    UINT title_id = 0;
    const char* font_face = "MS Shell Dlg";
    int font_points = 8;
    int cx = 0, cy = 0;          // client size in dialog units
    std::vector<ControlTemplate> controls;
};

// Registers `tmpl` (which must outlive its registration) for the module that
// contains it. A second template with the same id in the same module replaces
// the first.
void register_dialog_template(const DialogTemplate& tmpl);
void unregister_dialog_template(const DialogTemplate& tmpl);

// The template with this id: the one of the current resource module when it
// has one, else the program's, else any registered one; nullptr when none.
const DialogTemplate* find_dialog_template(UINT id);

// Title and control texts with string ids resolved (UTF-8).
std::string template_title(const DialogTemplate& tmpl);
std::string template_text(const ControlTemplate& ctl);

// Dialog units to pixels for the template font (the usual 8-point dialog
// font: 6 by 13 pixels per character).
int dlu_to_px_x(int dlu);
int dlu_to_px_y(int dlu);

class DialogTemplateRegistration {
public:
    explicit DialogTemplateRegistration(const DialogTemplate& t) : t_(t) { register_dialog_template(t_); }
    ~DialogTemplateRegistration() { unregister_dialog_template(t_); }
    DialogTemplateRegistration(const DialogTemplateRegistration&) = delete;
    DialogTemplateRegistration& operator=(const DialogTemplateRegistration&) = delete;

private:
    const DialogTemplate& t_;
};

}  // namespace ui

#define TVMX_UI_CONCAT2(a, b) a##b
#define TVMX_UI_CONCAT(a, b) TVMX_UI_CONCAT2(a, b)
#define TVMX_DIALOG_TEMPLATE(tmpl) \
    static const ::ui::DialogTemplateRegistration TVMX_UI_CONCAT(tvmx_dialog_template_, __LINE__){tmpl}
