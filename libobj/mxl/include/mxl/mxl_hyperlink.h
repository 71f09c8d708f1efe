#pragma once
// Hyperlinks: typed links between two objects (possibly in two VOBs) that
// may carry a text at each end and may have no object at the to end.
//
// MXL_Hyperlink is the hyperlink object: found by its ends and type, it
// answers its ends, texts, type, printable name and the platform's
// formatting. MXL_HyperlinkArrow is one VOB's arrow of a hyperlink, cheap to
// make from a listing, answering from its arrow record. MXL_HyperlinkComposite
// pairs an arrow with the hyperlink object resolved from it on first need.
//
// Records are fetched on first need and kept only while an object-cache
// scope (MXL_VobObjectCache) stays live in the same caching period; outside
// one, every query fetches again. An empty hyperlink or arrow gives 1001
// with an internal-error record.
#include <memory>
#include <ostream>

#include "foundation/gcl_string.h"
#include "foundation/handle.h"
#include "foundation/status.h"
#include "morvex/vob_hlink.h"
#include "mxl/mxl_ids.h"
#include "mxl/mxl_info_stg.h"
#include "mxl/mxl_view_tag.h"
#include "mxl/mxl_vob.h"
#include "mxl/mxl_vob_object.h"

class MXL_HyperlinkType;

// Positions of the hyperlink message table.
enum MXL_HyperlinkMessage {
    MXL_HMSG_FROM_UNAVAILABLE = 0,   // "Object at source end of hyperlink is unavailable.\n"
    MXL_HMSG_TO_UNAVAILABLE = 1,     // "Object at destination end of hyperlink is unavailable.\n"
    MXL_HMSG_NO_FROM_OBJECT = 2,     // "There is no object at the source end of the hyperlink.\n"
};

// A hyperlink handle of a listing (as opposed to the hyperlink's dbid).
struct MXL_HyperlinkHandle {
    vob_hlinkh_t value = 0;
};

class MXL_HyperlinkRep : public MXL_VobObjectRep {
public:
    MXL_HyperlinkRep() = default;
    // The hyperlink a listing handle of `vob` stands for.
    MXL_HyperlinkRep(GCL_Status& status, const MXL_Vob& vob, MXL_HyperlinkHandle handle);
    // The hyperlink object `dbid` of `vob` (no meta-type test).
    MXL_HyperlinkRep(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid);
    // The hyperlink of the type between the two objects.
    MXL_HyperlinkRep(GCL_Status& status, const MXL_VobObject& from, const MXL_VobObject& to,
                     const MXL_HyperlinkType& type);
    // The hyperlink of the well-known kind between the two objects.
    MXL_HyperlinkRep(GCL_Status& status, const MXL_VobObject& from, const MXL_VobObject& to, int well_known_kind);
    ~MXL_HyperlinkRep() override;

    std::ostream& print(std::ostream& out) const override;
    // The platform's selector text (the dbid form when it has none).
    void make_selector(GCL_Status& status, const MXL_ViewTag& view_tag, MXL_ObjSelector& out) const override;

    // The hyperlink's record, cached as the header says; null on failure.
    const vob_hlink_rec_t* info(GCL_Status& status);
    void type(GCL_Status& status, MXL_HyperlinkType& out);
    // "<type name>@<dbid>@<VOB mount directory>"; "" unless all three are had.
    void name(GCL_Status& status, GCL_String& out);
    // An unavailable end: 1001 and its message.
    void from_text(GCL_Status& status, GCL_String& out);
    void to_text(GCL_Status& status, GCL_String& out);
    // The end object as a file-system object, else a named object, else a
    // plain VOB object. No from object: 1002; no to object: a default
    // object and status 0.
    void from_object(GCL_Status& status, MXL_VobObject& out);
    void to_object(GCL_Status& status, MXL_VobObject& out);
    // The end object's VOB and dbid (also after the object query failed).
    void from_end(GCL_Status& status, MXL_Vob& vob, dbid_t& dbid);
    void to_end(GCL_Status& status, MXL_Vob& vob, dbid_t& dbid);
    // The platform's one-line description: ends 2 both ends, 0 the from end,
    // anything else the to end; each end named by its selector in `view`.
    void format(GCL_Status& status, GCL_String& out, const MXL_ViewTag& view, int ends);

private:
    // Sets vob and dbid from a platform answer; another VOB is built anew.
    void take(GCL_Status& status, vob_t found_vob, dbid_t found, const MXL_Vob* known1, const MXL_Vob* known2);
    void end_object(GCL_Status& status, bool from, MXL_VobObject& out);
    void drop_info();

    std::unique_ptr<MXL_InfoStg<vob_hlink_rec_t>> info_;
    int stamp_ = 0;
};

class MXL_Hyperlink : public MXL_VobObject {
public:
    using rep_type = MXL_HyperlinkRep;
    MXL_Hyperlink();   // the nil body
    MXL_Hyperlink(GCL_Status& status, const MXL_Vob& vob, MXL_HyperlinkHandle handle, int unused);
    MXL_Hyperlink(GCL_Status& status, const MXL_Vob& vob, const dbid_t& dbid, int unused);
    MXL_Hyperlink(GCL_Status& status, const MXL_VobObject& from, const MXL_VobObject& to,
                  const MXL_HyperlinkType& type);
    MXL_Hyperlink(GCL_Status& status, const MXL_VobObject& from, const MXL_VobObject& to, int well_known_kind);
    MXL_Hyperlink(MXL_HyperlinkRep* rep) : MXL_VobObject(rep) {}
    MXL_Hyperlink(const MXL_Hyperlink&) = default;
    MXL_Hyperlink& operator=(const MXL_Hyperlink&) = default;

    MXL_HyperlinkRep* rep() const { return static_cast<MXL_HyperlinkRep*>(body_); }
    void set_rep(MXL_HyperlinkRep* rep) { set_body(rep); }

    void type(GCL_Status& status, MXL_HyperlinkType& out) const { held()->type(status, out); }
    void name(GCL_Status& status, GCL_String& out) const { held()->name(status, out); }
    void from_text(GCL_Status& status, GCL_String& out) const { held()->from_text(status, out); }
    void to_text(GCL_Status& status, GCL_String& out) const { held()->to_text(status, out); }
    void from_object(GCL_Status& status, MXL_VobObject& out) const { held()->from_object(status, out); }
    void to_object(GCL_Status& status, MXL_VobObject& out) const { held()->to_object(status, out); }
    void format(GCL_Status& status, GCL_String& out, const MXL_ViewTag& view, int ends) const {
        held()->format(status, out, view, ends);
    }

protected:
    // The body, or the nil body when the handle holds none.
    MXL_HyperlinkRep* held() const;
};

class MXL_HyperlinkArrowRep : public GCL_Body {
public:
    MXL_HyperlinkArrowRep() = default;
    MXL_HyperlinkArrowRep(const MXL_Vob& vob, vob_hlinkh_t handle) : vob_(vob), handle_(handle) {}

    bool is_null() const override;
    bool is_equal(const GCL_Body* other) const override;
    std::ostream& print(std::ostream& out) const override;

    // The arrow record, cached as the header says; null on failure.
    const vob_hlink_arrow_t* arrow_record(GCL_Status& status);
    void vob(GCL_Status& status, MXL_Vob& out) const;
    void hyperlink_handle(GCL_Status& status, vob_hlinkh_t& out) const;
    void type_dbid(GCL_Status& status, dbid_t& out);
    void hyperlink_vob_oid(GCL_Status& status, MXL_Oid& out);
    void hyperlink_oid(GCL_Status& status, MXL_Oid& out);
    void from_vob_oid(GCL_Status& status, MXL_Oid& out);
    void from_object_oid(GCL_Status& status, MXL_Oid& out);
    void to_vob_oid(GCL_Status& status, MXL_Oid& out);
    void to_object_oid(GCL_Status& status, MXL_Oid& out);
    // The end object; one in another VOB than the arrow's only with
    // `search` (1001 without).
    void from_object(GCL_Status& status, MXL_VobObject& out, bool search);
    void to_object(GCL_Status& status, MXL_VobObject& out, bool search);
    void hyperlink(GCL_Status& status, MXL_Hyperlink& out, bool search);

    const MXL_Vob& arrow_vob() const { return vob_; }
    vob_hlinkh_t handle() const { return handle_; }

private:
    void read_oid(GCL_Status& status, tbs_oid_t vob_hlink_arrow_t::*field, MXL_Oid& out);
    void end_object(GCL_Status& status, bool from, MXL_VobObject& out, bool search);

    MXL_Vob vob_;
    vob_hlinkh_t handle_ = 0;
    std::unique_ptr<vob_hlink_arrow_t> record_;
    int stamp_ = 0;
};

class MXL_HyperlinkArrow : public GCL_Handle<MXL_HyperlinkArrowRep> {
public:
    MXL_HyperlinkArrow();   // the nil body
    // Stores both and clears the status; fetches nothing.
    MXL_HyperlinkArrow(GCL_Status& status, const MXL_Vob& vob, vob_hlinkh_t handle);
    MXL_HyperlinkArrow(MXL_HyperlinkArrowRep* rep) : GCL_Handle<MXL_HyperlinkArrowRep>(rep) {}

    void vob(GCL_Status& status, MXL_Vob& out) const { held()->vob(status, out); }
    void hyperlink_handle(GCL_Status& status, vob_hlinkh_t& out) const { held()->hyperlink_handle(status, out); }
    void type_dbid(GCL_Status& status, dbid_t& out) const { held()->type_dbid(status, out); }
    void hyperlink_vob_oid(GCL_Status& status, MXL_Oid& out) const { held()->hyperlink_vob_oid(status, out); }
    void hyperlink_oid(GCL_Status& status, MXL_Oid& out) const { held()->hyperlink_oid(status, out); }
    void from_vob_oid(GCL_Status& status, MXL_Oid& out) const { held()->from_vob_oid(status, out); }
    void from_object_oid(GCL_Status& status, MXL_Oid& out) const { held()->from_object_oid(status, out); }
    void to_vob_oid(GCL_Status& status, MXL_Oid& out) const { held()->to_vob_oid(status, out); }
    void to_object_oid(GCL_Status& status, MXL_Oid& out) const { held()->to_object_oid(status, out); }
    void from_object(GCL_Status& status, MXL_VobObject& out, bool search) const {
        held()->from_object(status, out, search);
    }
    void to_object(GCL_Status& status, MXL_VobObject& out, bool search) const { held()->to_object(status, out, search); }
    void hyperlink(GCL_Status& status, MXL_Hyperlink& out, bool search) const { held()->hyperlink(status, out, search); }

protected:
    // The body, or the nil body when the handle holds none.
    MXL_HyperlinkArrowRep* held() const;
};

class MXL_HyperlinkCompositeRep : public GCL_Body {
public:
    MXL_HyperlinkCompositeRep() = default;
    MXL_HyperlinkCompositeRep(const MXL_HyperlinkArrow& arrow, const MXL_Hyperlink& hyperlink)
        : arrow_(arrow), hyperlink_(hyperlink) {}

    // True when the arrow's VOB is missing or null.
    bool is_null() const override;
    // Arrows equal and the object ids of the two hyperlinks equal.
    bool is_equal(const GCL_Body* other) const override;
    std::ostream& print(std::ostream& out) const override;

    void hyperlink(GCL_Status& status, MXL_Hyperlink& out);
    // The type as the arrow's VOB knows it, without resolving; a type that
    // VOB does not know is the resolved hyperlink's (its failure when it
    // cannot be resolved).
    void type(GCL_Status& status, MXL_HyperlinkType& out);
    void name(GCL_Status& status, GCL_String& out);
    void from_text(GCL_Status& status, GCL_String& out);
    void to_text(GCL_Status& status, GCL_String& out);
    void from_object(GCL_Status& status, MXL_VobObject& out);
    void to_object(GCL_Status& status, MXL_VobObject& out);
    void format(GCL_Status& status, GCL_String& out, const MXL_ViewTag& view, int ends);

    const MXL_HyperlinkArrow& arrow() const { return arrow_; }
    bool resolved() const;

private:
    // Resolves the member when needed; false (status failed) when it cannot be.
    bool resolve(GCL_Status& status);
    void end_object(GCL_Status& status, bool from, MXL_VobObject& out);

    MXL_HyperlinkArrow arrow_;
    MXL_Hyperlink hyperlink_;
};

class MXL_HyperlinkComposite : public GCL_Handle<MXL_HyperlinkCompositeRep> {
public:
    MXL_HyperlinkComposite();   // the nil body
    // The arrow of the listing handle; the hyperlink unresolved.
    MXL_HyperlinkComposite(GCL_Status& status, const MXL_Vob& vob, vob_hlinkh_t handle);
    // That hyperlink with a default arrow; status cleared.
    MXL_HyperlinkComposite(GCL_Status& status, const MXL_Hyperlink& hyperlink);
    MXL_HyperlinkComposite(MXL_HyperlinkCompositeRep* rep) : GCL_Handle<MXL_HyperlinkCompositeRep>(rep) {}

    void hyperlink(GCL_Status& status, MXL_Hyperlink& out) const { held()->hyperlink(status, out); }
    void type(GCL_Status& status, MXL_HyperlinkType& out) const { held()->type(status, out); }
    void name(GCL_Status& status, GCL_String& out) const { held()->name(status, out); }
    void from_text(GCL_Status& status, GCL_String& out) const { held()->from_text(status, out); }
    void to_text(GCL_Status& status, GCL_String& out) const { held()->to_text(status, out); }
    void from_object(GCL_Status& status, MXL_VobObject& out) const { held()->from_object(status, out); }
    void to_object(GCL_Status& status, MXL_VobObject& out) const { held()->to_object(status, out); }
    void format(GCL_Status& status, GCL_String& out, const MXL_ViewTag& view, int ends) const {
        held()->format(status, out, view, ends);
    }

protected:
    // The body, or the nil body when the handle holds none.
    MXL_HyperlinkCompositeRep* held() const;
};
