// Branch types: redefinition and printing.
#include "foundation/indent.h"
#include "morvex/vob_type.h"
#include "mxl/mxl_branch_type.h"
#include "mxl/mxl_event.h"
#include "mxl/mxl_nil_body.h"
#include "mxl_type_apply.h"

// Turns a branch type's update request into one platform redefinition, and prints such a type
// under its own heading. A request enters through apply(), whose shared template is given the
// branch request class, while redefine() works out the occurrence and globalness values and sends
// them with an event record built from the comment. A request without type changes clears the
// status and makes no platform call.
void MXL_BranchTypeRep::redefine(GCL_Status& status, const MXL_BranchTypeUpdate& update,
                                 const GCL_String& comment) const {
    if (!update.has_type_changes()) return status.clear();
    GCL_ImsgCapture capture(status);
    int occurrence = 0;
    if (!mxl_occurs_to_pass(*this, update, status, occurrence)) return;
    int global = mxl_globalness_to_pass(update);
    MXL_EventInfo event(comment, vob);
    // The local keeps the view text alive during the call; an empty text is passed as null.
    GCL_String view = view_tag_text();
    status.set(vob_brtype_redefine(vob.vob_handle(), dbid, occurrence, global, 0,
                                   view.length() ? view.c_str() : nullptr, &event.record()));
}

void MXL_BranchTypeRep::apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) {
    mxl_apply_type_update<MXL_BranchTypeUpdate>(*this, status, update, comment);
}

std::ostream& MXL_BranchTypeRep::print(std::ostream& out) const {
    GCL_IndentBlock block("Branch Type");
    return MXL_TypeObjRep::print(out);
}

// ---- MXL_BranchType

MXL_BranchType::MXL_BranchType() : MXL_TypeObj(mxl_nil_body<MXL_BranchTypeRep>()) {}

// A body of another kind casts to null, leaving a handle without body, for which family() returns
// the nil body.
MXL_BranchType::MXL_BranchType(const MXL_VobObject& object)
    : MXL_TypeObj(static_cast<MXL_TypeObjRep*>(dynamic_cast<MXL_BranchTypeRep*>(object.rep()))) {}

MXL_BranchType::MXL_BranchType(GCL_Status& status, const MXL_ObjSelector& selector)
    : MXL_TypeObj(new MXL_BranchTypeRep(status, selector)) {}

MXL_BranchType::MXL_BranchType(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_Vob& vob)
    : MXL_TypeObj(new MXL_BranchTypeRep(status, selector, vob)) {}

MXL_BranchType::MXL_BranchType(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
    : MXL_TypeObj(new MXL_BranchTypeRep(status, vob, dbid)) {}

MXL_BranchTypeRep* MXL_BranchType::family() const { return rep() ? rep() : mxl_nil_body<MXL_BranchTypeRep>(); }
