/*
 * Checks how VARIANTs are converted, copied and cleared, and how the com::Variant wrapper reports
 * a failed conversion. Small builders make raw VARIANTs of one type, and describe() turns a result
 * into text tagged with its type, so that one table can hold rows of different target types. The
 * table test compares both the HRESULT and the destination of VariantChangeType. The tests after
 * it cover flags, null text, by-reference sources, conversion in place and array copies.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "com/safearray.h"
#include "com/variant_value.h"

namespace {

VARIANT make_i4(LONG v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}
VARIANT make_r8(double v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_R8;
    x.dblVal = v;
    return x;
}
// VARIANT_TRUE is -1, all bits set, not 1. That is why the table expects "i4:-1" for a true value.
VARIANT make_bool(bool v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BOOL;
    x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return x;
}
VARIANT make_i2(SHORT v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I2;
    x.iVal = v;
    return x;
}

// The value of a converted VARIANT as text, for comparing table rows.
std::string describe(const VARIANT& v) {
    switch (v.vt) {
    case VT_EMPTY: return "empty";
    case VT_I2: return "i2:" + std::to_string(v.iVal);
    case VT_I4: return "i4:" + std::to_string(v.lVal);
    // std::to_string prints six decimals, so -1.25 reads "r8:-1.250000".
    case VT_R8: return "r8:" + std::to_string(v.dblVal);
    // A boolVal other than VARIANT_TRUE and zero reads "bad", so a conversion that stored a plain
    // 1 would fail its row.
    case VT_BOOL: return std::string("bool:") + (v.boolVal == VARIANT_TRUE ? "true" : v.boolVal ? "bad" : "false");
    case VT_BSTR: return "bstr:" + com::Bstr(v.bstrVal).utf8();
    default: return "vt:" + std::to_string(v.vt);
    }
}

// One row of the table. For a failing conversion expected stays empty and is not looked at.
struct ConversionCase {
    const char* label;
    com::Variant source;
    VARTYPE target;
    HRESULT result;
    std::string expected;  // describe() of the result when it succeeded
};

TEST(VariantChangeType, ConversionTable) {
    // Ties round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. A number outside the target's
    // range is an overflow, such as 40000 or the text "70000" for a 16-bit integer, while text
    // that is no number is a type mismatch. Blanks around a number are accepted, letters after it
    // are not.
    const ConversionCase cases[] = {
        {"i4 to bstr", make_i4(-42), VT_BSTR, S_OK, "bstr:-42"},
        {"i2 to i4", make_i2(-7), VT_I4, S_OK, "i4:-7"},
        {"i4 to i2 fits", make_i4(32767), VT_I2, S_OK, "i2:32767"},
        {"i4 to i2 overflow", make_i4(40000), VT_I2, DISP_E_OVERFLOW, ""},
        {"r8 rounds half to even (2.5)", make_r8(2.5), VT_I4, S_OK, "i4:2"},
        {"r8 rounds half to even (3.5)", make_r8(3.5), VT_I4, S_OK, "i4:4"},
        {"r8 rounds 2.6", make_r8(2.6), VT_I4, S_OK, "i4:3"},
        {"r8 too large for i4", make_r8(3e9), VT_I4, DISP_E_OVERFLOW, ""},
        {"r8 to bstr", make_r8(0.1), VT_BSTR, S_OK, "bstr:0.1"},
        {"bool to i4 is -1", make_bool(true), VT_I4, S_OK, "i4:-1"},
        {"bool to bstr", make_bool(false), VT_BSTR, S_OK, "bstr:0"},
        {"i4 to bool", make_i4(5), VT_BOOL, S_OK, "bool:true"},
        {"bstr to i4", com::Variant(u" 123 "), VT_I4, S_OK, "i4:123"},
        {"bstr to r8", com::Variant(u"-1.25"), VT_R8, S_OK, "r8:-1.250000"},
        {"bstr not a number", com::Variant(u"12abc"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"empty bstr to i4", com::Variant(u""), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"bstr overflows i2", com::Variant(u"70000"), VT_I2, DISP_E_OVERFLOW, ""},
        {"bstr True to bool", com::Variant(u"true"), VT_BOOL, S_OK, "bool:true"},
        {"bstr False to bool", com::Variant(u"FALSE"), VT_BOOL, S_OK, "bool:false"},
        {"empty to bstr", com::Variant(), VT_BSTR, S_OK, "bstr:"},
        {"empty to i4", com::Variant(), VT_I4, S_OK, "i4:0"},
        {"bstr to dispatch", com::Variant(u"x"), VT_DISPATCH, DISP_E_TYPEMISMATCH, ""},
        {"i4 to byref target", make_i4(1), VT_I4 | VT_BYREF, DISP_E_BADVARTYPE, ""},
    };
    for (const ConversionCase& c : cases) {
        // A new destination for each row starts as VT_EMPTY, so a failed conversion that wrote to
        // it would show.
        com::Variant out;
        HRESULT hr = VariantChangeType(&out, &c.source, 0, c.target);
        EXPECT_EQ(hr, c.result) << c.label;
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(describe(out), c.expected) << c.label;
        } else {
            EXPECT_EQ(out.vt, VT_EMPTY) << c.label << ": destination untouched on failure";
        }
    }
}

TEST(VariantChangeType, AlphaBoolAndNullBstr) {
    VARIANT yes = make_bool(true);
    com::Variant out;
    // The flag selects words for a boolean; without it the table expects "0" for false.
    ASSERT_EQ(VariantChangeType(&out, &yes, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(describe(out), "bstr:True");
    // A null BSTR converts as the empty text.
    VARIANT null_text;
    VariantInit(&null_text);
    null_text.vt = VT_BSTR;
    null_text.bstrVal = nullptr;
    com::Variant copy;
    ASSERT_EQ(VariantChangeType(&copy, &null_text, 0, VT_BSTR), S_OK);
    EXPECT_EQ(copy.bstrVal, nullptr) << "same type: a copy, null stays null";
    // Converting to another type reads null as empty text, which is no number, so the result
    // matches the table's row for an empty BSTR.
    EXPECT_EQ(VariantChangeType(&copy, &null_text, 0, VT_I4), DISP_E_TYPEMISMATCH);
}

TEST(VariantChangeType, ByReferenceSourceAndInPlace) {
    LONG target = 77;
    VARIANT ref;
    VariantInit(&ref);
    // The VARIANT holds only the address of target. The conversion has to read the 77 through it.
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &target;
    com::Variant out;
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(describe(out), "bstr:77");

    // In place: the BSTR is replaced by the number (and freed; the sanitizer build checks).
    com::Variant text(u"12");
    // Source and destination are the same object, so the number must be read from the text before
    // the BSTR is released.
    ASSERT_EQ(VariantChangeType(&text, &text, 0, VT_I4), S_OK);
    EXPECT_EQ(describe(text), "i4:12");
    // In place and failing: unchanged.
    com::Variant bad(u"nope");
    // The old BSTR may be given up only once the conversion has succeeded.
    EXPECT_EQ(VariantChangeType(&bad, &bad, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(describe(bad), "bstr:nope");
}

TEST(Variant, CopyIsDeepAndClearFrees) {
    // Two elements with indexes 0 and 1. Only index 1 is set, so the copy also has to cope with a
    // null BSTR at index 0.
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 2);
    LONG i = 1;
    BSTR b = SysAllocString(u"two");
    ASSERT_EQ(SafeArrayPutElement(array, &i, b), S_OK);
    // SafeArrayPutElement stored its own copy of the text, so this one is still the caller's to
    // free. SafeArrayGetElement below likewise returns a copy that the caller frees.
    SysFreeString(b);
    com::Variant original = com::Variant::from_array(array);
    com::Variant copy(original);
    ASSERT_EQ(copy.vt, VT_ARRAY | VT_BSTR);
    // Different array pointers show that the elements were duplicated, not shared.
    EXPECT_NE(copy.parray, original.parray);
    BSTR element = nullptr;
    ASSERT_EQ(SafeArrayGetElement(copy.parray, &i, &element), S_OK);
    EXPECT_EQ(std::u16string(element), u"two");
    SysFreeString(element);

    VARIANT unknown_type;
    VariantInit(&unknown_type);
    // Not a valid type, so neither clearing nor copying can know what the value holds; both must
    // refuse it.
    unknown_type.vt = 0x0FFF;
    EXPECT_EQ(VariantClear(&unknown_type), DISP_E_BADVARTYPE);
    VARIANT target;
    VariantInit(&target);
    EXPECT_EQ(VariantCopy(&target, &unknown_type), DISP_E_BADVARTYPE);
}

TEST(Variant, WrapperConversionsRaiseAutomationErrors) {
    EXPECT_EQ(com::Variant(u"41").as_long(), 41);
    EXPECT_TRUE(com::Variant(short(-1)).as_bool());
    try {
        // The wrapper turns the failed HRESULT into an exception. FAIL() is reached only when
        // nothing was thrown.
        com::Variant(u"x").as_long();
        FAIL() << "no error";
    } catch (const com::AutomationError& e) {
        EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
    }
    // An omitted optional argument is passed as this error code, which the callee recognises.
    EXPECT_EQ(com::Variant::missing().scode, DISP_E_PARAMNOTFOUND);
}

}  // namespace
