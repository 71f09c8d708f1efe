// What versions and branches have of types: the label types on a version,
// adding and removing labels, and a branch's type.
#include "morvex/pfm.h"
#include "morvex/vob.h"
#include "morvex/vob_elem.h"
#include "mxl/mxl_branch_type.h"
#include "mxl/mxl_label_type.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_version.h"

namespace {

// Lists, adds and removes the labels of a version and finds the type of a branch, all by dbid
// through the platform. Listing reads dbids in batches under a cursor and wraps each one as a
// label type. Adding and removing send an event built from the comment along with the change. This
// constant bounds both the batch request and the array that receives it.
constexpr int kLabelBatch = 16;

}  // namespace

void MXL_VersionRep::labels(GCL_Status& status, GCL_HandleList& out, int max) const {
    out.clear();
    // Nothing to list counts as success, with out already emptied.
    if (is_null() || max == 0) return status.clear();
    // Only -1 means "all": another negative count would never be reached.
    if (max < -1) return status.set(MXL_ST_BAD_VALUE);
    GCL_ImsgCapture capture(status);
    // A small limit shrinks the request: 5 asks for 5, while 40 and -1 ask for 16. It can never
    // exceed the size of found.
    int batch = (max == -1 || max >= kLabelBatch) ? kLabelBatch : max;
    vob_cursor_t cursor = 0;
    // Gives 0 without a platform call if no cursor is open, so each exit may call it.
    auto close = [&] { return cursor != 0 ? vob_ob_cursor_close(vob.vob_handle(), &cursor) : 0; };
    pfm_cleanup_run(
        [&] {
            dbid_t found[kLabelBatch];
            int taken = 0;
            while (true) {
                int count = 0;
                int rc = vob_ver_next_labels(vob.vob_handle(), dbid, &cursor, batch, found, &count);
                if (rc != 0) {
                    close();
                    return status.set(rc);
                }
                // A cursor of 0 after the call marks the end, and found is not read in that round.
                if (cursor == 0) return status.clear();
                for (int i = 0; i < count; ++i) {
                    // Tested before each label is taken. With a limit of 20, the first full batch
                    // gives 16 and the next gives 4; a further label then ends the listing, with
                    // the result of closing as status.
                    if (max != -1 && taken >= max) return status.set(close());
                    GCL_Status own;
                    MXL_LabelType type(own, vob, found[i]);
                    if (own.failed()) {
                        // The cursor is closed before leaving, and the error reported is that of
                        // the label type. Labels appended earlier stay in out.
                        close();
                        status = own;
                        return;
                    }
                    out.append(type);
                    ++taken;
                }
            }
        },
        [&](int) { close(); });
}

void MXL_VersionRep::add_label(GCL_Status& status, const MXL_LabelType& type, const GCL_String& comment,
                               bool flag) const {
    GCL_ImsgCapture capture(status);
    MXL_EventInfo event(comment, vob);
    // Held in a local so that the pointer passed below stays valid during the call.
    GCL_String name = type.name();
    int first_word = 0, second_word = 0;
    int rc = vob_ver_add_label(vob.vob_handle(), dbid, type.dbid(), name.c_str(), &first_word, flag ? 1 : 0,
                               view_tag_text().c_str(), &event.record(), &second_word);
    if (rc != 0) return status.set(rc);
    status.clear();
}

void MXL_VersionRep::remove_label(GCL_Status& status, const MXL_LabelType& type, const GCL_String& comment) const {
    GCL_ImsgCapture capture(status);
    int has = 0;
    int rc = vob_ver_has_label(vob.vob_handle(), dbid, type.dbid(), &has);
    if (rc != 0) return status.set(rc);
    // A label that is not on the version is an error, found before any event is built or the
    // version changed.
    if (!has) return status.set(MXL_ST_WRONG_UPDATE_KIND);
    MXL_EventInfo event(comment, vob);
    status.set(vob_ver_drop_label(vob.vob_handle(), dbid, type.dbid(), view_tag_text().c_str(), &event.record()));
}

void MXL_Branch::branch_type(GCL_Status& status, MXL_BranchType& out) const {
    GCL_ImsgCapture capture(status);
    dbid_t type = 0;
    int rc = vob_obj_get_type(vob().vob_handle(), dbid(), &type);
    if (rc != 0) return status.set(rc);
    // If the type lookup fails, out is untouched. Past that point it is assigned even if the
    // constructor reports an error, so status must be checked first.
    out = MXL_BranchType(status, vob(), type);
}
