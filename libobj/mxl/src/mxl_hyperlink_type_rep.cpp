// Hyperlink types: the occurrence of each end, the attribute types their
// hyperlinks may carry; redefinition and printing.
#include <string>
#include <vector>

#include "foundation/indent.h"
#include "morvex/vob_type.h"
#include "mxl/mxl_attribute_type.h"
#include "mxl/mxl_event.h"
#include "mxl/mxl_hyperlink_type.h"
#include "mxl/mxl_nil_body.h"
#include "mxl/mxl_vob_cursor.h"
#include "mxl_type_apply.h"

namespace {

// Attribute types read per listing call.
enum { kAttributeTypeBatch = 8 };

}  // namespace

// ---- queries

namespace {

// The occurrence of one end; `out` is left alone when it cannot be read.
void end_occurs(const MXL_HyperlinkTypeRep& type, GCL_Status& status, bool from, int& out) {
    GCL_ImsgCapture capture(status);
    int from_value = 0, to_value = 0;
    // The platform gives both occurrences in one call; the one not asked for is discarded.
    int rc = vob_hltype_get_occurs(type.vob.vob_handle(), type.dbid, &from_value, &to_value);
    if (rc != 0) return status.set(rc);
    out = from ? from_value : to_value;
    status.clear();
}

}  // namespace

void MXL_HyperlinkTypeRep::from_occurs(GCL_Status& status, int& out) const { end_occurs(*this, status, true, out); }

void MXL_HyperlinkTypeRep::to_occurs(GCL_Status& status, int& out) const { end_occurs(*this, status, false, out); }

void MXL_HyperlinkTypeRep::attribute_types(GCL_Status& status, GCL_HandleList& out) const {
    // Every attribute type, batch after batch: a redefinition that keeps the
    // current list must not lose any of them.
    MXL_VobCursor cursor(vob);
    GCL_ImsgCapture capture(status);
    // The dbids are collected first and turned into objects after the loop, so a listing that
    // fails midway leaves `out` untouched.
    std::vector<dbid_t> found;
    do {
        dbid_t batch[kAttributeTypeBatch];
        int count = 0;
        int rc = vob_type_next_attr_types(vob.vob_handle(), dbid, cursor.cursor_address(), kAttributeTypeBatch, batch,
                                          &count);
        if (rc != 0) return status.set(rc);
        if (cursor.at_end()) break;
        // Only the first `count` entries of the batch are filled, so a batch holding 3 types adds
        // 3 and not 8.
        found.insert(found.end(), batch, batch + count);
    } while (true);
    // The types are added to whatever `out` already holds; the list is not emptied first.
    for (dbid_t attype : found) {
        GCL_Status built;
        MXL_AttributeType type(built, vob, attype);
        if (built.ok()) out.append(type);
    }
    status.clear();
}

// ---- redefinition

void MXL_HyperlinkTypeRep::redefine(GCL_Status& status, const MXL_HyperlinkTypeUpdate& update,
                                    const GCL_String& comment) const {
    // An update without type changes succeeds without a call to the platform.
    if (!update.has_type_changes()) return status.clear();
    GCL_ImsgCapture capture(status);
    int master = 0;
    // A false result ends the redefinition before the platform is asked to change the type.
    if (!mxl_master_kind_to_pass(*this, update, status, master)) return;
    // The platform call takes a whole definition, so whatever the update leaves out is read back
    // from the type and passed again. An update that sets only the to occurrence, for example,
    // sends the current from occurrence and attribute types with it. If such a read fails, nothing
    // is redefined, as a default of 0 would otherwise be sent as a real value.
    int from = 0, to = 0;
    if (update.has_from_occurs()) {
        from = update.from_occurs();
    } else {
        from_occurs(status, from);
        if (status.failed()) return;
    }
    if (update.has_to_occurs()) {
        to = update.to_occurs();
    } else {
        to_occurs(status, to);
        if (status.failed()) return;
    }
    GCL_HandleList types(32);
    if (update.has_attribute_types()) {
        // A list given by the update replaces the current one and is not merged with it, so a
        // caller who wants to add a type must pass the existing ones too.
        types = update.attribute_types();
    } else {
        attribute_types(status, types);
        if (status.failed()) return;
    }
    std::vector<dbid_t> dbids;
    for (unsigned i = 0; i < types.Length(); ++i) {
        MXL_AttributeType type = types.get<MXL_AttributeType>(i);
        // Handles without a body are left out, as there is no dbid to read from them.
        if (type.rep()) dbids.push_back(type.dbid());
    }
    int global = mxl_globalness_to_pass(update);
    // The event, the view text and the dbid vector are locals because the call below receives
    // pointers into them, which must stay valid until it returns.
    MXL_EventInfo event(comment, vob);
    GCL_String view = view_tag_text();
    // An empty list goes in as a null pointer with a count of 0, and an empty view text as null.
    // The platform's result becomes the status directly.
    status.set(vob_hltype_redefine(vob.vob_handle(), dbid, from, to, global, 0, master,
                                   dbids.empty() ? nullptr : dbids.data(), static_cast<int>(dbids.size()),
                                   view.length() ? view.c_str() : nullptr, &event.record()));
}

void MXL_HyperlinkTypeRep::apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) {
    mxl_apply_type_update<MXL_HyperlinkTypeUpdate>(*this, status, update, comment);
}

// ---- printing

std::ostream& MXL_HyperlinkTypeRep::print(std::ostream& out) const {
    GCL_IndentBlock block("Hyperlink Type");
    MXL_TypeObjRep::print(out);
    // Kept as a string of its own, so the later lines use the indent as it was at this point.
    const std::string at = GCL_IndentBlock::indent();
    GCL_Status own;
    GCL_String comment;
    creation_comment(own, comment);
    if (own.ok())
        out << at << "Comments: " << comment.c_str() << "\n";
    else
        out << at << "ERROR: Failed to get comments ." << "\n" << at << own.text().c_str() << "\n";
    int occurs_value = 0;
    from_occurs(own, occurs_value);
    // An occurrence that cannot be read is left out of the dump without an error line, and so is
    // the attribute type list below.
    if (own.ok()) out << at << "From Occurs: " << mxl_occurs_name(occurs_value) << "\n";
    to_occurs(own, occurs_value);
    if (own.ok()) out << at << "To Occurs: " << mxl_occurs_name(occurs_value) << "\n";
    GCL_HandleList types;
    attribute_types(own, types);
    if (own.ok()) {
        out << at << "Attribute Types: ";
        const std::string deeper = mxl_deeper_indent().c_str();
        // "None" stays on the heading's line, while names each start on a new line.
        if (types.Length() == 0) out << deeper << "None";
        for (unsigned i = 0; i < types.Length(); ++i) {
            // Each name has its own status, so one that cannot be read prints as "Unknown" and the
            // rest still follow.
            GCL_Status named;
            GCL_String name;
            types.get<MXL_AttributeType>(i).get_name(named, name);
            out << "\n" << deeper << (named.ok() ? name.c_str() : "Unknown");
        }
        out << "\n";
    }
    return out;
}

// ---- MXL_HyperlinkType

MXL_HyperlinkType::MXL_HyperlinkType() : MXL_TypeObj(mxl_nil_body<MXL_HyperlinkTypeRep>()) {}

// An object that is not a hyperlink type casts to null, which leaves this handle without a body;
// there is no status to report it, so callers have to test for that.
MXL_HyperlinkType::MXL_HyperlinkType(const MXL_VobObject& object)
    : MXL_TypeObj(static_cast<MXL_TypeObjRep*>(dynamic_cast<MXL_HyperlinkTypeRep*>(object.rep()))) {}

MXL_HyperlinkType::MXL_HyperlinkType(GCL_Status& status, const MXL_ObjSelector& selector)
    : MXL_TypeObj(new MXL_HyperlinkTypeRep(status, selector)) {}

MXL_HyperlinkType::MXL_HyperlinkType(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_Vob& vob)
    : MXL_TypeObj(new MXL_HyperlinkTypeRep(status, selector, vob)) {}

MXL_HyperlinkType::MXL_HyperlinkType(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
    : MXL_TypeObj(new MXL_HyperlinkTypeRep(status, vob, dbid)) {}

// Puts the nil body in place of a missing one, such as after a conversion from an object of
// another kind, so the result can be called through.
MXL_HyperlinkTypeRep* MXL_HyperlinkType::family() const { return rep() ? rep() : mxl_nil_body<MXL_HyperlinkTypeRep>(); }
