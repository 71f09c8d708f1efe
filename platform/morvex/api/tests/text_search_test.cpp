// The counted searches against the rule that defines them: a character
// starts where a walk from byte 0 arrives, and a hit starts a character.
// Random texts mix plain bytes, zero bytes, whole multibyte characters and
// broken ones, in a single-byte code page, UTF-8 and a double-byte code page
// whose second bytes include ASCII letters.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "morvex/strutl.h"

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The character starts of `text` by a walk from byte 0 (zero bytes, invalid
// and incomplete sequences count as one byte).
std::vector<bool> starts_of(const std::string& text) {
    std::vector<bool> starts(text.size() + 1, false);
    for (std::size_t i = 0; i < text.size();) {
        starts[i] = true;
        std::size_t n = 1;
        if (static_cast<unsigned char>(text[i]) >= 0x80 && MB_CUR_MAX > 1) {
            std::mbstate_t state{};
            n = std::mbrlen(text.data() + i, text.size() - i, &state);
            if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0) n = 1;
        }
        i += n;
    }
    starts[text.size()] = true;
    return starts;
}

std::size_t width_at(const std::vector<bool>& starts, std::size_t pos) {
    std::size_t end = pos + 1;
    while (!starts[end]) ++end;
    return end - pos;
}

std::vector<std::string> characters_of(const std::string& set) {
    std::vector<std::string> out;
    const auto starts = starts_of(set);
    for (std::size_t i = 0; i < set.size(); i += width_at(starts, i)) out.push_back(set.substr(i, width_at(starts, i)));
    return out;
}

struct Reference {
    explicit Reference(const std::string& text) : text(text), starts(starts_of(text)) {}

    std::size_t find(const std::string& needle, std::size_t from) const {
        if (needle.empty()) return kNone;
        for (std::size_t i = from; i + needle.size() <= text.size(); ++i)
            if (starts[i] && text.compare(i, needle.size(), needle) == 0) return i;
        return kNone;
    }
    std::size_t rfind(const std::string& needle, std::size_t upto) const {
        std::size_t found = kNone;
        for (std::size_t i = 0; !needle.empty() && i <= upto && i + needle.size() <= text.size(); ++i)
            if (starts[i] && text.compare(i, needle.size(), needle) == 0) found = i;
        return found;
    }
    bool in_set(std::size_t pos, const std::string& set) const {
        const std::string c = text.substr(pos, width_at(starts, pos));
        for (const std::string& s : characters_of(set))
            if (s == c) return true;
        return false;
    }
    std::size_t find_char(const std::string& set, std::size_t from, bool wanted) const {
        for (std::size_t i = from; i < text.size(); ++i)
            if (starts[i] && in_set(i, set) == wanted) return i;
        return kNone;
    }
    std::size_t rfind_char(const std::string& set, std::size_t upto, bool wanted) const {
        std::size_t found = kNone;
        for (std::size_t i = 0; i < text.size() && i <= upto; ++i)
            if (starts[i] && in_set(i, set) == wanted) found = i;
        return found;
    }

    std::string text;
    std::vector<bool> starts;
};

std::size_t find_str(const std::string& text, std::size_t from, const std::string& needle) {
    std::size_t at = 0;
    return strutl_find_str_n(text.data(), text.size(), from, needle.data(), needle.size(), &at) ? at : kNone;
}
std::size_t rfind_str(const std::string& text, std::size_t upto, const std::string& needle) {
    std::size_t at = 0;
    return strutl_rfind_str_n(text.data(), text.size(), upto, needle.data(), needle.size(), &at) ? at : kNone;
}
std::size_t find_char(const std::string& text, std::size_t from, const std::string& set, bool wanted) {
    std::size_t at = 0;
    return strutl_find_char_n(text.data(), text.size(), from, set.data(), set.size(), wanted, &at, nullptr) ? at
                                                                                                          : kNone;
}
std::size_t rfind_char(const std::string& text, std::size_t upto, const std::string& set, bool wanted) {
    std::size_t at = 0;
    return strutl_rfind_char_n(text.data(), text.size(), upto, set.data(), set.size(), wanted, &at, nullptr) ? at
                                                                                                            : kNone;
}

// Fragments of text for a code page: whole characters, broken ones, zeros.
std::vector<std::string> fragments_for(const std::string& code_page) {
    std::vector<std::string> fragments = {"a", "b", " ", std::string(1, '\0'), "\n", "\r"};
    if (code_page == "UTF-8") {
        for (const char* p : {"\xC3\xA4", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xA4", "\xC3", "\xE2\x82"})
            fragments.emplace_back(p);
    } else if (code_page == "GBK") {
        // Second bytes in the ASCII range ("a", "b") and above it; a lone lead.
        for (const char* p : {"\x81" "a", "\x81" "b", "\xB0\xA1", "\xC4\xE3", "\x81"}) fragments.emplace_back(p);
    } else if (code_page == "GB18030") {
        // Four-byte characters (their second and fourth bytes are digits), a
        // two-byte one, and pieces of a four-byte one.
        for (const char* p : {"\x81\x30\x81\x30", "\x90\x30\x81\x30", "\xB0\xA1", "0", "\x81\x30", "\x81"})
            fragments.emplace_back(p);
    } else {
        for (const char* p : {"\xE4", "\xA4"}) fragments.emplace_back(p);
    }
    return fragments;
}

std::string random_text(std::mt19937& random, const std::vector<std::string>& fragments, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += fragments[random() % fragments.size()];
    return text;
}

// Runs the comparison in the current code page.
void compare_with_reference(const std::string& code_page) {
    std::mt19937 random(1234);
    const auto fragments = fragments_for(code_page);
    for (int round = 0; round < 300; ++round) {
        const std::string text = random_text(random, fragments, random() % 40);
        const Reference reference(text);
        for (int probe = 0; probe < 8; ++probe) {
            std::string needle = random_text(random, fragments, 1 + random() % 3);
            if (random() % 4 == 0 && !text.empty()) {   // a stretch of the text itself, cut anywhere
                const std::size_t at = random() % text.size();
                needle = text.substr(at, 1 + random() % 4);
            }
            const std::string set = random_text(random, fragments, random() % 4);
            const std::size_t pos = random() % (text.size() + 2);
            const std::string where = code_page + " text of " + std::to_string(text.size()) + " bytes, round " +
                                      std::to_string(round) + ", at " + std::to_string(pos);
            EXPECT_EQ(find_str(text, pos, needle), reference.find(needle, pos)) << where;
            EXPECT_EQ(rfind_str(text, pos, needle), reference.rfind(needle, pos)) << where;
            for (bool wanted : {true, false}) {
                EXPECT_EQ(find_char(text, pos, set, wanted), reference.find_char(set, pos, wanted)) << where;
                EXPECT_EQ(rfind_char(text, pos, set, wanted),
                          text.empty() ? kNone : reference.rfind_char(set, pos, wanted))
                    << where;
            }
        }
    }
}

// Selects a code page for a test and puts the old one back.
class CodePageScope {
public:
    explicit CodePageScope(const char* locale) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
        selected_ = std::setlocale(LC_CTYPE, locale) != nullptr;
    }
    ~CodePageScope() { std::setlocale(LC_CTYPE, saved_.c_str()); }
    bool selected() const { return selected_; }

private:
    std::string saved_;
    bool selected_ = false;
};

TEST(CountedSearches, AgreeWithAWalkFromTheStart) {
    {
        CodePageScope scope("C");
        compare_with_reference("C");
    }
    {
        CodePageScope scope("C.UTF-8");
        ASSERT_TRUE(scope.selected());
        compare_with_reference("UTF-8");
    }
}

// Builds a code page from the system's definitions of `charmap` and selects
// it while `run` runs; false when there are no definitions to build from.
template <class Run>
bool with_built_code_page(const std::string& charmap, Run run) {
    char folder[] = "/tmp/tvmx-locale-XXXXXX";
    if (!mkdtemp(folder)) return false;
    const std::string name = "test." + charmap;
    const std::string command = "localedef -c -i POSIX -f " + charmap + " " + folder + "/" + name + " >/dev/null 2>&1";
    const int built = std::system(command.c_str());
    (void)built;   // warnings give a non-zero status; the folder tells
    const bool have = std::filesystem::exists(std::string(folder) + "/" + name + "/LC_CTYPE");
    if (have) {
        const char* old = std::getenv("LOCPATH");
        const std::string saved = old ? old : "";
        setenv("LOCPATH", folder, 1);
        {
            CodePageScope scope(name.c_str());
            EXPECT_TRUE(scope.selected()) << name;
            if (scope.selected()) run();
        }
        if (old) setenv("LOCPATH", saved.c_str(), 1); else unsetenv("LOCPATH");
    }
    std::filesystem::remove_all(folder);
    return have;
}

// A double-byte code page is built for the test from the system's
// definitions; without them the test has nothing to run on.
TEST(CountedSearches, AgreeWithAWalkFromTheStartInADoubleByteCodePage) {
    if (!with_built_code_page("GBK", [] { compare_with_reference("GBK"); }))
        GTEST_SKIP() << "no GBK definitions to build a code page from";
}

// A code page of characters up to four bytes long, whose bytes inside a
// character include digits: hits that start inside a character come one
// after another within it, and each search still takes one pass over a long
// text of them (walked from the start for each such hit, it takes minutes).
TEST(CountedSearches, AgreeWithAWalkFromTheStartInAFourByteCodePage) {
    const bool built = with_built_code_page("GB18030", [] {
        compare_with_reference("GB18030");
        std::string text;
        for (int i = 0; i < 1 << 16; ++i) text += "\x81\x30\x81\x30";   // 256 KB
        const std::size_t end = text.size();
        text += "0\x81";   // the only place where the needle starts a character
        const auto started = std::chrono::steady_clock::now();
        for (const std::string& needle : {std::string("0\x81"), std::string("\x30\x81\x30")}) {
            const std::size_t expected = needle.size() == 2 ? end : kNone;
            EXPECT_EQ(find_str(text, 0, needle), expected) << needle.size();
            EXPECT_EQ(rfind_str(text, kNone, needle), expected) << needle.size();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    });
    if (!built) GTEST_SKIP() << "no GB18030 definitions to build a code page from";
}

// Many places where the needle nearly matches: the forward search gives up
// comparing each and goes on with a search that is linear whatever the
// needle; both ways give the first hit.
TEST(CountedSearches, NearMissesEverywhere) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        CodePageScope scope(locale);
        std::string text;
        for (int i = 0; i < 3000; ++i) text += "aab";
        text += "aaab\xC3\xA4" "aaab";
        const Reference reference(text);
        for (const std::string& needle : {std::string("aaab"), std::string("\xA4" "aaab"), std::string("aaabx")})
            for (std::size_t from : {std::size_t{0}, std::size_t{5000}, text.size() - 6})
                EXPECT_EQ(find_str(text, from, needle), reference.find(needle, from)) << locale << " " << from;
    }
}

TEST(CountedSearches, ZeroBytesAreCharacters) {
    CodePageScope scope("C.UTF-8");
    using namespace std::string_literals;
    struct Case {
        std::string text, needle;
        std::size_t from, found, last;   // first hit from `from`, last hit anywhere
    } cases[] = {
        {"a\0b"s, "b", 0, 2, 2},
        {"abx"s, "b\0c"s, 0, kNone, kNone},   // the needle's zero belongs to it
        {"ab\0cb\0c"s, "b\0c"s, 0, 1, 4},
        {"\0\0\0"s, "\0"s, 1, 1, 2},
        {"\xC3\xA4\0\xC3\xA4"s, "\xA4", 0, kNone, kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_str(c.text, c.from, c.needle), c.found) << c.text.size();
        EXPECT_EQ(rfind_str(c.text, kNone, c.needle), c.last) << c.text.size();
    }
    EXPECT_EQ(find_char("a\0b\r"s, 0, "\r", true), 3u);
    EXPECT_EQ(find_char("a\0b"s, 0, "ab", false), 1u);
    EXPECT_EQ(rfind_char("a\0b\0"s, kNone, "\0"s, false), 2u);
}

}  // namespace
