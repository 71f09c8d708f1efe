// Attribute values and attribute-type definitions against the platform's
// value calls.
#include <gtest/gtest.h>

#include <string>

#include "mxl/mxl_value.h"
#include "mxl_test_host.h"
#include "tvmx_test/run_program.h"

namespace {

using mxl_test::text_of;

// Checks typed values and the attribute-type definitions that use them. Values are built from a
// text and a kind, turned back into text, compared and tested against ranges. The definitions are
// then compared, copied and converted to the platform's description and back. value() serves the
// tests that need a good value: a non-zero status is recorded as a test failure, but the value is
// still returned and the test goes on.
MXL_Value value(const char* text, int kind) {
    GCL_Status status;
    MXL_Value made(status, GCL_String(text), kind);
    EXPECT_EQ(status.code(), 0) << text << ": " << text_of(status);
    return made;
}

TEST(Value, TextFormsRoundTripAndFailuresLeaveNoValue) {
    struct Case { int kind; const char* text; const char* back; };
    for (const Case& c : {Case{1, "-42", "-42"}, Case{2, "2.5", "2.5"}, Case{3, "2024-02-29T12:00:00Z", "2024-02-29T12:00:00Z"},
                          Case{4, "a \"quoted\" text", "a \"quoted\" text"}, Case{5, "00ff10", "00ff10"}}) {
        MXL_Value made = value(c.text, c.kind);
        EXPECT_EQ(made.kind(), c.kind);
        EXPECT_STREQ(made.to_text().c_str(), c.back);
        MXL_Value copy(made);
        MXL_Value assigned;
        assigned = copy;
        // Self-assignment has to keep the content; an operator that released its old value first
        // would have nothing left to copy.
        assigned = assigned;
        EXPECT_TRUE(assigned == made) << c.text;
        EXPECT_STREQ(assigned.to_text().c_str(), c.back);
    }
    GCL_Status status;
    // The text begins with a valid number, so this fails only if the whole text must parse. A
    // failed construction leaves kind 0 and an empty text, not the 12 read so far.
    MXL_Value bad(status, GCL_String("12x"), 1);
    EXPECT_NE(status.code(), 0);
    EXPECT_EQ(bad.kind(), 0);
    EXPECT_STREQ(bad.to_text().c_str(), "");
}

TEST(Value, ComparisonsAndRanges) {
    GCL_Status status;
    MXL_Value five = value("5", 1), seven = value("7", 1), nine = value("9", 1);
    EXPECT_TRUE(five.less(status, seven));
    EXPECT_TRUE(five.less_equal(status, five));
    EXPECT_TRUE(nine.greater(status, seven));
    EXPECT_FALSE(five.greater_equal(status, seven));
    EXPECT_TRUE(seven.in_range(status, five, nine, false));
    // The last argument says whether the limits themselves belong to the range: 5 against 5 to 9
    // is outside with false and inside with true.
    EXPECT_FALSE(five.in_range(status, five, nine, false));
    EXPECT_TRUE(five.in_range(status, five, nine, true));
    // Equal limits: only that value, and only inclusive.
    EXPECT_TRUE(seven.in_range(status, seven, seven, true));
    EXPECT_FALSE(seven.in_range(status, seven, seven, false));
    EXPECT_FALSE(five.in_range(status, seven, seven, true));
    // An answer of false is not an error: the last range call said no and the status is still 0.
    EXPECT_EQ(status.code(), 0);
    EXPECT_TRUE(value("abc", 4).less(status, value("abd", 4)));

    // Different kinds: the comparison fails, the answer is false.
    MXL_Value text = value("5", 4);
    // Both operands were made from the text 5, so the kind alone makes this comparison fail.
    EXPECT_FALSE(five.less_equal(status, text));
    EXPECT_NE(status.code(), 0);
    EXPECT_FALSE(text.in_range(status, five, nine, true));
    EXPECT_NE(status.code(), 0);
}

TEST(Value, AFailedEqualityIsLoggedAndReadsAsUnequal) {
    MXL_Value five = value("5", 1);
    MXL_Value none;
    // The operators have no status to report through, so a failed comparison goes to the internal
    // log. Both must still agree: == answers false and != answers true.
    EXPECT_FALSE(five == none);
    EXPECT_TRUE(five != none);
    std::string log = tvmx_test::read_file(
        (mxl_test::HostEnvironment::host_->root() / "morvex" / "log" / "internal_errors.log").string());
    EXPECT_NE(log.find("Equality operation failed."), std::string::npos) << log;
    EXPECT_NE(log.find("mxl_value"), std::string::npos);
    EXPECT_TRUE(five == value("5", 1));
    EXPECT_FALSE(five == value("6", 1));
}

TEST(AttributeTypeInfo, KindsPresenceAndCopies) {
    MXL_AttributeTypeInfo odd(7, nullptr, nullptr, false, nullptr, false, gcl_empty_handle_list);
    EXPECT_EQ(odd.kind(), 7u);
    EXPECT_EQ(odd.kind_name(), nullptr);
    MXL_AttributeTypeInfo odd_copy(odd);
    EXPECT_EQ(odd_copy.kind(), 7u);
    EXPECT_TRUE(odd_copy == odd);
    MXL_AttributeTypeInfo info;
    info.set_kind(1);
    info.set_kind(7);
    EXPECT_EQ(info.kind(), 1u);
    EXPECT_STREQ(info.kind_name(), "integer");
    info.set_default("");
    ASSERT_NE(info.default_text(), nullptr);   // an empty text is present
    EXPECT_EQ(info.lower_text(), nullptr);

    // Assigning an info of kind 7 keeps the old kind and takes the rest.
    MXL_AttributeTypeInfo assigned(info);
    EXPECT_TRUE(assigned == info);
    assigned = odd;
    EXPECT_EQ(assigned.kind(), 1u);
    EXPECT_EQ(assigned.default_text(), nullptr);
    EXPECT_FALSE(assigned == info);

    GCL_HandleList values(2);
    values.append(GCL_String("red"));
    MXL_AttributeTypeInfo with_values(4, "red", nullptr, false, nullptr, false, values);
    MXL_AttributeTypeInfo other(4, "red", nullptr, false, nullptr, false, gcl_empty_handle_list);
    EXPECT_FALSE(with_values == other);
    other.set_enum_values(values);
    EXPECT_TRUE(with_values == other);
    other.set_default("Red");
    EXPECT_FALSE(with_values == other);   // texts compare case-sensitively
    with_values.clear();
    EXPECT_EQ(with_values.kind(), 0u);
    EXPECT_EQ(with_values.enum_values().Length(), 0u);
}

TEST(AttributeTypeInfo, ToAndFromThePlatformDescription) {
    MXL_AttributeTypeInfo info(1, "6", "5", true, "9", false, gcl_empty_handle_list);
    GCL_Status status;
    vob_attype_vinfo_t* vinfo = nullptr;
    info.to_vinfo(status, &vinfo, 1);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    ASSERT_NE(vinfo, nullptr);
    EXPECT_EQ(vinfo->kind, 1);
    // The flags turn round on the way: true in the constructor means an inclusive limit, while the
    // platform stores whether the limit is exclusive. Lower 5 with true gives 0, upper 9 with
    // false gives 1.
    EXPECT_EQ(vinfo->lower_exclusive, 0);   // inclusive lower limit
    EXPECT_EQ(vinfo->upper_exclusive, 1);
    EXPECT_EQ(vinfo->lower->integer, 5);

    MXL_AttributeTypeInfo back;
    back = *vinfo;
    EXPECT_TRUE(back == info);
    // The description made by to_vinfo() belongs to the caller and is released with the platform's
    // own call, once nothing reads it any more.
    vob_attype_free_vinfo(vinfo);

    GCL_HandleList colours(2);
    colours.append(GCL_String("red"));
    colours.append(GCL_String("green"));
    MXL_AttributeTypeInfo enumerated(4, nullptr, nullptr, false, nullptr, false, colours);
    enumerated.to_vinfo(status, &vinfo, 1);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    MXL_AttributeTypeInfo twice;
    twice = *vinfo;
    twice = *vinfo;   // appended, not replaced
    // Two colours taken twice give red, green, red, green, so index 3 is the second green.
    ASSERT_EQ(twice.enum_values().Length(), 4u);
    EXPECT_STREQ(twice.enum_values().get<GCL_String>(3).c_str(), "green");
    EXPECT_EQ(twice.default_text(), nullptr);
    vob_attype_free_vinfo(vinfo);

    MXL_AttributeTypeInfo no_kind;
    // vinfo still holds the pointer released above. A failing call must set it to null, or a
    // caller could free the same description twice.
    no_kind.to_vinfo(status, &vinfo, 1);
    EXPECT_NE(status.code(), 0);
    EXPECT_EQ(vinfo, nullptr);
    // The kind is valid here, but the default text does not parse as an integer, so the conversion
    // has to report it.
    MXL_AttributeTypeInfo bad(1, "many", nullptr, false, nullptr, false, gcl_empty_handle_list);
    bad.to_vinfo(status, &vinfo, 1);
    EXPECT_NE(status.code(), 0);
}

}  // namespace
