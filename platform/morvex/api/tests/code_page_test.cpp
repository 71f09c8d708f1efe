// Code-page conversion: whole texts with their zero bytes, and the status and
// place of each kind of failure.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "morvex/i18n.h"

namespace {

using namespace std::string_literals;

// The local character set of these cases is plain ASCII (the C locale).
class CodePageConversion : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, "C");
    }
    void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

private:
    std::string saved_;
};

TEST_F(CodePageConversion, WholeTextsWithZeroBytesAndTheStatusOfEachFailure) {
    i18n_cs_t utf8 = i18n_charset_open_special(I18N_CHARSET_UTF8);
    i18n_cs_t local = i18n_charset_open_special(I18N_CHARSET_LOCAL);
    struct Case {
        const char* what;
        i18n_cs_t to;
        std::string text;   // as handed over, a counted terminator included
        int status;
        std::string result;   // on success, by its length
        int location;         // on failure
    };
    const std::vector<Case> cases = {
        {"zero bytes inside and the terminator", utf8, "a\0b\0"s, I18N_ICONV_OK, "a\0b\0"s, 0},
        {"no terminator counted", utf8, "K\xC3\xA4se"s, I18N_ICONV_OK, "K\xC3\xA4se"s, 0},
        {"only the terminator", local, "\0"s, I18N_ICONV_OK, "\0"s, 0},
        {"cut by the terminator", utf8, "ab\xC3\0"s, I18N_ICONV_INCOMPLETE, "", 2},
        {"cut three-byte character by the terminator", local, "ab\xE2\x82\0"s, I18N_ICONV_INCOMPLETE, "", 2},
        {"cut at the end, no terminator", utf8, "\xC3"s, I18N_ICONV_INCOMPLETE, "", 0},
        {"cut by a zero byte inside", utf8, "ab\xC3\0cd\0"s, I18N_ICONV_INVALID, "", 2},
        {"a byte that is never valid", utf8, "ab\xFF" "c\0"s, I18N_ICONV_INVALID, "", 2},
        {"a character the target lacks", local, "x\xE2\x82\xAC\0"s, I18N_ICONV_UNCONVERTIBLE, "", 1},
        {"after a zero byte", local, "\0\xC3\xA9\0"s, I18N_ICONV_UNCONVERTIBLE, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char* out = nullptr;
        int location = -1;
        std::size_t length = 99;
        EXPECT_EQ(i18n_iconv_easy_ex(utf8, c.text.data(), c.text.size(), &location, c.to, &out, &length), c.status);
        if (c.status == I18N_ICONV_OK) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(std::string(out, length), c.result);
            EXPECT_EQ(out[length], '\0');
            i18n_iconv_free(out);
        } else {
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(location, c.location);
            EXPECT_EQ(length, 0u);
        }
    }
}

}  // namespace
