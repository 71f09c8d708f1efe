// Element types: type manager, supertype, preserve-time flag and merge type;
// redefinition and printing.
#include <string>

#include "foundation/indent.h"
#include "morvex/vob_type.h"
#include "mxl/mxl_element_type.h"
#include "mxl/mxl_event.h"
#include "mxl/mxl_nil_body.h"
#include "mxl_type_apply.h"

// ---- queries

void MXL_ElementTypeRep::type_manager(GCL_Status& status, GCL_String& name, dbid_t& owner) const {
    GCL_ImsgCapture capture(status);
    char buffer[1024];
    dbid_t found = 0;
    int rc = vob_type_find_mgr_name(vob.vob_handle(), dbid, &found, sizeof buffer, buffer);
    // Both outputs are overwritten on failure, the name with an empty string and the owner with 0,
    // so the overloads below never work with a leftover owner.
    if (rc != 0) {
        name = GCL_String("");
        owner = 0;
        return status.set(rc);
    }
    name = GCL_String(buffer);
    // The owner is the type on which the manager was found. It may differ from this type's own
    // dbid, and the overload with `inherited` and redefine() both depend on that difference.
    owner = found;
    status.clear();
}

void MXL_ElementTypeRep::type_manager(GCL_Status& status, GCL_String& name) const {
    dbid_t owner = 0;
    type_manager(status, name, owner);
}

void MXL_ElementTypeRep::type_manager(GCL_Status& status, GCL_String& name, bool& inherited) const {
    dbid_t owner = 0;
    type_manager(status, name, owner);
    // A manager counts as inherited when the lookup worked and another type owns it. For a type
    // with dbid 40, owner 12 gives true and owner 40 gives false. A failed lookup gives false
    // because the status is tested first; the owner alone, then 0, would look foreign.
    inherited = status.ok() && owner != dbid;
}

void MXL_ElementTypeRep::type_manager(GCL_Status& status, GCL_String& name, MXL_ElementType& owner) const {
    dbid_t owner_dbid = 0;
    type_manager(status, name, owner_dbid);
    if (status.failed()) return;
    // Owner 0 on a successful lookup becomes a nil element type. Otherwise the constructor gets
    // the same status, so building the owner can still turn a successful lookup into a failure.
    // `owner` stays as it was when the lookup itself fails.
    owner = owner_dbid == 0 ? MXL_ElementType() : MXL_ElementType(status, vob, owner_dbid);
}

void MXL_ElementTypeRep::supertype(GCL_Status& status, MXL_ElementType& out) const {
    MXL_VobObject super;
    MXL_TypeObjRep::supertype(status, super);
    if (status.failed()) return;
    // The base class delivers a general object, which is wrapped again as an element type from its
    // vob and dbid. `out` is left alone when the base query fails, so callers must test the status
    // before using it.
    out = MXL_ElementType(status, super.vob(), super.dbid());
}

void MXL_ElementTypeRep::ptime(GCL_Status& status, bool& out) const {
    GCL_ImsgCapture capture(status);
    int first = 0, second = 0;
    // The call fills two values and the second one is the flag; the first is dropped. `out` is
    // written after a successful call and keeps its old value otherwise.
    int rc = vob_eltype_get_info(vob.vob_handle(), dbid, &first, &second);
    if (rc != 0) return status.set(rc);
    out = second != 0;
    status.clear();
}

void MXL_ElementTypeRep::merge_type(GCL_Status& status, int& out) const {
    GCL_ImsgCapture capture(status);
    int value = 0;
    int rc = vob_eltype_get_mergetype(vob.vob_handle(), dbid, &value);
    if (rc == 0) out = value;
    status.set(rc);
}

// ---- redefinition

void MXL_ElementTypeRep::redefine(GCL_Status& status, const MXL_ElementTypeUpdate& update,
                                  const GCL_String& comment) const {
    // An update without type changes succeeds here without reading or writing anything in the vob.
    if (!update.has_type_changes()) return status.clear();
    GCL_ImsgCapture capture(status);
    // A type without supertype stays one (0) unless the update gives it one.
    dbid_t super = 0;
    // The redefine call at the end takes the complete set of properties, not a difference.
    // Whatever the update leaves out is therefore read from the type first and passed back
    // unchanged. A failed read returns before that call, so the type is never redefined from a
    // partial set.
    if (update.has_supertype()) {
        super = update.supertype();
    } else {
        supertype_dbid(status, super);
        if (status.failed()) return;
    }
    // The manager is passed only when the type names its own: a type that
    // inherits its manager keeps inheriting.
    GCL_String manager;
    if (update.has_type_manager()) {
        manager = update.type_manager();
    } else {
        dbid_t owner = 0;
        GCL_String current;
        type_manager(status, current, owner);
        if (status.failed()) return;
        // With dbid 40 and a manager found on type 12, `manager` stays empty and goes out as null
        // below. With owner 40 the current name is passed again; without that the type's own
        // manager would be missing from the call.
        if (owner == dbid) manager = current;
    }
    bool keep_time = false;
    if (update.has_ptime()) {
        keep_time = update.ptime();
    } else {
        ptime(status, keep_time);
        if (status.failed()) return;
    }
    int merge = 0;
    if (update.has_merge_type()) {
        merge = update.merge_type();
    } else {
        merge_type(status, merge);
        if (status.failed()) return;
    }
    int global = mxl_globalness_to_pass(update);
    // The event, `view` and `manager` are locals because the call receives pointers into them, so
    // they have to live until it returns.
    MXL_EventInfo event(comment, vob);
    GCL_String view = view_tag_text();
    // Empty strings are turned into null pointers for the manager and the view. An update that
    // names an empty manager thus ends up the same as a type that inherits one.
    status.set(vob_eltype_redefine(vob.vob_handle(), dbid, manager.length() ? manager.c_str() : nullptr, super, global,
                                   0, 0, 0, keep_time ? 1 : 0, merge, view.length() ? view.c_str() : nullptr,
                                   &event.record()));
}

void MXL_ElementTypeRep::apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) {
    mxl_apply_type_update<MXL_ElementTypeUpdate>(*this, status, update, comment);
}

// ---- printing

std::ostream& MXL_ElementTypeRep::print(std::ostream& out) const {
    GCL_IndentBlock block("Element Type Rep");
    MXL_TypeObjRep::print(out);
    // Nested dumps move the indentation buffer: keep a copy.
    const std::string at = GCL_IndentBlock::indent();
    // One status serves all four queries. A failed query prints its error and the dump goes on
    // with the next property.
    GCL_Status own;
    // The lambda reads `own` by reference at the moment it is called, so it has to run before the
    // next query replaces the error text.
    auto failed = [&](const char* what) {
        out << at << "ERROR: Failed to get " << what << "." << "\n" << at << own.text().c_str() << "\n";
    };
    GCL_String manager;
    type_manager(own, manager);
    if (own.ok())
        out << at << "Type Manager: " << manager.c_str() << "\n";
    else
        failed("Type Manager");
    MXL_ElementType super;
    supertype(own, super);
    if (own.ok())
        out << at << "Super Type: " << super << "\n";
    else
        failed("Super Type");
    bool keep_time = false;
    ptime(own, keep_time);
    if (own.ok())
        out << at << "PTime: " << (keep_time ? 1 : 0) << "\n";
    else
        failed("PTime");
    int merge = 0;
    merge_type(own, merge);
    if (own.ok())
        out << at << "MergeType: " << merge << "\n";
    else
        failed("MergeType");
    return out;
}

// ---- MXL_ElementType

MXL_ElementType::MXL_ElementType() : MXL_TypeObj(mxl_nil_body<MXL_ElementTypeRep>()) {}

// The cast yields null when the object is not an element type, or holds no rep at all. No status
// reports this; the handle is simply left with a null rep, which family() covers.
MXL_ElementType::MXL_ElementType(const MXL_VobObject& object)
    : MXL_TypeObj(static_cast<MXL_TypeObjRep*>(dynamic_cast<MXL_ElementTypeRep*>(object.rep()))) {}

// A rep is allocated even when the selector does not resolve, so the status, not the handle, tells
// whether the object can be used.
MXL_ElementType::MXL_ElementType(GCL_Status& status, const MXL_ObjSelector& selector)
    : MXL_TypeObj(new MXL_ElementTypeRep(status, selector)) {}

MXL_ElementType::MXL_ElementType(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_Vob& vob)
    : MXL_TypeObj(new MXL_ElementTypeRep(status, selector, vob)) {}

MXL_ElementType::MXL_ElementType(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
    : MXL_TypeObj(new MXL_ElementTypeRep(status, vob, dbid)) {}

// Falls back to the nil body for a null rep, so callers can use the result without a null test.
MXL_ElementTypeRep* MXL_ElementType::family() const { return rep() ? rep() : mxl_nil_body<MXL_ElementTypeRep>(); }
