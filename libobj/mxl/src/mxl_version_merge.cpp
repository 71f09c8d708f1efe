// The merge hyperlink between two versions.
#include "morvex/vob_elem.h"
#include "mxl/mxl_hyperlink.h"
#include "mxl/mxl_version.h"

// Finds the merge hyperlink joining this version to another; a failed lookup puts the code in
// status and a default hyperlink in out.
void MXL_Version::merge_hyperlink(GCL_Status& status, const MXL_Version& other, MXL_Hyperlink& out) const {
    GCL_ImsgCapture capture(status);
    dbid_t found = 0;
    int rc = vob_ver_find_merge(vob().vob_handle(), dbid(), other.dbid(), &found);
    if (rc != 0) {
        status.set(rc);
        out = MXL_Hyperlink();
        return;
    }
    out = MXL_Hyperlink(status, vob(), found, 0);
}
