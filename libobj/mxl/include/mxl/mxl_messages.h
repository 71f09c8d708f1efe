#pragma once
// The object library's four message tables and the helpers every class uses
// to print by table position and to log internal errors.
//
// Tables are constant data, addressed by 0-based position; the accessors
// below are exported under these names and always give the same address.
#include "foundation/internal_error.h"
#include "foundation/status.h"

extern "C" {
// Main table: catalog "mxl_libobj", set "libobj/mxl", set 2, 53 texts, ids 1-29 and 51-74.
const msg_table* _mxl_mxl_msg_table_adr(void);
// View table: "mxl_libobj", "mxl/view", set 4, 16 texts, ids 1-16.
const msg_table* _mxl_view_mxl_msg_table_adr(void);
// Hyperlink table: "mxl_libobj", "mxl/hyperlink", set 3, 3 texts, ids 1-3.
const msg_table* _mxl_hyperlink_mxl_msg_table_adr(void);
// Registry table: "mxl_libobj", "libobj/mxl", set 6, 7 texts, ids 1-7.
const msg_table* _mxl_registry_mxl_msg_table_adr(void);
}

// Library result codes (all others are platform results passed through).
enum MXL_ResultCode {
    MXL_ST_WRONG_UPDATE_KIND = 1,
    MXL_ST_BAD_VALUE = 1001,
    MXL_ST_NOT_FOUND = 1002,
    MXL_ST_NO_VIEW = 1003,
    MXL_ST_WRONG_META_TYPE = 1055,
    MXL_ST_NO_EVENT = 1056,
    MXL_ST_DUPLICATE = 1067,
    MXL_ST_PROTECT_SCAN = 1068,
    MXL_ST_WRONG_SELECTOR_KIND = 1072,
    MXL_ST_PREFIX_MAP = 1078,
    MXL_ST_OID_ALREADY_SET = 1085,
};

// Main-table positions that the tag and registry classes print or log.
enum MXL_MainMessage {
    MXL_MSG_DEFAULT_REGION_VIEW = 4,     // "Failed to obtain default region information for this host.\n"
    MXL_MSG_DEFAULT_REGION_VOB = 5,      // the same text, printed by VOB tags
    MXL_MSG_NO_VIEW_TAG_FOR_OID = 6,     // %s: view id
    MXL_MSG_VIEW_TAG_LIST_FAILED = 9,
    MXL_MSG_NO_VIEW_OBJECT_FOR_TAG = 13, // %s: view tag
    MXL_MSG_VIEW_CURSOR_CLOSE = 14,      // internal: %d status, %s messages
    MXL_MSG_VIEW_ENTRY_DELETE = 15,      // internal: %d, %s
    MXL_MSG_NO_VIEW_TAG = 16,            // %s: view tag
    MXL_MSG_NO_VOB_FOR_FAMILY = 17,      // %s: family id
    MXL_MSG_VOB_CURSOR_CLOSE = 18,       // internal: %d, %s
    MXL_MSG_VOB_ENTRY_DELETE = 19,       // internal: %d, %s
    MXL_MSG_NO_VOB_FOR_REPLICA = 20,     // %s: replica id
    MXL_MSG_NO_VOB_TAG = 21,             // %s: VOB tag
};

// View-table positions.
enum MXL_ViewMessage {
    MXL_VMSG_NO_WORKING_VIEW_INFO = 2,   // %s: platform text
    MXL_VMSG_NO_CDVIEW_INFO = 3,         // %s
    MXL_VMSG_NO_SET_VIEW_INFO = 4,       // %s
    MXL_VMSG_NO_VIEW_AT_ALL = 5,
    MXL_VMSG_CWD_NOT_IN_VIEW = 6,
    MXL_VMSG_NO_VIEW_SET = 7,
    MXL_VMSG_MULTIPLE_TAGS = 11,         // %s: view uuid
    MXL_VMSG_MULTIPLE_VIEW_OBJECTS = 12, // %s: view uuid
    MXL_VMSG_DUPLICATE_TAG = 13,         // %s: view tag
};

// Registry-table positions.
enum MXL_RegistryMessage {
    MXL_RMSG_ENTRY_DELETE = 1,           // internal: %d, %s
};

// Message classes of the platform's printer.
enum { MXL_CLASS_WARNING = 4, MXL_CLASS_ERROR = 6 };

// Set names that internal errors are logged under.
extern const char* const mxl_main_set_name;   // "libobj/mxl" (main and registry tables)
extern const char* const mxl_view_set_name;   // "mxl/view"

// Writes an internal-error log entry for a failed platform result `value`
// with the caller's messages (`status.text()`); the status is not changed,
// and a status that is capturing messages does not get the entry's line.
void mxl_log_internal(const char* set_name, const msg_table* table, int position, const char* source, int line,
                      int value, const GCL_Status& status);
