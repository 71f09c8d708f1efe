#pragma once
// Time values: 64-bit seconds since 1970 (UTC), parsed and formatted in
// local time. Formatters return a text owned by the platform in a per-thread
// ring of buffers: valid until the same thread has made 16 further calls.
#include <cstdint>

extern "C" {

// The current time (the argument is ignored).
std::int64_t unix_nt_time(int reserved);

// Parses a date-time text into *seconds; 0 on success, TBS_ST_ERROR otherwise.
// Accepted forms (local time unless the text ends in "Z" or "UTC"):
//   "2026-12-19", "2026-12-19 14:03", "2026-12-19T14:03:05", "19-Dec-2026",
//   "19-Dec-2026.14:03:05", "14:03" (today), "now", "today", "yesterday",
//   and a plain number of seconds since 1970 when flag is 1. Months, days,
//   hours, minutes and seconds take one or two digits, the year four (two in
//   the "19-Dec-26" form, this century); no signs or blanks inside them.
// A text that names no real date and time is refused: a day the month does
// not have (29 February outside leap years), an hour, minute or second out of
// range, a year before 1970, a separator without a time after it, anything
// left over, and a local time that a change to summer time skips.
int date_str_to_time2(const char* text, int flag, std::int64_t* seconds);

const char* date_fmt_long_date_time(std::int64_t seconds);        // "Saturday, December 19, 2026 14:03:05"
const char* date_fmt_short_date_time(std::int64_t seconds);       // "2026-12-19 14:03"
const char* date_fmt_short_date(std::int64_t seconds);            // "2026-12-19"
const char* date_fmt_short_time(std::int64_t seconds);            // "14:03"
const char* date_fmt_ls_date_time(std::int64_t seconds);          // "19-Dec.14:03" (this year), else "19-Dec-2025"
const char* date_fmt_token_date_time(std::int64_t seconds);       // "19-Dec-2026.14:03:05"
const char* date_fmt_token_short_date_time(std::int64_t seconds); // "19-Dec-26.14:03"
const char* date_fmt_token_date(std::int64_t seconds);            // "19-Dec-2026"

}
