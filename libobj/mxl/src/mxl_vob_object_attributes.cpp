// Attributes of VOB objects: listing in batches, adding and dropping.
#include <vector>

#include "morvex/pfm.h"
#include "morvex/vob_attr.h"
#include "mxl/mxl_attribute.h"
#include "mxl/mxl_event.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_vob_object.h"

namespace {

// Listings of attributes fetch this many a call at most.
constexpr int kAttributeBatch = 16;

}  // namespace

// Reads batch by batch through a platform cursor and pairs each type with the value at the same
// index. A null object or a max of 0 succeeds without touching out.
void MXL_VobObjectRep::attributes(GCL_Status& status, NX_TCollection<MXL_Attribute>& out, int max) const {
    if (is_null() || max == 0) return status.clear();
    // A negative count other than -1 (all) would reach the platform as a
    // batch size and never end the listing early.
    if (max < -1) return status.set(MXL_ST_BAD_VALUE);
    GCL_ImsgCapture capture(status);
    out.Clear();
    // The smaller of max and 16: max 5 asks for 5 a call, max 20 asks for 16 and is cut off in the
    // loop.
    const int batch = (max == -1 || max >= kAttributeBatch) ? kAttributeBatch : max;
    vob_cursor_t cursor = 0;
    // With no open cursor there is nothing to close, and 0 stands for success.
    auto close = [&] { return cursor != 0 ? vob_ob_cursor_close(vob.vob_handle(), &cursor) : 0; };
    pfm_cleanup_run(
        [&] {
            int taken = 0;
            std::vector<dbid_t> types(static_cast<std::size_t>(batch));
            std::vector<vob_value_t> values(static_cast<std::size_t>(batch));
            for (;;) {
                int count = 0;
                int rc = vob_obj_next_attrs(vob.vob_handle(), dbid, &cursor, batch, 1, types.data(), values.data(),
                                            &count);
                if (rc != 0) {
                    close();
                    return status.set(rc);
                }
                // A zero cursor after a good call marks the end: nothing is left open, and count
                // is not looked at.
                if (cursor == 0) return status.clear();
                for (int i = 0; i < count; ++i) {
                    // The limit is tested when one more attribute is at hand: with max 20 and two
                    // batches of 16, the fifth entry of the second batch closes the cursor early.
                    if (max != -1 && taken >= max) {
                        int closed = close();
                        return closed != 0 ? status.set(closed) : status.clear();
                    }
                    // A type that cannot be read ends the listing with its own code; what was
                    // appended before stays in out.
                    GCL_Status own;
                    MXL_AttributeType type(own, vob, types[static_cast<std::size_t>(i)]);
                    if (own.failed()) {
                        close();
                        return status.set(own.code());
                    }
                    out.Append(MXL_Attribute(type, MXL_Value(values[static_cast<std::size_t>(i)])));
                    ++taken;
                }
            }
        },
        [&](int) { close(); });
}

void MXL_VobObjectRep::add_attribute(GCL_Status& status, const MXL_Attribute& attribute,
                                     const GCL_String& comment) const {
    GCL_ImsgCapture capture(status);
    MXL_EventInfo event(comment, vob);
    int spare = 0;
    // The type goes in as its dbid and the value as the address of its record; the platform's
    // return code becomes the status.
    status.set(vob_obj_add_attr(vob.vob_handle(), dbid, attribute.type().dbid(), "", &spare,
                                &attribute.value().record(), 1, view_tag_text().c_str(), &event.record()));
}

void MXL_VobObjectRep::drop_attribute(GCL_Status& status, const MXL_AttributeType& type,
                                      const GCL_String& comment) const {
    GCL_ImsgCapture capture(status);
    MXL_EventInfo event(comment, vob);
    status.set(vob_obj_drop_attr(vob.vob_handle(), dbid, type.dbid(), view_tag_text().c_str(), &event.record()));
}
