// A VOB's arrow of a hyperlink: the arrow record, its object ids, and the
// ends and hyperlink it names (found in another VOB only when asked to search).
#include "foundation/indent.h"
#include "foundation/internal_error.h"
#include "morvex/stg.h"
#include "morvex/vob_object.h"
#include "mxl/mxl_hyperlink.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_nil_body.h"
#include "mxl/mxl_vob_object_cache.h"
#include "mxl_scratch_area.h"

namespace {

// Reads the arrow named by a VOB and a hyperlink handle, and turns the object ids in its record
// into library objects. arrow_record fetches the record on first need and keeps it until the
// object cache moves to another generation. The id getters read through it, and end_object and
// hyperlink build on those getters. What lies in the arrow's own VOB is resolved directly. What
// lies in another VOB is looked up there by object id, and only when the caller passes `search`.
const char* const kSource = "\\libobj\\mxl\\mxl_hyperlink_arrow_rep";

// The record of the hyperlink `hlink_id` as `there` holds it, fetched into
// `area`; the platform's result.
int hyperlink_record_in(const MXL_Vob& there, const MXL_Oid& hlink_id, stg_area_t area, vob_hlink_rec_t& record) {
    // A dbid means something only inside its own VOB, so the oid is first mapped to the dbid it
    // has in `there`. When the mapping fails, `record` stays unfilled.
    dbid_t object = 0;
    int rc = vob_obj_oid_to_dbid(there.vob_handle(), &hlink_id.raw(), &object);
    if (rc == 0) rc = vob_hlink_get_info(there.vob_handle(), object, area, &record);
    return rc;
}

}  // namespace

bool MXL_HyperlinkArrowRep::is_null() const { return handle_ == 0 || vob_.is_null(); }

bool MXL_HyperlinkArrowRep::is_equal(const GCL_Body* other) const {
    // A body of another class casts to null and compares unequal. The cached record takes no part
    // in equality.
    const auto* arrow = dynamic_cast<const MXL_HyperlinkArrowRep*>(other);
    return arrow && vob_ == arrow->vob_ && handle_ == arrow->handle_;
}

// The returned pointer belongs to this object and lasts only until a later call finds the record
// stale and drops it, so callers copy out what they need at once.
const vob_hlink_arrow_t* MXL_HyperlinkArrowRep::arrow_record(GCL_Status& status) {
    if (!gcl_require(status, !is_null(), kSource, __LINE__)) return nullptr;
    if (record_ && !MXL_VobObjectCache::is_current(stamp_)) record_.reset();
    if (record_) {
        status.clear();
        return record_.get();
    }
    GCL_ImsgCapture capture(status);
    // The fetch goes into a separate allocation, so a failed call leaves record_ empty and the
    // next call tries again.
    auto fetched = std::make_unique<vob_hlink_arrow_t>();
    int rc = vob_hlink_hlinkh_get_arrow(vob_.vob_handle(), handle_, fetched.get());
    if (rc != 0) {
        status.set(rc);
        return nullptr;
    }
    record_ = std::move(fetched);
    stamp_ = MXL_VobObjectCache::current_generation();
    status.clear();
    return record_.get();
}

// On a null arrow `out` keeps its earlier value, so a caller that passes in a null VOB still holds
// a null one afterwards.
void MXL_HyperlinkArrowRep::vob(GCL_Status& status, MXL_Vob& out) const {
    if (!gcl_require(status, !is_null(), kSource, __LINE__)) return;
    out = vob_;
    status.clear();
}

void MXL_HyperlinkArrowRep::hyperlink_handle(GCL_Status& status, vob_hlinkh_t& out) const {
    if (!gcl_require(status, !is_null(), kSource, __LINE__)) return;
    out = handle_;
    status.clear();
}

void MXL_HyperlinkArrowRep::type_dbid(GCL_Status& status, dbid_t& out) {
    if (const vob_hlink_arrow_t* record = arrow_record(status)) out = record->type;
}

// The member pointer selects which id to copy, so the six oid getters share one fetch and one
// failure rule: `out` changes only on success.
void MXL_HyperlinkArrowRep::read_oid(GCL_Status& status, tbs_oid_t vob_hlink_arrow_t::*field, MXL_Oid& out) {
    if (const vob_hlink_arrow_t* record = arrow_record(status)) out = MXL_Oid(record->*field);
}

void MXL_HyperlinkArrowRep::hyperlink_vob_oid(GCL_Status& status, MXL_Oid& out) {
    read_oid(status, &vob_hlink_arrow_t::hlink_vob, out);
}
void MXL_HyperlinkArrowRep::hyperlink_oid(GCL_Status& status, MXL_Oid& out) {
    read_oid(status, &vob_hlink_arrow_t::hlink, out);
}
void MXL_HyperlinkArrowRep::from_vob_oid(GCL_Status& status, MXL_Oid& out) {
    read_oid(status, &vob_hlink_arrow_t::from_vob, out);
}
void MXL_HyperlinkArrowRep::from_object_oid(GCL_Status& status, MXL_Oid& out) {
    read_oid(status, &vob_hlink_arrow_t::from_object, out);
}
void MXL_HyperlinkArrowRep::to_vob_oid(GCL_Status& status, MXL_Oid& out) {
    read_oid(status, &vob_hlink_arrow_t::to_vob, out);
}
void MXL_HyperlinkArrowRep::to_object_oid(GCL_Status& status, MXL_Oid& out) {
    read_oid(status, &vob_hlink_arrow_t::to_object, out);
}

void MXL_HyperlinkArrowRep::end_object(GCL_Status& status, bool from, MXL_VobObject& out, bool search) {
    GCL_ImsgCapture capture(status);
    // Cleared first, so that the early returns below leave a null object and not the caller's old
    // one.
    out = MXL_VobObject();
    MXL_Oid object_id, vob_id;
    from ? from_object_oid(status, object_id) : to_object_oid(status, object_id);
    if (status.failed()) return;
    from ? from_vob_oid(status, vob_id) : to_vob_oid(status, vob_id);
    if (status.failed()) return;
    MXL_Vob end_vob(status, vob_id, false);
    if (status.failed()) return;
    // When the end is in the arrow's own VOB, its oid can be mapped to a dbid here and the
    // hyperlink itself is not needed.
    if (end_vob == vob_) {
        // The mapping's own result decides: a failed one names no object.
        dbid_t object = 0;
        int rc = vob_obj_oid_to_dbid(vob_.vob_handle(), &object_id.raw(), &object);
        if (rc != 0) return status.set(rc);
        out = MXL_VobObject(status, vob_, object);
        return;
    }
    // Without `search`, an end in another VOB is a bad value. MXL_HyperlinkCompositeRep first asks
    // this way and resolves the hyperlink when it fails.
    if (!search) return status.set(MXL_ST_BAD_VALUE);
    // The handle goes with this arrow's VOB, so the other VOB is asked for the hyperlink by its
    // oid.
    MXL_Oid hlink_id;
    hyperlink_oid(status, hlink_id);
    if (status.failed()) return;
    // The record is fetched into this area, so the area has to live until the end has been read
    // from it.
    MXL_ScratchArea area;
    vob_hlink_rec_t record;
    if (int rc = hyperlink_record_in(end_vob, hlink_id, area.get(), record)) return status.set(rc);
    const vob_hlink_end_t& end = from ? record.from : record.to;
    if (end.unavailable) return status.set(MXL_ST_BAD_VALUE);
    out = MXL_VobObject(status, end_vob, end.object);
}

void MXL_HyperlinkArrowRep::from_object(GCL_Status& status, MXL_VobObject& out, bool search) {
    end_object(status, true, out, search);
}

void MXL_HyperlinkArrowRep::to_object(GCL_Status& status, MXL_VobObject& out, bool search) {
    end_object(status, false, out, search);
}

void MXL_HyperlinkArrowRep::hyperlink(GCL_Status& status, MXL_Hyperlink& out, bool search) {
    GCL_ImsgCapture capture(status);
    MXL_Oid hlink_id, vob_id;
    hyperlink_oid(status, hlink_id);
    if (status.ok()) hyperlink_vob_oid(status, vob_id);
    if (status.failed()) {
        out = MXL_Hyperlink();
        return;
    }
    MXL_Vob hlink_vob(status, vob_id, false);
    if (status.failed()) {
        out = MXL_Hyperlink();
        return;
    }
    // In the arrow's own VOB the handle alone finds the hyperlink, so no oid lookup is made.
    if (hlink_vob == vob_) {
        out = MXL_Hyperlink(status, vob_, MXL_HyperlinkHandle{handle_}, 0);
        return;
    }
    out = MXL_Hyperlink();
    if (!search) return status.set(MXL_ST_BAD_VALUE);
    MXL_ScratchArea area;
    vob_hlink_rec_t record;
    if (int rc = hyperlink_record_in(hlink_vob, hlink_id, area.get(), record)) return status.set(rc);
    if (record.from.unavailable) return status.set(MXL_ST_BAD_VALUE);
    // Built apart from `out`, so a failed construction leaves the caller with the null hyperlink
    // set above.
    MXL_Hyperlink found(status, hlink_vob, record.hlink, 0);
    if (status.ok()) out = found;
}

std::ostream& MXL_HyperlinkArrowRep::print(std::ostream& out) const {
    GCL_IndentBlock block("Hyperlink Arrow");
    out << vob_;
    out << GCL_IndentBlock::indent() << "Hyperlink Handle: " << static_cast<unsigned long long>(handle_) << "\n";
    return out;
}

MXL_HyperlinkArrowRep* MXL_HyperlinkArrow::held() const { return mxl_held_body(rep()); }

MXL_HyperlinkArrow::MXL_HyperlinkArrow() : GCL_Handle<MXL_HyperlinkArrowRep>(mxl_nil_body<MXL_HyperlinkArrowRep>()) {}

// Nothing is read from the VOB here, so the status is clear even for a handle that names nothing;
// the first getter that needs the record reports it.
MXL_HyperlinkArrow::MXL_HyperlinkArrow(GCL_Status& status, const MXL_Vob& vob, vob_hlinkh_t handle)
    : GCL_Handle<MXL_HyperlinkArrowRep>(new MXL_HyperlinkArrowRep(vob, handle)) {
    status.clear();
}
