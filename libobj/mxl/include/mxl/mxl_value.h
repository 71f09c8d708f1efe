#pragma once
// Attribute data between the library and the platform: an attribute
// type's definition as texts (MXL_AttributeTypeInfo) and one attribute
// value (MXL_Value).
#include "foundation/gcl_string.h"
#include "foundation/handle_list.h"
#include "foundation/status.h"
#include "morvex/vob_val.h"

// The name of a value kind: 1 "integer", 2 "real", 3 "time", 4 "string",
// 5 "opaque"; null for any other kind.
const char* mxl_value_kind_name(unsigned kind);

class MXL_Value {
public:
    MXL_Value() = default;   // kind 0
    // Deep copies (an owned copy of a string's text or opaque bytes).
    explicit MXL_Value(const vob_value_t& record);
    MXL_Value(const MXL_Value& other);
    // From the text form of the kind; after a failure the value is empty (kind 0).
    MXL_Value(GCL_Status& status, const GCL_String& text, int kind);
    MXL_Value& operator=(const MXL_Value& other);
    ~MXL_Value();

    // The platform's comparison; the answer counts only when the status is 0.
    bool less(GCL_Status& status, const MXL_Value& other) const;
    bool less_equal(GCL_Status& status, const MXL_Value& other) const;
    bool greater(GCL_Status& status, const MXL_Value& other) const;
    bool greater_equal(GCL_Status& status, const MXL_Value& other) const;
    // lower <= value <= upper (inclusive) or lower < value < upper; false at
    // the first failed comparison (status left failed).
    bool in_range(GCL_Status& status, const MXL_Value& lower, const MXL_Value& upper, bool inclusive) const;
    // Never touches a caller's status: a failed comparison is logged and reads as unequal.
    bool operator==(const MXL_Value& other) const;
    bool operator!=(const MXL_Value& other) const { return !(*this == other); }
    // The text form; "" when there is none.
    GCL_String to_text() const;

    const vob_value_t& record() const { return record_; }
    int kind() const { return record_.kind; }

private:
    void copy_from(const vob_value_t& record);
    void release();
    bool compare(GCL_Status& status, const MXL_Value& other, int& result) const;
    vob_value_t record_;
};

class MXL_AttributeTypeInfo {
public:
    MXL_AttributeTypeInfo();   // kind 0, nothing present
    // Null texts stay absent; the kind is stored unchecked; the list is copied.
    MXL_AttributeTypeInfo(unsigned kind, const char* default_text, const char* lower_text, bool lower_inclusive,
                          const char* upper_text, bool upper_inclusive, const GCL_HandleList& enum_values);
    // Equal to `other`, its kind included.
    MXL_AttributeTypeInfo(const MXL_AttributeTypeInfo& other);
    virtual ~MXL_AttributeTypeInfo();

    // A kind above 5 leaves the old kind.
    MXL_AttributeTypeInfo& operator=(const MXL_AttributeTypeInfo& other);
    // Present parts of the description replace; absent ones keep their old
    // texts; the enumerated values are appended (the list is not emptied).
    MXL_AttributeTypeInfo& operator=(const vob_attype_vinfo_t& info);

    void set_kind(unsigned kind);   // ignored above 5
    void set_default(const char* text);
    void set_lower_limit(const char* text, bool inclusive);
    void set_upper_limit(const char* text, bool inclusive);
    void set_enum_values(const GCL_HandleList& values);
    void add_enum_values(int count, const vob_value_t* values);

    unsigned kind() const { return kind_; }
    const char* kind_name() const { return mxl_value_kind_name(kind_); }
    const GCL_String* default_text() const { return default_; }
    const GCL_String* lower_text() const { return lower_; }
    const GCL_String* upper_text() const { return upper_; }
    bool lower_inclusive() const { return lower_inclusive_; }
    bool upper_inclusive() const { return upper_inclusive_; }
    GCL_HandleList enum_values() const { return *enum_values_; }

    void clear();
    bool operator==(const MXL_AttributeTypeInfo& other) const;
    bool operator!=(const MXL_AttributeTypeInfo& other) const { return !(*this == other); }

    // The platform's description (the caller frees it with
    // vob_attype_free_vinfo); redefinitions pass flag 1.
    void to_vinfo(GCL_Status& status, vob_attype_vinfo_t** out, const int& flag) const;

private:
    unsigned kind_ = 0;
    GCL_String* default_ = nullptr;
    GCL_String* lower_ = nullptr;
    GCL_String* upper_ = nullptr;
    bool upper_inclusive_ = false;
    bool lower_inclusive_ = false;
    GCL_HandleList* enum_values_;
};
