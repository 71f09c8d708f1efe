// The string table and dialog templates of tvconfig. A localized resource
// module may replace any of them (same ids).
#include "morvex/vob_list_control.h"
#include "resource_ids.h"
#include "ui/dialog_template.h"
#include "win/resources.h"

namespace tvconfig {

namespace {

using ui::ControlKind;
namespace st = ui::style;

const win::StringTableEntryUtf8 kStrings[] = {
    {102, "Tavrel-Morvex Integration - Configuration"},
    {103, "defect"},
    {104, "admin"},
    {105, "defaultapp"},
    {106, "defect"},
    {107, "Can't allocate storage area for vob operations."},
    {108, "You must select at least one branch"},
    {109, "You must select at least one element"},
    {110, "You must specify a Tavrel record type."},
    {111, "Can't create checkout trigger!"},
    {112, "Can't create uncheckout trigger!"},
    {113, "Can't create checkin trigger!"},
    {114, "Can't create postcheckin trigger!"},
    {115, "Can't get vob handle."},
    {116, "Can't get trigger types."},
    {117, "Can't get branch types."},
    {118, "Can't get element types."},
    {119, "The settings have changed for vob tag %s.\nDo you want to save the new settings?"},
    {121, "You must provide a Tavrel login user name."},
    {122, "You must provide a Tavrel schema name."},
    {123, "You must provide a Tavrel record type name."},
    {124, "You must provide a Tavrel form name."},
    {125, "Can't get Tavrel directory from registry.\nIs Tavrel installed?"},
    {126, "Can't find '%s'. \nIs Tavrel installed?"},
    {128, "Can't find schema upgrade file which should be in '%s'."},
    {130, "Schema update failed!\nCan't create temporary file."},
    {131, "Schema update failed!"},
    {132, "If the schema update succeeded, use the Tavrel Designer to upgrade user databases\nto the new schema "
          "revision level and to further customize the schema if needed."},
    {133, "Schema update succeeded. Use the Tavrel Designer to upgrade user databases\nto the new schema revision "
          "level and to further customize the schema if needed."},
    {134, "Warning: V1 triggers shouldn't be used for checkout-only because\nthe Tavrel data will be incorrect "
          "without checkin triggers\n"},
    {135, "Trigger scripts in Path directory require UNC path\n\n%s"},
    {136, "Trigger scripts in Path directory require absolute path\n\n%s"},
    {137, "The UNIX V1 Base Morvex/Tavrel Integration is no longer supported by Ostrand Quorin. Please migrate to "
          "the UNIX V2 integration at your earliest convenience."},
    {138, "A Tavrel record type may only contain letters, digits and the characters _ - .\n\n%s"},
    {139, "The settings can't be written into the trigger types: the %s holds a double quote or a control "
          "character."},
    {140, "The Tavrel values may not contain line breaks or other control characters."},
    {141, "This script path would not read back from the trigger types as it is written. A script path may not "
          "contain blanks or the texts -required, -silent, -central and -entitydef, and with trigger scripts in "
          "its directory the file name follows the platform's separator (\\ on Windows, / on UNIX).\n\n%s"},
};
// For the VOB page the texts fall into two kinds. 108, 109, 110, 135 and 136 come from checks that
// end ApplyVobSettings with the page still modified, so they have to tell the user what to
// correct. 134 and 137 only inform, and the apply goes on after them; their wording should not
// suggest that it was refused. 119 is asked with Yes, No and Cancel and so has to remain a
// question that these answers fit. For a tag /vobs/src its first line ends in "vob tag
// /vobs/src.", because the replacement leaves the full stop after %s in place.
TVMX_STRING_TABLE(kStrings);

// Dialog 151: the VOB policy page.
const ui::DialogTemplate kVobPage{IDD_MORVEX_PAGE, "Morvex - Tavrel Integration", 0, "MS Shell Dlg", 8, 470, 286, {
    {ui::IDC_STATIC, ControlKind::Static, "Select a VOB:", 7, 7, 100, 8},
    {IDC_VOB_LIST, ControlKind::Hosted, morvex::kVobListClass, 7, 18, 110, 261, st::TabStop},

    {IDC_CHECKOUT_GROUP, ControlKind::GroupBox, "Check&out Policy", 124, 7, 339, 36, st::Group},
    {IDC_CHECKOUT_NEVER, ControlKind::RadioButton, "Never prompt the user for change requests", 131, 17, 325, 10,
     st::Group | st::TabStop},
    {IDC_CHECKOUT_PROMPT, ControlKind::RadioButton, "Prompt the user for optional change requests", 131, 29, 325, 10},

    {IDC_CHECKIN_GROUP, ControlKind::GroupBox, "Check&in Policy", 124, 46, 339, 48, st::Group},
    {IDC_CHECKIN_NEVER, ControlKind::RadioButton, "Never prompt the user for change requests", 131, 56, 325, 10,
     st::Group | st::TabStop},
    {IDC_CHECKIN_OPTIONAL, ControlKind::RadioButton, "Prompt user for optional change requests", 131, 68, 325, 10},
    {IDC_CHECKIN_REQUIRED, ControlKind::RadioButton, "Prompt user and require one or more change requests", 131, 80,
     325, 10},

    {IDC_BRANCH_GROUP, ControlKind::GroupBox, "&Branch Type Restrictions", 124, 97, 339, 58, st::Group},
    {IDC_BRANCH_ALL, ControlKind::RadioButton, "Policies apply to branches of all types", 129, 107, 190, 10,
     st::Group | st::TabStop},
    {IDC_BRANCH_SELECTED, ControlKind::RadioButton, "Policies apply to branches of selected types", 129, 118, 190, 10},
    {IDC_BRANCH_LIST, ControlKind::CheckListBox, "", 325, 106, 133, 45, st::Group | st::TabStop | st::Border},
    {IDC_BRANCH_SELECT_ALL, ControlKind::PushButton, "&Select All", 129, 138, 50, 13, st::TabStop},
    {IDC_BRANCH_CLEAR_ALL, ControlKind::PushButton, "&Clear All", 187, 138, 50, 13, st::TabStop},

    {IDC_ELEMENT_GROUP, ControlKind::GroupBox, "&Element Type Restrictions", 124, 158, 339, 50, st::Group},
    {IDC_ELEMENT_ALL, ControlKind::RadioButton, "Policies apply to elements of all types", 129, 168, 190, 10,
     st::Group | st::TabStop},
    {IDC_ELEMENT_SELECTED, ControlKind::RadioButton, "Policies apply to elements of selected types", 129, 179, 190,
     10},
    {IDC_ELEMENT_LIST, ControlKind::CheckListBox, "", 325, 167, 133, 37,
     st::Group | st::TabStop | st::Sorted | st::Border},

    {IDC_RECORD_TYPE_GROUP, ControlKind::GroupBox, "&Tavrel Record Type", 124, 211, 166, 28, st::Group},
    {IDC_RECORD_TYPE, ControlKind::Edit, "", 129, 222, 156, 13, st::TabStop | st::Border},
    {IDC_RESTORE, ControlKind::PushButton, "&Restore VOB Settings", 296, 218, 167, 14, st::Group | st::TabStop},
    {IDC_APPLY_VOB, ControlKind::PushButton, "Apply VOB Settings", 296, 218, 167, 14, st::Hidden | st::Disabled},

    {IDC_WINDOWS_GROUP, ControlKind::GroupBox, "Windows Trigger Selection", 124, 242, 166, 40, st::Group},
    {IDC_WINDOWS_V1, ControlKind::RadioButton, "V1 - Programs", 129, 251, 75, 10, st::Group | st::TabStop},
    {IDC_WINDOWS_V2, ControlKind::RadioButton, "V2 - Perl ", 206, 251, 75, 10},
    {IDC_WINDOWS_PATH_LABEL, ControlKind::Static, "Path", 129, 263, 18, 8, st::Group},
    {IDC_WINDOWS_PATH, ControlKind::Edit, "", 148, 261, 138, 12, st::TabStop | st::Border},
    {IDC_WINDOWS_CENTRAL, ControlKind::CheckBox, "Use trigger scripts in Path directory", 129, 273, 158, 9,
     st::TabStop},

    {IDC_UNIX_GROUP, ControlKind::GroupBox, "UNIX Trigger Selection ", 296, 242, 167, 40, st::Group},
    {IDC_UNIX_V1, ControlKind::RadioButton, "V1 - Perl", 301, 251, 75, 10, st::Group | st::TabStop},
    {IDC_UNIX_V2, ControlKind::RadioButton, "V2 - Perl", 378, 251, 75, 10},
    {IDC_UNIX_PATH_LABEL, ControlKind::Static, "Path", 301, 263, 18, 8, st::Group},
    {IDC_UNIX_PATH, ControlKind::Edit, "", 320, 261, 138, 12, st::TabStop | st::Border},
    {IDC_UNIX_CENTRAL, ControlKind::CheckBox, "Use trigger scripts in Path directory", 301, 273, 158, 9,
     st::TabStop},
}};
// The order of entries and their Group styles carry meaning. DDX_Radio counts buttons from the one
// with st::Group up to the next control with that style, so IDC_CHECKIN_NEVER, OPTIONAL and
// REQUIRED are 0, 1 and 2, the values checkin_policy_of returns. Reordering them would change the
// stored policy. IDC_BRANCH_LIST and the path labels have st::Group to close the radio pair before
// them. Group boxes and path labels have ids of their own because UpdateControlStates enables them
// by id. Only the element list is Sorted; LoadVobSettings finds its items by name but those of the
// branch list by position.
TVMX_DIALOG_TEMPLATE(kVobPage);

// Dialog 152: the tracker page with the schema upgrade.
const ui::DialogTemplate kTrackerPage{IDD_TAVREL_PAGE, "Tavrel", 0, "MS Shell Dlg", 8, 470, 286, {
    {ui::IDC_STATIC, ControlKind::GroupBox, "Tavrel Login", 7, 7, 358, 52, st::Group},
    {ui::IDC_STATIC, ControlKind::Static, "User Name", 16, 21, 70, 8},
    {IDC_USER_NAME, ControlKind::Edit, "", 90, 19, 150, 13, st::TabStop | st::Border},
    {ui::IDC_STATIC, ControlKind::Static, "Password", 16, 39, 70, 8},
    {IDC_PASSWORD, ControlKind::Edit, "", 90, 37, 150, 13, st::TabStop | st::Border | st::Password},
    {ui::IDC_STATIC, ControlKind::GroupBox, "Tavrel Schema", 7, 66, 358, 88, st::Group},
    {ui::IDC_STATIC, ControlKind::Static, "Schema Name", 16, 80, 70, 8},
    {IDC_SCHEMA_NAME, ControlKind::Edit, "", 90, 78, 150, 13, st::TabStop | st::Border},
    {ui::IDC_STATIC, ControlKind::Static, "(Must be checked in)", 246, 80, 100, 8},
    {ui::IDC_STATIC, ControlKind::Static, "Record Type", 16, 102, 70, 8},
    {IDC_TRACKER_RECORD_TYPE, ControlKind::Edit, "", 90, 100, 150, 13, st::TabStop | st::Border},
    {ui::IDC_STATIC, ControlKind::Static, "Form Name", 16, 124, 70, 8},
    {IDC_FORM_NAME, ControlKind::Edit, "", 90, 122, 150, 13, st::TabStop | st::Border},
    {ui::IDC_STATIC, ControlKind::Static,
     "You only need to do this once for each Tavrel schema that you will be using with the integration. "
     "Attempting to update a schema more than once will result in an error, unless you first remove the fields "
     "and record types that have been added.",
     7, 164, 358, 40},
    {IDC_UPDATE_SCHEMA, ControlKind::PushButton, "Update Tavrel Schema", 130, 214, 110, 14, st::TabStop},
}};
// Both pages measure 470 by 286 dialog units, so neither forces the sheet to grow for the other.
// Positions follow the 8 point template font, and a font sent later does not move or resize
// controls, so texts need some spare room. The long note has 358 by 40 units from y 164, ends at
// 204 and leaves 10 units above the button at 214; a longer translation has to fit that space. All
// labels share ui::IDC_STATIC, so code cannot address one of them; a label to be disabled needs
// its own id, as the path labels of the VOB page have.
TVMX_DIALOG_TEMPLATE(kTrackerPage);

}  // namespace

}  // namespace tvconfig
