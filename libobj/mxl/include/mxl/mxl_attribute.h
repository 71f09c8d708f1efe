#pragma once
// An attribute of a VOB object as it is listed and added: its attribute
// type and its value.
#include "mxl/mxl_attribute_type.h"
#include "mxl/mxl_value.h"

class MXL_Attribute {
public:
    MXL_Attribute() = default;   // a default type and an empty value
    MXL_Attribute(const MXL_AttributeType& type, const MXL_Value& value) : type_(type), value_(value) {}

    const MXL_AttributeType& type() const { return type_; }
    const MXL_Value& value() const { return value_; }
    void set_type(const MXL_AttributeType& type) { type_ = type; }
    void set_value(const MXL_Value& value) { value_ = value; }

    // The same type and equal values.
    bool operator==(const MXL_Attribute& other) const { return type_ == other.type_ && value_ == other.value_; }
    bool operator!=(const MXL_Attribute& other) const { return !(*this == other); }

private:
    MXL_AttributeType type_;
    MXL_Value value_;
};
