// Attribute values and attribute-type definitions as texts.
#include <cstring>
#include <vector>

#include "morvex/stg.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_value.h"

namespace {

// Holds attribute values and attribute-type definitions, and converts both between platform
// records and text. MXL_Value keeps a private copy of a record and leaves parsing, comparing and
// formatting to the platform. MXL_AttributeTypeInfo stores its default and limits as optional
// texts and its enum values as a list. Records enter it through MXL_Value::to_text, and to_vinfo
// builds a platform record from the texts again.
enum { kMsgEqualityFailed = 37 };

// Null means "not given" and stays null, distinct from an empty text. The caller owns the result.
GCL_String* copy_or_null(const char* text) { return text ? new GCL_String(text) : nullptr; }

// The texts are GCL_String objects of that very class (never a derived one).
void free_text(GCL_String*& text) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
    delete text;
#pragma GCC diagnostic pop
    // Nulling the pointer makes a second call harmless, as when clear is followed by the
    // destructor.
    text = nullptr;
}

// Two absent texts are equal, but an absent text and an empty one are not.
bool same_text(const GCL_String* a, const GCL_String* b) {
    if (!a || !b) return a == b;
    return std::strcmp(a->c_str(), b->c_str()) == 0;
}

}  // namespace

// Kind 0 and kinds above 5 have no name and give null, so the result needs a check before use as a
// string.
const char* mxl_value_kind_name(unsigned kind) {
    static const char* const names[] = {nullptr, "integer", "real", "time", "string", "opaque"};
    return kind <= 5 ? names[kind] : nullptr;
}

// ---- MXL_Value

MXL_Value::MXL_Value(const vob_value_t& record) { copy_from(record); }
MXL_Value::MXL_Value(const MXL_Value& other) { copy_from(other.record_); }

MXL_Value::MXL_Value(GCL_Status& status, const GCL_String& text, int kind) {
    GCL_ImsgCapture capture(status);
    vob_value_t* made = nullptr;
    // The record made here belongs to the platform. It is copied and then returned through
    // vob_val_free_value, never kept. On failure nothing is copied and status carries the code.
    int rc = vob_val_str_to_value(kind, text.c_str(), 1, &made);
    if (rc == 0 && made) {
        copy_from(*made);
        vob_val_free_value(made);
    }
    status.set(rc);
}

MXL_Value& MXL_Value::operator=(const MXL_Value& other) {
    // Without this exit, self-assignment would release the very buffer it is about to copy.
    if (&other == this) return *this;
    release();
    copy_from(other.record_);
    return *this;
}

MXL_Value::~MXL_Value() { release(); }

// Overwrites record_ without freeing, so the object must own nothing at this point; assignment
// calls release first. Kinds 4 and 5 then swap the borrowed pointer for a new buffer, while other
// kinds are complete after the plain copy. The text "abc" takes 4 bytes with its terminator.
void MXL_Value::copy_from(const vob_value_t& record) {
    record_ = record;
    if (record.kind == 4 && record.text) {
        std::size_t length = std::strlen(record.text) + 1;
        record_.text = new char[length];
        std::memcpy(record_.text, record.text, length);
    } else if (record.kind == 5 && record.bytes) {
        // A zero size still allocates one byte, while the copy below moves none.
        record_.bytes = new unsigned char[record.size ? record.size : 1];
        std::memcpy(record_.bytes, record.bytes, record.size);
    }
}

// The kind decides which buffer is owned, so it must not change while a buffer is held. Resetting
// the record afterwards makes a repeated release harmless.
void MXL_Value::release() {
    if (record_.kind == 4) delete[] record_.text;
    if (record_.kind == 5) delete[] record_.bytes;
    record_ = vob_value_t{};
}

// The sign of result orders this value against other: negative for before, zero for equal,
// positive for after. The return value tells only whether the comparison worked.
bool MXL_Value::compare(GCL_Status& status, const MXL_Value& other, int& result) const {
    GCL_ImsgCapture capture(status);
    result = 0;
    int rc = vob_val_cmp_value(&record_, &other.record_, &result);
    status.set(rc);
    return rc == 0;
}

// False means either "not less" or "could not compare"; status tells which. The same holds for the
// three tests below.
bool MXL_Value::less(GCL_Status& status, const MXL_Value& other) const {
    int result;
    return compare(status, other, result) && result < 0;
}
bool MXL_Value::less_equal(GCL_Status& status, const MXL_Value& other) const {
    int result;
    return compare(status, other, result) && result <= 0;
}
bool MXL_Value::greater(GCL_Status& status, const MXL_Value& other) const {
    int result;
    return compare(status, other, result) && result > 0;
}
bool MXL_Value::greater_equal(GCL_Status& status, const MXL_Value& other) const {
    int result;
    return compare(status, other, result) && result >= 0;
}

// One flag governs both ends. With value 5 and limits 5 and 9, the inclusive test passes and the
// exclusive one stops at the lower limit. A failed or false first comparison skips the second, so
// status belongs to the last one made.
bool MXL_Value::in_range(GCL_Status& status, const MXL_Value& lower, const MXL_Value& upper, bool inclusive) const {
    if (inclusive) {
        if (!lower.less_equal(status, *this)) return false;
        return less_equal(status, upper);
    }
    if (!lower.less(status, *this)) return false;
    return less(status, upper);
}

// An operator cannot return a status, so a failed comparison is logged and counts as unequal.
bool MXL_Value::operator==(const MXL_Value& other) const {
    GCL_Status own;
    int equal = 0;
    {
        // The inner block ends the capture before own is examined and logged.
        GCL_ImsgCapture capture(own);
        own.set(vob_val_eq_value(&record_, &other.record_, &equal));
    }
    if (own.failed()) {
        mxl_log_internal(mxl_main_set_name, _mxl_mxl_msg_table_adr(), kMsgEqualityFailed, "\\libobj\\mxl\\mxl_value",
                         __LINE__, own.code(), own);
        return false;
    }
    return equal != 0;
}

GCL_String MXL_Value::to_text() const {
    char* text = nullptr;
    GCL_Status own;
    GCL_ImsgCapture capture(own);
    own.set(vob_val_value_to_str(&record_, 0, 1, &text));
    // The text must be copied before stg_free releases it. A null text becomes an empty string,
    // and the local status is not passed on.
    GCL_String result(text ? text : "");
    stg_free(text);
    return result;
}

// ---- MXL_AttributeTypeInfo

MXL_AttributeTypeInfo::MXL_AttributeTypeInfo() : enum_values_(new GCL_HandleList(32)) {}

MXL_AttributeTypeInfo::MXL_AttributeTypeInfo(unsigned kind, const char* default_text, const char* lower_text,
                                             bool lower_inclusive, const char* upper_text, bool upper_inclusive,
                                             const GCL_HandleList& enum_values)
    : kind_(kind),
      default_(copy_or_null(default_text)),
      lower_(copy_or_null(lower_text)),
      upper_(copy_or_null(upper_text)),
      upper_inclusive_(upper_inclusive),
      lower_inclusive_(lower_inclusive),
      enum_values_(new GCL_HandleList(enum_values)) {}

MXL_AttributeTypeInfo::MXL_AttributeTypeInfo(const MXL_AttributeTypeInfo& other)
    : enum_values_(new GCL_HandleList(32)) {
    *this = other;
    // A copy is equal to its original, whatever kind it was built with
    // (assignment alone keeps its own kind for a kind above 5).
    kind_ = other.kind_;
}

MXL_AttributeTypeInfo::~MXL_AttributeTypeInfo() {
    // Has to come before the delete, since clear also empties the list.
    clear();
    delete enum_values_;
}

MXL_AttributeTypeInfo& MXL_AttributeTypeInfo::operator=(const MXL_AttributeTypeInfo& other) {
    if (&other == this) return *this;
    // A kind above 5 is skipped and the current one stays.
    if (other.kind_ <= 5) kind_ = other.kind_;
    set_default(other.default_ ? other.default_->c_str() : nullptr);
    set_lower_limit(other.lower_ ? other.lower_->c_str() : nullptr, other.lower_inclusive_);
    set_upper_limit(other.upper_ ? other.upper_->c_str() : nullptr, other.upper_inclusive_);
    *enum_values_ = *other.enum_values_;
    return *this;
}

// Merges rather than replaces: parts missing from the record keep their present values, and enum
// values are added to those already held. Call clear first to mirror the record exactly.
MXL_AttributeTypeInfo& MXL_AttributeTypeInfo::operator=(const vob_attype_vinfo_t& info) {
    if (info.kind >= 0 && info.kind <= 5) kind_ = static_cast<unsigned>(info.kind);
    // The temporaries live until the setter returns, long enough for it to copy the text.
    if (info.default_value) set_default(MXL_Value(*info.default_value).to_text().c_str());
    // The platform stores "exclusive" and this class "inclusive", so the flag is inverted:
    // lower_exclusive 0 becomes true.
    if (info.lower) set_lower_limit(MXL_Value(*info.lower).to_text().c_str(), !info.lower_exclusive);
    if (info.upper) set_upper_limit(MXL_Value(*info.upper).to_text().c_str(), !info.upper_exclusive);
    add_enum_values(info.enum_count, info.enum_values);
    return *this;
}

void MXL_AttributeTypeInfo::set_kind(unsigned kind) {
    if (kind <= 5) kind_ = kind;
}

void MXL_AttributeTypeInfo::set_default(const char* text) {
    // Copied before the old text is freed, because the argument may point into that old text. The
    // limit setters keep the same order.
    GCL_String* copy = copy_or_null(text);
    free_text(default_);
    default_ = copy;
}

void MXL_AttributeTypeInfo::set_lower_limit(const char* text, bool inclusive) {
    GCL_String* copy = copy_or_null(text);
    free_text(lower_);
    lower_ = copy;
    // Stored even when the text is null, and equality compares it even then.
    lower_inclusive_ = inclusive;
}

void MXL_AttributeTypeInfo::set_upper_limit(const char* text, bool inclusive) {
    GCL_String* copy = copy_or_null(text);
    free_text(upper_);
    upper_ = copy;
    upper_inclusive_ = inclusive;
}

void MXL_AttributeTypeInfo::set_enum_values(const GCL_HandleList& values) { *enum_values_ = values; }

void MXL_AttributeTypeInfo::add_enum_values(int count, const vob_value_t* values) {
    // A null array or a count of zero or less adds nothing. Each value is stored as its text.
    for (int i = 0; i < count && values; ++i) enum_values_->append(MXL_Value(values[i]).to_text());
}

void MXL_AttributeTypeInfo::clear() {
    free_text(default_);
    free_text(lower_);
    free_text(upper_);
    kind_ = 0;
    lower_inclusive_ = upper_inclusive_ = false;
    enum_values_->clear();
}

// Compares texts, not parsed values, so "1" and "01" differ, and enum values must match in order
// too.
bool MXL_AttributeTypeInfo::operator==(const MXL_AttributeTypeInfo& other) const {
    if (kind_ != other.kind_ || lower_inclusive_ != other.lower_inclusive_ ||
        upper_inclusive_ != other.upper_inclusive_)
        return false;
    if (!same_text(default_, other.default_) || !same_text(lower_, other.lower_) || !same_text(upper_, other.upper_))
        return false;
    // Equal lengths are needed before the loop, which uses one index for both lists.
    if (enum_values_->Length() != other.enum_values_->Length()) return false;
    for (unsigned i = 0; i < enum_values_->Length(); ++i)
        if (std::strcmp(enum_values_->get<GCL_String>(i).c_str(), other.enum_values_->get<GCL_String>(i).c_str()) != 0)
            return false;
    return true;
}

void MXL_AttributeTypeInfo::to_vinfo(GCL_Status& status, vob_attype_vinfo_t** out, const int& flag) const {
    std::vector<GCL_String> texts;
    for (unsigned i = 0; i < enum_values_->Length(); ++i) texts.push_back(enum_values_->get<GCL_String>(i));
    std::vector<const char*> array;
    // Pointers are gathered only after texts is complete, because a growing vector could move its
    // strings and leave earlier pointers dangling.
    for (const GCL_String& text : texts) array.push_back(text.c_str());
    GCL_ImsgCapture capture(status);
    // Absent texts go in as null, and the inclusive flags are turned back into exclusive ones:
    // true becomes 0.
    status.set(vob_attype_strs_to_vinfo(kind_name(), default_ ? default_->c_str() : nullptr,
                                        lower_ ? lower_->c_str() : nullptr, lower_inclusive_ ? 0 : 1,
                                        upper_ ? upper_->c_str() : nullptr, upper_inclusive_ ? 0 : 1,
                                        array.empty() ? nullptr : array.data(), static_cast<int>(array.size()), flag,
                                        out));
}
