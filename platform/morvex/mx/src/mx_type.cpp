// mx mktype / lstype / rmtype.
#include "command.h"
#include "morvex/store/status.h"
#include "mx_support.h"

namespace {

using namespace morvex;

// The word must match exactly, so "Integer" is refused. Since word is a std::string, == compares
// the characters and not the pointers.
int value_kind(const std::string& word) {
    static const std::pair<const char*, int> kinds[] = {
        {"integer", kValInteger}, {"real", kValReal}, {"time", kValTime}, {"string", kValString}, {"opaque", kValOpaque}};
    for (const auto& [name, kind] : kinds)
        if (word == name) return kind;
    throw mx::UsageError("\"" + word + "\" is not a value kind (integer, real, time, string, opaque)");
}

Vob& vob_named(const std::string& tag) { return mx::store().vob(tag); }

// The record is filled and every option checked against the kind before create_type runs, so a
// wrong option or an unknown name leaves the VOB unchanged.
int run_mktype(mx::Args& args) {
    auto o = args.parse({.values = {"-c", "--vtype", "--supertype", "--manager", "--default"}, .multi = {"--enum", "--attype"}});
    o.expect_positional(3, 3);
    int mtype = mx::type_kind(o.positional[0]);
    // type_kind accepts "trtype", so it has to be stopped here, before the VOB is opened.
    if (mtype == kMtTriggerType) throw mx::UsageError("trigger types are made by the command interpreter");
    Vob& vob = vob_named(o.positional[2]);
    TypeRecord t;
    t.object.mtype = mtype;
    t.object.name = o.positional[1];
    t.comment = o.value("-c");
    if (mtype == kMtAttributeType) {
        // Without --vtype an attribute type holds strings.
        t.attribute.value_kind = value_kind(o.value("--vtype", "string"));
        // Set only when the option is there, so --default "" gives an empty default, which
        // describe lists, while leaving it out gives none.
        if (o.values.count("--default")) t.attribute.default_value = o.value("--default");
        if (o.multi.count("--enum")) t.attribute.enum_values = o.multi.at("--enum");
    } else if (o.values.count("--vtype") || o.values.count("--default") || o.multi.count("--enum")) {
        throw mx::UsageError("--vtype, --default and --enum are for attribute types");
    }
    if (mtype == kMtElementType) {
        t.manager = o.value("--manager");
        if (o.values.count("--supertype")) {
            // The supertype is kept as a dbid, so it must already exist, and in the same VOB as
            // the new type.
            auto super = vob.find_type(kMtElementType, o.value("--supertype"));
            if (!super) fail(kNotFound, "Element type \"" + o.value("--supertype") + "\" does not exist");
            t.supertype = super->dbid();
        }
    } else if (o.values.count("--supertype") || o.values.count("--manager")) {
        throw mx::UsageError("--supertype and --manager are for element types");
    }
    if (o.multi.count("--attype")) {
        if (mtype != kMtHyperlinkType) throw mx::UsageError("--attype is for hyperlink types");
        // Names become dbids in the order given. The first unknown one ends the command, and no
        // type has been created by then.
        for (const auto& name : o.multi.at("--attype")) {
            auto at = vob.find_type(kMtAttributeType, name);
            if (!at) fail(kNotFound, "Attribute type \"" + name + "\" does not exist");
            t.attribute_types.push_back(at->dbid());
        }
    }
    // The comment goes both into the type record and into the event of its creation.
    vob.create_type(t, EventInfo::current(t.comment));
    mx::print("Created " + std::string(mtype_name(mtype)) + " \"" + t.name() + "\".");
    return 0;
}

// The first lines are the same for all kinds; the switch then adds what only that kind has. Each
// detail is indented by two blanks, so types stay apart in a long listing.
std::string describe(Vob& vob, const TypeRecord& t) {
    std::string text = std::string(mtype_kind_word(t.object.mtype)) + " \"" + t.name() + "\"";
    if (t.object.obsolete) text += " (obsolete)";
    text += "\n";
    if (!t.comment.empty()) text += "  comment: " + t.comment + "\n";
    switch (t.object.mtype) {
    case kMtElementType:
        // Zero means there is no supertype; otherwise its dbid is turned back into the name that
        // --supertype took.
        if (t.supertype) text += "  supertype: " + vob.object(t.supertype)->name + "\n";
        if (!t.manager.empty()) text += "  manager: " + t.manager + "\n";
        break;
    case kMtAttributeType:
        // The kind is shown as its stored number, not as the word that --vtype takes.
        text += "  value kind: " + std::to_string(t.attribute.value_kind) + "\n";
        if (t.attribute.default_value) text += "  default: " + *t.attribute.default_value + "\n";
        for (const auto& e : t.attribute.enum_values) text += "  value: " + e + "\n";
        break;
    case kMtHyperlinkType:
        for (Dbid a : t.attribute_types) text += "  attribute type: " + vob.object(a)->name + "\n";
        break;
    case kMtTriggerType:
        // second_flag tells whether the trigger covers all elements or must be attached, and
        // first_flag whether it fires before or after the operation. A line reads, for example,
        // "all elements, pre-operation".
        text += std::string("  ") + (t.trigger.second_flag ? "all elements" : "attached") + ", " +
                (t.trigger.first_flag ? "pre-operation" : "post-operation") + "\n";
        for (int op : t.trigger.operations) text += "  operation: " + std::to_string(op) + "\n";
        for (const auto& a : t.trigger.actions) text += "  action " + std::to_string(a.kind) + ": " + a.text + "\n";
        // A restriction is a pair of type kind and dbid. If that object is gone, its number is
        // printed in place of the name, so the listing still completes.
        for (const auto& r : t.trigger.restrictions) {
            auto rt = vob.object(r.second);
            text += "  restriction: " + std::string(mtype_kind_word(r.first)) + " " + (rt ? rt->name : std::to_string(r.second)) + "\n";
        }
        for (const auto& u : t.trigger.users) text += "  user: " + u + "\n";
        break;
    default: break;
    }
    return text;
}

int run_lstype(mx::Args& args) {
    auto o = args.parse({.values = {"--kind"}, .flags = {"--long"}});
    o.expect_positional(1, 1);
    Vob& vob = vob_named(o.positional[0]);
    // This order is also the order of the output, so types are grouped by kind. --kind replaces
    // the list with a single entry.
    std::vector<int> kinds = {kMtElementType, kMtBranchType, kMtLabelType, kMtAttributeType, kMtHyperlinkType, kMtTriggerType};
    if (o.values.count("--kind")) kinds = {mx::type_kind(o.value("--kind"))};
    std::string text;
    for (int mtype : kinds) {
        // Each kind is read in pages of up to 256 ids, going on from page.next until a page comes
        // back empty.
        for (auto page = vob.list_objects(mtype, 0, 256); !page.ids.empty(); page = vob.list_objects(mtype, page.next, 256)) {
            for (Dbid id : page.ids) {
                auto t = vob.type(id);
                // An id from the page for which no type record is found is skipped rather than
                // treated as an error.
                if (!t) continue;
                text += o.has("--long") ? describe(vob, *t)
                                        : std::string(mtype_kind_word(mtype)) + " \"" + t->name() + "\"\n";
            }
        }
    }
    // A VOB without matching types prints nothing and still exits 0.
    if (!text.empty()) mx::print(text);
    return 0;
}

// The kind is part of the lookup, so naming the wrong kind for an existing type ends in "does not
// exist" and removes nothing.
int run_rmtype(mx::Args& args) {
    auto o = args.parse({});
    o.expect_positional(3, 3);
    int mtype = mx::type_kind(o.positional[0]);
    Vob& vob = vob_named(o.positional[2]);
    auto t = vob.find_type(mtype, o.positional[1]);
    if (!t) fail(kNotFound, std::string(mtype_name(mtype)) + " \"" + o.positional[1] + "\" does not exist");
    // Whether something still uses the type is not checked in this command; that is left to
    // remove_type, and the success message is printed only if it returns.
    vob.remove_type(t->dbid(), EventInfo::current());
    mx::print("Removed " + std::string(mtype_name(mtype)) + " \"" + t->name() + "\".");
    return 0;
}

}  // namespace

// The usage leaves out trtype because the handler refuses it, though lstype and rmtype take that
// kind.
MX_COMMAND(mktype, "mktype", "make a type (eltype, brtype, lbtype, attype, hltype)",
           "mktype [-c COMMENT] [--vtype KIND] [--default V] [--enum V]... [--supertype T] [--manager M] "
           "[--attype A]... KIND NAME \\VOB",
           run_mktype);
MX_COMMAND(lstype, "lstype", "list the types of a VOB", "lstype [--kind KIND] [--long] \\VOB", run_lstype);
MX_COMMAND(rmtype, "rmtype", "remove a type that nothing uses", "rmtype KIND NAME \\VOB", run_rmtype);
