// Label types: redefinition and printing.
#include "foundation/indent.h"
#include "morvex/vob_type.h"
#include "mxl/mxl_event.h"
#include "mxl/mxl_label_type.h"
#include "mxl/mxl_nil_body.h"
#include "mxl_type_apply.h"

// Redefines a label type in its VOB with one platform call, applies generic updates to it and
// wraps its body in MXL_LabelType handles. An update without type changes ends at once with a
// cleared status and no platform call. Otherwise the master kind, occurrence and globalness are
// worked out first, and a failure of either of the first two returns before anything is redefined.
// An empty view tag goes to the platform as null.
void MXL_LabelTypeRep::redefine(GCL_Status& status, const MXL_LabelTypeUpdate& update,
                                const GCL_String& comment) const {
    if (!update.has_type_changes()) return status.clear();
    GCL_ImsgCapture capture(status);
    int master = 0, occurrence = 0;
    if (!mxl_master_kind_to_pass(*this, update, status, master) ||
        !mxl_occurs_to_pass(*this, update, status, occurrence))
        return;
    int global = mxl_globalness_to_pass(update);
    MXL_EventInfo event(comment, vob);
    GCL_String view = view_tag_text();
    status.set(vob_lbtype_redefine(vob.vob_handle(), dbid, occurrence, global, 0, master,
                                   view.length() ? view.c_str() : nullptr, &event.record()));
}

void MXL_LabelTypeRep::apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) {
    mxl_apply_type_update<MXL_LabelTypeUpdate>(*this, status, update, comment);
}

std::ostream& MXL_LabelTypeRep::print(std::ostream& out) const {
    GCL_IndentBlock block("Label Type");
    return MXL_TypeObjRep::print(out);
}

// ---- MXL_LabelType

MXL_LabelType::MXL_LabelType() : MXL_TypeObj(mxl_nil_body<MXL_LabelTypeRep>()) {}

// An object of another kind fails the dynamic_cast, which leaves this handle with a null body.
MXL_LabelType::MXL_LabelType(const MXL_VobObject& object)
    : MXL_TypeObj(static_cast<MXL_TypeObjRep*>(dynamic_cast<MXL_LabelTypeRep*>(object.rep()))) {}

MXL_LabelType::MXL_LabelType(GCL_Status& status, const MXL_ObjSelector& selector)
    : MXL_TypeObj(new MXL_LabelTypeRep(status, selector)) {}

MXL_LabelType::MXL_LabelType(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_Vob& vob)
    : MXL_TypeObj(new MXL_LabelTypeRep(status, selector, vob)) {}

MXL_LabelType::MXL_LabelType(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
    : MXL_TypeObj(new MXL_LabelTypeRep(status, vob, dbid)) {}

// Falls back to the shared nil body, so callers can dereference the result even after a failed
// conversion.
MXL_LabelTypeRep* MXL_LabelType::family() const { return rep() ? rep() : mxl_nil_body<MXL_LabelTypeRep>(); }
