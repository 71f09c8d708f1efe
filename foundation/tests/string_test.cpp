// Handles, bodies and GCL_String: sharing, copy on write, the capacity rule,
// the core editor's aliasing cases, searches, line ends, hashing and streams.
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <sstream>
#include <string>

#include "foundation/gcl_string.h"
#include "foundation/handle_list.h"

namespace {

// Checks the reference-counted handle layer and the string class built on it, mostly through small
// tables of inputs and expected results. A handle shares its body with its copies, and an edit
// must detach from a shared body first, so many tests compare body pointers, data pointers or
// reference counts rather than text alone. Emptiness has two forms, the shared empty body and no
// body at all, and the tests pin down where each arises and that they compare equal. This helper
// copies by length, so embedded zero bytes survive into the comparison.
std::string str(const GCL_String& s) { return std::string(s.c_str(), s.length()); }

// A body that counts its deletions, to see releases happen exactly once.
struct CountedBody : GCL_Body {
    explicit CountedBody(int* deaths) : deaths(deaths) {}
    ~CountedBody() override { ++*deaths; }
    bool is_null() const override { return false; }
    bool is_equal(const GCL_Body* other) const override { return other == this; }
    int* deaths;
};

TEST(Handle, EachHandleReleasesItsBodyOnce) {
    int deaths = 0;
    {
        GCL_Handle<CountedBody> a(new CountedBody(&deaths));
        EXPECT_EQ(a.rep()->refcount(), 1);
        {
            GCL_Handle<CountedBody> b(a);
            GCL_HandleBase c(b);
            // One count each for a, b and c, even though c is a base handle without the body's
            // type. When b and c go, the count falls back to 1 with no deletion.
            EXPECT_EQ(a.rep()->refcount(), 3);
            // An assignment that released the old body before taking the new one could delete it
            // here if this were the last handle.
            c = c;  // self-assignment keeps the body
            EXPECT_EQ(a.rep()->refcount(), 3);
        }
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(a.rep()->refcount(), 1);
        // Handle a was the only holder, so the first body's count reaches 0 and it is deleted at
        // once. The second body dies with a at the end of the scope, making two deaths.
        a.set_rep(new CountedBody(&deaths));  // the old body goes
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 2);
}

TEST(Handle, EqualityAndNullness) {
    GCL_HandleBase none;
    GCL_String empty_shared;           // the shared empty body
    // Both ways of being empty count as null, but only the default constructor gives a body. Code
    // that reads body() directly must therefore be ready for a null pointer from an empty string.
    GCL_String empty_none("");         // no body
    GCL_String abc("abc"), abc2("abc"), abd("abd");
    EXPECT_TRUE(none.is_null());
    EXPECT_TRUE(empty_shared.is_null());
    EXPECT_TRUE(empty_none.is_null());
    EXPECT_EQ(empty_none.body(), nullptr);
    EXPECT_NE(empty_shared.body(), nullptr);
    // Two empty strings are equal however they hold their emptiness.
    EXPECT_TRUE(empty_shared == empty_none);
    EXPECT_TRUE(abc == abc2);
    EXPECT_TRUE(abc != abd);
    EXPECT_TRUE(abc != none);
    // Bodies of different classes never compare equal.
    int deaths = 0;
    GCL_Handle<CountedBody> other(new CountedBody(&deaths));
    // The cast selects the comparison of plain handles, which goes by the bodies and not by string
    // contents.
    EXPECT_FALSE(static_cast<const GCL_HandleBase&>(abc) == other);
}

TEST(Handle, CastBackFromHandleList) {
    GCL_HandleList list(4);
    list.append(GCL_String("one"));
    int deaths = 0;
    list.append(GCL_Handle<CountedBody>(new CountedBody(&deaths)));
    GCL_String first = list.get<GCL_String>(0);
    EXPECT_EQ(str(first), "one");
    // The temporary appended to the list is gone by now, so the two counts are the list's item and
    // first.
    EXPECT_EQ(first.rep()->refcount(), 2);  // shared with the list's item
    // A cast to the wrong handle type yields a handle without a body instead of failing, so a
    // caller can test body() to learn whether the item was a string.
    EXPECT_EQ(list.get<GCL_String>(1).body(), nullptr);  // not a string body
}

TEST(StringConstruction, EmptyFormsAndCapacities) {
    EXPECT_EQ(GCL_String().capacity(), 8u);
    EXPECT_EQ(GCL_String().length(), 0u);
    EXPECT_STREQ(GCL_String(nullptr).c_str(), "");
    EXPECT_EQ(GCL_String(nullptr).body(), nullptr);
    EXPECT_EQ(GCL_String().compare(GCL_String("")), 0);

    struct Case { unsigned length; unsigned capacity; };
    // The rows fit a rule that counts the terminator, n = length + 1, and rounds down: below 64 it
    // is doubled with at least 8 (10 gives 2 * 11 = 22), at 64 and 101 it grows by half (96 and
    // 151), and at 301 by a quarter (376). So length 62 gets 126 while the longer 63 gets just 96.
    for (const Case c : {Case{1, 8}, Case{3, 8}, Case{10, 22}, Case{63, 96}, Case{62, 126}, Case{100, 151}, Case{300, 376}}) {
        GCL_String s(std::string(c.length, 'x').c_str());
        EXPECT_EQ(s.capacity(), c.capacity) << c.length;
    }
    EXPECT_EQ(str(GCL_String('z', 3)), "zzz");
    EXPECT_EQ(GCL_String('z', 0).body(), nullptr);
    EXPECT_EQ(str(GCL_String("hello", 2)), "he");
    GCL_String base("hello");
    // Taking the whole string shares the body of base rather than copying its text.
    EXPECT_EQ(GCL_String(base, GCL_String::npos).body(), base.body());
    EXPECT_EQ(str(GCL_String(base, 3)), "hel");
}

TEST(StringEditing, CopyOnWrite) {
    GCL_String shared;
    GCL_String s;
    // Both default strings start on the one shared empty body. Appending in place would make every
    // other default string read "abc", so s has to get a body of its own first.
    s.append("abc");
    EXPECT_EQ(s.capacity(), 8u);
    EXPECT_EQ(shared.length(), 0u);  // the shared empty body stays empty
    GCL_String copy(s);
    EXPECT_EQ(s.rep()->refcount(), 2);
    copy.append("d");
    EXPECT_EQ(str(s), "abc");
    EXPECT_EQ(str(copy), "abcd");
    // put_char and set_char must not write through a shared body.
    GCL_String twin(copy);
    // The first edit detaches twin from copy; the second then finds an unshared body and still
    // must leave copy untouched.
    twin.put_char(0, 'X');
    twin.set_char(1, 'Y');
    EXPECT_EQ(str(copy), "abcd");
    EXPECT_EQ(str(twin), "XYcd");
    // put_char accepts the position equal to the length and grows the string by one. set_char at
    // that position leaves the text alone, as the out-of-range table shows.
    twin.put_char(4, '!');  // at the length: appends
    EXPECT_EQ(str(twin), "XYcd!");
}

TEST(StringEditing, InPlaceWhenUnsharedAndRoomy) {
    GCL_String s("abc");
    const char* data = s.c_str();
    // Capacity includes the terminator: 3 + 4 = 7 characters and the zero byte fill the 8 bytes
    // exactly, so the buffer stays where it is. One more character needs 9 and forces a move.
    s.append("defg");  // 7 < capacity 8
    EXPECT_EQ(s.c_str(), data);
    s.append("h");  // 8 needs room for the terminator too
    EXPECT_NE(s.c_str(), data);
    EXPECT_EQ(str(s), "abcdefgh");
}

TEST(StringEditing, SelfAliasing) {
    GCL_String s("ab");
    s.append(s);
    EXPECT_EQ(str(s), "abab");
    GCL_String t("ab");
    t.append(t, 1);
    EXPECT_EQ(str(t), "aba");
    GCL_String u("xyz");
    // The source is the string being edited, and the insertion shifts its tail "yz". Reading the
    // source after that shift would copy the wrong characters; the right result is x + xyz + yz.
    u.insert(1, u);
    EXPECT_EQ(str(u), "xxyzyz");
    GCL_String v("hello world");
    // Reserving ahead gives the edits below room in the present buffer, so the source pointers
    // refer to the very memory being changed.
    v.reserve(64);
    v.replace(0, 5, v.c_str() + 6, 5);  // source inside the string itself
    EXPECT_EQ(str(v), "world world");
    // The source ends at the string's own terminator, which the append overwrites with its first
    // character. The source length therefore has to be settled before copying starts.
    v.append(v.c_str() + 6);
    EXPECT_EQ(str(v), "world worldworld");
}

TEST(StringEditing, EditTable) {
    struct Case {
        const char* name;
        // Lambdas without captures convert to plain function pointers. Each one returns a
        // std::string copy, because the GCL_String it edits is local and gone when the comparison
        // runs.
        std::string (*edit)();
        const char* expected;
    };
    // Counts that run past the end are cut to what is there: erase(4, 100) on six characters
    // removes two. strip_cr drops each carriage return, including the lone one before c, while
    // to_crlf leaves an existing pair alone and does not turn it into two carriage returns and a
    // newline.
    const Case cases[] = {
        {"erase middle", [] { GCL_String s("abcdef"); return str(s.erase(1, 2)); }, "adef"},
        {"erase beyond", [] { GCL_String s("abcdef"); return str(s.erase(4, 100)); }, "abcd"},
        {"replace grow", [] { GCL_String s("abc"); return str(s.replace(1, 1, GCL_String("XYZ"))); }, "aXYZc"},
        {"replace cut remove", [] { GCL_String s("abc"); return str(s.replace(1, 99, GCL_String("Q"))); }, "aQ"},
        {"insert front", [] { GCL_String s("bc"); return str(s.insert(0, GCL_String("a"))); }, "abc"},
        {"insert partial", [] { GCL_String s("ad"); return str(s.insert(1, GCL_String("bcx"), 2)); }, "abcd"},
        {"append fill", [] { GCL_String s("a"); return str(s.append('-', 3)); }, "a---"},
        {"append null", [] { GCL_String s("a"); return str(s.append(static_cast<const char*>(nullptr))); }, "a"},
        {"assign part", [] { GCL_String s("zz"); return str(s.assign(GCL_String("hello"), 4)); }, "hell"},
        {"assign fill", [] { GCL_String s("zz"); return str(s.assign('q', 2)); }, "qq"},
        {"substr rest", [] { return str(GCL_String("abcdef").substr(2)); }, "cdef"},
        {"substr huge count", [] { return str(GCL_String("abcdef").substr(2, 0x7ffffff0)); }, "cdef"},
        {"strip_cr", [] { GCL_String s("a\r\nb\rc"); return str(s.strip_cr()); }, "a\nbc"},
        {"to_crlf", [] { GCL_String s("a\r\nb\nc"); return str(s.to_crlf()); }, "a\r\nb\r\nc"},
        {"to_crlf ends", [] { GCL_String s("\n\n"); return str(s.to_crlf()); }, "\r\n\r\n"},
        {"style chars", [] { GCL_String s("a\001b\004c"); return str(s.strip_style_chars()); }, "abc"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.edit(), c.expected) << c.name;
}

TEST(StringEditing, OutOfRangePositionsStayInsideTheText) {
    struct Case {
        const char* name;
        std::string (*edit)();
        const char* expected;
    };
    // A start beyond the end is treated as the end, so insert at 9 and replace at 7 both append to
    // "abc". Reads and erasures from there find nothing, and a null text stays empty whatever
    // count comes with it.
    const Case cases[] = {
        {"substr past end", [] { return str(GCL_String("abc").substr(9, 2)); }, ""},
        {"erase past end", [] { GCL_String s("abc"); return str(s.erase(9, 2)); }, "abc"},
        {"insert past end", [] { GCL_String s("abc"); return str(s.insert(9, GCL_String("d"))); }, "abcd"},
        {"append long count", [] { GCL_String s("a"); return str(s.append(GCL_String("bc"), 99)); }, "abc"},
        {"replace far", [] { GCL_String s("abc"); return str(s.replace(7, 7, GCL_String("Z"))); }, "abcZ"},
        {"set_char past end", [] { GCL_String s("abc"); return str(s.set_char(3, 'x')); }, "abc"},
        {"null text with count", [] { return str(GCL_String(static_cast<const char*>(nullptr), 5)); }, ""},
        {"prefix longer than text", [] { return str(GCL_String(GCL_String("ab"), 5)); }, "ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.edit(), c.expected) << c.name;
    char buffer[4];
    // Start 7 lies beyond the three characters, so nothing is copied and the uninitialized buffer
    // is not looked at afterwards.
    EXPECT_EQ(GCL_String("abc").copy_out(buffer, 4, 7), 0u);
    EXPECT_EQ(GCL_String("abc").char_at(9), '\0');
}

TEST(StringEditing, EmptyResultsHoldNoBody) {
    GCL_String s("abc");
    // Without a count, erase removes everything from the position on. Erasing it all leaves the
    // string with no body, not with an empty one.
    s.erase(0);
    EXPECT_EQ(s.body(), nullptr);
    GCL_String t("\r\r");
    t.strip_cr();
    EXPECT_EQ(t.length(), 0u);
    GCL_String u("abc"), out;
    // extract cuts the string in two: the part from position 1 moves to out and u keeps what came
    // before.
    u.extract(out, 1, GCL_String::npos);
    EXPECT_EQ(str(u), "a");
    EXPECT_EQ(str(out), "bc");
    GCL_String w("x");
    w.reserve(0);
    EXPECT_EQ(w.length(), 1u);
    // A reserve below the present need must not cut the text: one character and its terminator
    // require 2.
    EXPECT_GE(w.capacity(), 2u);
}

TEST(StringReading, CopyOutCharAtCompare) {
    GCL_String s("hello");
    char buffer[8] = "-------";
    EXPECT_EQ(s.copy_out(buffer, 3, 1), 3u);
    // copy_out writes the three characters and no terminator, which the untouched dash in the
    // fourth place proves. Callers who need a C string must add the zero themselves.
    EXPECT_EQ(std::string(buffer, 4), "ell-");
    EXPECT_EQ(s.char_at(5), '\0');
    struct Case { const char* a; const char* b; int expected; };
    // Results are exactly -1, 0 or 1, so callers may compare against those values. The \xff row
    // needs bytes compared as unsigned; as signed char it would be -1 and sort before "a".
    for (const Case c : {Case{"a", "b", -1}, Case{"b", "a", 1}, Case{"ab", "a", 1}, Case{"", "a", -1},
                         Case{"\xff", "a", 1}, Case{"same", "same", 0}})
        EXPECT_EQ(GCL_String(c.a).compare(GCL_String(c.b)), c.expected) << c.a << " vs " << c.b;
}

TEST(StringSearch, ForwardAndBackward) {
    // Texts are in the process code page; the multibyte cases need UTF-8.
    const std::string saved_locale = std::setlocale(LC_CTYPE, nullptr);
    // A failed setlocale leaves the locale as it was, so returning here without the restore at the
    // end is harmless. The table loop uses EXPECT so that the restore is reached.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    const unsigned npos = GCL_String::npos;
    struct Case {
        const char* text;
        const char* what;
        unsigned at;
        unsigned (GCL_String::*op)(const GCL_String&, unsigned) const;
        unsigned expected;
    };
    // Backward searches take the position as the last allowed start: "bc" from 3 in "abcabc" skips
    // the match at 4 and gives 1. npos means from the end, but a start equal to the length does
    // not, so find_last_of at 3 in "abc" finds nothing although a stands at 0. Positions count
    // bytes while set searches compare whole characters: after the two-byte é the x is at 2.
    const Case cases[] = {
        {"", "a", 0, &GCL_String::find, npos},
        {"abc", "", 2, &GCL_String::find, 2},
        {"abcabc", "bc", 0, &GCL_String::find, 1},
        {"abcabc", "bc", 2, &GCL_String::find, 4},
        {"abc", "abcd", 0, &GCL_String::find, npos},
        {"abc", "c", 3, &GCL_String::find, npos},
        {"abcabc", "bc", npos, &GCL_String::rfind, 4},
        {"abcabc", "bc", 3, &GCL_String::rfind, 1},
        {"abcabc", "x", npos, &GCL_String::rfind, npos},
        {"abc", "", npos, &GCL_String::rfind, 3},
        {"", "a", npos, &GCL_String::rfind, npos},
        {"hello world", "ow", 0, &GCL_String::find_first_of, 4},
        {"hello world", "xyz", 0, &GCL_String::find_first_of, npos},
        {"   ", " ", 0, &GCL_String::find_first_not_of, npos},
        {"  x ", " ", 0, &GCL_String::find_first_not_of, 2},
        {"hello world", "ow", npos, &GCL_String::find_last_of, 7},
        {"hello world", "ow", 5, &GCL_String::find_last_of, 4},
        {"xx  ", " ", npos, &GCL_String::find_last_not_of, 1},
        {"abc", "a", 3, &GCL_String::find_last_of, npos},
        // Multibyte: "é" (c3 a9) and "è" (c3 a8) share their first byte.
        {"\xc3\xa8x", "\xc3\xa9", 0, &GCL_String::find_first_not_of, 0},
        {"\xc3\xa9x", "\xc3\xa9", 0, &GCL_String::find_first_not_of, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ((GCL_String(c.text).*c.op)(GCL_String(c.what), c.at), c.expected)
            << "'" << c.text << "' / '" << c.what << "' at " << c.at;
    std::setlocale(LC_CTYPE, saved_locale.c_str());
}

TEST(StringSearch, LineBreaks) {
    // A single newline or carriage return does not count as a line break here; the two have to
    // stand side by side, in either order.
    EXPECT_FALSE(GCL_String("a\nb").has_line_break());
    EXPECT_FALSE(GCL_String("a\rb").has_line_break());
    EXPECT_TRUE(GCL_String("a\r\nb").has_line_break());
    EXPECT_TRUE(GCL_String("a\n\rb").has_line_break());
}

// A zero byte inside a string is a character like any other: searches and
// edits go on past it, and a needle holding one matches whole.
TEST(StringSearch, ZeroBytesInsideTheText) {
    using namespace std::string_literals;
    auto counted = [](const std::string& s) { return GCL_String(s.data(), static_cast<unsigned>(s.size())); };
    const unsigned npos = GCL_String::npos;
    struct Case {
        std::string text, what;
        unsigned at;
        unsigned (GCL_String::*op)(const GCL_String&, unsigned) const;
        unsigned expected;
    };
    const Case cases[] = {
        {"a\0b"s, "b", 0, &GCL_String::find, 2},
        {"abx", "b\0c"s, 0, &GCL_String::find, npos},
        {"ab\0cb\0c"s, "b\0c"s, 2, &GCL_String::find, 4},
        {"a\0b\0b"s, "b", npos, &GCL_String::rfind, 4},
        {"ab\0cb"s, "b\0"s, npos, &GCL_String::rfind, 1},
        {"a\0b"s, "xb", 0, &GCL_String::find_first_of, 2},
        {"a\0b"s, "\0"s, 0, &GCL_String::find_first_of, 1},
        {"\0\0x"s, "\0"s, 0, &GCL_String::find_first_not_of, 2},
        {"x\0\0"s, "\0"s, npos, &GCL_String::find_last_not_of, 0},
        {"x\0y\0"s, "xy", npos, &GCL_String::find_last_of, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ((counted(c.text).*c.op)(counted(c.what), c.at), c.expected)
            << c.text.size() << "-byte text, " << c.what.size() << "-byte needle at " << c.at;

    struct LineCase {
        std::string text;
        bool line_break;
        std::string stripped, crlf;
    } lines[] = {
        {"a\0\r\nb"s, true, "a\0\nb"s, "a\0\r\nb"s},
        {"\0\n\r"s, true, "\0\n"s, "\0\r\n"s},
        {"a\0b\nc"s, false, "a\0b\nc"s, "a\0b\r\nc"s},
    };
    for (const LineCase& c : lines) {
        EXPECT_EQ(counted(c.text).has_line_break(), c.line_break) << c.text.size();
        EXPECT_EQ(str(counted(c.text).strip_cr()), c.stripped) << c.text.size();
        EXPECT_EQ(str(counted(c.text).to_crlf()), c.crlf) << c.text.size();
    }
    EXPECT_EQ(str(counted("\x01" "a\0\x02" "b\0"s).strip_style_chars()), "a\0b\0"s);
    EXPECT_NE(counted("A\0b"s).hash_nocase(), counted("A\0c"s).hash_nocase());
    EXPECT_EQ(counted("A\0B"s).hash_nocase(), counted("a\0b"s).hash_nocase());
}

// Searches read only what they search: a backward search over a long text of
// hits, and a forward search from near its end, each take one short pass
// (run over and over from the start, as they once were, they take minutes).
TEST(StringSearch, LongTextsTakeOnePass) {
    const std::string saved_locale = std::setlocale(LC_CTYPE, nullptr);
    std::string units;
    for (int i = 0; i < 350000; ++i) units += "\xC3\xA4,";   // about 1 MB
    const GCL_String text(units.c_str());
    const unsigned last = text.length() - 1, last_unit = text.length() - 3;
    for (const char* locale : {"C", "C.UTF-8"}) {
        ASSERT_NE(std::setlocale(LC_CTYPE, locale), nullptr);
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(text.find_last_of(GCL_String(",")), last);
            EXPECT_EQ(text.rfind(GCL_String(",")), last);
            EXPECT_EQ(text.find(GCL_String(","), last_unit), last);
            EXPECT_EQ(text.find_first_of(GCL_String(","), last_unit), last);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << locale;
    }
    std::setlocale(LC_CTYPE, saved_locale.c_str());
}

TEST(StringHash, FixedValuesAndCaseFolding) {
    // h = length; each little-endian word: h = rotl(h,5) ^ word; tail bytes signed.
    auto rotl = [](unsigned h) { return (h << 5) | (h >> 27); };
    const unsigned abcd = 0x64636261u;
    EXPECT_EQ(GCL_String("abcd").hash(), rotl(4) ^ abcd);
    // The bytes left over after the last full word are gathered into one value, each earlier byte
    // moved 9 bits up, not 8: 0x65 << 9 is 0xca00, and with 0x66 it becomes 0xca66.
    const unsigned tail = (0x65u << 9) | 0x66u;  // "ef"
    EXPECT_EQ(GCL_String("abcdef").hash(), rotl(rotl(6) ^ abcd) ^ tail);
    EXPECT_EQ(GCL_String("\xff").hash(), rotl(1) ^ 0xffffffffu);  // sign-extended tail byte
    EXPECT_EQ(GCL_String("").hash(), 0u);
    EXPECT_EQ(GCL_String("MixedCase").hash_nocase(), GCL_String("mixedcase").hash_nocase());
    // The exact hash keeps case apart, so it cannot stand in for hash_nocase in a lookup that
    // ignores case.
    EXPECT_NE(GCL_String("MixedCase").hash(), GCL_String("mixedcase").hash());
    EXPECT_EQ(GCL_String::hash_step(1, 2), 2u ^ 32u);
}

TEST(StringStreams, WordsLinesAndOutput) {
    std::istringstream in("first second");
    GCL_String word;
    in >> word;
    EXPECT_EQ(str(word), "first");
    in >> word;
    EXPECT_EQ(str(word), "second");
    // Reading the last word leaves the stream good, unlike extraction into std::string, which sets
    // eofbit when it runs into the end. The end shows on the next read, which fails and empties
    // the word.
    EXPECT_TRUE(in.good());
    in >> word;
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(word.length(), 0u);

    // 100 characters take four rounds of at most 32, so the pieces must be joined in order and
    // without loss.
    const std::string long_word(100, 'w');  // more than one 32-byte gathering
    std::istringstream in2(long_word + "\nline two\n\nlast");
    GCL_String line;
    getline(in2, line);
    EXPECT_EQ(str(line), long_word);
    getline(in2, line);
    EXPECT_EQ(str(line), "line two");
    getline(in2, line);
    EXPECT_EQ(line.length(), 0u);
    EXPECT_TRUE(in2.good());
    getline(in2, line, '\n');
    EXPECT_EQ(str(line), "last");
    // The last line has no newline, and still the stream stays good, where std::getline would set
    // eofbit. A loop that tests for the end right after this read would not see it yet.
    EXPECT_TRUE(in2.good());

    std::ostringstream out;
    // Output goes by length, so the zero byte in the middle is written too, and a string without a
    // body writes nothing.
    out << GCL_String("a\0b", 3) << GCL_String(nullptr);
    EXPECT_EQ(out.str(), std::string("a\0b", 3));
}

}  // namespace
