// Text routines, identifiers, code pages, dates, users, clean-up frames and
// platform parameters.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "morvex/api_support.h"
#include "morvex/date.h"
#include "morvex/gu.h"
#include "morvex/i18n.h"
#include "morvex/ks.h"
#include "morvex/nt.h"
#include "morvex/pfm.h"
#include "morvex/strutl.h"
#include "morvex/sysutl.h"
#include "morvex/tbs.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace {

// Multibyte cases need a UTF-8 locale; C.UTF-8 is always there on Debian.
class Text : public ::testing::Test {
protected:
    // The first setlocale call only asks for the current name. Its result may be overwritten by
    // the second call, so it is copied into saved_ before the locale changes.
    void SetUp() override { saved_ = std::setlocale(LC_CTYPE, nullptr); std::setlocale(LC_CTYPE, "C.UTF-8"); }
    void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }
    std::string saved_;
};

// The text has 7 bytes: "a" at 0, "ä" at 1 and 2, "b" at 3, "ą" at 4 and 5, "b" at 6. The literals
// are split before each "b" because it is a hex digit and would be read as part of the escape.
TEST_F(Text, SearchesHitWholeCharactersOnly) {
    // "ä" is C3 A4, "ą" C4 85: a needle made of a trail byte must not match.
    const std::string text = "a\xC3\xA4" "b\xC4\x85" "b";
    struct Case {
        unsigned from;
        const char* needle;
        int found;
        unsigned position;
    };
    const Case cases[] = {
        {0, "b", 1, 3},
        {4, "b", 1, 6},          // from inside a character: the next whole one
        {0, "\xA4", 0, 0},       // a trail byte alone
        {0, "\xC3\xA4" "b", 1, 1},
        {7, "b", 0, 0},          // past the end
        {0, "", 0, 0},
    };
    for (const auto& c : cases) {
        // No case expects 99, so a call that reports a match without writing the position fails
        // the check.
        unsigned position = 99;
        EXPECT_EQ(strutl_find_str(text.c_str(), c.from, c.needle, &position), c.found) << c.from << " " << c.needle;
        if (c.found) {
            EXPECT_EQ(position, c.position);
        }
    }
    EXPECT_EQ(strutl_find_str("Windows 95", "Windows 9"), 1);
    EXPECT_EQ(strutl_find_str("Windows NT", "Windows 9"), 0);

    unsigned position = 0;
    int width = 0;
    // Only the first character of the needle counts. The "x" after it occurs nowhere in the text,
    // and the search still succeeds.
    EXPECT_EQ(strutl_find_char_from(text.c_str(), 0, "\xC4\x85" "x", &position, &width), 1);
    EXPECT_EQ(position, 4u);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(strutl_find_char_from(text.c_str(), 0, "\x85", &position, &width), 0);
    std::size_t at = 0;
    // The search starts at 3, past the comma at 2. The position is counted from the start of the
    // text, not from where the search began.
    EXPECT_EQ(strutl_find_char("v1,v2,", 3, ',', &at), 1);
    EXPECT_EQ(at, 5u);
    EXPECT_EQ(strutl_mblen("\xC3\xA4", 2), 2);
    EXPECT_EQ(strutl_mblen("\xC3", 1), 1) << "an incomplete character counts as one byte";
    EXPECT_EQ(strutl_mblen("", 1), 0);
}

TEST_F(Text, BoundedCopiesNeverCutACharacter) {
    char small[4];
    // Three bytes are free beside the terminator. "ab" fills two, and the third could hold only
    // half of "ä", so it stays unused.
    EXPECT_EQ(strutl_cpy_buf(small, sizeof small, "ab\xC3\xA4"), TBS_ST_ERROR);
    EXPECT_STREQ(small, "ab");
    EXPECT_EQ(strutl_cpy_buf(small, sizeof small, "abc"), 0);
    EXPECT_STREQ(small, "abc");

    // The limit passed below is 15 for a 16-byte array, because strutl_concat counts text bytes
    // without the terminator.
    char options[16] = "rw";
    EXPECT_EQ(strutl_concat(options, ",", 15), 0);
    EXPECT_EQ(strutl_concat(options, "nosuid", 15), 0);
    EXPECT_STREQ(options, "rw,nosuid");
    // "rw,nosuid" has 9 bytes. The comma and two "ä" bring it to 14, and the third would need 16,
    // so it is left out whole. What did fit stays in the buffer despite the error.
    EXPECT_EQ(strutl_concat(options, ",\xC3\xA4\xC3\xA4\xC3\xA4", 15), TBS_ST_ERROR);
    EXPECT_STREQ(options, "rw,nosuid,\xC3\xA4\xC3\xA4") << "cut after the last whole character";

    char upper[8];
    // Only ASCII letters change case: the capital "Ä", C3 84, comes out as it went in.
    strutl_cvt_case_string("AbC\xC3\x84", STRUTL_CASE_LOWER, sizeof upper, upper);
    EXPECT_STREQ(upper, "abc\xC3\x84");
    EXPECT_EQ(strutl_stricoll("Host-A", "host-a"), 0);
    EXPECT_NE(strutl_stricoll("host-a", "host-b"), 0);
}

TEST_F(Text, ReplaceInPlaceWithinTheBuffer) {
    struct Case {
        const char* before;
        std::size_t position, size, length;
        const char* replacement;
        int status;
        const char* after;
    };
    // The size is what the call is told, while the real buffer has 256 bytes. "aXYZ" needs 5
    // bytes, so it fits a size of 8 and not of 4. Removing 4 bytes at 1 from "x -a y" leaves "xy".
    // Position 2 in "ab" is the end, where inserting is allowed but removing is not. Every refused
    // case leaves the text unchanged.
    const Case cases[] = {
        {"x -a y", 1, 256, 4, "", 0, "xy"},
        {"x -a y", 1, 256, 4, nullptr, 0, "xy"},
        {"ab", 1, 8, 1, "XYZ", 0, "aXYZ"},
        {"ab", 1, 4, 1, "XYZ", TBS_ST_ERROR, "ab"},        // would not fit
        {"ab", 2, 8, 1, "", TBS_ST_ERROR, "ab"},           // past the end
        {"a\xC3\xA4", 2, 8, 1, "", TBS_ST_ERROR, "a\xC3\xA4"},   // inside a character
        {"ab", 2, 8, 0, "c", 0, "abc"},
    };
    for (const auto& c : cases) {
        char buffer[256] = {};
        std::strcpy(buffer, c.before);
        EXPECT_EQ(strutl_replace_substr(buffer, c.position, c.size, c.length, c.replacement), c.status) << c.before;
        EXPECT_STREQ(buffer, c.after);
    }
}

TEST_F(Text, NumbersAndWrappedTexts) {
    struct Case {
        const char* text;
        int status;
        long value;
    };
    // With base 0 the prefix decides: "0x1F" is hexadecimal and gives 31, "010" is octal and gives
    // 8. Blanks around the number are accepted, but an empty text, letters after the digits and a
    // value too large for long are errors.
    const Case cases[] = {{"42", 0, 42}, {" 0x1F ", 0, 31}, {"010", 0, 8}, {"-3", 0, -3},
                          {"", TBS_ST_ERROR, 0}, {"12abc", TBS_ST_ERROR, 0}, {"99999999999999999999", TBS_ST_ERROR, 0}};
    for (const auto& c : cases) {
        long value = 0;
        EXPECT_EQ(strutl_strtol(c.text, 0, &value), c.status) << c.text;
        if (c.status == 0) {
            EXPECT_EQ(value, c.value);
        }
    }
    // Control bytes and a two-byte character are included, since the round trip has to return
    // every byte.
    const char* plain = "login-name\x01\x02\x03pa\xC3\xA4ss";
    char wrapped[128], back[128];
    // strutl_extract_head wraps the text and strutl_extract_tail undoes it. The wrapped form must
    // not show the login name in readable form.
    ASSERT_EQ(strutl_extract_head(plain, wrapped, sizeof wrapped), 0);
    EXPECT_EQ(std::strstr(wrapped, "login"), nullptr);
    ASSERT_EQ(strutl_extract_tail(wrapped, back, sizeof back), 0);
    EXPECT_STREQ(back, plain);
    EXPECT_EQ(strutl_extract_head(plain, wrapped, 8), TBS_ST_ERROR);
    // A text that does not unwrap is refused and not passed through as it is.
    EXPECT_EQ(strutl_extract_tail("mxw1:zz", back, sizeof back), TBS_ST_ERROR);
    EXPECT_EQ(strutl_extract_tail("plain", back, sizeof back), TBS_ST_ERROR);
}

// One generated id is written in both forms and parsed back, so the two results have to agree in
// equality, order and hash. The dotted form has one separator less, 35 characters against 36.
TEST(Identifiers, BothTextFormsParseAndBadTextsGiveNull) {
    tbs_uuid_t id;
    ASSERT_EQ(tbs_uuid_gen(&id), 0);
    char text[TBS_ID_STR_SIZE], dotted[TBS_ID_STR_SIZE];
    tbs_uuid_to_str(&id, text);
    tbs_uuid_to_dstr(&id, dotted);
    EXPECT_EQ(std::strlen(text), 36u);
    EXPECT_EQ(std::strlen(dotted), 35u);
    tbs_uuid_t a, b;
    tbs_oid_t oid;
    EXPECT_EQ(tbs_str_to_uuid(text, &a), 0);
    EXPECT_EQ(tbs_dstr_to_uuid(dotted, &b), 0);
    EXPECT_EQ(tbs_dstr_to_oid(text, &oid), 0) << "either form is accepted by every parser";
    EXPECT_TRUE(tbs_uuid_eq(&a, &id) && tbs_uuid_eq(&b, &id));
    EXPECT_EQ(tbs_uuid_to_hash32(&a), tbs_uuid_to_hash32(&b));
    EXPECT_EQ(tbs_uuid_cmp(&a, &b), 0);
    EXPECT_NE(tbs_uuid_cmp(&a, &TBS_UUID_NULL), 0);

    // Besides the empty and the short text these are a last group with 11 digits, one with 13, a
    // blank in place of a hyphen, and a blank in place of a hex digit.
    const char* bad[] = {"", "xyz", "0a1b2c3d-0000-4000-8000-00000000000", "0a1b2c3d-0000-4000-8000-0000000000011",
                         "0a1b2c3d 0000-4000-8000-000000000001", "g a1b2c3d-0000-4000-8000-000000000001"};
    for (const char* t : bad) {
        // The result starts as a valid id, so a null id afterwards shows that the failed parse
        // cleared it.
        tbs_uuid_t out = id;
        EXPECT_EQ(tbs_str_to_uuid(t, &out), TBS_ST_BAD_NAME) << t;
        EXPECT_TRUE(tbs_uuid_is_null(&out)) << "a failed parse leaves the null id";
    }
    EXPECT_STRNE(tbs_strerror(TBS_ST_NOT_FOUND), "");
    // An unknown status still gets a text, so callers can print the result without checking it.
    EXPECT_STRNE(tbs_strerror(424242), "");
    EXPECT_EQ(tbs_errno2status(ENOENT), TBS_ST_NOT_FOUND);
    // Zero means no error in errno, but it maps to an error status: a caller asking here already
    // knows that something failed.
    EXPECT_EQ(tbs_errno2status(0), TBS_ST_ERROR);
}

TEST(CodePages, ConvertsAndPointsAtTheBadByte) {
    i18n_cs_t utf8 = i18n_charset_open_special(I18N_CHARSET_UTF8);
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(i18n_charset_open_special(7), nullptr);
    char* out = nullptr;
    const char text[] = "K\xC3\xA4se";
    // The size includes the terminator, so it is converted as well and the result can be compared
    // as a C string.
    ASSERT_EQ(i18n_iconv_easy_ex(utf8, text, sizeof text, nullptr, utf8, &out), I18N_ICONV_OK);
    EXPECT_STREQ(out, text);
    i18n_iconv_free(out);
    int location = -1;
    const char broken[] = "ab\xFF" "c";
    EXPECT_EQ(i18n_iconv_easy_ex(utf8, broken, sizeof broken, &location, utf8, &out), I18N_ICONV_INVALID);
    // The pointer still held the freed result of the first conversion. The failing call sets it to
    // null, so there is nothing to free after an error.
    EXPECT_EQ(out, nullptr);
    // The location is a byte offset counted from 0: "a" is 0, "b" is 1, the bad byte is 2.
    EXPECT_EQ(location, 2);
    // C3 opens a two-byte character and the input ends there. That is reported as incomplete,
    // apart from a byte like FF that can never be valid.
    EXPECT_EQ(i18n_iconv_easy_ex(utf8, "\xC3", 1, &location, utf8, &out), I18N_ICONV_INCOMPLETE);
    EXPECT_EQ(i18n_iconv_easy_ex(nullptr, text, sizeof text, nullptr, utf8, &out), I18N_ICONV_BAD_CHARSET);
}

TEST(Dates, ParseFormatRoundTripAndRejects) {
    std::int64_t seconds = 0;
    ASSERT_EQ(date_str_to_time2("2026-12-19T14:03:05Z", 0, &seconds), 0);
    EXPECT_EQ(seconds, 1797688985);
    std::int64_t again = 0;
    // The formatter's output has to be readable by the parser and keep the seconds, or the two
    // times would differ.
    ASSERT_EQ(date_str_to_time2(date_fmt_token_date_time(seconds), 0, &again), 0);
    EXPECT_EQ(again, seconds) << date_fmt_token_date_time(seconds);
    ASSERT_EQ(date_str_to_time2("19-OCT-2026", 0, &again), 0) << "month names in any case";
    // The second argument 1 admits a plain number of seconds. With 0 the same digits are rejected,
    // as the list below shows.
    EXPECT_EQ(date_str_to_time2("1797688985", 1, &again), 0);
    EXPECT_EQ(again, 1797688985);
    for (const char* bad : {"", "1797688985", "2026-13-01", "32-Dec-2026", "19-Dec-2026.25:00", "soon",
                            "99999999999999999999999"}) {
        std::int64_t value = 7;
        // Only the long row of nines is tried with plain numbers admitted, so it fails because it
        // overflows and not because it is a number.
        EXPECT_NE(date_str_to_time2(bad, bad[0] == '9' ? 1 : 0, &value), 0) << bad;
        EXPECT_EQ(value, 0);
    }
    // Each formatter keeps its own buffer for a while.
    const char* first = date_fmt_short_date(seconds);
    const char* second = date_fmt_short_time(seconds);
    EXPECT_NE(first, second);
    EXPECT_EQ(std::strlen(first), 10u);
    EXPECT_GT(unix_nt_time(0), 1700000000);
}

// Every accepted form gives the time it names; every text that names no real
// date and time is refused (and the value is 0), instead of being carried
// over into the next day, month or hour.
TEST(Dates, AcceptsRealDatesOnlyInEveryForm) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);   // summer time from the last Sunday of March, 02:00
    tzset();
    constexpr std::int64_t k2026_12_19 = 1797638400;   // 00:00 UTC
    struct Good {
        const char* text;
        std::int64_t seconds;
    } goods[] = {
        {"2026-12-19Z", k2026_12_19},
        {"2026-12-19", k2026_12_19 - 3600},
        {"2026-12-19 14:03", k2026_12_19 + 13 * 3600 + 3 * 60},
        {"2026-12-19   14:03", k2026_12_19 + 13 * 3600 + 3 * 60},
        {"2026-12-19T14:03:05Z", 1797688985},
        {"2026-12-19 14:03:05 UTC", 1797688985},
        {"19-Dec-2026.14:03:05", 1797688985 - 3600},
        {"19-dec-26.14:03", k2026_12_19 + 13 * 3600 + 3 * 60},
        {"9-Dec-2026Z", k2026_12_19 - 10 * 86400},
        {"2024-02-29Z", 1709164800},
        {"2000-02-29Z", 951782400},
        {"2026-1-5 9:5:7Z", 1767603907},
        {"2026-12-31T23:59:59Z", 1798761599},
        {"  2026-12-19Z  ", k2026_12_19},
    };
    for (const Good& g : goods) {
        std::int64_t value = 7;
        EXPECT_EQ(date_str_to_time2(g.text, 0, &value), 0) << g.text;
        EXPECT_EQ(value, g.seconds) << g.text;
    }
    const char* bads[] = {
        "2026-02-31", "2025-02-29", "2100-02-29", "2026-04-31", "2026-00-10", "2026-12-00", "2026-13-01",
        "31-Feb-2026", "29-Feb-2025", "32-Dec-2026", "19-Dez-2026", "19-Dec-202", "19-Dec-5",
        "-1:30", "12:-5", "+1:30", "24:00", "23:60", "23:59:60", "1: 30", " 1:30:", "12:30:5x",
        "2026-12-19T", "2026-12-19 T", "19-Dec-2026.", "2026-12-19T25:00", "2026-12-19 14:03x", "2026-12-19x",
        "2026- 2-19", "2026-+2-19", "+2026-12-19", "1969-12-31", "20260-12-19", "2026-12-19T14:03 14:03",
        "2026-03-29 02:30",   // skipped by the change to summer time
    };
    for (const char* bad : bads) {
        std::int64_t value = 7;
        EXPECT_NE(date_str_to_time2(bad, 0, &value), 0) << bad;
        EXPECT_EQ(value, 0) << bad;
    }
    std::int64_t value = 0;
    EXPECT_EQ(date_str_to_time2("2026-10-25 02:30", 0, &value), 0) << "an hour that comes twice";
    EXPECT_EQ(date_str_to_time2("yesterday", 0, &value), 0) << "carried back a day on purpose";
    EXPECT_EQ(date_str_to_time2("-5", 1, &value), TBS_ST_ERROR);
    if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
}

TEST(Users, NamesAndIdentifiersRoundTrip) {
    const char* me = sysutl_myloginname();
    ASSERT_NE(me, nullptr);
    // Both start zeroed, and the wrong-kind check below depends on it: group is passed as a user
    // before anything has been stored in it.
    sysutl_sid_t user{}, group{};
    ASSERT_EQ(sysutl_user_to_usid(me, 0, &user), 0);
    EXPECT_STREQ(sysutl_usid_to_user(&user, 1, 0), me);
    EXPECT_EQ(sysutl_usid_to_user(&group, 1, 0), nullptr) << "a SID of the wrong kind";
    ASSERT_EQ(sysutl_user_to_gsid(me, 0, &group), 0);
    EXPECT_NE(sysutl_gsid_to_group(&group, 1, 0), nullptr);
    EXPECT_EQ(sysutl_user_to_usid("no-such-user-xq", 0, &user), SYSUTL_NO_SUCH_NAME);
    EXPECT_EQ(sysutl_group_to_gsid("no-such-group-xq", 0, &group), SYSUTL_NO_SUCH_NAME);
    char home[1024];
    // Here a result other than 0 means success and 0 means failure, the reverse of the status
    // calls around it.
    EXPECT_NE(sysutl_get_homedir(me, sizeof home, home), 0);
    char tiny[2];
    EXPECT_EQ(sysutl_get_homedir(me, sizeof tiny, tiny), 0);
    sysutl_credentials_t creds;
    ASSERT_EQ(credutl_get_sid_credentials(&creds), 0);
    EXPECT_EQ(creds.user.id, geteuid());
    // The offset is part of the structure's binary layout. Adding or widening a field before
    // group_count moves it and fails here.
    EXPECT_EQ(reinterpret_cast<char*>(&creds.group_count) - reinterpret_cast<char*>(&creds), 68);
    EXPECT_STRNE(sysutl_myhostname(), "");
}

// The order under test is raise, destructors of the body, the frame's clean-up with the status,
// then the same failure passed on to the caller. The frame does not swallow it, so the catch below
// is needed.
TEST(CleanupFrames, ARaiseUnwindsThroughDestructorsToTheFrame) {
    int destroyed = 0, cleaned = 0;
    struct Guard {
        int* n;
        ~Guard() { ++*n; }
    };
    try {
        pfm_cleanup_run(
            [&] {
                Guard g{&destroyed};
                pfm_raise(1055);
            },
            [&](int status) { cleaned = status; });
        ADD_FAILURE() << "the raise went past the frame";
    } catch (const pfm_failure& f) {
        EXPECT_EQ(f.status, 1055);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(cleaned, 1055);
    // A frame left by a raise must be taken off as well, or a later raise would believe it is
    // still inside one.
    EXPECT_EQ(pfm_cleanup_depth(), 0);
}

TEST(CleanupFrames, ARaiseOutsideAnyFrameEndsTheProgram) {
    // The statement runs in a child process, so the test program survives it. The exit code is 1
    // whatever status was raised, and the message is looked for on the standard error stream.
    EXPECT_EXIT(pfm_raise(1001), ::testing::ExitedWithCode(1), "Unhandled platform failure");
}

TEST(Parameters, ReadFromTheHostWithTheirSize) {
    tvmx_test::TempHost host;
    morvex::Host(host.root()).init();
    morvex::api::reset_store();
    ks_system_init();
    ks_system_init();   // a repeat does nothing
    char buffer[16];
    EXPECT_EQ(ntregy_get_param(NTREGY_PARAM_DEFAULT_VIEWS, sizeof buffer, buffer, 0), TBS_ST_NOT_FOUND);
    morvex::api::store().registry().set_param(NTREGY_PARAM_DEFAULT_VIEWS, "v1,v2");
    EXPECT_EQ(ntregy_get_param(NTREGY_PARAM_DEFAULT_VIEWS, sizeof buffer, buffer, 0), 0);
    EXPECT_STREQ(buffer, "v1,v2");
    // "v1,v2" has 5 characters and needs 6 bytes, so a size of 5 is too small by just the
    // terminator.
    EXPECT_EQ(ntregy_get_param(NTREGY_PARAM_DEFAULT_VIEWS, 5, buffer, 0), TBS_ST_ERROR);
    EXPECT_STREQ(buffer, "") << "a text that does not fit is not cut";
    morvex::api::reset_store();
}

TEST(Help, RequestsAreRecordedAndTopicsStayInTheHelpFolder) {
    tvmx_test::TempHost host;
    morvex::Host(host.root()).init();
    // The test process may inherit this setting, so it is removed to make the requests independent
    // of the environment.
    unsetenv("MORVEX_HELP_VIEWER");
    EXPECT_EQ(gu_help(nullptr, "wizard/find.htm", GU_HELP_TOPIC, 0), 0);
    EXPECT_EQ(gu_help(nullptr, nullptr, GU_HELP_CONTENTS, 0), 0);
    // The three cases are a relative path that climbs out, an absolute path and a network path
    // with backslashes.
    for (const char* outside : {"../../etc/passwd", "/etc/passwd", "\\\\server\\x"})
        EXPECT_EQ(gu_help(nullptr, outside, GU_HELP_TOPIC, 0), TBS_ST_ERROR) << outside;
    std::string log = tvmx_test::read_file((host.root() / "morvex/log/help.log").string());
    // The number between the tabs tells the kind of request, 1 for a topic and 3 for the contents.
    // A null topic is logged as an empty field.
    EXPECT_NE(log.find("\t1\twizard/find.htm\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\t3\t\n"), std::string::npos) << log;
    // Two requests were accepted and three refused. Two lines in the log show that the refused
    // ones left no record.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
}

TEST(Language, FromTheSettingOrTheLocale) {
    setenv("MORVEX_UI_LANGUAGE", "0x0411", 1);
    EXPECT_EQ(nt_get_ui_language(), 0x0411);
    // The setting has to go before the locale is tried, or it could answer in its place.
    unsetenv("MORVEX_UI_LANGUAGE");
    // setlocale is not called, so the answer has to follow the environment variable itself.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(nt_get_ui_language(), 0x0407);
    unsetenv("LC_ALL");
    EXPECT_EQ(nt_load_resource_dll(nullptr, 0), nullptr) << "no resource module beside the test";
}

}  // namespace
