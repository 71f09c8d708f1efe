// Calls on any object of a VOB over the store.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/vob_object.h"

namespace {

using morvex::Error;
using morvex::api::vob_of;

morvex::ObjectRecord object_of(vob_t vob, dbid_t object) { return vob_of(vob).require_object(object); }

// Looks for hyperlinks of one type at the object and only cares whether the result is empty. Type
// 0 answers false before any lookup, so callers need not test it themselves.
bool has_hyperlink_of_type(morvex::Vob& v, dbid_t object, dbid_t type) {
    if (type == 0) return false;
    return !v.hyperlinks_at(object, 1, type, 0, 1).ids.empty();
}

// A null identifier and the CREDUTL_SID_DONTCARE value both mean "leave this part as it is". The
// whole structure is compared byte by byte, so a value counts only if it matches in full.
bool is_dont_care(const sysutl_sid_t* sid) {
    return !sid || std::memcmp(sid, &CREDUTL_SID_DONTCARE, sizeof(sysutl_sid_t)) == 0;
}

// Starts from the current event information and replaces only the comment. A null event or null
// comment keeps the current one, while an empty non-null comment overwrites it.
morvex::EventInfo event_from(const vob_event_info_t* event) {
    morvex::EventInfo info = morvex::EventInfo::current();
    if (event && event->comment) info.comment = event->comment;
    return info;
}

// State of one event listing between calls of vob_obj_next_evenths. The VOB and object are fixed
// when the cursor opens, and only the position moves.
struct EventCursor : morvex::api::Cursor {
    vob_t vob = 0;
    dbid_t object = 0;
    // Id of the last event handed out, from which the next page is asked for. It is 0 until a page
    // has delivered something.
    std::int64_t after = 0;
};

}  // namespace

extern "C" {

int vob_obj_get_mtype(vob_t vob, dbid_t object, int* mtype) {
    return morvex::api::guarded("vob_obj_get_mtype", [&] { *mtype = object_of(vob, object).mtype; });
}

int vob_obj_oid_to_dbid(vob_t vob, const tbs_oid_t* oid, dbid_t* out) {
    return morvex::api::guarded("vob_obj_oid_to_dbid", [&] {
        morvex::Oid id;
        // The 16 bytes are copied as they stand, with no reordering between the two id types.
        std::memcpy(id.bytes.data(), oid->bytes, 16);
        auto dbid = vob_of(vob).dbid_of(id);
        if (!dbid) throw Error(morvex::kNotFound, "No object with the id " + id.to_string() + " in the VOB");
        *out = *dbid;
    });
}

int vob_obj_exists(vob_t vob, dbid_t object, int* spare) {
    return morvex::api::guarded("vob_obj_exists", [&] {
        // Uses the lookup that may come back empty, so the failure carries a message of its own.
        // The object's mtype goes to spare if the caller passed one.
        auto record = vob_of(vob).object(object);
        if (!record) throw Error(morvex::kNotFound, "No object " + std::to_string(object) + " in the VOB");
        if (spare) *spare = record->mtype;
    });
}

int vob_obj_get_guard_flag(vob_t vob, dbid_t object, int* guard) {
    return morvex::api::guarded("vob_obj_get_guard_flag", [&] {
        morvex::Vob& v = vob_of(vob);
        (void)v.require_object(object);
        // A VOB may lack the guard hyperlink type, and then the answer is 0 rather than an error.
        // The object was already checked above, so an unknown one does not pass for an unguarded
        // one.
        auto type = v.well_known(morvex::kWkGuardHyperlinkType);
        *guard = type && has_hyperlink_of_type(v, object, *type) ? 1 : 0;
    });
}

int vob_obj_has_hlink(vob_t vob, dbid_t object, dbid_t hltype, int, int* has) {
    return morvex::api::guarded("vob_obj_has_hlink", [&] {
        morvex::Vob& v = vob_of(vob);
        (void)v.require_object(object);
        *has = has_hyperlink_of_type(v, object, hltype) ? 1 : 0;
    });
}

int vob_obj_is_predefined(vob_t vob, dbid_t object, int* flag) {
    return morvex::api::guarded("vob_obj_is_predefined", [&] {
        morvex::Vob& v = vob_of(vob);
        morvex::ObjectRecord record = v.require_object(object);
        // An object matches only if both its mtype and its name agree with a row. A label type
        // called "main" is therefore not predefined, while the branch type "main" is.
        struct Predefined { int mtype; const char* name; };
        static const Predefined types[] = {{morvex::kMtElementType, "file"},
                                           {morvex::kMtElementType, "text_file"},
                                           {morvex::kMtElementType, "directory"},
                                           {morvex::kMtBranchType, "main"},
                                           {morvex::kMtHyperlinkType, "Merge"},
                                           {morvex::kMtHyperlinkType, "GuardLink"}};
        *flag = object == v.info().vob_object ? 1 : 0;
        // The loop can only raise the flag, so the 1 already given to the VOB's own object
        // survives when no row matches.
        for (const auto& type : types)
            if (record.mtype == type.mtype && record.name == type.name) *flag = 1;
    });
}

int vob_obj_get_obsolete(vob_t vob, dbid_t object, int, int* obsolete) {
    return morvex::api::guarded("vob_obj_get_obsolete",
                                [&] { *obsolete = object_of(vob, object).obsolete ? 1 : 0; });
}

// Turns the stored owner and group names into identifiers of this host. A name the host does not
// know fails the call, and by then the mode, and perhaps the owner, is already in the record.
int vob_obj_get_fstat_db(vob_t vob, dbid_t object, int, vob_obj_fstat_db_t* out) {
    return morvex::api::guarded("vob_obj_get_fstat_db", [&] {
        morvex::ObjectRecord record = object_of(vob, object);
        *out = vob_obj_fstat_db_t{};
        out->mode = record.mode;
        if (sysutl_user_to_usid(record.owner.c_str(), 0, &out->owner) != 0)
            throw Error(morvex::kNotFound, "The owner \"" + record.owner + "\" is no user of this host");
        if (sysutl_group_to_gsid(record.group.c_str(), 0, &out->group) != 0)
            throw Error(morvex::kNotFound, "The group \"" + record.group + "\" is no group of this host");
    });
}

// Changes owner, group or both, after checking the caller against the owner stored now. The
// unnamed arguments are not read, so nothing else about the protection changes here.
int vob_obj_protect_sid(vob_t vob, dbid_t object, int, int, int, const sysutl_sid_t* owner,
                        const sysutl_sid_t* group, int, int, const char*, const vob_event_info_t* event) {
    return morvex::api::guarded("vob_obj_protect_sid", [&] {
        morvex::Vob& v = vob_of(vob);
        morvex::ObjectRecord record = v.require_object(object);
        const char* caller = sysutl_myloginname();
        // Ownership is compared by login name. If the login name cannot be found, only a
        // privileged caller gets through.
        if (!credutl_is_privileged() && (!caller || record.owner != caller))
            throw Error(morvex::kPermission, "Only the owner of an object or a privileged user may change its protection");
        // Both names start at their stored values because set_owner takes the pair. A part marked
        // "don't care" is thus written back unchanged.
        std::string new_owner = record.owner, new_group = record.group;
        if (!is_dont_care(owner)) {
            const char* name = sysutl_usid_to_user(owner, 0, 0);
            if (!name) throw Error(morvex::kNotFound, "The owner identifier names no user");
            new_owner = name;
        }
        if (!is_dont_care(group)) {
            const char* name = sysutl_gsid_to_group(group, 0, 0);
            if (!name) throw Error(morvex::kNotFound, "The group identifier names no group");
            new_group = name;
        }
        v.set_owner(object, new_owner, new_group, event_from(event));
    });
}

// Called repeatedly: the caller starts with a cursor of 0 and goes on until count comes back as 0,
// which closes the cursor and resets it to 0. Once it is open, the VOB and object come from the
// cursor and the arguments of later calls are ignored. The events array must have room for max
// entries.
int vob_obj_next_evenths(vob_t vob, dbid_t object, int, vob_cursor_t* cursor, int max, vob_eventh_t* events,
                         int* count) {
    return morvex::api::guarded("vob_obj_next_evenths", [&] {
        *count = 0;
        if (*cursor == 0) {
            (void)object_of(vob, object);
            auto fresh = std::make_unique<EventCursor>();
            fresh->vob = vob;
            fresh->object = object;
            *cursor = morvex::api::open_cursor(std::move(fresh));
        }
        // A cursor opened just above is looked up like one from an earlier call, so both take the
        // same path from here. A handle that is not an open event cursor ends in kFailed.
        auto* open = morvex::api::find_cursor<EventCursor>(*cursor);
        if (!open) throw Error(morvex::kFailed, "vob_obj_next_evenths: cursor is not open");
        morvex::IdPage page = vob_of(open->vob).events_of(open->object, open->after, max);
        for (auto id : page.ids) events[(*count)++] = id;
        // A page ending in event 7 leaves the position at 7. An empty page leaves it alone, as
        // there is no last id to take.
        if (!page.ids.empty()) open->after = page.ids.back();
        // Only an empty page ends the listing, so a short page is followed by one more call. A
        // caller that stops earlier leaves the cursor open.
        if (*count == 0) {
            morvex::api::close_cursor(*cursor);
            *cursor = 0;
        }
    });
}

int vob_obj_dump(vob_t vob, dbid_t object, int) {
    return morvex::api::guarded("vob_obj_dump", [&] {
        morvex::ObjectRecord record = object_of(vob, object);
        std::printf("object %lld: %s \"%s\" owner %s group %s\n", static_cast<long long>(record.dbid),
                    morvex::mtype_name(record.mtype), record.name.c_str(), record.owner.c_str(), record.group.c_str());
        // Flushed at once so the line does not sit in the stdio buffer while other output of the
        // process overtakes it.
        std::fflush(stdout);
    });
}

}

namespace {

// A scanned change waiting for vob_ob_protectvob (or its release); kept in
// the platform's cursor table, so a context left open shows there.
struct PendingProtection : morvex::api::Cursor {
    vob_t vob = 0;
    std::string owner;
    std::string group;
    // The scan's verdict on its caller, which vob_ob_protectvob relies on instead of checking the
    // caller again.
    bool allowed = false;
};

}  // namespace

extern "C" {

int vob_ob_get_vob_owner_sid(vob_t vob, sysutl_credentials_t* out) {
    return morvex::api::guarded("vob_ob_get_vob_owner_sid", [&] {
        morvex::Vob& v = vob_of(vob);
        // The VOB's owner and group are those of the object that stands for the VOB itself.
        morvex::ObjectRecord record = v.require_object(v.info().vob_object);
        std::memset(out, 0, sizeof *out);
        if (sysutl_user_to_usid(record.owner.c_str(), 0, &out->user) != 0)
            throw Error(morvex::kNotFound, "The VOB's owner \"" + record.owner + "\" is no user of this host");
        if (sysutl_group_to_gsid(record.group.c_str(), 0, &out->primary_group) != 0)
            throw Error(morvex::kNotFound, "The VOB's group \"" + record.group + "\" is no group of this host");
        out->group_count = 0;
    });
}

int vob_ob_protectvob_scan(vob_t vob, const sysutl_sid_t* owner, const sysutl_sid_t* group, const sysutl_sid_t*,
                           int, const sysutl_sid_t*, int, int* allowed, int* spare, int* more,
                           vob_protect_context_t* context) {
    return morvex::api::guarded("vob_ob_protectvob_scan", [&] {
        morvex::Vob& v = vob_of(vob);
        morvex::ObjectRecord record = v.require_object(v.info().vob_object);
        PendingProtection change;
        change.vob = vob;
        change.owner = record.owner;
        change.group = record.group;
        if (!is_dont_care(owner)) {
            const char* name = sysutl_usid_to_user(owner, 0, 0);
            if (!name) throw Error(morvex::kNotFound, "The owner identifier names no user");
            change.owner = name;
        }
        if (!is_dont_care(group)) {
            const char* name = sysutl_gsid_to_group(group, 0, 0);
            if (!name) throw Error(morvex::kNotFound, "The group identifier names no group");
            change.group = name;
        }
        const char* caller = sysutl_myloginname();
        change.allowed = credutl_is_privileged() || (caller && record.owner == caller);
        *allowed = change.allowed ? 1 : 0;
        if (spare) *spare = 0;
        *more = 0;
        // Further rounds of one scan go on with its context.
        if (auto* open = morvex::api::find_cursor<PendingProtection>(*context)) {
            *open = change;
            return;
        }
        *context = morvex::api::open_cursor(std::make_unique<PendingProtection>(change));
    });
}

int vob_ob_protectvob(vob_t vob, int, int, vob_protect_context_t* context) {
    return morvex::api::guarded("vob_ob_protectvob", [&] {
        if (!context) throw Error(morvex::kFailed, "vob_ob_protectvob: no context");
        auto* open = morvex::api::find_cursor<PendingProtection>(*context);
        if (!open) throw Error(morvex::kFailed, "vob_ob_protectvob: no scanned change");
        PendingProtection change = *open;
        morvex::api::close_cursor(*context);
        *context = 0;
        if (!change.allowed || change.vob != vob)
            throw Error(morvex::kPermission, "The VOB's protection change was not allowed by its scan");
        morvex::Vob& v = vob_of(vob);
        v.set_owner(v.info().vob_object, change.owner, change.group, morvex::EventInfo::current());
    });
}

int vob_ob_protectvob_release(vob_t, vob_protect_context_t* context) {
    return morvex::api::guarded("vob_ob_protectvob_release", [&] {
        if (!context || *context == 0) return;
        bool open = morvex::api::find_cursor<PendingProtection>(*context) != nullptr;
        if (open) morvex::api::close_cursor(*context);
        *context = 0;
        if (!open) throw Error(morvex::kFailed, "vob_ob_protectvob_release: no scan has this context");
    });
}

}
