// Type objects: the settings every type has, the supertype, the type part of
// an update, printing, and the printable names of the settings.
#include "foundation/indent.h"
#include "foundation/internal_error.h"
#include "morvex/vob_type.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_nil_body.h"
#include "mxl/mxl_type_obj.h"
#include "mxl/mxl_vob_cursor.h"

// vob_type_get_occurs: the platform's occurrence reader.
#include "morvex/cmd/cmd_utl.h"

namespace {

// Reads a type object's settings and supertype from the platform and turns the settings into
// printable names. The handle and dbid held by the rep identify the type in each platform call.
// The setting readers with a reference output share one helper that fixes the outcome on failure,
// and printing passes their numbers through the name tables. MXL_TypeObj is the handle class over
// the rep and falls back to a nil body when it holds none.
const char* const kSource = "\\libobj\\mxl\\mxl_type_obj_rep";

// The array reference fixes the table at four entries, so the range test and the tables cannot
// drift apart. Value 2 gives names[2], while -1 and 4 give the unknown text.
const char* table_name(int value, const char* const (&names)[4], const char* unknown) {
    return value >= 0 && value <= 3 ? names[value] : unknown;
}

}  // namespace

const char* mxl_occurs_name(int occurs) {
    static const char* const names[4] = {"VOB_OCCURS_NULL", "VOB_OCCURS_VER_PER_ELEM", "VOB_OCCURS_VER_PER_BRANCH",
                                         "VOB_OCCURS_VER_PER_VER"};
    return table_name(occurs, names, "UNKNOWN OCCURS");
}

const char* mxl_globalness_name(int globalness) {
    static const char* const names[4] = {"VOB_GLOBALNESS_NONE", "VOB_GLOBALNESS_GLOBAL", "VOB_GLOBALNESS_LOCAL",
                                         "VOB_GLOBALNESS_AS_IS"};
    return table_name(globalness, names, "UNKNOWN GLOBALNESS");
}

const char* mxl_master_kind_name(int master_kind) {
    // The fourth entry only fills the table to the size table_name demands, so 3 reads the same as
    // an out-of-range value.
    static const char* const names[4] = {"VOB_MASTER_NULL", "VOB_MASTER_SHARED", "VOB_MASTER_UNSHARED",
                                         "UNKNOWN MASTER_KIND"};
    return table_name(master_kind, names, "UNKNOWN MASTER_KIND");
}

// ---- construction

MXL_TypeObjRep::MXL_TypeObjRep(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
    : MXL_NamedObjRep(status, vob, dbid, false) {}

MXL_TypeObjRep::MXL_TypeObjRep(GCL_Status& status, const MXL_ObjSelector& selector, int meta_type)
    : MXL_NamedObjRep(status, selector, MXL_ObjSelKind::from_mtype(meta_type)) {}

MXL_TypeObjRep::MXL_TypeObjRep(GCL_Status& status, const MXL_ObjSelector& selector, int meta_type, const MXL_Vob& vob)
    : MXL_NamedObjRep(status, selector, MXL_ObjSelKind::from_mtype(meta_type), vob) {}

MXL_TypeObjRep::MXL_TypeObjRep(GCL_Status& status, const MXL_Vob& vob, const int& meta_type, const dbid_t& dbid)
    : MXL_NamedObjRep(status, vob, meta_type, dbid) {}

MXL_TypeObjRep::MXL_TypeObjRep(GCL_Status& status, const MXL_Vob& vob, const int& meta_type, const GCL_String& name)
    : MXL_NamedObjRep(status, vob, meta_type, name) {}

// ---- settings

namespace {

// Runs one platform getter with a local target and copies the value out only on success. A failure
// leaves out at 0 with the code in status, so no earlier value survives. Success clears status,
// which lets a caller reuse one status for several reads.
template <class Call>
void read_setting(GCL_Status& status, int& out, Call&& call) {
    GCL_ImsgCapture capture(status);
    int value = 0;
    int rc = call(&value);
    if (rc != 0) {
        out = 0;
        return status.set(rc);
    }
    out = value;
    status.clear();
}

}  // namespace

void MXL_TypeObjRep::occurs(GCL_Status& status, int& out) const {
    read_setting(status, out, [&](int* value) { return vob_type_get_occurs(vob.vob_handle(), dbid, value); });
}

void MXL_TypeObjRep::globalness(GCL_Status& status, int& out) const {
    read_setting(status, out, [&](int* value) { return vob_type_get_globalness(vob.vob_handle(), dbid, value); });
}

void MXL_TypeObjRep::master_kind(GCL_Status& status, int& out) const {
    read_setting(status, out, [&](int* value) { return vob_type_get_master_kind(vob.vob_handle(), dbid, value); });
}

// Unlike the reference overload, this one refuses a null object first and hands the caller's
// pointer straight to the platform. It does not preset the target, so the value counts only when
// status is good.
void MXL_TypeObjRep::master_kind(GCL_Status& status, int* out) const {
    if (!gcl_require(status, !is_null(), kSource, __LINE__)) return;
    GCL_ImsgCapture capture(status);
    status.set(vob_type_get_master_kind(vob.vob_handle(), dbid, out));
}

void MXL_TypeObjRep::supertype_dbid(GCL_Status& status, dbid_t& out) const {
    // Zeroed before the first exit, so 0 stands for both failure and a type without a supertype.
    // Only status separates the two.
    out = 0;
    if (!gcl_require(status, !is_null(), kSource, __LINE__)) return;
    MXL_VobCursor cursor(vob);
    GCL_ImsgCapture capture(status);
    dbid_t found = 0;
    int count = 0;
    // Asks for one supertype at most, matching the single dbid that found can hold.
    int rc = vob_type_next_supertypes(vob.vob_handle(), dbid, cursor.cursor_address(), 1, &found, &count);
    if (rc != 0) return status.set(rc);
    // The result counts only if the cursor has not reached its end and an entry was delivered.
    // Otherwise out stays 0 and the call still succeeds.
    if (!cursor.at_end() && count >= 1) out = found;
    status.clear();
}

// Turns the 0 that supertype_dbid reports as success into MXL_ST_NOT_FOUND, so callers here see a
// missing supertype as an error. Neither early exit touches out.
void MXL_TypeObjRep::supertype(GCL_Status& status, MXL_VobObject& out) const {
    dbid_t found = 0;
    supertype_dbid(status, found);
    if (status.failed()) return;
    if (found == 0) return status.set(MXL_ST_NOT_FOUND);
    // The constructor reports through status too, so out is assigned even when building the object
    // fails.
    out = MXL_VobObject(status, vob, found);
}

// ---- updates

void MXL_TypeObjRep::apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) {
    // The qualified name bypasses virtual dispatch and runs exactly the MXL_VobObjectRep step.
    MXL_VobObjectRep::apply(status, update, comment);
}

// ---- printing

std::ostream& MXL_TypeObjRep::print(std::ostream& out) const {
    // Must live until the end of the function, because the indent used for the setting lines is
    // read while this block is open.
    GCL_IndentBlock block("Type Object");
    MXL_NamedObjRep::print(out);
    const char* at = GCL_IndentBlock::indent();
    // Printing has no status parameter, so read errors stay in this local one and go into the
    // output as text. Each reader sets or clears it, so one failed setting does not spoil the
    // next.
    GCL_Status own;
    int value = 0;
    master_kind(own, value);
    if (own.ok())
        out << at << "Master Kind: " << mxl_master_kind_name(value) << "\n";
    else
        out << at << "ERROR: Failed to get Master Kind." << "\n" << at << own.text().c_str() << "\n";
    occurs(own, value);
    if (own.ok()) out << at << "Occurs: " << mxl_occurs_name(value) << "\n";
    globalness(own, value);
    if (own.ok())
        out << at << "Globalness: " << mxl_globalness_name(value) << "\n";
    else
        out << at << "ERROR: Failed to get global." << "\n" << at << own.text().c_str() << "\n";
    return out;
}

// ---- MXL_TypeObj

MXL_TypeObj::MXL_TypeObj() : MXL_NamedObj(mxl_nil_body<MXL_TypeObjRep>()) {}

// The dynamic_cast yields null when the object is not a type object, so a mismatched conversion
// gives a handle without a rep rather than an error.
MXL_TypeObj::MXL_TypeObj(const MXL_VobObject& object)
    : MXL_NamedObj(static_cast<MXL_NamedObjRep*>(dynamic_cast<MXL_TypeObjRep*>(object.rep()))) {}

MXL_TypeObj::MXL_TypeObj(GCL_Status& status, const MXL_Vob& vob, const int& meta_type, const GCL_String& name)
    : MXL_NamedObj(new MXL_TypeObjRep(status, vob, meta_type, name)) {}

MXL_TypeObj::MXL_TypeObj(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
    : MXL_NamedObj(new MXL_TypeObjRep(status, vob, dbid)) {}

// Covers the null rep left by a mismatched conversion, so callers get the nil body in its place.
MXL_TypeObjRep* MXL_TypeObj::type() const { return rep() ? rep() : mxl_nil_body<MXL_TypeObjRep>(); }
