// mx mkhlink / lshlink.
#include "command.h"
#include "morvex/store/status.h"
#include "mx_support.h"

namespace {

using namespace morvex;

// One resolved end of a hyperlink. The dbid has meaning only together with db, since each VOB
// numbers its own objects; vob.replica is what identifies the VOB to another VOB. The db pointer
// refers to a Vob obtained through the store and is not freed here.
struct End {
    VobTagRecord vob;
    Vob* db = nullptr;
    Dbid dbid = 0;
};

// An end of a hyperlink: "vob:\TAG" for a VOB's own object, else an element
// or version name.
End end_of(const std::string& text) {
    End e;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // "vob:\proj" leaves "\proj" after the four characters are cut off.
    if (text.rfind("vob:", 0) == 0) {
        auto t = mx::store().find_vob_tag(text.substr(4));
        if (!t) fail(kNotFound, "No VOB tag \"" + text.substr(4) + "\"");
        e.vob = *t;
        e.db = &mx::store().vob_at(t->storage);
        e.dbid = e.db->info().vob_object;
        return e;
    }
    auto l = mx::locate(text);
    e.vob = l.vob;
    e.db = l.db;
    // Without "@@" the end is the element itself, not the version a view would select, so the link
    // does not depend on the view used to name it.
    e.dbid = l.version_text.empty() ? l.element.dbid : mx::version_of(l).dbid;
    return e;
}

// The hyperlink is stored in the VOB of its from-object, and the type must exist there. A
// to-object in another VOB also gets a record of the arrow, so making such a link writes to two
// VOBs.
int run_mkhlink(mx::Args& args) {
    auto o = args.parse({.values = {"-c", "--from-text", "--to-text"}});
    o.expect_positional(2, 3);
    End from = end_of(o.positional[1]);
    std::optional<End> to;
    if (o.positional.size() == 3) to = end_of(o.positional[2]);
    // Only the presence of --to-text counts, so an empty text is accepted in place of a to-object.
    if (!to && !o.values.count("--to-text")) throw mx::UsageError("a hyperlink needs a to-object or --to-text");
    auto type = from.db->find_type(kMtHyperlinkType, o.positional[0]);
    if (!type) fail(kNotFound, "Hyperlink type \"" + o.positional[0] + "\" does not exist in VOB " + from.vob.tag);
    // Stays at its default when the link points to a text only.
    ObjectRef to_ref;
    if (to) to_ref = {to->vob.replica, to->dbid};
    Dbid h = from.db->create_hyperlink(type->dbid(), {from.vob.replica, from.dbid}, to_ref, o.value("--from-text"),
                                       o.value("--to-text"), EventInfo::current(o.value("-c")));
    // Within one VOB the link can be found from both ends through hyperlinks_at. Across VOBs the
    // to-side database knows nothing of it, so without this record lshlink on the to-object would
    // not show it.
    if (to && to->vob.replica != from.vob.replica) {
        try {
            to->db->add_incoming(from.vob.replica, *from.db->hyperlink(h), to->dbid);
        } catch (...) {
            from.db->remove_hyperlink(h, EventInfo::current());   // leave no half-made link
            // A bare throw passes on the original exception, so main still picks the message and
            // exit code by its real type.
            throw;
        }
    }
    mx::print("Created hyperlink \"" + type->name() + "@" + std::to_string(h) + "@" + from.vob.tag + "\".");
    return 0;
}

// A dbid of 0 means the end has no object and gives an empty string, which makes format leave out
// the line. A VOB that the store cannot find by its replica gives a placeholder, so one such link
// does not stop the whole listing.
std::string end_text(const ObjectRef& ref) {
    if (ref.dbid == 0) return "";
    auto vob = mx::store().find_vob_by_replica(ref.vob);
    if (!vob) return "<object " + std::to_string(ref.dbid) + " of an unknown VOB>";
    return mx::object_name(mx::store().vob_at(vob->storage), *vob, ref.dbid);
}

// The heading has the same form that mkhlink prints, TYPE@DBID@TAG, for example "Merge@42@\proj".
// Ends and texts that are empty get no line.
std::string format(const VobTagRecord& vob, const HyperlinkRecord& h) {
    std::string line = h.type_name + "@" + std::to_string(h.dbid) + "@" + vob.tag + "\n";
    std::string from = end_text(h.from), to = end_text(h.to);
    if (!from.empty()) line += "  from: " + from + "\n";
    if (!h.from_text.empty()) line += "  from text: \"" + h.from_text + "\"\n";
    if (!to.empty()) line += "  to: " + to + "\n";
    if (!h.to_text.empty()) line += "  to text: \"" + h.to_text + "\"\n";
    return line;
}

// The argument is tried as a VOB tag first: "\proj" lists the whole VOB. Anything that is not a
// tag goes to end_of, so "vob:\proj" lists only the links at the VOB's own object.
int run_lshlink(mx::Args& args) {
    auto o = args.parse({.values = {"--type"}});
    o.expect_positional(1, 1);
    std::string text;
    if (auto tag = mx::store().find_vob_tag(o.positional[0])) {
        // Every hyperlink of the VOB, or of one type.
        Vob& db = mx::store().vob_at(tag->storage);
        std::vector<Dbid> types;
        if (o.values.count("--type")) {
            auto t = db.find_type(kMtHyperlinkType, o.value("--type"));
            if (!t) fail(kNotFound, "Hyperlink type \"" + o.value("--type") + "\" does not exist in VOB " + tag->tag);
            types.push_back(t->dbid());
        } else {
            // Objects come in pages of up to 256 ids. The walk starts at 0, hands p.next back for
            // each further page and ends only at an empty page, so a short page does not cut it
            // off.
            for (auto p = db.list_objects(kMtHyperlinkType, 0, 256); !p.ids.empty(); p = db.list_objects(kMtHyperlinkType, p.next, 256))
                types.insert(types.end(), p.ids.begin(), p.ids.end());
        }
        for (Dbid t : types)
            for (auto p = db.hyperlinks_of_type(t, 0, 256); !p.ids.empty(); p = db.hyperlinks_of_type(t, p.next, 256))
                for (Dbid h : p.ids) text += format(*tag, *db.hyperlink(h));
    } else {
        // The hyperlinks at one object: from it, to it, and arrows from other VOBs.
        End e = end_of(o.positional[0]);
        // Zero means no filter. A type missing from this VOB gives -1 rather than an error,
        // because links arriving from other VOBs may still have a type of that name.
        Dbid filter = 0;
        if (o.values.count("--type")) {
            auto t = e.db->find_type(kMtHyperlinkType, o.value("--type"));
            filter = t ? t->dbid() : -1;
        }
        for (int side : {1, 2})
            for (auto p = e.db->hyperlinks_at(e.dbid, side, filter, 0, 256); !p.ids.empty();
                 p = e.db->hyperlinks_at(e.dbid, side, filter, p.next, 256))
                for (Dbid h : p.ids) text += format(e.vob, *e.db->hyperlink(h));
        // An arrow holds the replica of the VOB that stores the hyperlink and the link's dbid
        // there. Arrows whose VOB or hyperlink can no longer be found are passed over silently.
        for (const auto& arrow : e.db->incoming(e.dbid)) {
            auto vob = mx::store().find_vob_by_replica(arrow.vob);
            if (!vob) continue;
            auto& db = mx::store().vob_at(vob->storage);
            // The type is compared by name here, since the filter's dbid belongs to this VOB and
            // says nothing about types in another one.
            if (auto h = db.hyperlink(arrow.dbid))
                if (!o.values.count("--type") || h->type_name == o.value("--type")) text += format(*vob, *h);
        }
    }
    if (!text.empty()) mx::print(text);
    return 0;
}

}  // namespace

MX_COMMAND(mkhlink, "mkhlink", "make a hyperlink from an object to an object or a text",
           "mkhlink [-c COMMENT] [--from-text T] [--to-text T] HLTYPE FROM [TO]", run_mkhlink);
MX_COMMAND(lshlink, "lshlink", "list the hyperlinks of a VOB or of one object", "lshlink [--type HLTYPE] \\VOB|OBJECT",
           run_lshlink);
