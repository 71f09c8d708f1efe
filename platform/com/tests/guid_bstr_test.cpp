/*
 * Checks the text form of GUIDs and the behaviour of BSTR strings, each test standing alone with
 * no shared state but one constant GUID. The GUID tests print that constant, parse it back in
 * lower case, and then feed the parsers texts that each break the form in one place. The BSTR
 * tests call the raw Sys* functions and free by hand what they allocate, and the last one moves on
 * to the com::Bstr wrapper.
 */
#include <gtest/gtest.h>

#include "com/bstr.h"
#include "com/bstr_text.h"
#include "com/guid.h"

namespace {

constexpr GUID kSample = com::guid("{01234567-89AB-CDEF-0123-456789ABCDEF}");

TEST(Guid, PrintsAndParsesTheRegistryForm) {
    OLECHAR text[39];
    // The form has 32 hex digits, 4 hyphens and 2 braces, 38 characters, and the returned count
    // includes the terminator. A buffer of 38 is therefore one short and yields 0.
    ASSERT_EQ(StringFromGUID2(kSample, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{01234567-89AB-CDEF-0123-456789ABCDEF}");
    EXPECT_EQ(StringFromGUID2(kSample, text, 38), 0);

    CLSID parsed;
    ASSERT_EQ(CLSIDFromString(u"{01234567-89ab-cdef-0123-456789abcdef}", &parsed), S_OK);
    EXPECT_TRUE(IsEqualGUID(parsed, kSample));
    EXPECT_EQ(kSample.Data1, 0x01234567u);
    EXPECT_EQ(kSample.Data4[7], 0xEF);
}

TEST(Guid, MalformedTextsAreRefused) {
    const char16_t* malformed[] = {
        u"",
        u"01234567-89AB-CDEF-0123-456789ABCDEF",     // no braces
        u"{01234567-89AB-CDEF-0123-456789ABCDE}",    // short
        u"{01234567-89AB-CDEF-0123-456789ABCDEFF}",  // long
        u"{01234567+89AB-CDEF-0123-456789ABCDEF}",   // wrong separator
        u"{0123456G-89AB-CDEF-0123-456789ABCDEF}",   // not hex
        u"{01234567-89AB-CDEF-0123-456789ABCDEF",    // unclosed
        u"{\u00e9\u00e9234567-89AB-CDEF-0123-456789ABCDEF}",
    };
    for (std::size_t k = 0; k < std::size(malformed); ++k) {
        const char16_t* text = malformed[k];
        // Starting from a non-null GUID makes the GUID_NULL check below prove that a failed parse
        // overwrites its output.
        CLSID clsid = kSample;
        EXPECT_EQ(CLSIDFromString(text, &clsid), CO_E_CLASSSTRING) << "text index " << k;
        EXPECT_TRUE(IsEqualGUID(clsid, GUID_NULL));
        IID iid;
        EXPECT_EQ(IIDFromString(text, &iid), E_INVALIDARG);
    }
    EXPECT_EQ(CLSIDFromString(nullptr, nullptr), E_INVALIDARG);
}

TEST(Bstr, LengthsNullAndEmpty) {
    struct Case {
        const char16_t* text;
        UINT length;
    };
    const Case cases[] = {{u"", 0}, {u"a", 1}, {u"hello", 5}, {u"\u00e9t\u00e9", 3}};
    for (const Case& c : cases) {
        BSTR b = SysAllocString(c.text);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(SysStringLen(b), c.length);
        // Two bytes per character with the terminator left out, so "hello" gives 10.
        EXPECT_EQ(SysStringByteLen(b), c.length * 2);
        EXPECT_EQ(b[c.length], 0) << "terminated";
        SysFreeString(b);
    }
    EXPECT_EQ(SysAllocString(nullptr), nullptr);  // null stays null
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Bstr, EmbeddedNulsZeroFillAndReallocation) {
    // The count is passed explicitly, so the nul in the middle is copied as data instead of ending
    // the string.
    BSTR b = SysAllocStringLen(u"a\0b", 3);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(b[2], u'b');
    BSTR zeros = SysAllocStringLen(nullptr, 4);
    EXPECT_EQ(SysStringLen(zeros), 4u);
    EXPECT_EQ(zeros[3], 0);
    // Reallocating from the string itself must not read freed memory.
    ASSERT_TRUE(SysReAllocString(&b, b + 2));
    EXPECT_EQ(std::u16string(b), u"b");
    // A null source frees the old string and leaves b null, which is why b is not freed at the
    // end.
    ASSERT_TRUE(SysReAllocString(&b, nullptr));
    EXPECT_EQ(b, nullptr);
    EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
    SysFreeString(zeros);
    BSTR odd = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(odd), 3u);
    SysFreeString(odd);
}

TEST(Bstr, WrapperKeepsNullDistinctFromEmpty) {
    com::Bstr null_text;
    com::Bstr empty(u"");
    EXPECT_TRUE(null_text.is_null());
    EXPECT_FALSE(empty.is_null());
    EXPECT_FALSE(null_text == empty);
    com::Bstr copy = empty;
    EXPECT_FALSE(copy.is_null());
    // Six UTF-8 bytes become four UTF-16 units, since each two-byte sequence encodes one
    // character.
    EXPECT_EQ(com::Bstr::from_utf8("gr\xc3\xbc\xc3\x9f").str(), u"gr\u00fc\u00df");
    EXPECT_EQ(com::Bstr(u"abc").utf8(), "abc");
}

}  // namespace
