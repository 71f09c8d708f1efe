// Hyperlinks over the store: full records, arrows, finding, formatting,
// creating and deleting.
#include <cstring>
#include <string>

#include "morvex/api_support.h"
#include "morvex/vob_hlink.h"
#include "morvex/vob_obj.h"
#include "object_calls_support.h"

namespace {

using namespace morvex;

using morvex::api::event_from;

void copy_id(const Uuid& id, tbs_oid_t* out) { std::memcpy(out->bytes, id.bytes.data(), 16); }

// A hyperlink as a VOB knows it: the record as the keeping VOB holds it,
// each end with an object naming that object's VOB. A VOB knows the
// hyperlinks it keeps and those of other VOBs that end at one of its objects
// (their arrows, with a copy of the record).
struct Known {
    Uuid keeper;            // the VOB keeping the hyperlink object
    HyperlinkRecord link;   // its dbid and type dbid are the keeper's
};

// A null VOB id on an end means the keeper's VOB. Records that came through an arrow are not
// filled in by known_hyperlink, so callers go through this.
Uuid end_vob_id(const Known& k, const ObjectRef& end) { return end.vob.is_null() ? k.keeper : end.vob; }

// The dbid passed in is local to vob. For an arrow it need not equal k.link.dbid, which counts in
// the keeper, so use k.link.dbid together with k.keeper and never with vob.
Known known_hyperlink(vob_t vob, dbid_t dbid) {
    Vob& v = api::vob_of(vob);
    if (auto h = v.hyperlink(dbid)) {
        Known k{v.info().replica, *h};
        // Writes the keeper into ends that have an object but no VOB, so later comparisons with
        // k.keeper hold. Ends without an object stay null.
        for (ObjectRef* end : {&k.link.from, &k.link.to})
            if (end->dbid && end->vob.is_null()) end->vob = k.keeper;
        return k;
    }
    if (auto a = v.arrow(dbid)) {
        Known k{a->hyperlink_vob, a->hyperlink};
        // The keeper names the type as it is called now (a type may be renamed).
        try {
            // The name matters because type_in searches other VOBs by it. If the keeper cannot be
            // opened, the name copied with the arrow stays in use, so the failure is dropped on
            // purpose.
            if (auto type = api::vob_of(api::vob_handle(k.keeper)).object(k.link.type)) k.link.type_name = type->name;
        } catch (const Error&) {
        }
        return k;
    }
    fail(kNotFound, "Object " + std::to_string(dbid) + " is no hyperlink of the VOB");
}

// The keeping VOB's handle; kNotFound when that VOB cannot be reached.
vob_t keeper_handle(const Known& k) {
    // Registering a handle does not open anything, so it succeeds even for an unreachable VOB; the
    // vob_of call after it is what makes that case fail.
    vob_t keeper = api::vob_handle(k.keeper);
    (void)api::vob_of(keeper);
    return keeper;
}

// The replicas are compared when the numbers differ, and an invalid handle then fails inside
// vob_replica.
bool same_vob(vob_t a, vob_t b) { return a == b || api::vob_replica(a) == api::vob_replica(b); }

// The copy belongs to the caller's area, which also decides when it is freed.
char* area_copy(stg_area_t area, const std::string& text) {
    char* copy = stg_area_strdup(area, text.c_str());
    if (!copy) fail(kFailed, "No storage area for the hyperlink's texts");
    return copy;
}

// The hyperlink's type as `there` knows it: the keeper's type dbid in the
// keeper, else the type of that name in `there` (0 when there is none).
Dbid type_in(const Known& k, Vob& there) {
    // A type dbid has meaning just in its own VOB; elsewhere the same number could be another
    // object, hence the search by name.
    if (there.info().replica == k.keeper) return k.link.type;
    auto type = there.find_type(kMtHyperlinkType, k.link.type_name);
    return type ? type->dbid() : 0;
}

// Fills one end; an end whose VOB cannot be opened is unavailable.
void fill_end(const Known& k, const ObjectRef& ref, const std::string& text, stg_area_t area, vob_hlink_end_t& end) {
    // Text, object and VOB are set before the try, so an unavailable end still carries them. An
    // end without an object gets the keeper's handle.
    end.text = area_copy(area, text);
    end.object = ref.dbid;
    end.vob = api::vob_handle(end_vob_id(k, ref));
    try {
        end.type = type_in(k, api::vob_of(end.vob));
    } catch (const Error&) {
        end.unavailable = 1;
    }
}

// The record's from-end lies in the VOB keeping the hyperlink.
std::string id_text(const vob_hlink_rec_t* info) {
    // The record has no field for the keeper, so the from-end's VOB stands in for it and must be
    // usable.
    if (info->from.unavailable || info->from.vob == 0)
        fail(kNotFound, "The VOB keeping the hyperlink cannot be reached");
    vob_t vob = info->from.vob;
    auto h = api::vob_of(vob).hyperlink(info->hlink);
    if (!h) fail(kNotFound, "Object " + std::to_string(info->hlink) + " is no hyperlink of the VOB");
    char tag[1024] = {};
    // A VOB without a tag is not an error here. Type Merge, dbid 57 and tag /vobs/src give
    // "Merge@57@/vobs/src"; without a tag the text ends at the second @.
    if (vob_ob_get_tag(vob, 0, sizeof tag, tag) != 0) tag[0] = '\0';
    return h->type_name + "@" + std::to_string(h->dbid) + "@" + tag;
}

// A given text wins and is used as it is, even when empty. The hyperlink's own text is put in
// quotes, and an end with neither gives an empty string.
std::string end_text(const char* given, const vob_hlink_end_t& end) {
    if (given) return given;
    if (end.text && *end.text) return std::string("\"") + end.text + "\"";
    return "";
}

// `h` as this VOB's store gives it: an end with an object names its VOB.
bool goes_to(const HyperlinkRecord& h, vob_t to_vob, dbid_t to) {
    if (h.to.dbid != to) return false;
    // Both sides are 0 here: the caller asked for a hyperlink without a to-object, so there is no
    // VOB to compare.
    if (to == 0) return true;
    return h.to.vob == api::vob_replica(to_vob);
}

// Walks the hyperlinks that start at from, in pages of 64, and stops at the first that ends at the
// wanted object. The outputs are written on a match alone. Only from_vob is searched, as a
// hyperlink is kept where it starts.
void find(vob_t from_vob, dbid_t from, vob_t to_vob, dbid_t to, dbid_t type, vob_t* hlink_vob, dbid_t* hlink) {
    Vob& v = api::vob_of(from_vob);
    v.require_object(from);
    Dbid after = 0;
    for (;;) {
        IdPage page = v.hyperlinks_at(from, 1, type, after, 64);
        for (Dbid id : page.ids) {
            auto h = v.hyperlink(id);
            if (h && goes_to(*h, to_vob, to)) {
                *hlink_vob = from_vob;
                *hlink = id;
                return;
            }
        }
        if (page.ids.empty() || page.next == 0) break;
        after = page.next;
    }
    fail(kNotFound, "No such hyperlink between the two objects");
}

dbid_t well_known_type(vob_t vob, int number) {
    auto type = api::vob_of(vob).well_known(number);
    // An absent entry and a stored 0 are treated alike, so callers get a usable type dbid or an
    // error.
    if (!type || *type == 0) fail(kNotFound, "No well-known hyperlink type #" + std::to_string(number));
    return *type;
}

// The new hyperlink is kept in the type's VOB, and from is a dbid there too; to may lie in another
// VOB. All checks come before the first write, and either object may be 0 for an end that has just
// a text.
dbid_t create(vob_t type_vob, dbid_t type, dbid_t from, const char* from_text, const char* to_text, vob_t to_vob,
              dbid_t to, const vob_event_info_t* event) {
    Vob& v = api::vob_of(type_vob);
    auto t = v.object(type);
    if (!t || t->mtype != kMtHyperlinkType) fail(kNotFound, "Object " + std::to_string(type) + " is no hyperlink type");
    if (from) v.require_object(from);
    // The zero tests come first because same_vob would fail on handle 0. With the type in handle 1
    // and to in handle 2 this is true; with both in handle 1, or no to-object, no arrow is needed.
    bool across = to != 0 && to_vob != 0 && !same_vob(to_vob, type_vob);
    ObjectRef to_ref{};
    to_ref.dbid = to;
    if (to) {
        if (to_vob == 0) fail(kNotFound, "No VOB for the hyperlink's to-object");
        api::vob_of(to_vob).require_object(to);
        // Set just for another VOB; a null id means the to-object is in the keeper.
        if (across) to_ref.vob = api::vob_replica(to_vob);
    }
    ObjectRef from_ref{};
    from_ref.dbid = from;
    Dbid made = v.create_hyperlink(type, from_ref, to_ref, from_text ? from_text : "", to_text ? to_text : "",
                                   event_from(event));
    if (across) {
        // The arrow in the other VOB is part of the link: without it, take the link back.
        try {
            // The hyperlink is read back so that the other VOB stores the record with the dbid and
            // ids it got on creation.
            api::vob_of(to_vob).add_incoming(api::vob_replica(type_vob), *v.hyperlink(made), to);
        } catch (...) {
            v.remove_hyperlink(made, event_from(event));
            // Rethrown so that the caller sees why the arrow failed, not a success with a dbid
            // that no longer exists.
            throw;
        }
    }
    return made;
}

}  // namespace

namespace morvex::api {

Dbid hyperlink_type_in(vob_t vob, dbid_t hlink) { return type_in(known_hyperlink(vob, hlink), vob_of(vob)); }

}  // namespace morvex::api

extern "C" {

int vob_hlink_get_info(vob_t vob, dbid_t hlink, stg_area_t area, vob_hlink_rec_t* out) {
    return api::guarded("vob_hlink_get_info", [&] {
        if (!out) fail(kFailed, "vob_hlink_get_info: bad arguments");
        Known k = known_hyperlink(vob, hlink);
        // Filled locally and assigned at the end, so *out keeps its old content if the call fails.
        vob_hlink_rec_t record;
        record.hlink = k.link.dbid;
        fill_end(k, k.link.from, k.link.from_text, area, record.from);
        fill_end(k, k.link.to, k.link.to_text, area, record.to);
        *out = record;
    });
}

int vob_hlink_hlinkh_get_hlink(vob_t vob, vob_hlinkh_t hlink, vob_t* hlink_vob, dbid_t* hlink_dbid) {
    return api::guarded("vob_hlink_hlinkh_get_hlink", [&] {
        if (!hlink_vob || !hlink_dbid) fail(kFailed, "vob_hlink_hlinkh_get_hlink: bad arguments");
        // For an arrow, the result points to the other VOB: the handle and dbid returned are the
        // keeper's and may both differ from those passed in.
        Known k = known_hyperlink(vob, hlink);
        *hlink_vob = keeper_handle(k);
        *hlink_dbid = k.link.dbid;
    });
}

int vob_hlink_hlinkh_get_arrow(vob_t vob, vob_hlinkh_t hlink, vob_hlink_arrow_t* out) {
    return api::guarded("vob_hlink_hlinkh_get_arrow", [&] {
        if (!out) fail(kFailed, "vob_hlink_hlinkh_get_arrow: bad arguments");
        Known k = known_hyperlink(vob, hlink);
        vob_hlink_arrow_t arrow;
        // The type is given as the asking VOB knows it and is 0 if that VOB has no type of that
        // name.
        arrow.type = type_in(k, api::vob_of(vob));
        copy_id(k.keeper, &arrow.hlink_vob);
        copy_id(k.link.oid, &arrow.hlink);
        // Object ids are read from the VOB of each end, so an unreachable end fails the whole
        // call, where vob_hlink_get_info would mark it unavailable. An end without an object is
        // skipped.
        auto end = [&](const ObjectRef& ref, tbs_oid_t* vob_id, tbs_oid_t* object_id) {
            if (ref.dbid == 0) return;
            const Uuid in = end_vob_id(k, ref);
            copy_id(in, vob_id);
            copy_id(api::vob_of(api::vob_handle(in)).require_object(ref.dbid).oid, object_id);
        };
        end(k.link.from, &arrow.from_vob, &arrow.from_object);
        end(k.link.to, &arrow.to_vob, &arrow.to_object);
        *out = arrow;
    });
}

int vob_obj_find_hlink(vob_t from_vob, dbid_t from, vob_t to_vob, dbid_t to, dbid_t type, vob_t* hlink_vob,
                       dbid_t* hlink) {
    return api::guarded_quiet("vob_obj_find_hlink", [&] {
        if (!hlink_vob || !hlink) fail(kFailed, "vob_obj_find_hlink: bad arguments");
        find(from_vob, from, to_vob, to, type, hlink_vob, hlink);
    });
}

int vob_obj_find_wk_hlink(vob_t from_vob, dbid_t from, vob_t to_vob, dbid_t to, int number, vob_t* hlink_vob,
                          dbid_t* hlink) {
    return api::guarded_quiet("vob_obj_find_wk_hlink", [&] {
        if (!hlink_vob || !hlink) fail(kFailed, "vob_obj_find_wk_hlink: bad arguments");
        // The number is resolved in from_vob because the hyperlinks searched are kept there and
        // carry that VOB's type dbids.
        find(from_vob, from, to_vob, to, well_known_type(from_vob, number), hlink_vob, hlink);
    });
}

int vob_hlink_fmt_info(const vob_hlink_rec_t* info, const char* from_text, const char* to_text, stg_area_t area,
                       char** out) {
    // Gives, for example, Merge@57@/vobs/src "a" -> "b". The separators stay even when an end has
    // no text.
    return api::guarded("vob_hlink_fmt_info", [&] {
        if (!info || !out) fail(kFailed, "vob_hlink_fmt_info: bad arguments");
        *out = area_copy(area, id_text(info) + " " + end_text(from_text, info->from) + " -> " +
                                   end_text(to_text, info->to));
    });
}

int vob_hlink_fmt_single_ended_info(const vob_hlink_rec_t* info, int from_end, const char* text, stg_area_t area,
                                    char** out) {
    return api::guarded("vob_hlink_fmt_single_ended_info", [&] {
        if (!info || !out) fail(kFailed, "vob_hlink_fmt_single_ended_info: bad arguments");
        // The arrow shows which end is meant: the text stands before it for the from-end and after
        // it for the to-end.
        std::string end = end_text(text, from_end ? info->from : info->to);
        *out = area_copy(area, id_text(info) + (from_end ? " " + end + " ->" : " -> " + end));
    });
}

int vob_hlink_create(vob_t type_vob, dbid_t type, dbid_t from, const char* from_text, const char* to_text,
                     vob_t to_vob, dbid_t to, dbid_t, const char*, int, int, int, const char*, const char*,
                     const vob_event_info_t* event, dbid_t* out) {
    return api::guarded("vob_hlink_create", [&] {
        if (!out) fail(kFailed, "vob_hlink_create: bad arguments");
        *out = create(type_vob, type, from, from_text, to_text, to_vob, to, event);
    });
}

int vob_hlink_create_wk(vob_t from_vob, dbid_t from, vob_t to_vob, dbid_t to, int number, const char*, const char*,
                        const vob_event_info_t* event, dbid_t* out) {
    return api::guarded("vob_hlink_create_wk", [&] {
        // The hyperlink is kept in from_vob, where the type number is resolved, and both its texts
        // are stored empty.
        if (!out) fail(kFailed, "vob_hlink_create_wk: bad arguments");
        *out = create(from_vob, well_known_type(from_vob, number), from, "", "", to_vob, to, event);
    });
}

int vob_hlink_delete(vob_t vob, dbid_t hlink, const char*, const vob_event_info_t* event) {
    return api::guarded("vob_hlink_delete", [&] {
        Known k = known_hyperlink(vob, hlink);
        // Opens the keeper before anything is changed, so a hyperlink whose keeper cannot be
        // reached is left alone.
        vob_t keeper = keeper_handle(k);
        api::vob_of(keeper).remove_hyperlink(k.link.dbid, event_from(event));
        // Refers to the local copy in k, so it stays valid after the record is removed from the
        // store.
        const ObjectRef& to = k.link.to;
        // Undoes what create does for a to-object in another VOB. The plain comparison works for
        // kept hyperlinks because known_hyperlink has written the keeper into an end that had no
        // VOB.
        if (to.dbid != 0 && to.vob != k.keeper)
            api::vob_of(api::vob_handle(to.vob)).remove_incoming(k.keeper, k.link.dbid);
    });
}

}
