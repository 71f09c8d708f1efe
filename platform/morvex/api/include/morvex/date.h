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
//   and a plain number of seconds since 1970 when flag is 1.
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
