// Attribute types: reading and redefining the value description, printing.
#include <string>

#include "foundation/handle_list.h"
#include "foundation/indent.h"
#include "morvex/vob_type.h"
#include "mxl/mxl_attribute_type.h"
#include "mxl/mxl_event.h"
#include "mxl/mxl_nil_body.h"
#include "mxl_type_apply.h"

namespace {

// Gives the platform a null pointer in place of an empty text. The pointer refers to the text's
// own buffer, so the text must outlive the call that uses it.
const char* or_null(const GCL_String& text) { return text.length() ? text.c_str() : nullptr; }

// The value kind whose default and enumerated values redefine() has to quote before it hands them
// back.
enum { kStringKind = 4 };

// A redefinition reads string texts in their quoted form, so every string of
// the info goes in quoted, whether it was read from the type or given by the
// caller: any text, quotes and backslashes included, comes back as it went in.
void quote_strings(MXL_AttributeTypeInfo& info) {
    auto quoted = [](const GCL_String& text) {
        GCL_String copy = text;
        mxl_quote_text(copy);
        return copy;
    };
    if (info.default_text()) info.set_default(quoted(*info.default_text()).c_str());
    if (info.lower_text()) info.set_lower_limit(quoted(*info.lower_text()).c_str(), info.lower_inclusive());
    if (info.upper_text()) info.set_upper_limit(quoted(*info.upper_text()).c_str(), info.upper_inclusive());
    GCL_HandleList values = info.enum_values();
    GCL_HandleList in_quotes;
    for (unsigned i = 0; i < values.Length(); ++i) in_quotes.append(quoted(values.get<GCL_String>(i)));
    info.set_enum_values(in_quotes);
}

}  // namespace

// Replaces the text in place with its quoted form, putting a backslash before each inner quote or
// backslash: a"b becomes "a\"b", and an empty text becomes just the two quotes. Calling it twice
// quotes the quotes again, so apply it once per value.
void mxl_quote_text(GCL_String& text) {
    std::string quoted = "\"";
    for (const char* c = text.c_str(); *c; ++c) {
        if (*c == '"' || *c == '\\') quoted += '\\';
        quoted += *c;
    }
    quoted += '"';
    text = GCL_String(quoted.c_str());
}

GCL_String mxl_deeper_indent() {
    std::string at = GCL_IndentBlock::indent();
    int depth = gcl_indent_current_depth();
    // One more level of the current indentation's unit, or one blank when there is none.
    std::size_t unit = depth > 0 ? at.size() / static_cast<std::size_t>(depth) : 0;
    std::string deeper = at;
    if (unit == 0) {
        deeper += ' ';
    } else {
        // The unit is copied from the front of the indentation: at depth 2 with 6 characters the
        // unit is 3, and the result has 9.
        deeper.append(at, 0, unit);
    }
    return GCL_String(deeper.c_str());
}

// Writes out only on success; after a failure the caller's description is as it was.
void MXL_AttributeTypeRep::get_info(GCL_Status& status, MXL_AttributeTypeInfo& out) const {
    GCL_ImsgCapture capture(status);
    vob_attype_vinfo_t* vinfo = nullptr;
    int rc = vob_attype_get_info(vob.vob_handle(), dbid, 1, &vinfo);
    if (rc != 0) return status.set(rc);
    // Assigning a description adds to what an info holds: start from an empty one.
    MXL_AttributeTypeInfo read;
    read = *vinfo;
    // The description is the platform's allocation and is released here, after the assignment, so
    // read must not depend on it any longer.
    vob_attype_free_vinfo(vinfo);
    out = read;
    status.clear();
}

void MXL_AttributeTypeRep::redefine(GCL_Status& status, const MXL_AttributeTypeUpdate& update,
                                    const GCL_String& comment) const {
    if (!update.has_type_changes()) return status.clear();
    GCL_ImsgCapture capture(status);
    int master = 0, occurrence = 0;
    if (!mxl_master_kind_to_pass(*this, update, status, master) ||
        !mxl_occurs_to_pass(*this, update, status, occurrence))
        return;
    int global = mxl_globalness_to_pass(update);

    MXL_AttributeTypeInfo info;
    if (update.has_info()) {
        info = update.info();
    } else {
        get_info(status, info);
        if (status.failed()) return;
    }
    if (info.kind() == kStringKind) quote_strings(info);
    vob_attype_vinfo_t* vinfo = nullptr;
    info.to_vinfo(status, &vinfo, 1);
    if (status.failed()) return;
    MXL_EventInfo event(comment, vob);
    GCL_String view = view_tag_text();
    int rc = vob_attype_redefine(vob.vob_handle(), dbid, occurrence, global, 0, master, vinfo, or_null(view),
                                 &event.record());
    vob_attype_free_vinfo(vinfo);
    status.set(rc);
}

// The request arrives as its base class; the template argument names the request class that fits
// attribute types.
void MXL_AttributeTypeRep::apply(GCL_Status& status, const MXL_Update& update, const GCL_String& comment) {
    mxl_apply_type_update<MXL_AttributeTypeUpdate>(*this, status, update, comment);
}

// Printing has no status to report through, so a failed read is held in a local one and written
// out as an ERROR line, after the shared type details.
std::ostream& MXL_AttributeTypeRep::print(std::ostream& out) const {
    GCL_IndentBlock block("Attribute Type");
    MXL_TypeObjRep::print(out);
    GCL_Status own;
    MXL_AttributeTypeInfo info;
    get_info(own, info);
    std::string at = GCL_IndentBlock::indent();
    if (own.failed()) {
        out << at << "ERROR: Failed to get Attribute Type Restrictions." << "\n" << at << own.text().c_str() << "\n";
        return out;
    }
    // The kind name can be null, and streaming a null character pointer is undefined.
    out << at << "Type: " << (info.kind_name() ? info.kind_name() : "NULL") << "\n";
    if (info.default_text()) out << at << "Default Value: " << info.default_text()->c_str() << "\n";
    // An inclusive lower bound of 5 prints "Greater than or equal to 5"; an absent bound prints no
    // line.
    if (info.lower_text())
        out << at << "Greater than " << (info.lower_inclusive() ? "or equal to " : "") << info.lower_text()->c_str()
            << "\n";
    if (info.upper_text())
        out << at << "Less than " << (info.upper_inclusive() ? "or equal to " : "") << info.upper_text()->c_str()
            << "\n";
    GCL_HandleList values = info.enum_values();
    if (values.Length() > 0) {
        out << at << "Enum Values:" << "\n";
        GCL_String deeper = mxl_deeper_indent();
        for (unsigned i = 0; i < values.Length(); ++i)
            out << deeper.c_str() << "\"" << values.get<GCL_String>(i).c_str() << "\"" << "\n";
    }
    return out;
}

// ---- MXL_AttributeType

MXL_AttributeType::MXL_AttributeType() : MXL_TypeObj(mxl_nil_body<MXL_AttributeTypeRep>()) {}

// An object with another kind of body makes the cast give null, so this handle then has no body;
// attype() covers that case.
MXL_AttributeType::MXL_AttributeType(const MXL_VobObject& object)
    : MXL_TypeObj(static_cast<MXL_TypeObjRep*>(dynamic_cast<MXL_AttributeTypeRep*>(object.rep()))) {}

// A body is created even when the lookup fails, so callers must test the status and not the
// handle.
MXL_AttributeType::MXL_AttributeType(GCL_Status& status, const MXL_ObjSelector& selector)
    : MXL_TypeObj(new MXL_AttributeTypeRep(status, selector)) {}

MXL_AttributeType::MXL_AttributeType(GCL_Status& status, const MXL_ObjSelector& selector, const MXL_Vob& vob)
    : MXL_TypeObj(new MXL_AttributeTypeRep(status, selector, vob)) {}

MXL_AttributeType::MXL_AttributeType(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid)
    : MXL_TypeObj(new MXL_AttributeTypeRep(status, vob, dbid)) {}

// Substitutes the nil body for a missing one, so callers can use the result without a null test.
MXL_AttributeTypeRep* MXL_AttributeType::attype() const {
    return rep() ? rep() : mxl_nil_body<MXL_AttributeTypeRep>();
}
