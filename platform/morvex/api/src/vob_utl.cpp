// Object selectors, name resolution and the mounted VOBs.
#include "morvex/vob_utl.h"

#include <cstring>
#include <string>

#include "hodra/mount_table.h"
#include "morvex/api_support.h"
#include "morvex/store/names.h"
#include "morvex/strutl.h"

namespace {

using namespace morvex;

// Ties a selector kind to its word in the text and to the object type it selects. kMtNone marks
// kinds that do not fix a type, such as a pathname or a dbid.
struct KindInfo {
    int kind;
    const char* word;
    int mtype;
};
// The lookups by kind, word and mtype all search this table and take the first match. A new kind
// needs a row here before selectors can be parsed or written with it.
const KindInfo kKinds[] = {
    {VOB_OBJSEL_PNAME, "pname", kMtNone},           {VOB_OBJSEL_OID, "oid", kMtNone},
    {VOB_OBJSEL_DBID, "dbid", kMtNone},             {VOB_OBJSEL_VOB, "vob", kMtVob},
    {VOB_OBJSEL_ELTYPE, "eltype", kMtElementType},  {VOB_OBJSEL_BRTYPE, "brtype", kMtBranchType},
    {VOB_OBJSEL_ATTYPE, "attype", kMtAttributeType}, {VOB_OBJSEL_TRTYPE, "trtype", kMtTriggerType},
    {VOB_OBJSEL_LBTYPE, "lbtype", kMtLabelType},    {VOB_OBJSEL_HLTYPE, "hltype", kMtHyperlinkType},
    {VOB_OBJSEL_HLINK, "hlink", kMtHyperlink},      {VOB_OBJSEL_REPLICA, "replica", kMtReplica},
};

// Gives null for a kind that is not in the table, which callers must test for.
const KindInfo* kind_info(int kind) {
    for (const auto& k : kKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

// Pathnames and VOB selectors carry their VOB in the name itself, so an "@" in them belongs to the
// name. The other kinds may name a VOB after it.
bool has_context_part(int kind) { return kind != VOB_OBJSEL_PNAME && kind != VOB_OBJSEL_VOB && kind != 0; }

// Keeps apart what the text said and how it was read: word_kind stays 0 if the text had no known
// word, even when kind comes from the caller.
struct Parsed {
    int word_kind = 0;   // the kind the text's word names
    int kind = 0;        // the kind it is read as
    std::string name, context;
};

// Throws Error(kBadName).
Parsed parse(const std::string& text, int kind) {
    if (text.empty()) fail(kBadName, "An empty object selector");
    Parsed p;
    std::string rest = text;
    // Only a known word before the first colon is cut off. A text like "C:\src\a.c" has no such
    // word and is kept whole.
    if (auto colon = text.find(':'); colon != std::string::npos) {
        int k = vob_utl_str_to_objsel_kind(text.substr(0, colon).c_str());
        if (k != 0) {
            p.word_kind = k;
            rest = text.substr(colon + 1);
        }
    }
    // The word in the text wins over the caller's kind, and without either the text is a pathname.
    // "lbtype:REL1" is thus a label type even if the caller asked for a branch type.
    p.kind = p.word_kind ? p.word_kind : (kind ? kind : VOB_OBJSEL_PNAME);
    p.name = rest;
    if (has_context_part(p.kind)) {
        // The context follows the last "@" that is not part of an "@@".
        for (std::size_t i = rest.size(); i-- > 0;) {
            if (rest[i] != '@') continue;
            bool doubled = (i > 0 && rest[i - 1] == '@') || (i + 1 < rest.size() && rest[i + 1] == '@');
            // The whole run of "@" is stepped over. In "REL1@\tag\dir@@" the pair at the end is
            // skipped and the earlier "@" splits the text into "REL1" and "\tag\dir@@".
            if (doubled) {
                while (i > 0 && rest[i - 1] == '@') --i;
                continue;
            }
            // "Merge@12@\tag" splits at its last "@", which leaves the hyperlink name "Merge@12"
            // whole.
            p.name = rest.substr(0, i);
            p.context = rest.substr(i + 1);
            break;
        }
    }
    // Catches a word with nothing after it, such as "lbtype:", and a text that starts with its
    // context.
    if (p.name.empty()) fail(kBadName, "\"" + text + "\" names no object");
    // Both parts must leave room for a terminator. vob_utl_parse_objsel relies on this when it
    // copies them without testing the result.
    if (p.name.size() >= VOB_OBJSEL_TEXT_SIZE || p.context.size() >= VOB_OBJSEL_TEXT_SIZE)
        fail(kBadName, "The object selector is too long");
    return p;
}

// The VOB a context names: "\tag", "vob:\tag", or a pathname in one of its views.
vob_t vob_of_context(const std::string& context) {
    // Parsed with VOB as the default kind, so a bare "\tag" needs no word. A context with another
    // kind's word is refused on the next line.
    Parsed c = parse(context, VOB_OBJSEL_VOB);
    if (c.kind != VOB_OBJSEL_VOB) fail(kBadName, "\"" + context + "\" is not a VOB selector");
    // A tag gives the handle directly. Anything else is taken as a pathname, and the VOB it lies
    // in is used.
    if (names::vob_tag_leaf(c.name)) return api::vob_handle(c.name);
    auto resolved = api::store().resolve(c.name);
    if (!resolved) fail(kNotFound, "\"" + c.name + "\" is not in a VOB");
    return api::vob_handle(resolved->vob.replica);
}

struct Found {
    vob_t vob = 0;
    Dbid dbid = 0;
    int mtype = kMtNone;
};

// A pathname: inside a view, or "\tag\path"; "@@" a branch or version.
Found resolve_path(const std::string& text) {
    Store& s = api::store();
    auto ext = names::split_extended(text);
    VobTagRecord vob;
    std::string element_path;
    std::optional<ViewRecord> view;
    // The store's own resolution is tried first, and it alone can supply a view. The fallback
    // below leaves view empty, so no version is selected for a path that starts with a VOB tag.
    if (auto r = s.resolve(text)) {
        vob = r->vob;
        element_path = r->element_path;
        view = r->view;
    } else {
        auto parts = names::split_element_path(ext.path);
        // The fallback needs a leading separator and at least one component, because the first
        // component is the tag.
        if (ext.path.empty() || !names::is_separator(ext.path[0]) || !parts || parts->empty())
            fail(kNotFound, "\"" + text + "\" is not in a VOB");
        // For "\vobs\src\a.c" the tag looked up is "\vobs", and "src" and "a.c" form the element
        // path.
        auto tag = s.find_vob_tag("\\" + parts->front());
        if (!tag) fail(kNotFound, "\"" + text + "\" is not in a VOB");
        vob = *tag;
        element_path = names::join_element_path(std::vector<std::string>(parts->begin() + 1, parts->end()));
    }
    Vob& v = s.vob_at(vob.storage);
    Found f{api::vob_handle(vob.replica), 0, kMtNone};
    auto element = v.find_element(element_path);
    if (!element) fail(kNotFound, "\"" + text + "\" is not an element");
    f.dbid = element->dbid;
    // A version or branch named after "@@" takes precedence over the view, and a version is tried
    // before a branch. With nothing after "@@" the element itself is the result. It also remains
    // the result if the view selects no version.
    if (ext.extended && !ext.version.empty()) {
        if (auto version = v.find_version(element->dbid, ext.version)) f.dbid = version->dbid;
        else if (auto branch = v.find_branch(element->dbid, ext.version)) f.dbid = branch->dbid;
        else fail(kNotFound, "\"" + text + "\" names no version or branch");
    } else if (view) {
        // Through a view a pathname is the version the view selects.
        if (Dbid selected = s.selected_version(*view, v, element->dbid)) f.dbid = selected;
    }
    // Read from the object finally chosen, since that may be an element, a branch or a version.
    f.mtype = v.require_object(f.dbid).mtype;
    return f;
}

// Pathnames and VOB selectors are settled first because they bring their own VOB. The other kinds
// need one, either from the text or from the caller, and are then looked up in it by kind.
Found resolve(const std::string& text, int kind, vob_t vob_in) {
    Parsed p = parse(text, kind);
    if (p.kind == VOB_OBJSEL_PNAME) return resolve_path(p.name);
    if (p.kind == VOB_OBJSEL_VOB) {
        vob_t h = vob_of_context(p.name);
        return {h, api::vob_of(h).info().vob_object, kMtVob};
    }
    // A context in the text wins over the VOB passed in, which serves only as the fallback.
    vob_t h = !p.context.empty() ? vob_of_context(p.context) : vob_in;
    if (h == 0) fail(kNotFound, "\"" + text + "\" names no VOB");
    Vob& v = api::vob_of(h);
    Found f{h, 0, kMtNone};
    switch (p.kind) {
    case VOB_OBJSEL_OID: {
        auto oid = Uuid::parse(p.name);
        if (!oid) fail(kBadName, "\"" + p.name + "\" is not an object id");
        auto dbid = v.dbid_of(*oid);
        if (!dbid) fail(kNotFound, "No object " + p.name);
        f.dbid = *dbid;
        break;
    }
    case VOB_OBJSEL_DBID: {
        long number = 0;
        // Only positive numbers pass. Whether such an object exists is checked at the end by
        // require_object.
        if (strutl_strtol(p.name.c_str(), 10, &number) != 0 || number <= 0)
            fail(kBadName, "\"" + p.name + "\" is not a dbid");
        f.dbid = number;
        break;
    }
    case VOB_OBJSEL_HLINK: {
        // The name is split at its last "@": "Merge@12" means hyperlink 12 of type "Merge".
        auto at = p.name.rfind('@');
        long number = 0;
        if (at == std::string::npos || strutl_strtol(p.name.c_str() + at + 1, 10, &number) != 0)
            fail(kBadName, "\"" + p.name + "\" is not a hyperlink name");
        auto h = v.hyperlink(number);
        // The type name must match the stored one, so a valid number under the wrong type name is
        // not found.
        if (!h || h->type_name != p.name.substr(0, at)) fail(kNotFound, "No hyperlink " + p.name);
        f.dbid = number;
        break;
    }
    // The word is understood by the parser, but resolving a replica selector ends in kNotFound
    // whatever its name.
    case VOB_OBJSEL_REPLICA:
        fail(kNotFound, "No replica \"" + p.name + "\"");
    default: {
        // The remaining kinds are types found by name. The mtype from the table limits the search,
        // so a label type and a branch type may share a name.
        int mtype = vob_utl_objsel_kind_to_mtype(p.kind);
        auto dbid = v.find_named(mtype, p.name);
        if (!dbid) fail(kNotFound, "No " + std::string(mtype_name(mtype)) + " \"" + p.name + "\"");
        f.dbid = *dbid;
    }
    }
    f.mtype = v.require_object(f.dbid).mtype;
    return f;
}

// The terminator needs a byte of its own: a buffer of 256 takes 255 characters. If the text does
// not fit, the buffer is left untouched and nothing is cut short.
bool copy_out(const std::string& text, char* buffer, std::size_t size) {
    if (text.size() >= size) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

extern "C" {

// The comparison is exact, including case. 0 stands for "no such word", which parse takes to mean
// that the colon belongs to the name.
int vob_utl_str_to_objsel_kind(const char* word) {
    if (!word) return 0;
    for (const auto& k : kKinds)
        if (std::strcmp(word, k.word) == 0) return k.kind;
    return 0;
}

int vob_utl_mtype_to_objsel_kind(int mtype) {
    // Needed because the pathname, oid and dbid rows carry kMtNone, so the search below would
    // answer with the first of them.
    if (mtype == kMtNone) return 0;
    // These objects are named by where they lie in the VOB, so a pathname selects them and the
    // table is not consulted.
    if (is_element_mtype(mtype) || is_version_mtype(mtype) || mtype == kMtBranch || mtype == kMtSymlink)
        return VOB_OBJSEL_PNAME;
    for (const auto& k : kKinds)
        if (k.mtype == mtype) return k.kind;
    return 0;
}

int vob_utl_objsel_kind_to_mtype(int kind) {
    const KindInfo* k = kind_info(kind);
    return k ? k->mtype : kMtNone;
}

// An unknown kind gives an empty string and not null, so the result can be used as text directly.
const char* vob_utl_objsel_kind_to_str(int kind) {
    const KindInfo* k = kind_info(kind);
    return k ? k->word : "";
}

// Splits a selector without looking anything up in the store. The name and context buffers must
// each hold VOB_OBJSEL_TEXT_SIZE bytes, while out_kind may be null.
int vob_utl_parse_objsel(const char* text, int kind, int* out_kind, char* name, char* context) {
    if (out_kind) *out_kind = 0;
    if (name) name[0] = '\0';
    if (context) context[0] = '\0';
    return api::guarded_quiet("vob_utl_parse_objsel", [&] {
        if (!text || !name || !context) fail(kBadName, "vob_utl_parse_objsel: bad arguments");
        Parsed p = parse(text, kind);
        // Reports the word found in the text, not the kind used. "REL1@\tag" read as a label type
        // gives 0 here, though that kind decided where the text was split.
        if (out_kind) *out_kind = p.word_kind;
        copy_out(p.name, name, VOB_OBJSEL_TEXT_SIZE);
        copy_out(p.context, context, VOB_OBJSEL_TEXT_SIZE);
    });
}

int vob_utl_create_objsel(int kind, const char* name, const char* context, char* buffer) {
    if (buffer) buffer[0] = '\0';
    return api::guarded_quiet("vob_utl_create_objsel", [&] {
        if (!buffer || !name || !*name) fail(kBadName, "vob_utl_create_objsel: no name");
        if (kind != 0 && !kind_info(kind)) fail(kBadName, "Object selector kind " + std::to_string(kind) + " does not exist");
        std::string text;
        // Pathnames and kind 0 are written without a word. A label type "REL1" with the context
        // "\tag" becomes "lbtype:REL1@\tag".
        if (kind != 0 && kind != VOB_OBJSEL_PNAME) text = std::string(vob_utl_objsel_kind_to_str(kind)) + ":";
        text += name;
        // A context given for a pathname, a VOB or kind 0 is left out without an error.
        if (has_context_part(kind) && context && *context) text += std::string("@") + context;
        if (!copy_out(text, buffer, VOB_OBJSEL_TEXT_SIZE)) fail(kBadName, "The object selector is too long");
    });
}

// Resolves a selector to its VOB, dbid and mtype. Each result is optional and starts at 0, so a
// failed call leaves no old values behind. The unnamed arguments are not read.
int vob_resolve_general(const char* text, int kind, vob_t vob, int, vob_t* vob_out, dbid_t* dbid_out, void*,
                        int* mtype_out, void*, void*, void*) {
    if (vob_out) *vob_out = 0;
    if (dbid_out) *dbid_out = 0;
    if (mtype_out) *mtype_out = 0;
    return api::guarded_quiet("vob_resolve_general", [&] {
        if (!text) fail(kBadName, "vob_resolve_general: no selector");
        Found f = resolve(text, kind, vob);
        if (vob_out) *vob_out = f.vob;
        if (dbid_out) *dbid_out = f.dbid;
        if (mtype_out) *mtype_out = f.mtype;
    });
}

// Answers yes or no, so it has no way to report an error: a null or empty tag, a refused call and
// a mount table that cannot be read all come back as 0.
int vob_utl_is_mounted_vob_pname(const char* tag) {
    if (api::enter_call("vob_utl_is_mounted_vob_pname") || !tag || !*tag) return 0;
    try {
        return hodra::MountTable(api::store().host().root()).is_mounted(tag) ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// Returns the mount points as a null-terminated array allocated in the caller's area. With nothing
// mounted, the array holds just the terminator and the count is 0.
int vob_utl_get_mounted_vob_pnames(stg_area_t area, int, char*** names, int* count) {
    if (names) *names = nullptr;
    if (count) *count = 0;
    return api::guarded("vob_utl_get_mounted_vob_pnames", [&] {
        // A real area is required, because a failure halfway through does not free the strings
        // already copied and leaves them to the area.
        if (area == STG_AREA_NONE || area == STG_AREA_HEAP || !names || !count)
            fail(kFailed, "vob_utl_get_mounted_vob_pnames: bad arguments");
        std::vector<std::string> mounted;
        // Errors of the mount table have a type of their own and are rethrown here with their code
        // and text.
        try {
            for (const auto& m : hodra::MountTable(api::store().host().root()).all())
                if (m.flags & hodra::kMountVob) mounted.push_back(m.mount_point);
        } catch (const hodra::Error& e) {
            fail(e.code(), e.what());
        }
        // The extra slot is for the closing null pointer.
        auto** array = static_cast<char**>(stg_alloc(area, sizeof(char*) * (mounted.size() + 1)));
        if (!array) fail(kFailed, "Out of memory");
        for (std::size_t i = 0; i < mounted.size(); ++i)
            if (!(array[i] = stg_area_strdup(area, mounted[i].c_str()))) fail(kFailed, "Out of memory");
        array[mounted.size()] = nullptr;
        *names = array;
        *count = static_cast<int>(mounted.size());
    });
}

int vob_ob_stg_pname_to_replica_uuid(const char* storage_path, tbs_uuid_t* out) {
    if (out) std::memset(out->bytes, 0, 16);
    return api::guarded_quiet("vob_ob_stg_pname_to_replica_uuid", [&] {
        if (!storage_path || !out) fail(kFailed, "vob_ob_stg_pname_to_replica_uuid: bad arguments");
        // Trailing separators are removed before the lookup, so "/stg/a.vbs/" is searched as
        // "/stg/a.vbs". A path of one character is kept.
        std::string path = storage_path;
        while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
        // Asks the registry for VOB entries by storage path and uses the first one returned.
        auto page = api::store().registry().find(kRgyVobObject, "", kKeyStoragePath, path, 0, 1);
        if (page.entries.empty()) fail(kNotFound, "No VOB has the storage " + path);
        const std::string* replica = page.entries.front().find(kKeyReplicaUuid);
        // The entry exists at this point, so a missing or unreadable replica id is reported as
        // damage and not as an unknown VOB.
        if (!replica || tbs_str_to_uuid(replica->c_str(), out) != 0) fail(kStoreDamaged, "The VOB entry has no replica");
    });
}

int vob_utl_get_view_from_path(const char* path, int quiet, char* tag) {
    if (tag) tag[0] = '\0';
    // The work is written once and run by either wrapper, so both modes share their checks and
    // results.
    auto body = [&] {
        if (!path || !tag) fail(kFailed, "vob_utl_get_view_from_path: bad arguments");
        auto in_view = api::store().views().view_of_path(path);
        if (!in_view) fail(kNoView, std::string("\"") + path + "\" is not in a view");
        // The caller's buffer must hold 256 bytes. A longer tag is an error, not a shortened
        // result.
        if (!copy_out(in_view->view.tag, tag, 256)) fail(kFailed, "The view tag does not fit");
    };
    return quiet ? api::guarded_quiet("vob_utl_get_view_from_path", body)
                 : api::guarded("vob_utl_get_view_from_path", body);
}

}
