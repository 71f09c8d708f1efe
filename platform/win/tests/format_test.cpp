#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/format.h"
#include "win/text.h"

namespace {

using win::FormatArg;

TEST(Format, Conversions) {
    const char16_t* wide = u"w\u00e9de";
    struct Case {
        const char* format;
        std::vector<FormatArg> args;
        const char* expected;
    };
    // A few expectations need working out. 70000 under %hd wraps to 70000 - 65536 = 4464; %05d
    // counts the sign, so -42 becomes -0042; the unknown %q loses its percent sign and takes no
    // argument. Literals are split after \xa9 because the hex escape would otherwise swallow the
    // following "de".
    const std::vector<Case> cases = {
        {"plain", {}, "plain"},
        {"%s|%ws|%S|%ls", {"narrow", wide, wide, wide}, "narrow|w\xc3\xa9" "de|w\xc3\xa9" "de|w\xc3\xa9" "de"},
        {"%d %i %u", {-5, 7, 4000000000u}, "-5 7 4000000000"},
        {"%x %X %#x %08X", {255, 255, 255, 0xBEEF}, "ff FF 0xff 0000BEEF"},
        {"%5d|%-5d|%05d|%.3d", {42, 42, -42, 7}, "   42|42   |-0042|007"},
        {"%ld %lu %hd %I64d", {123L, 4000000000UL, 70000, -9000000000LL}, "123 4000000000 4464 -9000000000"},
        {"%c%c%wc", {'a', 66, u'\u00e9'}, "aB\xc3\xa9"},
        {"%.3s|%6s|%-6s|", {"abcdef", "ab", "ab"}, "abc|    ab|ab    |"},
        {"100%% %q", {}, "100% q"},
        {"null: %s %ws", {static_cast<const char*>(nullptr), static_cast<const char16_t*>(nullptr)}, "null: (null) (null)"},
        {"%p", {reinterpret_cast<const void*>(0xAB)}, "00000000000000AB"},
        {"end %", {}, "end "},
    };
    for (const auto& c : cases) {
        auto r = win::format_narrow(c.format, c.args);
        EXPECT_EQ(r.text, c.expected) << c.format;
        EXPECT_TRUE(r.ok()) << c.format;
        // Each argument must be consumed exactly once, which also shows that %% and %q consume
        // none.
        EXPECT_EQ(r.arguments_used, c.args.size()) << c.format;
    }
    // In a wide format plain %s takes wide text and %hs narrow; in a narrow format %s is narrow
    // and %ws wide.
    EXPECT_EQ(win::format(u"%s and %hs", {u"wide", "narrow"}), u"wide and narrow");
}

TEST(Format, HostileArguments) {
    // A conversion inside an argument is copied, never interpreted.
    auto r = win::format_narrow("Cannot open %ws: %s", std::vector<FormatArg>{u"%s%s%n%x", "%d%p"});
    EXPECT_EQ(r.text, "Cannot open %s%s%n%x: %d%p");
    EXPECT_TRUE(r.ok());

    struct Case {
        const char* format;
        std::vector<FormatArg> args;
        const char* expected;
        std::size_t mismatches;
    };
    // A conversion without a fitting argument prints nothing and adds one to the mismatches, while
    // the text around it is kept. Surplus arguments are not counted.
    const std::vector<Case> cases = {
        {"a %s b %s c", {"one"}, "a one b  c", 1},           // too few arguments
        {"%s %s %s", {}, "  ", 3},
        {"%d!", {"text"}, "!", 1},                          // text for a number
        {"[%s]", {42}, "[]", 1},                            // number for a text
        {"[%s]", {reinterpret_cast<const void*>(0x10)}, "[]", 1},  // a pointer is not a text
        {"%p", {"text"}, "", 1},
        {"%c", {"text"}, "", 1},
        {"%d %d", {1, 2, 3}, "1 2", 0},                     // extra arguments are left alone
    };
    for (const auto& c : cases) {
        auto res = win::format_narrow(c.format, c.args);
        EXPECT_EQ(res.text, c.expected) << c.format;
        EXPECT_EQ(res.mismatches, c.mismatches) << c.format;
    }
}

TEST(Format, OutputIsBounded) {
    std::string long_text(5000, 'x');
    auto r = win::format_narrow("<%s>", std::vector<FormatArg>{long_text});
    // The limit includes room for the terminator, so the text itself stops one short of it.
    EXPECT_EQ(r.text.size(), win::kFormatLimit - 1);
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.text.substr(0, 2), "<x");

    // A huge width is bounded too.
    r = win::format_narrow("%999999999d", std::vector<FormatArg>{1});
    EXPECT_EQ(r.text.size(), win::kFormatLimit - 1);
    EXPECT_TRUE(r.truncated);

    // The cut never splits a character.
    std::u16string euros(600, u'\u20ac');   // 3 bytes each in UTF-8
    r = win::format_narrow("%ws", std::vector<FormatArg>{euros});
    // Each euro sign takes three bytes, so a length divisible by three means that the cut fell
    // between characters.
    EXPECT_EQ(r.text.size() % 3, 0u);
    bool valid = false;
    win::utf8_to_utf16(r.text, &valid);
    EXPECT_TRUE(valid);
    std::u16string smiles;
    for (int i = 0; i < 600; ++i) smiles += u"\U0001F600";
    auto w = win::format_wide(u"%s", std::vector<FormatArg>{smiles});
    // Every character here takes two units. The last free unit cannot hold a whole pair and stays
    // unused, hence one less than the usual limit - 1.
    EXPECT_EQ(w.wide_text.size(), win::kFormatLimit - 2) << "no half surrogate pair at the end";

    // A small limit, and no output at all.
    EXPECT_EQ(win::format_narrow("abcdef", {}, 4).text, "abc");
    // A limit of 0 has no room even for a terminator and must not wrap around when one is
    // subtracted.
    EXPECT_EQ(win::format_narrow("abcdef", {}, 0).text, "");

    char buffer[win::kFormatLimit];
    EXPECT_EQ(wsprintfA(buffer, "%s=%d", "n", 5), 3);
    EXPECT_STREQ(buffer, "n=5");
    // Both conversions find no argument and print nothing, but the buffer must still be
    // terminated.
    EXPECT_EQ(wsprintfA(buffer, "%s%s"), 0) << "no arguments at all";
    EXPECT_STREQ(buffer, "");
    char16_t wbuffer[win::kFormatLimit];
    EXPECT_EQ(wsprintfW(wbuffer, u"%s/%hs", u"w", "n"), 3);
    EXPECT_EQ(std::u16string(wbuffer), u"w/n");
}

}  // namespace
