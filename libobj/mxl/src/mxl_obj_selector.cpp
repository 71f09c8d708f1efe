// Object selector kinds and parsed selectors over the platform's selector calls.
#include "mxl/mxl_obj_selector.h"

#include "morvex/vob_utl.h"

// Splits selector texts into name, kind and context through the platform's parser, builds texts
// from such parts, and converts between selector kinds and meta-types. The parsing and building
// routes end in set_context, which fills in a missing context according to the kind, so the kind
// has to be settled first. When the platform refuses a text, the selector is cleared and its code
// stays in the status.
const MXL_ObjSelKind mxl_default_selector_kind(MXL_SELKIND_PATHNAME);
const GCL_String mxl_default_selector_context(".");

MXL_ObjSelKind::MXL_ObjSelKind(const GCL_String& word) : value_(vob_utl_str_to_objsel_kind(word.c_str())) {}
MXL_ObjSelKind MXL_ObjSelKind::from_mtype(int mtype) { return MXL_ObjSelKind(vob_utl_mtype_to_objsel_kind(mtype)); }
int MXL_ObjSelKind::mtype() const { return vob_utl_objsel_kind_to_mtype(value_); }
GCL_String MXL_ObjSelKind::str() const { return GCL_String(vob_utl_objsel_kind_to_str(value_)); }

MXL_ObjSelector::MXL_ObjSelector() = default;

// Starts from the pathname kind and keeps it when the text has no kind word.
MXL_ObjSelector::MXL_ObjSelector(GCL_Status& status, const GCL_String& text) : kind_(mxl_default_selector_kind) {
    parse(status, text, true);
}

// Here the parser's answer replaces the given kind even when it is 0.
MXL_ObjSelector::MXL_ObjSelector(GCL_Status& status, const GCL_String& text, const MXL_ObjSelKind& kind)
    : kind_(kind) {
    parse(status, text, false);
}

void MXL_ObjSelector::parse(GCL_Status& status, const GCL_String& text, bool keep_kind_without_word) {
    selector_ = text;
    name_ = GCL_String();
    context_ = mxl_default_selector_context;
    context_defaulted_ = false;

    GCL_ImsgCapture capture(status);
    int out_kind = 0;
    char name[VOB_OBJSEL_TEXT_SIZE] = {};
    char context[VOB_OBJSEL_TEXT_SIZE] = {};
    int rc = vob_utl_parse_objsel(text.c_str(), kind_.value(), &out_kind, name, context);
    if (rc != 0) {
        // A failed parse is reported as it is; nothing after it may clear it.
        status.set(rc);
        clear();
        return;
    }
    name_ = GCL_String(name);
    // Has to precede set_context, which chooses its fallback by kind_. For a parsed kind of 0, the
    // text-only constructor stays at pathname while the other one stores 0.
    if (out_kind != 0 || !keep_kind_without_word) kind_ = out_kind;
    set_context(GCL_String(context));
    status.clear();
}

// Asks the callback for a VOB tag only if the text has no context of its own. A callback that
// returns false has no VOB to offer, and set_context then applies its usual fallback. One that
// returns true with a failed status ends the parse with the error kept.
MXL_ObjSelector MXL_ObjSelector::parsed_with_vob(GCL_Status& status, const GCL_String& text,
                                                 const MXL_ObjSelKind& kind, const VobTagName& vob_tag_name) {
    MXL_ObjSelector out;
    out.selector_ = text;
    out.context_ = mxl_default_selector_context;
    out.kind_ = kind;

    GCL_ImsgCapture capture(status);
    int out_kind = 0;
    char name[VOB_OBJSEL_TEXT_SIZE] = {};
    char context[VOB_OBJSEL_TEXT_SIZE] = {};
    int rc = vob_utl_parse_objsel(text.c_str(), kind.value(), &out_kind, name, context);
    if (rc != 0) {
        status.set(rc);
        out.clear();
        return out;
    }
    out.name_ = GCL_String(name);
    out.kind_ = out_kind;
    GCL_String parsed_context(context);
    if (parsed_context.length() == 0 && vob_tag_name) {
        GCL_String tag_name;
        if (vob_tag_name(status, tag_name)) {
            if (status.failed()) return out;   // context stays "."
            // Marks the context as filled in, not written in the text, although it is a real tag
            // name.
            out.context_defaulted_ = true;
            parsed_context = tag_name;
        }
    }
    out.set_context(parsed_context);
    status.clear();
    return out;
}

MXL_ObjSelector::MXL_ObjSelector(GCL_Status& status, const GCL_String& name, const GCL_String& kind_word,
                                 const GCL_String& context)
    : name_(name), kind_(kind_word) {
    GCL_ImsgCapture capture(status);
    char buffer[VOB_OBJSEL_TEXT_SIZE] = {};
    int rc = vob_utl_create_objsel(kind_.value(), name.c_str(), context.c_str(), buffer);
    if (rc != 0) {
        status.set(rc);
        clear();
        return;
    }
    selector_ = GCL_String(buffer);
    // Done after the platform call, so the platform still sees the kind as the word gave it.
    if (kind_ == 0) kind_ = MXL_SELKIND_PATHNAME;
    set_context(context);
    status.clear();
}

// Makes no platform call and checks nothing: the pathname serves as text, name and context alike.
MXL_ObjSelector MXL_ObjSelector::from_pathname(GCL_Status& status, const GCL_String& pathname) {
    MXL_ObjSelector selector;
    selector.selector_ = pathname;
    selector.name_ = pathname;
    selector.context_ = pathname;
    selector.kind_ = MXL_SELKIND_PATHNAME;
    status.clear();
    return selector;
}

MXL_ObjSelector& MXL_ObjSelector::operator=(const MXL_ObjSelector& other) {
    if (&other == this) return *this;
    selector_ = other.selector_;
    name_ = other.name_;
    context_ = other.context_;
    kind_ = other.kind_;
    context_defaulted_ = other.context_defaulted_;
    return *this;
}

// For an empty context, a pathname selector uses its name and a VOB selector its whole text. Other
// kinds keep what context_ already holds, "." after a parse, and are marked as defaulted.
void MXL_ObjSelector::set_context(const GCL_String& context) {
    if (context.length() != 0) {
        context_ = context;
    } else if (kind_ == MXL_SELKIND_PATHNAME) {
        context_ = name_;
    } else if (kind_ == MXL_SELKIND_VOB) {
        context_ = selector_;
    } else {
        context_defaulted_ = true;
    }
}

// Leaves the context empty, not ".", unlike a selector that was parsed without a context.
void MXL_ObjSelector::clear() {
    selector_ = GCL_String();
    name_ = GCL_String();
    context_ = GCL_String();
    kind_ = 0;
    context_defaulted_ = false;
}
