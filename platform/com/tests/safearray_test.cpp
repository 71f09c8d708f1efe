/*
 * Exercises the SAFEARRAY functions: resizing, locking, bounds checks, ownership of elements and
 * the memory layout of two dimensions. Two helpers carry the resize tests, one building a vector
 * of short strings and the other reading a vector back as text. Elements are copied on the way in
 * and on the way out, so the code frees its own strings after each call. A lock blocks resizing
 * and destruction, so each one taken is given back before the array is destroyed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "com/safearray.h"
#include "com/variant_value.h"

namespace {

// A VT_BSTR vector from lower bound `lower` holding "e0", "e1", ...
SAFEARRAY* texts(LONG lower, ULONG count) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, lower, count);
    for (ULONG k = 0; k < count; ++k) {
        LONG index = lower + LONG(k);
        // The number is a single character, so the texts are proper digits for up to ten elements.
        std::u16string text = u"e" + std::u16string(1, char16_t(u'0' + k));
        BSTR b = SysAllocString(text.c_str());
        EXPECT_EQ(SafeArrayPutElement(a, &index, b), S_OK);
        // The array stored a copy, so the local string is still owned here.
        SysFreeString(b);
    }
    return a;
}

std::vector<std::u16string> contents(SAFEARRAY* a) {
    // These starting values make the loop run zero times if the bounds cannot be read. An empty
    // array gives the same effect, as its upper bound is one below its lower.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(a, 1, &lower);
    SafeArrayGetUBound(a, 1, &upper);
    std::vector<std::u16string> out;
    for (LONG i = lower; i <= upper; ++i) {
        BSTR b = nullptr;
        EXPECT_EQ(SafeArrayGetElement(a, &i, &b), S_OK);
        // Elements never assigned come back as a null BSTR and are shown as "<null>". The others
        // are fresh copies, freed on the next line.
        out.push_back(b ? std::u16string(b) : u"<null>");
        SysFreeString(b);
    }
    return out;
}

TEST(SafeArrayRedim, KeepsLowerBoundZeroFillsGrowthAndFreesDropped) {
    struct Case {
        LONG lower;
        ULONG from;
        ULONG to;
        std::vector<std::u16string> expected;
    };
    // The second case holds indexes 5 to 7 and keeps just 5. The third starts at -2 and shrinks to
    // nothing, and the fourth grows from nothing, so both of its elements are null.
    const Case cases[] = {
        {0, 2, 4, {u"e0", u"e1", u"<null>", u"<null>"}},
        {5, 3, 1, {u"e0"}},
        {-2, 3, 0, {}},
        {1, 0, 2, {u"<null>", u"<null>"}},
        {0, 3, 3, {u"e0", u"e1", u"e2"}},
    };
    for (const Case& c : cases) {
        SAFEARRAY* a = texts(c.lower, c.from);
        SAFEARRAYBOUND bound{c.to, 1000};  // the new lower bound is ignored
        ASSERT_EQ(SafeArrayRedim(a, &bound), S_OK);
        LONG lower = 0;
        ASSERT_EQ(SafeArrayGetLBound(a, 1, &lower), S_OK);
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(contents(a), c.expected) << "from " << c.from << " to " << c.to;
        EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    }
}

TEST(SafeArrayRedim, RefusedWhileLocked) {
    SAFEARRAY* a = texts(0, 2);
    ASSERT_EQ(SafeArrayLock(a), S_OK);
    SAFEARRAYBOUND bound{10, 0};
    EXPECT_EQ(SafeArrayRedim(a, &bound), DISP_E_ARRAYISLOCKED);
    // A refused destroy leaves the array intact, so the calls that follow can go on using it.
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnlock(a), S_OK);
    // The single lock is already released, so a second unlock has nothing to undo and reports an
    // error.
    EXPECT_EQ(SafeArrayUnlock(a), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayRedim(a, &bound), S_OK);
    EXPECT_EQ(contents(a).size(), 10u);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(SafeArray, ElementAccessOutOfRange) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_I4, 1, 3);
    // The valid indexes are 1 to 3, so 0 and 4 lie just outside on either side.
    for (LONG index : {0L, 4L, -1L, 1000000L}) {
        LONG i = LONG(index);
        LONG value = 7;
        EXPECT_EQ(SafeArrayGetElement(a, &i, &value), DISP_E_BADINDEX) << index;
        EXPECT_EQ(value, 7) << "untouched";
        EXPECT_EQ(SafeArrayPutElement(a, &i, &value), DISP_E_BADINDEX) << index;
    }
    LONG upper = 0;
    EXPECT_EQ(SafeArrayGetUBound(a, 1, &upper), S_OK);
    EXPECT_EQ(upper, 3);
    // Dimensions are counted from 1, and this array has one.
    EXPECT_EQ(SafeArrayGetUBound(a, 2, &upper), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetDim(a), 1u);
    SafeArrayDestroy(a);
}

TEST(SafeArray, VariantElementsAreCopiesAndDestroyClearsThem) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    VARTYPE vt = VT_EMPTY;
    ASSERT_EQ(SafeArrayGetVartype(a, &vt), S_OK);
    EXPECT_EQ(vt, VT_VARIANT);
    com::Variant text(u"kept");
    LONG i = 0;
    ASSERT_EQ(SafeArrayPutElement(a, &i, &text), S_OK);
    text = com::Variant(u"changed");  // the array holds its own copy
    com::Variant got;
    ASSERT_EQ(SafeArrayGetElement(a, &i, got.put()), S_OK);
    EXPECT_EQ(got.as_bstr().str(), u"kept");
    // Overwriting frees the previous element (the sanitizer build checks).
    ASSERT_EQ(SafeArrayPutElement(a, &i, &text), S_OK);

    SAFEARRAY* copy = nullptr;
    // The copy gets elements of its own, so both arrays have to be destroyed.
    ASSERT_EQ(SafeArrayCopy(a, &copy), S_OK);
    ASSERT_EQ(SafeArrayGetElement(copy, &i, got.put()), S_OK);
    EXPECT_EQ(got.as_bstr().str(), u"changed");
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
}

TEST(SafeArray, MultipleDimensionsIndexFirstDimensionFastest) {
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 1}};  // dimension 1: 0..1, dimension 2: 1..3
    SAFEARRAY* a = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(a, nullptr);
    for (LONG j = 1; j <= 3; ++j)
        for (LONG i = 0; i <= 1; ++i) {
            // The index of dimension 1 comes first in idx, followed by that of dimension 2.
            LONG idx[2] = {i, j};
            LONG value = 10 * j + i;
            ASSERT_EQ(SafeArrayPutElement(a, idx, &value), S_OK);
        }
    LONG* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(a, reinterpret_cast<void**>(&data)), S_OK);
    // Each value encodes its position as 10 * j + i. Memory holds (0,1), (1,1), (0,2), that is 10,
    // 11, 20, so the first index varies fastest.
    EXPECT_EQ(data[0], 10);
    EXPECT_EQ(data[1], 11);
    EXPECT_EQ(data[2], 20);
    // Accessing the data locks the array, and without this call the destroy at the end would be
    // refused.
    SafeArrayUnaccessData(a);
    LONG lower = 0;
    EXPECT_EQ(SafeArrayGetLBound(a, 2, &lower), S_OK);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(SafeArrayCreate(0x0FFF, 1, bounds), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, bounds), nullptr);
    SafeArrayDestroy(a);
}

}  // namespace
