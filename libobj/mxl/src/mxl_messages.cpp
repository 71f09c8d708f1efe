// The object library's message tables. The texts are the catalog's as they
// stand, spelling included: other tools match them.
#include "mxl/mxl_messages.h"

#include <cstdint>
#include <iterator>

#include "morvex/tbs.h"

namespace {

// Holds the texts of four message tables, each beside a parallel array of ids, and gives them out
// through accessors with C linkage. A caller picks a message by position, the zero-based index
// into the text array, and passes arguments in the order of that text's format marks. The id at
// the same index is a separate number: main position 23 ("Could not find ...") has id 24, while
// position 39 ("No ... selected by ...") has id 61. mxl_log_internal joins a position with a
// status's text for the internal error log.
const char* const kMainTexts[] = {
    "Error transmutating foo object \"%s\".\n",
    "Failed to obtain creation comments.\n",
    "Meta-type of object found (\"%s\") is inappropriate for an element.\n",
    "Failed to obtain meta-type of object found, can't verify that it is an element.\n",
    "Failed to obtain default region information for this host.\n",
    "Failed to obtain default region information for this host.\n",
    "No entry found in view tag registry for view object with the object id \"%s\".\n",
    "Unable to obtain registry information for view tag \"%s\".\n",
    "Unable to obtain registry information for VOB tag \"%s\".\n",
    "Unable to obtain view tag information from the registry.\n",
    "Unable to obtain VOB tag information from the registry.\n",
    "Failed to delete entry returned from registry.\n",
    "Failed to delete entry returned from registry.\n",
    "No entry was found in the view object registry for the view with the view tag \"%s\".\n",
    "Failed to close the cursor used for a view registry lookup.\nStatus value: %d\nError message from registry call:\n%s\n",
    "Failed to delete a view registry entry.\nStatus value: %d\nError message from registry call:\n%s\n",
    "No entry found in view tag registry for view object with the tag \"%s\".\n",
    "No entry found in VOB object registry for VOB with family id of \"%s\".\n",
    "Failed to close the cursor used for a VOB registry lookup.\nStatus value: %d\nError message from registry call:\n%s\n",
    "Failed to delete a VOB registry entry.\nStatus value: %d\nError message from registry call:\n%s\n",
    "No entry found in VOB object registry for VOB with replica id of \"%s\".\n",
    "No entry found in VOB tag registry for VOB with the tag \"%s\".\n",
    "The context \"%s\" specified by the object selector is not a valid VOB selector.\n",
    "Could not find \"%s\" object using object selector \"%s\".\n",
    "Object found using object selector \"%s\" has a meta-type of \"%s\" but a meta-type of \"%s\" was expected.\n",
    "Unable to parse context portion of object selector \"%s\" to determine view context.\n",
    "Unable to determine view context for object selector \"%s\".\n",
    "Unable to obtain view tag for current view.\n",
    "Unable to determine VOB using selector \"%s\".\n",
    "Unable to determine default region.\n",
    "The region name \"%s\" does not exist.\n",
    "Unrecognized mount option: \"%s\"\n",
    "A registry entry already exists for \"%s:%s\".\n",
    "Unable to add a registry entry for \"%s:%s\": %s.\n",
    "Unable to replace the registry entry for \"%s:%s\": %s.\n",
    "Could not find well-known object #%d in VOB \"%s\".\n",
    "Object selector has invalid type: \"%s\".\n",
    "Equality operation failed.\nStatus value: %d\nError message:\n%s\n",
    "Failed to close a VOB cursor.\nStatus value: %d\nError message:\n%s\n",
    "No \"%s\" selected by \"%s\".\n",
    "Failed to determine checkout state of a version object.\nStatus value: %d\nError message:\n%s\n",
    "Failed to obtain meta-type of object found, can't verify that it is a branch.\n",
    "Meta-type of object found (\"%s\") is inappropriate for a branch.\n",
    "Failed to obtain meta-type of object found, can't verify that it is a version.\n",
    "Meta-type of object found (\"%s\") is inappropriate for a version.\n",
    "Failed to obtain meta-type of object found, can't verify that it is a file system object.\n",
    "Meta-type of object found (\"%s\") is inappropriate for a file system object.\n",
    "Pathname provided did not resolve to a version object.\n",
    "Failed to obtain meta-type of object found, can't verify that it is a VOB symbolic link.\n",
    "Meta-type of object found (\"%s\") is inappropriate for a VOB symbolic link.\n",
    "Meta-type of object found (\"%s\") is inappropriate for a derived object.\n",
    "Pathname provided did not resolve to a derived object.\n",
    "Unable to resolve name \"%s\" to a Morvex entity.\n",
};
// Runs beside kMainTexts index by index. Positions 0 to 28 have ids 1 to 29; then the numbering
// jumps, and positions 29 to 52 have ids 51 to 74 (position + 22). Positions 4 and 5 hold the same
// text under ids 5 and 6, as do 11 and 12 under ids 12 and 13. Merging such a pair would shift the
// later positions and break constants like kMsgNotFoundBySelector.
const std::uint16_t kMainIds[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                                  19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 51, 52, 53, 54, 55, 56, 57,
                                  58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74};
// Stops the build when a text or an id is added alone. It checks lengths, not pairing: two swapped
// ids still compile. The 53 is repeated in kMainTable and has to change with it.
static_assert(std::size(kMainTexts) == 53 && std::size(kMainIds) == 53);

// Argument order is part of each text: positions 0 and 1 take the view name and then the two
// strings around the colon, while position 14 takes a string and then an integer.
const char* const kViewTexts[] = {
    "Cannot open config spec file for view \"%s\".\n%s: %s\n",
    "Cannot read config spec file for view \"%s\".\n%s: %s\n",
    "Cannot get view info for current view: %s.\n",
    "Cannot get view info for working directory view: %s.\n",
    "Cannot get view info for set view: %s.\n",
    "No view is set, and current working directory is not in a view.\n",
    "Current working directory is not in a view.\n",
    "No view is set.\n",
    "Can not unregister view \"%s\".\n",
    "Can not get view handle for view \"%s\".\n",
    "Can not stop view server for view \"%s\".\n",
    "Found multiple tags for this view. To list them, run:\n\tmorvextool lsview -uuid %s\n",
    "There are multiple view objects in the registry for for the view with this uuid:\n\n\t%s\n",
    "There are duplicate entries in the registry for view tag \"%s\".\n",
    "Call to view_mfs_inval_view() for view \"%s\" failed with status: %d",
    "Unable to retrieve config spec for view \"%s\": %s.\n",
};
const std::uint16_t kViewIds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
static_assert(std::size(kViewTexts) == 16 && std::size(kViewIds) == 16);

// No length assert follows this pair, so a new text needs its id and the count in kHyperlinkTable
// changed by hand.
const char* const kHyperlinkTexts[] = {
    "Object at source end of hyperlink is unavailable.\n",
    "Object at destination end of hyperlink is unavailable.\n",
    "There is no object at the source end of the hyperlink.\n",
};
const std::uint16_t kHyperlinkIds[] = {1, 2, 3};

// Position 1 takes an integer and then a string, the order in which mxl_log_internal passes its
// value and status text.
const char* const kRegistryTexts[] = {
    "Error transmutating foo object \"%s\".\n",
    "Failed to delete registry entry info structure.\nStatus value: %d\nError message from registry call:\n%s",
    "Can't modify the name of a region.\nRegion name: %s\nAttempted change: %s\n",
    "Can't modify the replica ID of a VOB registry object entry.\nReplica ID: %s\nAttempted change: %s\n",
    "Can't modify the name of a tag.\nTag name: %s\nAttempted change: %s\n",
    "Unexpected output message caught in call to vob_utl_is_mounted_vob_pname.\nError message:\n%s",
    "Bad data in registry entry for VOB registry tag \"%s\".\n",
};
const std::uint16_t kRegistryIds[] = {1, 2, 3, 4, 5, 6, 7};
static_assert(std::size(kRegistryTexts) == 7 && std::size(kRegistryIds) == 7);

// The fourth field is the common length of the two arrays that follow it. The main and registry
// tables share the set name "libobj/mxl" and both use ids 1 to 7, so set name and id together do
// not tell their messages apart; the table pointer has to go along.
const msg_table kMainTable = {"mxl_libobj", "libobj/mxl", 2, 53, kMainTexts, kMainIds};
const msg_table kViewTable = {"mxl_libobj", "mxl/view", 4, 16, kViewTexts, kViewIds};
const msg_table kHyperlinkTable = {"mxl_libobj", "mxl/hyperlink", 3, 3, kHyperlinkTexts, kHyperlinkIds};
const msg_table kRegistryTable = {"mxl_libobj", "libobj/mxl", 6, 7, kRegistryTexts, kRegistryIds};

}  // namespace

// The tables have internal linkage, so other files reach them through these four functions. Each
// returns the address of an object with static storage: it stays valid for the whole run and is
// not the caller's to free.
extern "C" const msg_table* _mxl_mxl_msg_table_adr(void) { return &kMainTable; }
extern "C" const msg_table* _mxl_view_mxl_msg_table_adr(void) { return &kViewTable; }
extern "C" const msg_table* _mxl_hyperlink_mxl_msg_table_adr(void) { return &kHyperlinkTable; }
extern "C" const msg_table* _mxl_registry_mxl_msg_table_adr(void) { return &kRegistryTable; }

// Same text as the set name inside kMainTable and kRegistryTable, which is why
// MXL_RgyEntryInfo::release can pass it together with the registry table.
const char* const mxl_main_set_name = "libobj/mxl";
const char* const mxl_view_set_name = "mxl/view";

void mxl_log_internal(const char* set_name, const msg_table* table, int position, const char* source, int line,
                      int value, const GCL_Status& status) {
    GCL_String text = status.text();
    if (status.capture_depth() == 0)
        return tbs_log_int_error(set_name, table, position, source, line, 0, value, text.c_str());
    // The caller's status is capturing: the line the platform shows for the
    // entry would join it, and a successful call would carry an error line.
    // The entry goes to the log alone.
    GCL_Status log_only;
    GCL_ImsgCapture capture(log_only);
    tbs_log_int_error(set_name, table, position, source, line, 0, value, text.c_str());
}
