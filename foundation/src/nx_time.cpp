/*
 * Converts between a count of seconds since 1970 and local calendar fields. Time() builds the
 * count arithmetically from a date, a clock time and the zone offset, while the field getters go
 * the other way through LocalTime() and the C library. Month and year steps are made by adding or
 * subtracting whole days, with the calendar fields read again before each step. The broken-down
 * results sit in per-thread buffers shared by all objects on that thread.
 */
#include "foundation/nx_time.h"

#include <cstdio>

#include "morvex/date.h"

namespace {

constexpr std::int64_t kDay = 86400;

// Per-thread results of LocalTime and UtcTime, in the manner of the C
// library's static structure without sharing it between threads.
thread_local std::tm local_result;
thread_local std::tm utc_result;

}  // namespace

NX_CTime::NX_CTime() : seconds_(unix_nt_time(0)) {}

NX_CTime::NX_CTime(int month, int day, int year, int hour, int minute, int second, bool dst)
    : seconds_(Time(month, day, year, hour, minute, second, dst)) {}

NX_CTime::NX_CTime(int hour, int minute, int second, bool dst) : seconds_(0) { SetTime(hour, minute, second, dst); }

std::int64_t NX_CTime::Now() { return seconds_ = unix_nt_time(0); }

std::int64_t NX_CTime::SetTime(int month, int day, int year, int hour, int minute, int second, bool dst) {
    return seconds_ = Time(month, day, year, hour, minute, second, dst);
}

std::int64_t NX_CTime::SetTime(int hour, int minute, int second, bool dst) {
    // One snapshot supplies month, day and year, so they cannot come from different days if
    // midnight passes between the reads.
    const NX_CTime today;
    return seconds_ = Time(today.Month(), today.Day(), today.Year(), hour, minute, second, dst);
}

std::int64_t NX_CTime::AddMonths(unsigned n) {
    std::int64_t applied = 0;
    // Each pass uses the length of the month reached so far: 15 January 2023 moves 31 days, then
    // 28, to reach 15 March. The return value is that of the last add call, or 0 when n is 0.
    for (unsigned i = 0; i < n; ++i) applied = add(DaysInMonth(Month(), Year()) * kDay);
    return applied;
}

std::int64_t NX_CTime::SubtractMonths(unsigned n) {
    std::int64_t applied = 0;
    for (unsigned i = 0; i < n; ++i) {
        const int month = Month();
        applied = subtract((month == 1 ? 31 : DaysInMonth(month, Year())) * kDay);
    }
    return applied;
}

std::int64_t NX_CTime::AddYears(unsigned n) {
    std::int64_t applied = 0;
    for (unsigned i = 0; i < n; ++i) applied = add((IsLeapYear(Year()) ? 366 : 365) * kDay);
    return applied;
}

std::int64_t NX_CTime::SubtractYears(unsigned n) {
    std::int64_t applied = 0;
    for (unsigned i = 0; i < n; ++i) applied = subtract((IsLeapYear(Year() - 1) ? 366 : 365) * kDay);
    return applied;
}

// The pointer stays valid, but the next call on the same thread overwrites its contents, even from
// another object or a getter such as Hour(). Copy the fields that must last. Null means the time
// could not be broken down.
const std::tm* NX_CTime::LocalTime() const {
    const std::time_t t = static_cast<std::time_t>(seconds_);
    return localtime_r(&t, &local_result);
}

const std::tm* NX_CTime::UtcTime() const {
    const std::time_t t = static_cast<std::time_t>(seconds_);
    return gmtime_r(&t, &utc_result);
}

// The fallback replaces only the raw field; Month() and Year() still add 1 and 1900 to it.
int NX_CTime::local_field(int std::tm::*field, int fallback) const {
    const std::tm* tm = LocalTime();
    return tm ? tm->*field : fallback;
}

int NX_CTime::Hour() const { return local_field(&std::tm::tm_hour); }
int NX_CTime::Minute() const { return local_field(&std::tm::tm_min); }
int NX_CTime::Second() const { return local_field(&std::tm::tm_sec); }
int NX_CTime::Month() const { return local_field(&std::tm::tm_mon) + 1; }
int NX_CTime::MonthZeroBased() const { return local_field(&std::tm::tm_mon); }
int NX_CTime::Day() const { return local_field(&std::tm::tm_mday); }
int NX_CTime::Weekday() const { return local_field(&std::tm::tm_wday); }
int NX_CTime::Year() const { return local_field(&std::tm::tm_year) + 1900; }
int NX_CTime::YearDay() const { return local_field(&std::tm::tm_yday); }
// tm_mon counts from 0, so October is 9 and 9 % 3 + 1 gives 1, the first month of its quarter.
int NX_CTime::MonthWithinQuarter() const { return local_field(&std::tm::tm_mon) % 3 + 1; }
// A negative tm_isdst means unknown and counts as no daylight saving time.
bool NX_CTime::IsDST() const { return local_field(&std::tm::tm_isdst) > 0; }

// Computed from the local clock reading, so 01:01:05 gives 3665. A failed conversion gives 0, the
// same as midnight.
std::int64_t NX_CTime::SecondsIntoDay() const {
    const std::tm* tm = LocalTime();
    if (!tm) return 0;
    return static_cast<std::int64_t>(tm->tm_hour) * 3600 + tm->tm_min * 60 + tm->tm_sec;
}

// Century years need to divide by 400: 2000 is a leap year, 1900 is not.
bool NX_CTime::IsLeapYear(int year) {
    if (year % 100 == 0) return year % 400 == 0;
    return year % 4 == 0;
}

int NX_CTime::DaysInMonth(int month, int year) {
    switch (month) {
    case 2: return IsLeapYear(year) ? 29 : 28;
    case 4: case 6: case 9: case 11: return 30;
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    default: return 0;
    }
}

int NX_CTime::DaysInYear(int year) { return IsLeapYear(year) ? 366 : 365; }

std::int64_t NX_CTime::ZoneOffset() {
    // At noon UTC, offsets from -12:00 to +11:59 leave both clocks on the same date, which matters
    // because only hours and minutes are compared. At UTC+1 this is 13:00 against 12:00, or 3600.
    const std::time_t noon = 43200;
    std::tm local{}, utc{};
    if (!localtime_r(&noon, &local) || !gmtime_r(&noon, &utc)) return 0;
    return (local.tm_hour * 60 + local.tm_min) * 60 - (utc.tm_hour * 60 + utc.tm_min) * 60;
}

// Starts at minus the zone offset, then adds whole years, whole months, and the day and clock
// part. With offset 0, midnight on 2 March 1970 is 31 + 28 + 1 = 60 days, or 5184000. Fields are
// not range-checked, so 32 January lands on 1 February.
std::int64_t NX_CTime::Time(int month, int day, int year, int hour, int minute, int second, bool dst) {
    std::int64_t seconds = -ZoneOffset();
    for (int y = 1970; y < year; ++y) seconds += DaysInYear(y) * kDay;
    for (int m = 1; m < month; ++m) seconds += DaysInMonth(m, year) * kDay;
    seconds += ((static_cast<std::int64_t>(day - 1) * 24 + hour) * 60 + minute) * 60 + second;
    // A daylight saving clock runs an hour ahead, so the same reading is an hour earlier in
    // absolute time.
    if (dst) seconds -= 3600;
    return seconds;
}

std::ostream& operator<<(std::ostream& out, const NX_CTime& time) {
    static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm* tm = time.LocalTime();
    // The range tests guard the two name tables; on failure nothing is written.
    if (!tm || tm->tm_wday < 0 || tm->tm_wday > 6 || tm->tm_mon < 0 || tm->tm_mon > 11) return out;
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d", kWeekdays[tm->tm_wday], kMonths[tm->tm_mon],
                  tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec, tm->tm_year + 1900);
    return out << text;
}
