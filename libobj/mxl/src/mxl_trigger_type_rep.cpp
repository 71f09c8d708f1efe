// Trigger types: reading the definition and redefining it through apply.
#include "foundation/indent.h"
#include "morvex/vob_trtype.h"
#include "mxl/mxl_event.h"
#include "mxl/mxl_nil_body.h"
#include "mxl/mxl_trigger_type.h"
#include "mxl_type_apply.h"

namespace {

// The three constructors hand this number to MXL_TypeObjRep as the meta type of the object they
// name.
constexpr int kTriggerTypeMetaType = 17;

}  // namespace

MXL_TriggerTypeRep::MXL_TriggerTypeRep(GCL_Status& status, const MXL_ObjSelector& selector)
    : MXL_TypeObjRep(status, selector, kTriggerTypeMetaType) {}

MXL_TriggerTypeRep::MXL_TriggerTypeRep(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_Vob& vob)
    : MXL_TypeObjRep(status, selector, kTriggerTypeMetaType, vob) {}

MXL_TriggerTypeRep::MXL_TriggerTypeRep(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
    : MXL_TypeObjRep(status, vob, kTriggerTypeMetaType, dbid) {}

// Reads the stored definition from the platform. On failure `out` keeps its former content.
void MXL_TriggerTypeRep::info(GCL_Status& status, MXL_TriggerTypeInfo& out) const {
    GCL_ImsgCapture capture(status);
    vob_trtype_info_t record{};
    int rc = vob_trtype_get_info(vob.vob_handle(), dbid, 1, &record);
    if (rc != 0) return status.set(rc);
    // Must come before the free, which releases the arrays and strings the record points to.
    out.from_record(record);
    vob_trtype_free_info(&record);
    status.clear();
}

// Sends a complete definition to the platform, taken from the update or, failing that, from the
// type as stored. Without type changes it returns with a clear status and makes no platform call.
void MXL_TriggerTypeRep::redefine(GCL_Status& status, const MXL_TriggerTypeUpdate& update,
                                  const GCL_String& comment) const {
    status.clear();
    if (!update.has_type_changes()) return;
    GCL_ImsgCapture capture(status);
    MXL_EventInfo event(comment, vob);
    MXL_TriggerTypeInfo definition;
    // The platform call takes a whole record, not single fields. An update that has type changes
    // but no definition therefore sends the current one back, which costs an extra read.
    if (update.has_info())
        definition = update.info();
    else
        info(status, definition);
    if (status.failed()) return;
    vob_trtype_info_t record{};
    // The record's memory comes from the heap area and belongs to this method until the free at
    // the end.
    definition.to_record(status, record, STG_AREA_HEAP);
    if (status.ok())
        status.set(vob_trtype_redefine(vob.vob_handle(), dbid, &record, view_tag_text().c_str(), &event.record()));
    // Runs whether to_record or the redefinition failed or not. to_record zeroes the record first
    // and keeps its counts in step, so a partly built one can be passed here.
    vob_trtype_free_info(&record);
}

// The template copies the update into an MXL_TriggerTypeUpdate, calls redefine above with it, and
// then the base class's apply by its qualified name. That qualification matters: a virtual call
// would come back to this override and recurse.
void MXL_TriggerTypeRep::apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) {
    mxl_apply_type_update<MXL_TriggerTypeUpdate>(*this, status, update, comment);
}

// The block object has to stay alive while the base class prints, so it is a named local and not a
// temporary.
std::ostream& MXL_TriggerTypeRep::print(std::ostream& out) const {
    GCL_IndentBlock block("Trigger Type");
    return MXL_TypeObjRep::print(out);
}

// ---- MXL_TriggerType

MXL_TriggerTypeRep* MXL_TriggerType::held() const { return mxl_held_body(rep()); }

MXL_TriggerType::MXL_TriggerType() : MXL_TypeObj(mxl_nil_body<MXL_TriggerTypeRep>()) {}

// The cast yields null when the object's body is not a trigger type, and the handle is then built
// on that null pointer.
MXL_TriggerType::MXL_TriggerType(const MXL_VobObject& object)
    : MXL_TypeObj(dynamic_cast<MXL_TriggerTypeRep*>(object.rep())) {}

// A constructor cannot refuse, so the handle gets a body even if the lookup failed; check the
// status before using it.
MXL_TriggerType::MXL_TriggerType(GCL_Status& status, const MXL_ObjSelector& selector)
    : MXL_TypeObj(new MXL_TriggerTypeRep(status, selector)) {}

MXL_TriggerType::MXL_TriggerType(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_Vob& vob)
    : MXL_TypeObj(new MXL_TriggerTypeRep(status, selector, vob)) {}

MXL_TriggerType::MXL_TriggerType(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
    : MXL_TypeObj(new MXL_TriggerTypeRep(status, vob, dbid)) {}

namespace {

// Reads the definition and hands the wanted part to `take` when that worked.
template <class Take>
void read_part(GCL_Status& status, const MXL_TriggerType& type, Take&& take) {
    // Every part is obtained by reading the full definition, so a caller that wants several parts
    // does better to call info once than to use several of the getters below.
    MXL_TriggerTypeInfo definition;
    type.info(status, definition);
    // On failure `take` is not called, which is why the getters leave their `out` argument
    // unchanged.
    if (status.ok()) take(definition);
}

}  // namespace

// Like the seven getters after it, passes read_part a lambda that copies one part. Capturing by
// reference is fine because read_part calls it before returning.
void MXL_TriggerType::first_flag(GCL_Status& status, bool& out) const {
    read_part(status, *this, [&](const MXL_TriggerTypeInfo& d) { out = d.first_flag(); });
}

void MXL_TriggerType::second_flag(GCL_Status& status, bool& out) const {
    read_part(status, *this, [&](const MXL_TriggerTypeInfo& d) { out = d.second_flag(); });
}

void MXL_TriggerType::first_value(GCL_Status& status, int& out) const {
    read_part(status, *this, [&](const MXL_TriggerTypeInfo& d) { out = d.first_value(); });
}

void MXL_TriggerType::second_value(GCL_Status& status, int& out) const {
    read_part(status, *this, [&](const MXL_TriggerTypeInfo& d) { out = d.second_value(); });
}

void MXL_TriggerType::operations(GCL_Status& status, MXL_VobOperationList& out) const {
    read_part(status, *this, [&](const MXL_TriggerTypeInfo& d) { out = d.operations(); });
}

void MXL_TriggerType::actions(GCL_Status& status, MXL_TriggerTypeActionList& out) const {
    read_part(status, *this, [&](const MXL_TriggerTypeInfo& d) { out = d.actions(); });
}

void MXL_TriggerType::restrictions(GCL_Status& status, MXL_TriggerTypeRestrictionList& out) const {
    read_part(status, *this, [&](const MXL_TriggerTypeInfo& d) { out = d.restrictions(); });
}

void MXL_TriggerType::users(GCL_Status& status, GCL_OSUserList& out) const {
    read_part(status, *this, [&](const MXL_TriggerTypeInfo& d) { out = d.users(); });
}
