// Time values: calendar rules, Time() against known dates, arithmetic
// (including the month and year steps kept as the stored data expect),
// local-time queries, the asctime-style text and GCL_Time's platform texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>

#include "foundation/gcl_time.h"
#include "tvmx_test/temp_host.h"

namespace {

// Compares calendar conversion, stepping and text output with values worked out beforehand. Time
// values are seconds since 1970, but their fields are read in local time, so tests that depend on
// the zone first pin TZ through ZoneScope, which affects the whole process until its scope ends.
// Several expectations differ from ordinary calendar arithmetic, because month and year steps move
// by whole day counts and stored data rely on the results.
constexpr std::int64_t kDay = 86400;

// Pins the zone for a test and puts the old one back.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        // had_ keeps a variable that was unset apart from one that was set to an empty text, so
        // the destructor can restore either state.
        if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
        setenv("TZ", zone, 1);
        // The C library caches the zone, so tzset is needed after each change to TZ, here and in
        // the destructor.
        tzset();
    }
    ~ZoneScope() {
        if (had_) setenv("TZ", saved_.c_str(), 1); else unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    bool had_ = false;
};

TEST(TimeCalendar, LeapYearsAndMonthLengths) {
    struct Case { int year; bool leap; };
    for (const Case c : {Case{1900, false}, Case{2000, true}, Case{2004, true}, Case{2023, false}, Case{2100, false}})
        EXPECT_EQ(NX_CTime::IsLeapYear(c.year), c.leap) << c.year;
    struct Month { int month; int year; int days; };
    // Months outside 1 to 12 give 0 days instead of an error.
    for (const Month m : {Month{13, 2000, 0}, Month{0, 2000, 0}, Month{2, 2000, 29}, Month{2, 1900, 28},
                          Month{4, 2001, 30}, Month{12, 2001, 31}, Month{1, 2001, 31}})
        EXPECT_EQ(NX_CTime::DaysInMonth(m.month, m.year), m.days) << m.month << "/" << m.year;
    EXPECT_EQ(NX_CTime::DaysInYear(2000), 366);
    EXPECT_EQ(NX_CTime::DaysInYear(2001), 365);
}

TEST(TimeCalendar, TimeOfCalendarFieldsInUtc) {
    ZoneScope zone("UTC");
    EXPECT_EQ(NX_CTime::ZoneOffset(), 0);
    struct Case { int month, day, year, hour, minute, second; bool dst; std::int64_t expected; };
    // 790 days to 1 March 1972 are 365 + 365 + 31 + 29. With the daylight flag set, the same clock
    // reading lies an hour earlier. The 1960 row counts just the days within its own leap year, 31
    // + 29 + 31 + 30 + 31 = 152.
    const Case cases[] = {
        {1, 1, 1970, 0, 0, 0, false, 0},
        {3, 1, 1972, 0, 0, 0, false, 790 * kDay},
        {1, 2, 1980, 2, 3, 55, false, 315626635},
        {12, 19, 2026, 14, 3, 5, false, 1797688985},
        {12, 19, 2026, 14, 3, 5, true, 1797688985 - 3600},
        {6, 1, 1960, 0, 0, 0, false, 152 * kDay},  // years before 1970 count nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(NX_CTime::Time(c.month, c.day, c.year, c.hour, c.minute, c.second, c.dst), c.expected)
            << c.month << "/" << c.day << "/" << c.year;
    NX_CTime t(1, 2, 1980, 2, 3, 55, false);
    std::ostringstream text;
    text << t;
    // The day is padded with a zero, where asctime would use a blank, and there is no newline at
    // the end.
    EXPECT_EQ(text.str(), "Wed Jan 02 02:03:55 1980");
}

TEST(TimeCalendar, ZoneOffsetMeasuredIn1970) {
    struct Case { const char* zone; std::int64_t offset; };
    // Offsets are positive to the east, opposite in sign to the POSIX zone text. For +13:45 the
    // value is 49500 - 86400 = -36900.
    const Case cases[] = {
        {"EST5", -5 * 3600},
        {"CET-1", 3600},
        {"<+1345>-13:45", (13 * 60 + 45) * 60 - 24 * 3600},  // east of +12: a day too low, as stored data expect
    };
    for (const Case& c : cases) {
        ZoneScope zone(c.zone);
        EXPECT_EQ(NX_CTime::ZoneOffset(), c.offset) << c.zone;
    }
    ZoneScope zone("EST5");
    // Local midnight at five hours west is 05:00 UTC, so Time subtracts the negative offset.
    EXPECT_EQ(NX_CTime::Time(1, 1, 1970, 0, 0, 0, false), 5 * 3600);
}

TEST(TimeArithmetic, StepsAndTheirResults) {
    ZoneScope zone("UTC");
    NX_CTime t(std::int64_t{0});
    // A step returns the seconds it moved by, not the new time. The value itself goes 0, 604800,
    // 0, -86400 through these calls.
    EXPECT_EQ(t.AddWeeks(1), 604800);
    EXPECT_EQ(t.SubtractDays(7), 604800);
    EXPECT_EQ(t.SubtractDays(1), kDay);
    EXPECT_EQ(t.Seconds(), -kDay);
    t.Set(0);
    EXPECT_EQ(t.AddHours(2) + t.AddMinutes(3) + t.AddSeconds(4), 2 * 3600 + 180 + 4);
    EXPECT_EQ(t.SubtractHours(2) + t.SubtractMinutes(3) + t.SubtractSeconds(4), 2 * 3600 + 180 + 4);
    EXPECT_EQ(t.Seconds(), 0);
    EXPECT_EQ(t.AddDays(0xffffffffu), static_cast<std::int64_t>(0xffffffffu) * kDay);  // 64-bit product

    struct Case {
        int month, day, year;
        std::int64_t (NX_CTime::*step)(unsigned);
        unsigned n;
        int expect_month, expect_day, expect_year;
        std::int64_t last_step;
    };
    // A month step adds the length of the month the value lies in, so 31 January 2001 plus 31 days
    // is 3 March. With several steps the return value is the last one alone: two months from 15
    // January 2000 move 31 + 29 days and return 29. Stepping back from 1 March also takes March's
    // 31 days and lands on 29 January.
    const Case cases[] = {
        {1, 31, 2001, &NX_CTime::AddMonths, 1, 3, 3, 2001, 31 * kDay},
        {1, 15, 2000, &NX_CTime::AddMonths, 2, 3, 15, 2000, 29 * kDay},
        {3, 1, 2001, &NX_CTime::SubtractMonths, 1, 1, 29, 2001, 31 * kDay},  // the month it lies in
        {1, 10, 2001, &NX_CTime::SubtractMonths, 1, 12, 10, 2000, 31 * kDay},
        {3, 1, 2000, &NX_CTime::AddYears, 1, 3, 2, 2001, 366 * kDay},      // leap year of the value
        {3, 1, 2001, &NX_CTime::SubtractYears, 1, 2, 29, 2000, 366 * kDay},  // the year before is a leap year
        {1, 1, 2002, &NX_CTime::SubtractYears, 1, 1, 1, 2001, 365 * kDay},
        {5, 5, 2005, &NX_CTime::AddMonths, 0, 5, 5, 2005, 0},
    };
    for (const Case& c : cases) {
        NX_CTime v(c.month, c.day, c.year, 0, 0, 0, false);
        EXPECT_EQ((v.*c.step)(c.n), c.last_step) << c.month << "/" << c.day << "/" << c.year;
        EXPECT_EQ(v.Month(), c.expect_month);
        EXPECT_EQ(v.Day(), c.expect_day);
        EXPECT_EQ(v.Year(), c.expect_year);
    }
}

TEST(TimeQueries, LocalFieldsAndComparisons) {
    ZoneScope zone("UTC");
    const NX_CTime t(12, 19, 2026, 14, 3, 5, false);  // a Saturday
    EXPECT_EQ(t.Hour(), 14);
    EXPECT_TRUE(t.IsAfterNoon());
    EXPECT_EQ(t.Minute(), 3);
    EXPECT_EQ(t.Second(), 5);
    EXPECT_EQ(t.Month(), 12);
    EXPECT_EQ(t.MonthZeroBased(), 11);
    EXPECT_EQ(t.MonthWithinQuarter(), 3);
    EXPECT_EQ(t.Day(), 19);
    EXPECT_EQ(t.Weekday(), 6);
    EXPECT_EQ(t.Year(), 2026);
    // The day of the year counts from 0: 334 days before December plus 18 make 352.
    EXPECT_EQ(t.YearDay(), 352);
    EXPECT_FALSE(t.IsDST());
    EXPECT_EQ(t.SecondsIntoDay(), 14 * 3600 + 3 * 60 + 5);
    EXPECT_EQ(t.UtcTime()->tm_hour, 14);
    const NX_CTime earlier(std::int64_t{100}), later(std::int64_t{200});
    EXPECT_TRUE(earlier < later && earlier <= later && later > earlier && later >= earlier && earlier != later);
    EXPECT_TRUE(NX_CTime(std::int64_t{150}).IsWithin(earlier, later));
    EXPECT_FALSE(NX_CTime(std::int64_t{250}).IsWithin(earlier, later));
    EXPECT_EQ(Max(earlier, later).Seconds(), 200);
    EXPECT_EQ(Min(earlier, later).Seconds(), 100);
    const NX_CTime now;
    EXPECT_NEAR(static_cast<double>(now.Seconds()), static_cast<double>(std::time(nullptr)), 5.0);
    // This constructor takes hour, minute, second and the daylight flag, and fills in today's
    // local date.
    const NX_CTime today_at(10, 0, 0, false);
    EXPECT_EQ(today_at.Day(), now.Day());
    EXPECT_EQ(today_at.Hour(), 10);
}

TEST(GclTime, ParsesAndFormatsThroughThePlatform) {
    tvmx_test::TempHost host;
    ZoneScope zone("UTC");
    const GCL_Time unset;
    for (const GCL_String& text : {unset.long_date_time(), unset.short_date_time(), unset.short_date(),
                                   unset.short_time(), unset.ls_date_time(), unset.token_date_time(),
                                   unset.token_short_date_time(), unset.token_date()})
        EXPECT_EQ(text.length(), 0u);

    GCL_Status status(1001);
    const GCL_Time parsed(status, GCL_String("2026-12-19 14:03"), false);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(parsed.Seconds(), 1797688980);
    EXPECT_STREQ(parsed.short_date().c_str(), "2026-12-19");
    EXPECT_STREQ(parsed.short_date_time().c_str(), "2026-12-19 14:03");
    EXPECT_STREQ(parsed.token_date().c_str(), "19-Dec-2026");
    EXPECT_STREQ(parsed.token_date_time().c_str(), "19-Dec-2026.14:03:00");

    for (const char* text : {"not a date", "2026-02-31", "2025-02-29", "-1:30", "12:-5", "2026-12-19T"}) {
        status.set(0);
        const GCL_Time rejected(status, GCL_String(text), false);
        EXPECT_EQ(status.code(), 1001) << text;
        EXPECT_EQ(rejected.Seconds(), 0) << text;
    }
    const GCL_Time number(status, GCL_String("1000"), true);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(number.Seconds(), 1000);
}

}  // namespace
