// The string table and dialog templates of tvquery. A localized resource
// module may replace any of them (same ids).
#include "resource_ids.h"
#include "ui/dialog_template.h"
#include "win/resources.h"

namespace tvquery {

namespace {

using ui::ControlKind;
namespace st = ui::style;

// The texts by number. IDS_DEFAULT_RECORD_TYPE is more than wording: GetRecordType returns it when
// the VOB's trigger types give no usable record type, and a record type ends up as the table name
// of the exported query. A localized module must therefore keep it a real record type of the
// tracker. IDS_CLOSE becomes the text of the Finish button on the results page, and
// IDS_UNAVAILABLE fills the cell of a change-set size of -1.
const win::StringTableEntryUtf8 kStrings[] = {
    {IDS_COL_RECORD_ID, "Record ID"},
    {IDS_COL_OCCURRENCES, "Occurrences"},
    {IDS_COL_CHANGE_SET, "Versions in Change Set"},
    {IDS_DEFAULT_RECORD_TYPE, "defect"},
    {IDS_COL_HEADLINE, "Headline"},
    {IDS_VIEW_NOT_IN_LIST, "The view you selected is not on the view list.  Please check the view name."},
    {IDS_SHEET_CAPTION, "Tavrel-Morvex Integration - Query"},
    {IDS_NO_STORAGE_AREA, "Can't allocate storage area for Morvex operations."},
    {IDS_NO_VOB_HANDLE, "Can't get vob handle for tag"},
    {IDS_NO_MOUNTED_VOBS, "Can't get list of mounted VOBs!"},
    {IDS_NO_VIEW_INFO, "Can't get info for view"},
    {IDS_OLE_INIT_FAILED, "OLE Initialization Failed!"},
    {IDS_LABEL_NOT_FOUND, "Label type doesn't exist.\nPlease specify a valid label type."},
    {IDS_LABEL_MISSING, "Please specify a label type."},
    {IDS_BRANCH_NOT_FOUND, "Branch type doesn't exist.\nPlease specify a valid branch type."},
    {IDS_BRANCH_MISSING, "Please specify a branch type."},
    {IDS_SELECTOR_MISSING, "Please specify a version selector string."},
    {IDS_RUN, "Run"},
    {IDS_VIEW_NOT_FOUND, "View doesn't exist.\nPlease specify a valid view tag."},
    {IDS_CLOSE, "Close"},
    {IDS_UNAVAILABLE, "Unavailable"},
    {IDS_MULTIPLE_RECORD_TYPES,
     "Warning! Multiple record types are not supported at this time.\nResults are unpredictable."},
    {IDS_CANT_OPEN_FILE, "Can't open file"},
    {IDS_NO_TRACKER_OBJECT, "Can't create Tavrel session; CreateDispatch failed."},
    {IDS_NO_TRACKER_SESSION, "Can't establish Tavrel session."},
    {IDS_VIEW_MISSING, "Please specify a view tag"},
};
// This entry and the dialog entries below take effect only if the linker keeps this object file,
// which is why the CTvqueryApp constructor calls the empty link_resources().
TVMX_STRING_TABLE(kStrings);

// A sorted combo box places entries by text, not in the order they were added. Page code must
// therefore look entries up by text, as SelectDefaultView does, and must not use an index into the
// vector it filled the box from.
constexpr auto kCombo = st::Sorted | st::TabStop;
// Group on each radio button makes it start a group of its own, so grouping does not clear the
// other buttons. The page's click handlers have to do that, as CWizPage1::OnDynamicRadio and
// OnSnapshotRadio do.
constexpr auto kRadio = st::Group | st::TabStop;

// Dialog 131: the view.
const ui::DialogTemplate kViewPage{IDD_VIEW_PAGE, "Select a Working View", 0, "MS Shell Dlg", 8, 317, 193, {
    {IDB_VIEW, ControlKind::Picture, "", 7, 7, 80, 150, 0, 0},
    {ui::IDC_STATIC, ControlKind::Static,
     "Select a Morvex view to use for the search. This view will determine the pathnames and elements to search "
     "for Tavrel record attachments.", 97, 7, 213, 34},
    {ui::IDC_STATIC, ControlKind::GroupBox, "Working View", 97, 46, 213, 90, st::Group},
    {IDC_DYNAMIC_RADIO, ControlKind::RadioButton, "Dynamic view", 105, 58, 120, 10, kRadio},
    {IDC_DYNAMIC_COMBO, ControlKind::ComboBox, "", 115, 71, 185, 80, kCombo},
    {IDC_SNAPSHOT_RADIO, ControlKind::RadioButton, "Snapshot view", 105, 92, 120, 10, kRadio},
    {IDC_SNAPSHOT_COMBO, ControlKind::ComboBox, "", 115, 105, 185, 80, kCombo},
    {ui::IDC_STATIC, ControlKind::Static, "To continue, click Next or press ENTER", 97, 172, 213, 8},
}};
// The four numbers after a text are left, top, width and height in dialog units. The right column
// starts at 97 and is 213 wide, so it ends at 310 and leaves a margin of 7 in the page width of
// 317. The height of 80 given to a combo box includes its dropped list, which is why the dynamic
// combo (71 to 151) may overlap the snapshot radio button at 92.
TVMX_DIALOG_TEMPLATE(kViewPage);

// Dialog 132: the elements.
const ui::DialogTemplate kElementPage{IDD_ELEMENT_PAGE, "Select Elements", 0, "MS Shell Dlg", 8, 317, 193, {
    {ui::IDC_STATIC, ControlKind::Static,
     "Select the VOBs, directories, and/or elements that you want to search.", 7, 7, 303, 16},
    {ui::IDC_STATIC, ControlKind::Static, "Directories and files:", 7, 27, 120, 8},
    {IDC_ELEMENT_TREE, ControlKind::TreeView, "", 7, 38, 125, 148,
     st::HasLines | st::HasButtons | st::LinesAtRoot | st::ShowSelAlways | st::TabStop | st::Border},
    {IDC_ADD, ControlKind::PushButton, "Add >>", 138, 60, 44, 14, st::TabStop},
    {IDC_ADD_ALL, ControlKind::PushButton, "Add All", 138, 80, 44, 14, st::TabStop},
    {IDC_REMOVE, ControlKind::PushButton, "<< Remove", 138, 110, 44, 14, st::TabStop},
    {IDC_REMOVE_ALL, ControlKind::PushButton, "Remove All", 138, 130, 44, 14, st::TabStop},
    {ui::IDC_STATIC, ControlKind::Static, "Elements to be considered:", 188, 27, 120, 8},
    {IDC_ELEMENT_LIST, ControlKind::ListView, "", 188, 38, 122, 148,
     st::NoHeader | st::MultiSelect | st::ShowSelAlways | st::TabStop | st::Border},
}};
// Three columns with gaps of 6: the tree from 7 to 132, the buttons from 138 to 182 and the list
// from 188 to 310. ShowSelAlways keeps the selection of the tree and the list visible when a click
// on one of the buttons between them takes the focus away.
TVMX_DIALOG_TEMPLATE(kElementPage);

// Dialog 133: the base configuration.
const ui::DialogTemplate kBasePage{IDD_BASE_PAGE, "Base Configuration", 0, "MS Shell Dlg", 8, 317, 193, {
    {IDB_BASE, ControlKind::Picture, "", 7, 7, 80, 150, 0, 0},
    {ui::IDC_STATIC, ControlKind::Static, "This selection determines the starting point for your search.", 97,
     7, 213, 16},
    {ui::IDC_STATIC, ControlKind::GroupBox, "Base Configuration", 97, 28, 213, 130, st::Group},
    {IDC_BASE_LABEL_RADIO, ControlKind::RadioButton, "Version with label", 105, 40, 150, 10, kRadio},
    {IDC_BASE_LABEL_COMBO, ControlKind::ComboBox, "", 115, 53, 185, 80, kCombo},
    {IDC_BASE_BRANCH_RADIO, ControlKind::RadioButton, "Version zero on branch", 105, 74, 150, 10, kRadio},
    {IDC_BASE_BRANCH_COMBO, ControlKind::ComboBox, "", 115, 87, 185, 80, kCombo},
    {IDC_BASE_ADVANCED_RADIO, ControlKind::RadioButton, "Advanced version selector", 105, 108, 150, 10, kRadio},
    {IDC_BASE_ADVANCED_EDIT, ControlKind::Edit, "", 115, 121, 185, 14, st::TabStop | st::Border},
}};
// The choices repeat every 34 units (40, 74, 108), each with its input 13 below its radio button.
// A further choice would need the same step and a taller group box. The advanced selector is free
// text, so it is an edit field, whose height of 14 is its real height.
TVMX_DIALOG_TEMPLATE(kBasePage);

// Dialog 134: the final configuration.
const ui::DialogTemplate kFinalPage{IDD_FINAL_PAGE, "Final Configuration", 0, "MS Shell Dlg", 8, 317, 193, {
    {IDB_FINAL, ControlKind::Picture, "", 7, 7, 80, 150, 0, 0},
    {ui::IDC_STATIC, ControlKind::Static, "This selection determines the end point for your search.", 97, 7,
     213, 16},
    {ui::IDC_STATIC, ControlKind::GroupBox, "Final Configuration", 97, 28, 213, 160, st::Group},
    {IDC_FINAL_LABEL_RADIO, ControlKind::RadioButton, "Version with label", 105, 40, 150, 10, kRadio},
    {IDC_FINAL_LABEL_COMBO, ControlKind::ComboBox, "", 115, 53, 185, 80, kCombo},
    {IDC_FINAL_BRANCH_RADIO, ControlKind::RadioButton, "Latest version on branch", 105, 74, 150, 10, kRadio},
    {IDC_FINAL_BRANCH_COMBO, ControlKind::ComboBox, "", 115, 87, 185, 80, kCombo},
    {IDC_FINAL_ADVANCED_RADIO, ControlKind::RadioButton, "Advanced version selector", 105, 108, 150, 10, kRadio},
    {IDC_FINAL_ADVANCED_EDIT, ControlKind::Edit, "", 115, 121, 185, 14, st::TabStop | st::Border},
    {IDC_FINAL_VIEW_RADIO, ControlKind::RadioButton, "Version selected by view", 105, 142, 150, 10, kRadio},
    {IDC_FINAL_VIEW_COMBO, ControlKind::ComboBox, "", 115, 155, 185, 80, kCombo},
}};
// The first three choices stand exactly where the base page has them, so the two pages look alike.
// The fourth continues the step of 34 at 142, with its combo box at 155. For it the group box is
// 160 high instead of 130 and ends at 188, within the page height of 193.
TVMX_DIALOG_TEMPLATE(kFinalPage);

// Dialog 135: the tracker field filter.
const ui::DialogTemplate kFieldPage{IDD_FIELD_PAGE, "Tavrel Query", 0, "MS Shell Dlg", 8, 317, 193, {
    {IDC_FIELD_TREE, ControlKind::TreeView, "", 7, 7, 140, 179, st::HasLines | st::HasButtons | st::LinesAtRoot},
    {IDC_FIELD_LIST, ControlKind::ListView, "", 160, 7, 150, 179, st::NoHeader},
}};
// Both controls run from 7 to 186, which leaves the margin of 7 at the bottom. The list hides its
// column header.
TVMX_DIALOG_TEMPLATE(kFieldPage);

// Dialog 143: the results.
const ui::DialogTemplate kResultsPage{IDD_RESULTS_PAGE, "Results", 0, "MS Shell Dlg", 8, 317, 193, {
    {IDC_RESULT_LIST, ControlKind::ListView, "", 7, 7, 303, 158, st::Sorted | st::ShowSelAlways | st::TabStop |
                                                                   st::Border},
    {IDC_EXPORT, ControlKind::PushButton, "Export SQL...", 240, 172, 70, 14, st::TabStop},
}};
// The template keeps the list's header visible, but the columns come from CWizPage6::OnInitDialog.
// Because the list is sorted, a new row may land anywhere in it, so the page has to use the row
// number that InsertItem returns. The button ends at 240 + 70 = 310, flush with the list.
TVMX_DIALOG_TEMPLATE(kResultsPage);

}  // namespace

// Keeps this file's registrations in a program linked from a static library.
void link_resources() {}

}  // namespace tvquery
