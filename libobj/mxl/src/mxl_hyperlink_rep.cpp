// The hyperlink object: finding it, its cached record, the end texts and
// ends, the platform's formatting and selector.
#include <string>

#include "foundation/internal_error.h"
#include "morvex/imsg.h"
#include "morvex/stg.h"
#include "morvex/vob_ob.h"
#include "mxl/mxl_hyperlink.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_nil_body.h"
#include "mxl/mxl_vob_object_cache.h"
#include "mxl_platform_selector.h"
#include "mxl_scratch_area.h"

namespace {

// Finds a hyperlink by handle, by dbid or by its two ends and a well-known kind, and answers
// questions from its platform record. The constructors that search pass their result to take,
// which sets the VOB and dbid that the other methods depend on. info fetches the record on first
// need and again when the object cache's generation has changed. The end texts and format read
// that record, and format also asks for the end objects to name them in a view.
const char* const kSource = "\\libobj\\mxl\\mxl_hyperlink_rep";

const msg_table* hyperlink_table() { return _mxl_hyperlink_mxl_msg_table_adr(); }

// The text naming an end in `view`: its selector there (empty: none), else
// its own selector. An end without object is named by nothing.
GCL_String end_name(const MXL_VobObject& end, const MXL_ViewTag& view, bool* present) {
    *present = false;
    // Also the case of a hyperlink without a to object: `present` stays false, and format then
    // passes a null name to the platform.
    if (end.is_null()) return GCL_String("");
    GCL_Status own;
    MXL_ObjSelector selector;
    end.selector(own, view, selector);
    // The end's own selector is used only when asking in the view fails. An empty answer from the
    // view stands, and counts as not present.
    GCL_String text = own.ok() ? selector.selector() : end.selector().selector();
    *present = text.length() > 0;
    return text;
}

}  // namespace

MXL_HyperlinkRep::MXL_HyperlinkRep(GCL_Status& status, const MXL_Vob& known, MXL_HyperlinkHandle handle) {
    GCL_ImsgCapture capture(status);
    vob_t found_vob = 0;
    dbid_t found = 0;
    int rc = vob_hlink_hlinkh_get_hlink(known.vob_handle(), handle.value, &found_vob, &found);
    if (rc != 0) {
        status.set(rc);
        return;
    }
    // Only one VOB is known here, so the second candidate is null; take checks for that.
    take(status, found_vob, found, &known, nullptr);
}

MXL_HyperlinkRep::MXL_HyperlinkRep(GCL_Status& status, const MXL_Vob& object_vob, const dbid_t& object_dbid)
    : MXL_VobObjectRep(status, object_vob, object_dbid) {}

MXL_HyperlinkRep::MXL_HyperlinkRep(GCL_Status& status, const MXL_VobObject& from, const MXL_VobObject& to,
                                   int well_known_kind) {
    GCL_ImsgCapture capture(status);
    vob_t found_vob = 0;
    dbid_t found = 0;
    int rc = vob_obj_find_wk_hlink(from.vob().vob_handle(), from.dbid(), to.vob().vob_handle(), to.dbid(),
                                   well_known_kind, &found_vob, &found);
    if (rc != 0) {
        status.set(rc);
        return;
    }
    take(status, found_vob, found, &from.vob(), &to.vob());
}

MXL_HyperlinkRep::~MXL_HyperlinkRep() = default;

// Prefers a VOB the caller already has over building one from the raw handle. If neither candidate
// has the found handle and a new VOB cannot be made, it returns before vob and dbid are set, and
// the status holds the reason.
void MXL_HyperlinkRep::take(GCL_Status& status, vob_t found_vob, dbid_t found, const MXL_Vob* known1,
                            const MXL_Vob* known2) {
    if (known1 && known1->vob_handle() == found_vob) {
        vob = *known1;
    } else if (known2 && known2->vob_handle() == found_vob) {
        vob = *known2;
    } else {
        MXL_Vob other(status, found_vob);
        if (status.failed()) return;
        vob = other;
    }
    dbid = found;
    status.clear();
}

void MXL_HyperlinkRep::drop_info() { info_.reset(); }

// The record belongs to this object. The pointer is good until drop_info runs, which a later info
// call does when the stamp is out of date, so it should not be held across calls that may ask for
// info again.
const vob_hlink_rec_t* MXL_HyperlinkRep::info(GCL_Status& status) {
    if (!gcl_require(status, !is_null(), kSource, __LINE__)) return nullptr;
    if (info_ && !MXL_VobObjectCache::is_current(stamp_)) drop_info();
    if (info_) {
        status.clear();
        return &info_->info();
    }
    GCL_ImsgCapture capture(status);
    // The holder keeps the record together with the storage area it is fetched into, so both are
    // released at once. It moves into info_ only after a successful fetch; a failure leaves
    // nothing cached.
    auto holder = std::make_unique<MXL_InfoStg<vob_hlink_rec_t>>(vob);
    int rc = vob_hlink_get_info(vob.vob_handle(), dbid, holder->record_area(), &holder->info());
    if (rc != 0) {
        status.set(rc);
        return nullptr;
    }
    info_ = std::move(holder);
    // Records the generation the fetched record goes with; info compares it on the next call.
    stamp_ = MXL_VobObjectCache::current_generation();
    status.clear();
    return &info_->info();
}

namespace {

// The text of one end; an end the record marks unavailable is an error.
void end_text(MXL_HyperlinkRep& link, GCL_Status& status, bool from, GCL_String& out) {
    GCL_ImsgCapture capture(status);
    const vob_hlink_rec_t* record = link.info(status);
    if (!record) return;
    const vob_hlink_end_t& end = from ? record->from : record->to;
    if (end.unavailable) {
        status.set(MXL_ST_BAD_VALUE);
        imsg_print(MXL_CLASS_ERROR, hyperlink_table(), from ? MXL_HMSG_FROM_UNAVAILABLE : MXL_HMSG_TO_UNAVAILABLE);
        return;
    }
    // An end without text gives an empty string and a clear status, unlike an unavailable end.
    out = GCL_String(end.text ? end.text : "");
}

}  // namespace

void MXL_HyperlinkRep::from_text(GCL_Status& status, GCL_String& out) { end_text(*this, status, true, out); }

void MXL_HyperlinkRep::to_text(GCL_Status& status, GCL_String& out) { end_text(*this, status, false, out); }

void MXL_HyperlinkRep::from_object(GCL_Status& status, MXL_VobObject& out) { end_object(status, true, out); }

void MXL_HyperlinkRep::to_object(GCL_Status& status, MXL_VobObject& out) { end_object(status, false, out); }

// Both outputs are assigned whatever from_object reports, so the status must be checked before
// they are used.
void MXL_HyperlinkRep::from_end(GCL_Status& status, MXL_Vob& end_vob, dbid_t& end_dbid) {
    MXL_VobObject end;
    from_object(status, end);
    end_vob = end.vob();
    end_dbid = end.dbid();
}

void MXL_HyperlinkRep::to_end(GCL_Status& status, MXL_Vob& end_vob, dbid_t& end_dbid) {
    MXL_VobObject end;
    to_object(status, end);
    end_vob = end.vob();
    end_dbid = end.dbid();
}

// `ends` picks the form: 2 formats both ends, 0 the from end alone, and any other value the to end
// alone. `out` stays empty on failure.
void MXL_HyperlinkRep::format(GCL_Status& status, GCL_String& out, const MXL_ViewTag& view, int ends) {
    out = GCL_String("");
    // The platform builds the text in this area, so it has to outlive the reading of `text` at the
    // end.
    MXL_ScratchArea area;
    GCL_ImsgCapture capture(status);
    char* text = nullptr;
    int rc = 0;
    if (ends == 2) {
        MXL_VobObject from, to;
        from_object(status, from);
        if (status.failed()) return;
        to_object(status, to);
        if (status.failed()) return;
        bool has_from = false, has_to = false;
        GCL_String from_name = end_name(from, view, &has_from);
        GCL_String to_name = end_name(to, view, &has_to);
        // Asked for only after both ends are resolved and named, since those steps call info
        // themselves and could drop a record fetched earlier.
        const vob_hlink_rec_t* record = info(status);
        if (!record) return;
        // A name that is not present goes in as null, not as an empty string.
        rc = vob_hlink_fmt_info(record, has_from ? from_name.c_str() : nullptr, has_to ? to_name.c_str() : nullptr,
                                area.get(), &text);
    } else {
        MXL_VobObject end;
        ends == 0 ? from_object(status, end) : to_object(status, end);
        if (status.failed()) return;
        bool present = false;
        GCL_String end_text = end_name(end, view, &present);
        const vob_hlink_rec_t* record = info(status);
        if (!record) return;
        // The platform's flag is 1 for the from end and 0 for the to end, the reverse of `ends`,
        // where 0 means from.
        rc = vob_hlink_fmt_single_ended_info(record, ends == 0 ? 1 : 0, present ? end_text.c_str() : nullptr,
                                             area.get(), &text);
    }
    if (rc != 0) return status.set(rc);
    if (text) out = GCL_String(text);
    status.clear();
}

void MXL_HyperlinkRep::make_selector(GCL_Status& status, const MXL_ViewTag& view_tag, MXL_ObjSelector& out) const {
    mxl_platform_selector(*this, status, view_tag, out);
}

// ---- MXL_Hyperlink

MXL_HyperlinkRep* MXL_Hyperlink::held() const { return mxl_held_body(rep()); }

MXL_Hyperlink::MXL_Hyperlink() : MXL_VobObject(mxl_nil_body<MXL_HyperlinkRep>()) {}

// The unnamed int is not used. As in the other constructors, the body exists even when the search
// fails, so the status decides whether the hyperlink is usable.
MXL_Hyperlink::MXL_Hyperlink(GCL_Status& status, const MXL_Vob& vob, MXL_HyperlinkHandle handle, int)
    : MXL_VobObject(new MXL_HyperlinkRep(status, vob, handle)) {}

MXL_Hyperlink::MXL_Hyperlink(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid, int)
    : MXL_VobObject(new MXL_HyperlinkRep(status, vob, dbid)) {}

MXL_Hyperlink::MXL_Hyperlink(GCL_Status& status, const MXL_VobObject& from, const MXL_VobObject& to,
                             int well_known_kind)
    : MXL_VobObject(new MXL_HyperlinkRep(status, from, to, well_known_kind)) {}
