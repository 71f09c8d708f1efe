#pragma once
// NX_CTime: seconds since 1970-01-01 00:00 UTC in a signed 64-bit count,
// with calendar construction, arithmetic and local-time queries.
//
// Some results are kept exactly as the stored data and callers know them:
//  - ZoneOffset is measured at 1970-01-01 12:00 UTC, so zones more than
//    12 hours east of UTC come out 24 hours too low;
//  - Time counts no years before 1970;
//  - SubtractMonths subtracts the length of the month the value lies in
//    (31 days in January), so 1 March minus one month is 29 January;
//  - AddYears adds 366 days when the value's year is a leap year, and
//    SubtractYears subtracts 366 when the year before is one.
// Local time is the C library's (TZ).
#include <cstdint>
#include <ctime>
#include <ostream>

class NX_CTime {
public:
    // The current time.
    NX_CTime();
    explicit NX_CTime(std::int64_t seconds) : seconds_(seconds) {}
    // A local calendar time, through Time().
    NX_CTime(int month, int day, int year, int hour, int minute, int second, bool dst);
    // Today's local date at that time of day.
    NX_CTime(int hour, int minute, int second, bool dst);

    std::int64_t Now();
    std::int64_t Set(std::int64_t seconds) { return seconds_ = seconds; }
    std::int64_t SetTime(int month, int day, int year, int hour, int minute, int second, bool dst);
    std::int64_t SetTime(int hour, int minute, int second, bool dst);
    std::int64_t Seconds() const { return seconds_; }

    bool operator==(const NX_CTime& o) const { return seconds_ == o.seconds_; }
    bool operator!=(const NX_CTime& o) const { return seconds_ != o.seconds_; }
    bool operator<(const NX_CTime& o) const { return seconds_ < o.seconds_; }
    bool operator<=(const NX_CTime& o) const { return seconds_ <= o.seconds_; }
    bool operator>(const NX_CTime& o) const { return seconds_ > o.seconds_; }
    bool operator>=(const NX_CTime& o) const { return seconds_ >= o.seconds_; }
    // a <= this <= b.
    bool IsWithin(const NX_CTime& a, const NX_CTime& b) const { return a <= *this && *this <= b; }

    // Each changes the value and returns the seconds applied (for months and
    // years: what the last step applied; 0 when n is 0).
    std::int64_t AddSeconds(unsigned n) { return add(static_cast<std::int64_t>(n)); }
    std::int64_t AddMinutes(unsigned n) { return add(static_cast<std::int64_t>(n) * 60); }
    std::int64_t AddHours(unsigned n) { return add(static_cast<std::int64_t>(n) * 3600); }
    std::int64_t AddDays(unsigned n) { return add(static_cast<std::int64_t>(n) * 86400); }
    std::int64_t AddWeeks(unsigned n) { return add(static_cast<std::int64_t>(n) * 604800); }
    std::int64_t SubtractSeconds(unsigned n) { return subtract(static_cast<std::int64_t>(n)); }
    std::int64_t SubtractMinutes(unsigned n) { return subtract(static_cast<std::int64_t>(n) * 60); }
    std::int64_t SubtractHours(unsigned n) { return subtract(static_cast<std::int64_t>(n) * 3600); }
    std::int64_t SubtractDays(unsigned n) { return subtract(static_cast<std::int64_t>(n) * 86400); }
    std::int64_t SubtractWeeks(unsigned n) { return subtract(static_cast<std::int64_t>(n) * 604800); }
    std::int64_t AddMonths(unsigned n);
    std::int64_t SubtractMonths(unsigned n);
    std::int64_t AddYears(unsigned n);
    std::int64_t SubtractYears(unsigned n);

    // Broken-down local and UTC time; a per-thread structure, overwritten by
    // the next call, null when the value cannot be broken down.
    const std::tm* LocalTime() const;
    const std::tm* UtcTime() const;
    int Hour() const;
    bool IsAfterNoon() const { return Hour() > 11; }
    int Minute() const;
    int Second() const;
    int Month() const;  // 1-12
    int MonthZeroBased() const;
    int Day() const;
    int Weekday() const;  // 0 = Sunday
    int Year() const;
    int YearDay() const;  // 0-365
    int MonthWithinQuarter() const;  // 1-3
    bool IsDST() const;
    // Hours, minutes and seconds of the local time of day, in seconds.
    std::int64_t SecondsIntoDay() const;

    static bool IsLeapYear(int year);
    // 0 for a month outside 1-12.
    static int DaysInMonth(int month, int year);
    static int DaysInYear(int year);
    static std::int64_t ZoneOffset();
    static std::int64_t Time(int month, int day, int year, int hour, int minute, int second, bool dst);

private:
    std::int64_t add(std::int64_t s) {
        seconds_ += s;
        return s;
    }
    std::int64_t subtract(std::int64_t s) {
        seconds_ -= s;
        return s;
    }
    int local_field(int std::tm::*field, int fallback = 0) const;

    std::int64_t seconds_;
};

inline NX_CTime Max(const NX_CTime& a, const NX_CTime& b) { return a < b ? b : a; }
inline NX_CTime Min(const NX_CTime& a, const NX_CTime& b) { return b < a ? b : a; }

// "Www Mmm dd hh:mm:ss yyyy" of the local time (24 characters, the day
// zero-padded); nothing when the value cannot be broken down.
std::ostream& operator<<(std::ostream& out, const NX_CTime& time);
