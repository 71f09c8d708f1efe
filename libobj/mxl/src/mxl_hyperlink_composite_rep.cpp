// A hyperlink arrow with the hyperlink object resolved from it on first need.
#include "foundation/indent.h"
#include "mxl/mxl_hyperlink.h"
#include "mxl/mxl_hyperlink_type.h"
#include "mxl/mxl_nil_body.h"

// Pairs a hyperlink arrow with the hyperlink it leads to, and puts off finding the latter until a
// call needs it. resolve asks the arrow, searching other VOBs too, and keeps the result in
// hyperlink_, which later calls then use. Names, texts and formatting need the resolved hyperlink,
// while the type and the end objects are first sought through the arrow alone. A non-null
// hyperlink_ is the only mark of being resolved.
bool MXL_HyperlinkCompositeRep::resolved() const { return !hyperlink_.is_null(); }

bool MXL_HyperlinkCompositeRep::is_null() const {
    GCL_Status own;
    MXL_Vob vob;
    arrow_.vob(own, vob);
    return vob.is_null();
}

bool MXL_HyperlinkCompositeRep::is_equal(const GCL_Body* other) const {
    const auto* composite = dynamic_cast<const MXL_HyperlinkCompositeRep*>(other);
    return composite && arrow_ == composite->arrow_ && hyperlink_.oid() == composite->hyperlink_.oid();
}

// Only a successful search is stored. After a failure hyperlink_ stays null, so the next call
// searches again.
bool MXL_HyperlinkCompositeRep::resolve(GCL_Status& status) {
    if (resolved()) {
        status.clear();
        return true;
    }
    MXL_Hyperlink found;
    arrow_.hyperlink(status, found, true);
    if (status.failed()) return false;
    hyperlink_ = found;
    return true;
}

// The result of resolve is not tested because hyperlink_ is still null after a failure; `out` then
// becomes null and the status tells why.
void MXL_HyperlinkCompositeRep::hyperlink(GCL_Status& status, MXL_Hyperlink& out) {
    resolve(status);
    out = hyperlink_;
}

void MXL_HyperlinkCompositeRep::type(GCL_Status& status, MXL_HyperlinkType& out) {
    if (resolved()) return hyperlink_.type(status, out);
    dbid_t type_dbid = 0;
    arrow_.type_dbid(status, type_dbid);
    if (status.failed()) return;
    if (type_dbid == 0) {
        // The arrow's VOB does not know the type; the VOB keeping the
        // hyperlink does.
        if (!resolve(status)) {
            out = MXL_HyperlinkType();
            return;
        }
        return hyperlink_.type(status, out);
    }
    MXL_Vob vob;
    arrow_.vob(status, vob);
    if (status.failed()) return;
    out = MXL_HyperlinkType(status, vob, type_dbid);
}

void MXL_HyperlinkCompositeRep::name(GCL_Status& status, GCL_String& out) {
    // On failure the text is emptied, so the caller does not go on with an old value; from_text,
    // to_text and format do the same.
    if (!resolve(status)) {
        out = GCL_String("");
        return;
    }
    hyperlink_.name(status, out);
}

void MXL_HyperlinkCompositeRep::from_text(GCL_Status& status, GCL_String& out) {
    if (!resolve(status)) {
        out = GCL_String("");
        return;
    }
    hyperlink_.from_text(status, out);
}

void MXL_HyperlinkCompositeRep::to_text(GCL_Status& status, GCL_String& out) {
    if (!resolve(status)) {
        out = GCL_String("");
        return;
    }
    hyperlink_.to_text(status, out);
}

void MXL_HyperlinkCompositeRep::format(GCL_Status& status, GCL_String& out, const MXL_ViewTag& view, int ends) {
    if (!resolve(status)) {
        out = GCL_String("");
        return;
    }
    hyperlink_.format(status, out, view, ends);
}

// Tries the cheapest source first: the resolved hyperlink, then the arrow without a search, and
// last a full resolve.
void MXL_HyperlinkCompositeRep::end_object(GCL_Status& status, bool from, MXL_VobObject& out) {
    if (resolved()) return from ? hyperlink_.from_object(status, out) : hyperlink_.to_object(status, out);
    from ? arrow_.from_object(status, out, false) : arrow_.to_object(status, out, false);
    // An arrow failure is not final, for instance when the end lies in another VOB. The status is
    // then replaced by that of the resolve or of the hyperlink's own answer.
    if (status.ok()) return;
    if (!resolve(status)) {
        out = MXL_VobObject();
        return;
    }
    from ? hyperlink_.from_object(status, out) : hyperlink_.to_object(status, out);
}

void MXL_HyperlinkCompositeRep::from_object(GCL_Status& status, MXL_VobObject& out) { end_object(status, true, out); }

void MXL_HyperlinkCompositeRep::to_object(GCL_Status& status, MXL_VobObject& out) { end_object(status, false, out); }

std::ostream& MXL_HyperlinkCompositeRep::print(std::ostream& out) const {
    GCL_IndentBlock block("Hyperlink Composite");
    out << arrow_;
    // Printing does not resolve, so the dump shows the present state and leaves it unchanged.
    if (!resolved())
        out << GCL_IndentBlock::indent() << "Hyperlink Object is currently NULL" << "\n";
    else
        out << hyperlink_;
    return out;
}

MXL_HyperlinkCompositeRep* MXL_HyperlinkComposite::held() const { return mxl_held_body(rep()); }

MXL_HyperlinkComposite::MXL_HyperlinkComposite()
    : GCL_Handle<MXL_HyperlinkCompositeRep>(mxl_nil_body<MXL_HyperlinkCompositeRep>()) {}

// Starts unresolved, with a null hyperlink beside the arrow; the status is the one the arrow's
// constructor sets.
MXL_HyperlinkComposite::MXL_HyperlinkComposite(GCL_Status& status, const MXL_Vob& vob, vob_hlinkh_t handle)
    : GCL_Handle<MXL_HyperlinkCompositeRep>(
          new MXL_HyperlinkCompositeRep(MXL_HyperlinkArrow(status, vob, handle), MXL_Hyperlink())) {}

// The arrow is the nil one here, so the calls are answered from the given hyperlink, which has to
// be non-null for that.
MXL_HyperlinkComposite::MXL_HyperlinkComposite(GCL_Status& status, const MXL_Hyperlink& hyperlink)
    : GCL_Handle<MXL_HyperlinkCompositeRep>(new MXL_HyperlinkCompositeRep(MXL_HyperlinkArrow(), hyperlink)) {
    status.clear();
}
