// The hyperlink object's ends as library objects, its type and printable
// name, the lookup between two objects by type, and its printed dump.
#include <string>

#include "foundation/indent.h"
#include "morvex/imsg.h"
#include "mxl/mxl_file_sys_obj.h"
#include "mxl/mxl_hyperlink.h"
#include "mxl/mxl_hyperlink_type.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_type_obj.h"

namespace {

// Finds the hyperlink of a given type between two objects, and gives a hyperlink's ends, type and
// printable name as library objects and text. end_object, type and through it name start from the
// record that info caches, and report an unavailable part both in the status and as a printed
// message. print gathers all of these into one dump and writes an error line for a part that
// fails, so one failure does not stop the rest.
const msg_table* hyperlink_table() { return _mxl_hyperlink_mxl_msg_table_adr(); }

// The error line, then the status text as one more line.
void print_error(std::ostream& out, const char* at, const char* what, const GCL_Status& status) {
    std::string text = status.text().c_str();
    // Ends the text with a newline only if it lacks one, so that "x" and "x\n" both print as one
    // line.
    if (text.empty() || text.back() != '\n') text += "\n";
    out << at << what << "\n" << at << text;
}

}  // namespace

MXL_HyperlinkRep::MXL_HyperlinkRep(GCL_Status& status, const MXL_VobObject& from, const MXL_VobObject& to,
                                   const MXL_HyperlinkType& type) {
    GCL_ImsgCapture capture(status);
    vob_t found_vob = 0;
    dbid_t found = 0;
    int rc = vob_obj_find_hlink(from.vob().vob_handle(), from.dbid(), to.vob().vob_handle(), to.dbid(), type.dbid(),
                                &found_vob, &found);
    if (rc != 0) {
        status.set(rc);
        return;
    }
    // Both end VOBs are offered to take, so that the hyperlink reuses one of them when it was
    // found there.
    take(status, found_vob, found, &from.vob(), &to.vob());
}

// The body is created even when the lookup fails, so the status has to be checked before the
// hyperlink is used.
MXL_Hyperlink::MXL_Hyperlink(GCL_Status& status, const MXL_VobObject& from, const MXL_VobObject& to,
                             const MXL_HyperlinkType& type)
    : MXL_VobObject(new MXL_HyperlinkRep(status, from, to, type)) {}

void MXL_HyperlinkRep::end_object(GCL_Status& status, bool from, MXL_VobObject& out) {
    GCL_ImsgCapture capture(status);
    out = MXL_VobObject();
    const vob_hlink_rec_t* record = info(status);
    if (!record) return;
    // Copied by value, because the cached record it comes from can be dropped by a later info
    // call.
    const vob_hlink_end_t end = from ? record->from : record->to;
    if (end.unavailable) {
        status.set(MXL_ST_BAD_VALUE);
        imsg_print(MXL_CLASS_ERROR, hyperlink_table(), from ? MXL_HMSG_FROM_UNAVAILABLE : MXL_HMSG_TO_UNAVAILABLE);
        return;
    }
    if (end.object == 0) {
        // A hyperlink may lack a to object: the result is then a null object with a clear status.
        // A missing from object is an error.
        if (!from) return status.clear();
        status.set(MXL_ST_NOT_FOUND);
        imsg_print(MXL_CLASS_ERROR, hyperlink_table(), MXL_HMSG_NO_FROM_OBJECT);
        return;
    }
    MXL_Vob end_vob = vob;
    // The end may lie in another VOB than the hyperlink. Its dbid is valid only there, so the
    // object must be built on that VOB.
    if (end.vob != vob.vob_handle()) {
        MXL_Vob other(status, end.vob);
        if (status.failed()) return;
        end_vob = other;
    }
    // The most specific class is tried first. Only a wrong meta type moves on to the next one; any
    // other status, success or failure, is final and goes back with the object. An end that is
    // neither a file system object nor a named one becomes a plain VOB object.
    MXL_FileSysObj file_sys(status, end_vob, end.object, true);
    if (status.code() != MXL_ST_WRONG_META_TYPE) {
        out = file_sys;
        return;
    }
    MXL_NamedObj named(status, end_vob, end.object, true);
    if (status.code() != MXL_ST_WRONG_META_TYPE) {
        out = named;
        return;
    }
    out = MXL_VobObject(status, end_vob, end.object);
}

void MXL_HyperlinkRep::type(GCL_Status& status, MXL_HyperlinkType& out) {
    GCL_ImsgCapture capture(status);
    const vob_hlink_rec_t* record = info(status);
    if (!record) return;
    const vob_hlink_rec_t ends = *record;
    if (!ends.type_unavailable) {
        // Each end carries the type's dbid in its own VOB, so only an end in the hyperlink's VOB
        // gives a dbid usable here. With the hyperlink and its to end in one VOB and its from end
        // in another, the from end is passed over and ends.to.type is taken.
        if (!ends.from.unavailable && ends.from.vob == vob.vob_handle()) {
            out = MXL_HyperlinkType(status, vob, ends.from.type);
            return;
        }
        if (!ends.to.unavailable && ends.to.vob == vob.vob_handle()) {
            out = MXL_HyperlinkType(status, vob, ends.to.type);
            return;
        }
        out = MXL_HyperlinkType();
    }
    status.set(MXL_ST_BAD_VALUE);
    imsg_print(MXL_CLASS_ERROR, hyperlink_table(), MXL_HMSG_FROM_UNAVAILABLE);
}

void MXL_HyperlinkRep::name(GCL_Status& status, GCL_String& out) {
    out = GCL_String("");
    MXL_HyperlinkType link_type;
    type(status, link_type);
    if (status.failed()) return;
    GCL_String type_name;
    link_type.get_name(status, type_name);
    if (status.failed()) return;
    GCL_String mount_dir;
    vob.mount_dir(status, mount_dir);
    if (status.failed()) return;
    // Joins type name, dbid and mount directory with "@": type "Fix", dbid 52 and directory
    // "/vobs/a" give "Fix@52@/vobs/a".
    std::string text = std::string(type_name.c_str()) + "@" + std::to_string(dbid) + "@" + mount_dir.c_str();
    out = GCL_String(text.c_str());
}

std::ostream& MXL_HyperlinkRep::print(std::ostream& out) const {
    GCL_IndentBlock block("Hyperlink");
    MXL_VobObjectRep::print(out);
    // Reading the type, ends and texts may fill or renew the cached record, which a const object
    // does not allow; hence the cast.
    auto* self = const_cast<MXL_HyperlinkRep*>(this);
    const char* at = GCL_IndentBlock::indent();
    GCL_Status own;
    GCL_String comment;
    creation_comment(own, comment);
    if (own.ok())
        out << at << "Comments: " << comment.c_str() << "\n";
    else
        print_error(out, "", "ERROR: Failed to get comments .", own);

    MXL_HyperlinkType link_type;
    self->type(own, link_type);
    if (own.ok())
        out << at << "Hyperlink Type:" << link_type;
    else
        print_error(out, GCL_IndentBlock::indent(), "ERROR: Failed to get link type.", own);

    MXL_VobObject end;
    self->from_object(own, end);
    if (own.ok())
        out << GCL_IndentBlock::indent() << "From Object:" << end;
    else
        print_error(out, GCL_IndentBlock::indent(), "ERROR: Failed to get from object.", own);
    // `end` can be reused because end_object clears it before reading, so the from object cannot
    // show up as the to object.
    self->to_object(own, end);
    if (own.ok())
        out << GCL_IndentBlock::indent() << "To Object: " << end;
    else
        print_error(out, GCL_IndentBlock::indent(), "ERROR: Failed to get to object.", own);

    GCL_String text;
    self->from_text(own, text);
    if (own.ok())
        out << GCL_IndentBlock::indent() << "From String: " << text.c_str() << "\n";
    else
        print_error(out, GCL_IndentBlock::indent(), "ERROR: Failed to from string .", own);
    self->to_text(own, text);
    if (own.ok())
        out << GCL_IndentBlock::indent() << "To String: " << text.c_str() << "\n";
    else
        print_error(out, GCL_IndentBlock::indent(), "ERROR: Failed to to string.", own);
    return out;
}
