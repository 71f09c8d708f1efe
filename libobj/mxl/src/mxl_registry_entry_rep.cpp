// Registry entries: the string list of key 18, tag entries and the holder
// of a platform entry structure.
#include "mxl/mxl_registry_entry.h"

#include <typeinfo>

#include "foundation/indent.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_nil_body.h"

namespace {

// Moves registry entries between platform structures and reference-held bodies. MXL_RgyEntryInfo
// owns one platform structure; the body constructors read from such a structure, and write fills
// one that was created beforehand. A plain entry carries a UUID and a list of strings stored as
// one comma-separated text, and a tag entry adds name, host, global path, comment and region. When
// a write is refused, the structure is released, so the holder is empty afterwards. The handles
// forward to the bodies and answer with an error or an empty constant when they have none.
const char* const kSource = "\\libobj\\mxl\\mxl_registry_entry_rep";

// A global path that is empty (or has no body) is stored as this literal.
const char* const kNoGlobalPath = RGY_NO_GPATH;

// Builds each string anew from its characters instead of appending the source's own string
// objects, so that later changes to one list do not show in the other.
GCL_HandleList deep_copy(const GCL_HandleList& list) {
    GCL_HandleList copy(32);
    for (unsigned i = 0; i < list.Length(); ++i) copy.append(GCL_String(list.get<GCL_String>(i).c_str()));
    return copy;
}

// Reads a text key; 0 and the text, or the platform's code.
int read_key(const rgy_entry_t* entry, int key, GCL_String& out) {
    // A key that is present with a null text reads as an empty string. On failure out keeps its
    // former value.
    const char* text = nullptr;
    int rc = rgy_getstring_from_entry_const(entry, key, &text);
    if (rc == 0) out = GCL_String(text ? text : "");
    return rc;
}

}  // namespace

const GCL_String mxl_string_list_separator(",");

// ---- MXL_RgyEntryInfo

MXL_RgyEntryInfo::MXL_RgyEntryInfo(GCL_Status& status, int kind) { status.set(rgy_create_entry(kind, 0, &entry_)); }

// Refuses to replace an entry already held, since overwriting the pointer would leak it; call
// release first.
void MXL_RgyEntryInfo::create(GCL_Status& status, int kind) {
    if (entry_) {
        status.set(MXL_ST_DUPLICATE);
        return;
    }
    status.set(rgy_create_entry(kind, 0, &entry_));
}

// May be called repeatedly, as the pointer is null after the first time. A failed delete is
// logged, not returned, so the caller's status keeps the error that led here. The pointer is
// dropped in that case too, and the delete is not tried again.
void MXL_RgyEntryInfo::release() {
    if (!entry_) return;
    GCL_Status own;
    {
        GCL_ImsgCapture capture(own);
        int rc = rgy_delete_entry(entry_);
        if (rc != 0) {
            own.set(rc);
            mxl_log_internal(mxl_main_set_name, _mxl_registry_mxl_msg_table_adr(), MXL_RMSG_ENTRY_DELETE, kSource,
                             __LINE__, rc, own);
        }
    }
    entry_ = nullptr;
}

// ---- MXL_RegistryEntryRep

MXL_RegistryEntryRep::MXL_RegistryEntryRep() = default;

// Reads the string list alone; uuid_ keeps its initial value.
MXL_RegistryEntryRep::MXL_RegistryEntryRep(GCL_Status& status, const rgy_entry_t* entry) {
    read_strings(status, entry);
}

// The base is default-constructed, not copied, so the new body takes over none of the source's
// GCL_Body state.
MXL_RegistryEntryRep::MXL_RegistryEntryRep(const MXL_RegistryEntryRep& other)
    : GCL_Body(), uuid_(other.uuid_), strings_(deep_copy(other.strings_)) {}

MXL_RegistryEntryRep& MXL_RegistryEntryRep::operator=(const MXL_RegistryEntryRep& other) {
    if (&other != this) {
        uuid_ = other.uuid_;
        strings_ = deep_copy(other.strings_);
    }
    return *this;
}

// A missing key is a valid entry without strings, so it gives an empty list and a cleared status.
// A key that is present yields at least one element, even for an empty text.
void MXL_RegistryEntryRep::read_strings(GCL_Status& status, const rgy_entry_t* entry) {
    strings_.clear();
    GCL_String text;
    int rc = read_key(entry, RGY_KEY_STRING_LIST, text);
    if (rc == MXL_ST_NOT_FOUND) {
        status.clear();
        return;
    }
    if (rc != 0) {
        status.set(rc);
        return;
    }
    // Split at every separator: "a,b" -> a, b; "a," -> a, ""; "" -> "".
    unsigned start = 0;
    // For "a,b" the first hit is 1: "a" is stored and start becomes 2. No hit follows, and the
    // line after the loop stores "b".
    for (unsigned hit = text.find_first_of(mxl_string_list_separator, start); hit != GCL_String::npos;
         hit = text.find_first_of(mxl_string_list_separator, start)) {
        strings_.append(text.substr(start, hit - start));
        start = hit + 1;
    }
    // For "a," start is 2, equal to the length, so the empty last element is stored without
    // calling substr at the end.
    strings_.append(start < text.length() ? text.substr(start) : GCL_String());
    status.clear();
}

// Tests identity with the shared nil body, not content: a default-built entry with an empty UUID
// is not null.
bool MXL_RegistryEntryRep::is_null() const { return this == mxl_nil_body<MXL_RegistryEntryRep>(); }

bool MXL_RegistryEntryRep::is_equal(const GCL_Body* other) const {
    // A plain entry and a tag entry never compare equal (nor are they cast
    // into each other).
    if (!other || typeid(*other) != typeid(*this)) return false;
    // The strings do not count, so two plain entries with one UUID are equal even if their lists
    // differ.
    return uuid_ == static_cast<const MXL_RegistryEntryRep*>(other)->uuid_;
}

std::ostream& MXL_RegistryEntryRep::print(std::ostream& out) const {
    GCL_IndentBlock block("Registry Entry");
    GCL_Body::print(out);
    out << block << "UUID: " << uuid_.to_str() << "\n";
    return out;
}

void MXL_RegistryEntryRep::uuid(GCL_Status& status, MXL_Uuid& out) const {
    status.clear();
    out = uuid_;
}

void MXL_RegistryEntryRep::strings(GCL_Status& status, GCL_HandleList& out) const {
    out = strings_;
    status.clear();
}

// Built from the UUID alone, in step with is_equal: equal entries, tag entries included, have
// equal UUIDs and so the same hash here.
unsigned MXL_RegistryEntryRep::hash() const { return uuid_.hash(); }

void MXL_RegistryEntryRep::set_strings(const GCL_HandleList& strings) { strings_ = deep_copy(strings); }

// The reverse of read_strings: "a" and "b" become "a,b". An element must not contain the
// separator, since reading would split it in two.
void MXL_RegistryEntryRep::write_strings(GCL_Status& status, MXL_RgyEntryInfo& info) const {
    GCL_String joined;
    for (unsigned i = 0; i < strings_.Length(); ++i) {
        if (i > 0) joined.append(mxl_string_list_separator);
        joined.append(strings_.get<GCL_String>(i));
    }
    // No key is written for an empty text. A list with a single empty string also ends here and
    // reads back as an empty list.
    if (joined.length() == 0) {
        status.clear();
        return;
    }
    // Any refusal is a failure (not only the platform's 1001), and a
    // half-written entry is dropped so that nobody uses it.
    int rc = rgy_setstring_in_entry(info.entry(), RGY_KEY_STRING_LIST, joined.c_str());
    if (rc != 0) {
        status.set(rc);
        info.release();
        return;
    }
    status.clear();
}

// The capture is set up here because write_strings has none; the tag version does the same before
// its own call.
void MXL_RegistryEntryRep::write(GCL_Status& status, MXL_RgyEntryInfo& info) const {
    GCL_ImsgCapture capture(status);
    write_strings(status, info);
}

void MXL_RegistryEntryRep::clear() {
    uuid_ = MXL_Uuid();
    strings_.clear();
}

// Compares UUIDs without the type check of is_equal, so a plain entry and a tag entry can be equal
// through this operator.
bool operator==(const MXL_RegistryEntryRep& a, const MXL_RegistryEntryRep& b) { return a.uuid_ref() == b.uuid_ref(); }
bool operator!=(const MXL_RegistryEntryRep& a, const MXL_RegistryEntryRep& b) { return !(a == b); }

// ---- MXL_RegistryEntryTagRep

MXL_RegistryEntryTagRep::MXL_RegistryEntryTagRep() = default;

// Reads the keys in a chain in which each read needs the success of the one before. Name, host,
// global path and region have to be present; a missing comment counts as empty.
MXL_RegistryEntryTagRep::MXL_RegistryEntryTagRep(GCL_Status& status, const rgy_entry_t* entry)
    : MXL_RegistryEntryRep(status, entry) {
    if (status.failed()) return;
    GCL_String host_name;
    int rc = read_key(entry, RGY_KEY_TAG_NAME, tag_name_);
    if (rc == 0) rc = read_key(entry, RGY_KEY_HOST, host_name);
    if (rc == 0) {
        host_ = MXL_Host(status, host_name);
        rc = read_key(entry, RGY_KEY_GLOBAL_PATH, global_path_);
        // Undoes the substitution made in write, so the rest of the code sees "no global path" as
        // an empty string.
        if (rc == 0 && global_path_.compare(GCL_String(kNoGlobalPath)) == 0) global_path_ = GCL_String();
    }
    if (rc == 0) {
        rc = read_key(entry, RGY_KEY_COMMENT, comment_);
        if (rc == MXL_ST_NOT_FOUND) {
            comment_ = GCL_String();
            rc = 0;
        }
    }
    if (rc == 0) rc = read_key(entry, RGY_KEY_REGION, region_);
    if (rc != 0) {
        status.set(rc);
        // Earlier reads may already have filled the name, host or path, so they are reset together
        // with the strings. The qualified name states that this class's version runs; dispatch
        // inside a constructor would not go to a further derived class.
        MXL_RegistryEntryTagRep::clear();
        return;
    }
    status.clear();
}

MXL_RegistryEntryTagRep::MXL_RegistryEntryTagRep(const MXL_RegistryEntryTagRep& other)
    : MXL_RegistryEntryRep(other),
      tag_name_(other.tag_name_),
      host_(other.host_),
      global_path_(other.global_path_),
      comment_(other.comment_),
      region_(other.region_) {}

MXL_RegistryEntryTagRep& MXL_RegistryEntryTagRep::operator=(const MXL_RegistryEntryTagRep& other) {
    if (&other != this) {
        // The base part brings over the UUID and a deep copy of the strings.
        MXL_RegistryEntryRep::operator=(other);
        tag_name_ = other.tag_name_;
        host_ = other.host_;
        global_path_ = other.global_path_;
        comment_ = other.comment_;
        region_ = other.region_;
    }
    return *this;
}

// Needs its own override because each body class has its own nil body; the inherited test would
// compare with that of the plain entry.
bool MXL_RegistryEntryTagRep::is_null() const { return this == mxl_nil_body<MXL_RegistryEntryTagRep>(); }

// A null pointer or a plain entry fails the cast and gives false. Name, region and UUID make up
// the identity; host, global path and comment may differ between equal entries.
bool MXL_RegistryEntryTagRep::is_equal(const GCL_Body* other) const {
    const auto* tag = dynamic_cast<const MXL_RegistryEntryTagRep*>(other);
    return tag && tag_name_.compare(tag->tag_name_) == 0 && region_.compare(tag->region_) == 0 &&
           uuid_ref() == tag->uuid_ref();
}

std::ostream& MXL_RegistryEntryTagRep::print(std::ostream& out) const {
    GCL_IndentBlock block("Registry Entry Tag");
    MXL_RegistryEntryRep::print(out);
    out << block << "Tag Name:    " << tag_name_ << "\n";
    out << block << "Host:        " << host_.name_ref() << "\n";
    out << block << "Global Path: " << global_path_ << "\n";
    out << block << "Region:      " << region_ << "\n";
    out << block << "Comment:     " << comment_ << "\n";
    return out;
}

// Needs an info that already holds a created entry. The string list goes in first, then the five
// fields, and the first refusal releases the entry, so a caller has to create a new one before
// trying again.
void MXL_RegistryEntryTagRep::write(GCL_Status& status, MXL_RgyEntryInfo& info) const {
    GCL_ImsgCapture capture(status);
    write_strings(status, info);
    if (status.failed()) {
        // write_strings has already released the entry when its platform call was refused; a
        // second release does nothing.
        info.release();
        return;
    }
    const GCL_String& gpath = global_path_;
    // The tag constructor turns this literal back into an empty path, so an empty path survives a
    // write and a read.
    const char* global_path = gpath.length() == 0 ? kNoGlobalPath : gpath.c_str();
    // The table borrows the members' buffers for the length of this call. An empty comment is
    // written as an empty text, not left out as an empty string list is.
    const struct {
        int key;
        const char* text;
    } fields[] = {
        {RGY_KEY_TAG_NAME, tag_name_.c_str()},
        {RGY_KEY_HOST, host_.name_ref().c_str()},
        {RGY_KEY_GLOBAL_PATH, global_path},
        {RGY_KEY_COMMENT, comment_.c_str()},
        {RGY_KEY_REGION, region_.c_str()},
    };
    for (const auto& field : fields) {
        int rc = rgy_setstring_in_entry(info.entry(), field.key, field.text);
        if (rc != 0) {
            status.set(rc);
            info.release();
            return;
        }
    }
    status.clear();
}

void MXL_RegistryEntryTagRep::clear() {
    MXL_RegistryEntryRep::clear();
    tag_name_ = GCL_String();
    global_path_ = GCL_String();
    comment_ = GCL_String();
    host_ = MXL_Host();
}

void MXL_RegistryEntryTagRep::tag_name(GCL_Status& status, GCL_String& out) const {
    status.clear();
    out = tag_name_;
}
void MXL_RegistryEntryTagRep::host(GCL_Status& status, MXL_Host& out) const {
    status.clear();
    out = host_;
}
void MXL_RegistryEntryTagRep::global_path(GCL_Status& status, GCL_String& out) const {
    status.clear();
    out = global_path_;
}
void MXL_RegistryEntryTagRep::comment(GCL_Status& status, GCL_String& out) const {
    status.clear();
    out = comment_;
}
void MXL_RegistryEntryTagRep::region(GCL_Status& status, GCL_String& out) const {
    status.clear();
    out = region_;
}

// The negation of is_equal, so unlike the plain entry's operator it also looks at name and region.
bool operator!=(const MXL_RegistryEntryTagRep& a, const MXL_RegistryEntryTagRep& b) { return !a.is_equal(&b); }

// ---- Handles

namespace {
// The reference getters need an object that outlives the call when a handle has no body; these
// constants stand in for it.
const MXL_Uuid kNoUuid;
const GCL_String kNoText;
}  // namespace

// A default handle points to the nil body, so its getters succeed with empty values. The null
// checks below are for handles whose body pointer is null, as after a failed conversion to a tag.
MXL_RegistryEntry::MXL_RegistryEntry() : GCL_Handle<MXL_RegistryEntryRep>(mxl_nil_body<MXL_RegistryEntryRep>()) {}

void MXL_RegistryEntry::uuid(GCL_Status& status, MXL_Uuid& out) const {
    if (!rep()) return status.set(MXL_ST_BAD_VALUE);
    rep()->uuid(status, out);
}
const MXL_Uuid& MXL_RegistryEntry::uuid_ref() const { return rep() ? rep()->uuid_ref() : kNoUuid; }
void MXL_RegistryEntry::strings(GCL_Status& status, GCL_HandleList& out) const {
    if (!rep()) return status.set(MXL_ST_BAD_VALUE);
    rep()->strings(status, out);
}
const GCL_HandleList& MXL_RegistryEntry::strings_ref() const {
    return rep() ? rep()->strings_ref() : gcl_empty_handle_list;
}
void MXL_RegistryEntry::write(GCL_Status& status, MXL_RgyEntryInfo& info) const {
    if (!rep()) return status.set(MXL_ST_BAD_VALUE);
    rep()->write(status, info);
}

MXL_RegistryEntryTag::MXL_RegistryEntryTag() : MXL_RegistryEntry(mxl_nil_body<MXL_RegistryEntryTagRep>()) {}

// A plain entry does not pass the cast and gives a tag handle with a null body. Its status getters
// then return MXL_ST_BAD_VALUE, and its reference getters return empty constants.
MXL_RegistryEntryTag::MXL_RegistryEntryTag(const MXL_RegistryEntry& entry)
    : MXL_RegistryEntry(dynamic_cast<MXL_RegistryEntryTagRep*>(entry.rep())) {}

// Defines one forwarding getter per field. The field argument names both the handle's method and
// the body's, so the two have to match; out is untouched when there is no body.
#define MXL_TAG_GETTER(field, type)                                            \
    void MXL_RegistryEntryTag::field(GCL_Status& status, type& out) const {    \
        if (!tag_rep()) return status.set(MXL_ST_BAD_VALUE);                   \
        tag_rep()->field(status, out);                                         \
    }
MXL_TAG_GETTER(tag_name, GCL_String)
MXL_TAG_GETTER(host, MXL_Host)
MXL_TAG_GETTER(global_path, GCL_String)
MXL_TAG_GETTER(comment, GCL_String)
MXL_TAG_GETTER(region, GCL_String)
#undef MXL_TAG_GETTER

const GCL_String& MXL_RegistryEntryTag::tag_name_ref() const { return tag_rep() ? tag_rep()->tag_name_ref() : kNoText; }
// The empty host is built on the first call and lives to the end of the program. When there is a
// body, the reference points into it and must not be used after the body is gone; the same holds
// for the other _ref getters.
const MXL_Host& MXL_RegistryEntryTag::host_ref() const {
    static const MXL_Host none;
    return tag_rep() ? tag_rep()->host_ref() : none;
}
const GCL_String& MXL_RegistryEntryTag::global_path_ref() const {
    return tag_rep() ? tag_rep()->global_path_ref() : kNoText;
}
const GCL_String& MXL_RegistryEntryTag::comment_ref() const { return tag_rep() ? tag_rep()->comment_ref() : kNoText; }
const GCL_String& MXL_RegistryEntryTag::region_ref() const { return tag_rep() ? tag_rep()->region_ref() : kNoText; }
