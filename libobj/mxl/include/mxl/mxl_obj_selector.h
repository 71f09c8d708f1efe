#pragma once
// Object selector kinds and parsed object selectors: the text by which the
// platform names an object, split into its name and its VOB context. Plain
// values; parsing and text forms are the platform's (morvex/vob_utl.h).
#include <cstdint>
#include <functional>

#include "foundation/gcl_string.h"
#include "foundation/status.h"

class MXL_ObjSelKind {
public:
    MXL_ObjSelKind() = default;   // 0: none
    MXL_ObjSelKind(std::int32_t value) : value_(value) {}
    // The kind that a type word names ("pname", "vob", "lbtype", ...); 0 when unknown.
    explicit MXL_ObjSelKind(const GCL_String& word);
    // The kind of a platform meta-type.
    static MXL_ObjSelKind from_mtype(int mtype);
    MXL_ObjSelKind(const MXL_ObjSelKind&) = default;
    MXL_ObjSelKind& operator=(const MXL_ObjSelKind& other) {
        if (&other != this) value_ = other.value_;
        return *this;
    }

    bool operator==(const MXL_ObjSelKind& other) const { return value_ == other.value_; }
    bool operator!=(const MXL_ObjSelKind& other) const { return value_ != other.value_; }
    bool operator==(std::int32_t value) const { return value_ == value; }
    bool operator!=(std::int32_t value) const { return value_ != value; }
    std::int32_t value() const { return value_; }
    operator std::int32_t() const { return value_; }

    int mtype() const;       // the platform meta-type of the kind
    GCL_String str() const;  // the kind's word ("" for an unknown kind)

private:
    std::int32_t value_ = 0;
};

// Kind 1 names an object by pathname; kind 4 is a VOB context.
enum { MXL_SELKIND_PATHNAME = 1, MXL_SELKIND_VOB = 4 };
extern const MXL_ObjSelKind mxl_default_selector_kind;   // 1
// "." (the current directory): the context that a parse starts with.
extern const GCL_String mxl_default_selector_context;

class MXL_Vob;

class MXL_ObjSelector {
public:
    // Empty texts, kind 0, context not defaulted.
    MXL_ObjSelector();
    // Parses `text` with mxl_default_selector_kind; the platform's kind word
    // wins when the text has one. A text the platform cannot parse: its code
    // in the status and a cleared selector.
    MXL_ObjSelector(GCL_Status& status, const GCL_String& text);
    // Parses with `kind`; the kind always becomes the one the platform
    // reports for the text.
    MXL_ObjSelector(GCL_Status& status, const GCL_String& text, const MXL_ObjSelKind& kind);
    // Parses with `kind`; a text that names no context takes the VOB's tag
    // name as context (context_defaulted then true). When the VOB's tag or
    // its name cannot be read, that status comes back with name and kind set
    // and the context ".". Defined with MXL_Vob (through the form below).
    MXL_ObjSelector(GCL_Status& status, const GCL_String& text, const MXL_ObjSelKind& kind, const MXL_Vob& vob);
    // The same with the VOB's tag name supplied by `vob_tag_name`, which
    // answers false when there is no VOB (a default handle) and otherwise
    // fills the name or fails the status it is given.
    using VobTagName = std::function<bool(GCL_Status& status, GCL_String& tag_name)>;
    static MXL_ObjSelector parsed_with_vob(GCL_Status& status, const GCL_String& text, const MXL_ObjSelKind& kind,
                                           const VobTagName& vob_tag_name);
    // Builds the text from a name, a kind word and a context (the inverse of
    // parsing). A kind word the platform does not know gives kind 1.
    MXL_ObjSelector(GCL_Status& status, const GCL_String& name, const GCL_String& kind_word,
                    const GCL_String& context);
    // Selector, name and context all the pathname; kind 1; status cleared.
    static MXL_ObjSelector from_pathname(GCL_Status& status, const GCL_String& pathname);

    MXL_ObjSelector(const MXL_ObjSelector&) = default;
    MXL_ObjSelector& operator=(const MXL_ObjSelector& other);

    GCL_String selector() const { return selector_; }
    GCL_String name() const { return name_; }
    GCL_String context() const { return context_; }
    MXL_ObjSelKind kind() const { return kind_; }
    bool context_defaulted() const { return context_defaulted_; }

    // A non-empty text becomes the context. An empty one: kind 1 takes the
    // name as context, kind 4 the whole selector; any other kind keeps the
    // context it has and marks it defaulted.
    void set_context(const GCL_String& context);
    // Empty texts, kind 0, not defaulted.
    void clear();

private:
    void parse(GCL_Status& status, const GCL_String& text, bool keep_kind_without_word);

    GCL_String selector_;
    GCL_String name_;
    GCL_String context_;
    MXL_ObjSelKind kind_;
    bool context_defaulted_ = false;
};
