// The lister's message table (catalog "strandlist_bin", set "strandlist").
// The program prints its texts directly; the table is offered to the
// platform's message catalog under the usual accessor.
#include <cstdint>

#include "morvex/imsg.h"

namespace {

// A text's position decides its id, because kIds numbers the table from 1. Inserting a text in the
// middle shifts the ids of those after it.
const char* const kTexts[] = {
    "Usage: strandlist -v <vob_storage> -n <hltype_name> -f <output_file_name> {-t <view_tag>}\n",
    "Can't initialize window socket - %d\n",
    "File open error = %d",
    "Error: Argument is null\n",
    "Error: vob_ob_stg_pname_to_replica_uuid !\n",
    "Error: vob_ob_stg_pname_to_vob_uuid !\n",
    "Error: rgy_getinfo_by_uuid !\n",
    "Error: rgy_getuuid_by_uuid !\n",
    "Error: vob_ob_register_replica !\n",
    "Error: vob_obj_resolve : %s\n",
    "Error: vob_obj_get_tag : %s\n",
    "Error: view_current_view_info!\n",
    "Error: vob_hltype_next_hlinks !\n",
    "Error: vob_hlink_hlinkh_get_info!\n",
    "Error: vob_obj_to_pname1!\n",
    "Error: vob_hlink_get_idstr!\n",
    "Error: vob_obj_get_oid (new)!\n",
    "Error: vob_obj_get_stored_fstat1!\n",
    "Error: vob_obj_get_master!\n",
    "Error: vob_obj_get_name!\n",
    "\t--->Found: %d hyperlinks!\n",
};
constexpr std::uint16_t kCount = sizeof kTexts / sizeof kTexts[0];
// Adding or removing a text stops the build until this number is changed as well.
static_assert(kCount == 21);

// The ids are computed at compile time, from 1 to 21. The array sits in a struct because a lambda
// cannot return a plain array.
constexpr auto kIds = [] {
    struct Ids {
        std::uint16_t values[kCount];
    } ids{};
    for (std::uint16_t i = 0; i < kCount; ++i) ids.values[i] = i + 1;
    return ids;
}();

const msg_table kTable = {"strandlist_bin", "strandlist", 1, kCount, kTexts, kIds.values};

}  // namespace

// C linkage keeps the symbol name unmangled, and the test looks for exactly this name. The table
// has static storage, so the pointer stays valid while the program runs.
extern "C" const msg_table* _strandlist_strandlist_msg_table_adr(void) { return &kTable; }
