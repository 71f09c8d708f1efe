// Time parsing and formatting.
#include "morvex/date.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "morvex/tbs.h"

namespace {

// The index is the tm_mon value, 0 to 11.
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A per-thread ring of result buffers.
char* next_buffer() {
    // A result stays intact for 15 further calls on the same thread; the 16th reuses its buffer.
    // The length of 96 is repeated in format_local's strftime call, so change both together.
    thread_local char ring[16][96];
    thread_local int next = 0;
    char* b = ring[next];
    next = (next + 1) % 16;
    return b;
}

// The caller must not free the result, which lives in the ring. A text that does not fit comes
// back empty.
const char* format_local(std::int64_t seconds, const char* format) {
    char* out = next_buffer();
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    if (std::strftime(out, 96, format, &tm) == 0) out[0] = '\0';
    return out;
}

// strncasecmp looks at three letters only, so the size check is what turns away "June". Case does
// not matter: "DEC" gives 11.
int month_of(const std::string& word) {
    for (int i = 0; i < 12; ++i)
        if (strncasecmp(word.c_str(), kMonths[i], 3) == 0 && word.size() == 3) return i;
    return -1;
}

// An empty text is not a number, which keeps date_str_to_time2 from taking "" as 0 seconds.
bool all_digits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int month0, int year) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month0 == 1 && is_leap_year(year) ? 29 : kDays[month0];
}

// Reads a number of `min` to `max` digits at `pos` (no sign, no blanks).
bool read_number(const std::string& text, std::size_t& pos, std::size_t min, std::size_t max, int& value) {
    std::size_t n = 0;
    value = 0;
    while (pos + n < text.size() && n < max && std::isdigit(static_cast<unsigned char>(text[pos + n])))
        value = value * 10 + (text[pos + n++] - '0');
    if (n < min || (pos + n < text.size() && std::isdigit(static_cast<unsigned char>(text[pos + n])))) return false;
    pos += n;
    return true;
}

bool read_char(const std::string& text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// Fills hour, minute, second from "hh:mm" or "hh:mm:ss" (one or two digits
// each); the whole text must be a time of day that exists.
bool parse_clock(const std::string& text, std::tm& tm) {
    int h = 0, m = 0, s = 0;
    std::size_t pos = 0;
    if (!read_number(text, pos, 1, 2, h) || !read_char(text, pos, ':') || !read_number(text, pos, 1, 2, m))
        return false;
    if (pos < text.size() && (!read_char(text, pos, ':') || !read_number(text, pos, 1, 2, s))) return false;
    if (pos != text.size() || h > 23 || m > 59 || s > 59) return false;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = s;
    return true;
}

// "2026-12-19" or "19-Dec-2026" ("19-Dec-26": this century); the whole text
// must name a day of the calendar from 1970 on.
bool parse_date(const std::string& text, std::tm& tm) {
    int y = 0, mo = 0, d = 0;
    std::size_t pos = 0;
    if (read_number(text, pos, 4, 4, y)) {
        if (!read_char(text, pos, '-') || !read_number(text, pos, 1, 2, mo) || !read_char(text, pos, '-') ||
            !read_number(text, pos, 1, 2, d))
            return false;
        mo -= 1;
    } else {
        pos = 0;
        if (!read_number(text, pos, 1, 2, d) || !read_char(text, pos, '-')) return false;
        if (text.size() < pos + 3) return false;
        mo = month_of(text.substr(pos, 3));
        pos += 3;
        const std::size_t year_start = pos + 1;
        if (mo < 0 || !read_char(text, pos, '-') || !read_number(text, pos, 2, 4, y) || pos - year_start == 3)
            return false;
        if (pos - year_start == 2) y += 2000;
    }
    if (pos != text.size() || mo < 0 || mo > 11 || y < 1970 || d < 1 || d > days_in_month(mo, y)) return false;
    tm.tm_year = y - 1900;
    tm.tm_mon = mo;
    tm.tm_mday = d;
    return true;
}

// Whether the C library took the fields as they were: it moves an hour that
// a change to summer time skips to another one.
bool same_fields(const std::tm& asked, const std::tm& got) {
    return asked.tm_year == got.tm_year && asked.tm_mon == got.tm_mon && asked.tm_mday == got.tm_mday &&
           asked.tm_hour == got.tm_hour && asked.tm_min == got.tm_min && asked.tm_sec == got.tm_sec;
}

}  // namespace

extern "C" {

std::int64_t unix_nt_time(int) { return static_cast<std::int64_t>(std::time(nullptr)); }

int date_str_to_time2(const char* text, int flag, std::int64_t* seconds) {
    if (!text || !seconds) return TBS_ST_ERROR;
    *seconds = 0;
    std::string s = text;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(0, 1);
    bool utc = false;
    if (s.size() > 3 && s.compare(s.size() - 3, 3, "UTC") == 0) {
        utc = true;
        s.erase(s.size() - 3);
        while (!s.empty() && s.back() == ' ') s.pop_back();
    } else if (s.size() > 1 && s.back() == 'Z') {
        utc = true;
        s.pop_back();
    }
    std::time_t now = std::time(nullptr);
    if (flag == 1 && all_digits(s)) {
        errno = 0;
        long long value = std::strtoll(s.c_str(), nullptr, 10);
        if (errno == ERANGE) return TBS_ST_ERROR;
        *seconds = value;
        return 0;
    }
    if (s == "now") {
        *seconds = now;
        return 0;
    }
    std::tm tm{};
    localtime_r(&now, &tm);
    tm.tm_isdst = -1;
    bool relative = false;   // "yesterday": the C library is to carry the day back
    if (s == "today" || s == "yesterday") {
        tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
        if (s == "yesterday") tm.tm_mday -= 1, relative = true;
    } else {
        std::string date = s, clock;
        bool has_clock = false;
        // "19-Dec-2026.14:03" splits at the dot, "2026-12-19T14:03" at the
        // "T" after the date (a month such as "OCT" holds one too).
        std::size_t split = s.find_first_of(" .");
        if (split == std::string::npos && s.size() > 10 && s[10] == 'T') split = 10;
        if (split != std::string::npos) {
            date = s.substr(0, split);
            clock = s.substr(split + 1);
            has_clock = true;
            if (s[split] == ' ') clock.erase(0, clock.find_first_not_of(' '));
        }
        if (parse_clock(s, tm)) {
            // a time of today
        } else if (parse_date(date, tm)) {
            tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
            // A separator promises a time: "2026-12-19T" names none.
            if (has_clock && !parse_clock(clock, tm)) return TBS_ST_ERROR;
        } else {
            return TBS_ST_ERROR;
        }
    }
    const std::tm asked = tm;
    std::time_t t = utc ? timegm(&tm) : std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return TBS_ST_ERROR;
    if (!relative && !same_fields(asked, tm)) return TBS_ST_ERROR;
    *seconds = t;
    return 0;
}

const char* date_fmt_long_date_time(std::int64_t s) { return format_local(s, "%A, %B %d, %Y %H:%M:%S"); }
const char* date_fmt_short_date_time(std::int64_t s) { return format_local(s, "%Y-%m-%d %H:%M"); }
const char* date_fmt_short_date(std::int64_t s) { return format_local(s, "%Y-%m-%d"); }
const char* date_fmt_short_time(std::int64_t s) { return format_local(s, "%H:%M"); }

// Shows the clock for times in the current local year, as in "19-Dec.14:03", and the year instead
// for others, as in "19-Dec-2025".
const char* date_fmt_ls_date_time(std::int64_t s) {
    std::time_t t = static_cast<std::time_t>(s), now = std::time(nullptr);
    std::tm a{}, b{};
    localtime_r(&t, &a);
    localtime_r(&now, &b);
    return format_local(s, a.tm_year == b.tm_year ? "%d-%b.%H:%M" : "%d-%b-%Y");
}

// The token forms have a dot and no space between date and clock, the shape date_str_to_time2
// splits at the dot.
const char* date_fmt_token_date_time(std::int64_t s) { return format_local(s, "%d-%b-%Y.%H:%M:%S"); }
// The two-digit year is read back by parse_date as 20xx, so this form suits times from 2000 on.
const char* date_fmt_token_short_date_time(std::int64_t s) { return format_local(s, "%d-%b-%y.%H:%M"); }
const char* date_fmt_token_date(std::int64_t s) { return format_local(s, "%d-%b-%Y"); }

}
