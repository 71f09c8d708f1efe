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

// Fills hour, minute, second from "hh:mm" or "hh:mm:ss".
bool parse_clock(const std::string& text, std::tm& tm) {
    // %n stores how many characters were read; comparing that with the length rejects trailing
    // text such as "14:03x". tm is written only on success, and date_str_to_time2 relies on this
    // when it tries a text as a clock before trying it as a date.
    int h = 0, m = 0, s = 0, used = 0;
    if (std::sscanf(text.c_str(), "%2d:%2d:%2d%n", &h, &m, &s, &used) == 3 && used == static_cast<int>(text.size())) {
    } else if (s = 0, std::sscanf(text.c_str(), "%2d:%2d%n", &h, &m, &used) == 2 && used == static_cast<int>(text.size())) {
    } else {
        return false;
    }
    // Second 60 is let through, as struct tm allows it for a leap second.
    if (h > 23 || m > 59 || s > 60) return false;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = s;
    return true;
}

// Takes "2026-12-19" or "19-Dec-2026"; both give tm_year 126, tm_mon 11 and tm_mday 19. The clock
// fields are left to the caller.
bool parse_date(const std::string& text, std::tm& tm) {
    int y = 0, mo = 0, d = 0, used = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) == 3 && used == static_cast<int>(text.size())) {
        mo -= 1;
    } else {
        char month[8] = {};
        if (std::sscanf(text.c_str(), "%2d-%3[A-Za-z]-%4d%n", &d, month, &y, &used) != 3 ||
            used != static_cast<int>(text.size()))
            return false;
        mo = month_of(month);
        if (mo < 0) return false;
        // Two-digit years are of this century: "19-Dec-26" means 2026.
        if (y < 100) y += 2000;
    }
    if (mo < 0 || mo > 11 || d < 1 || d > 31 || y < 1970) return false;
    tm.tm_year = y - 1900;
    tm.tm_mon = mo;
    tm.tm_mday = d;
    return true;
}

}  // namespace

extern "C" {

std::int64_t unix_nt_time(int) { return static_cast<std::int64_t>(std::time(nullptr)); }

// Reads a text as local time unless it ends in "UTC" or "Z". With flag 1 a text of digits only is
// taken as seconds since 1970. Once both pointers are known to be set, the result is zeroed, so a
// text that fails leaves 0.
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
        // strtoll clamps a number that is too large and reports it through errno alone, hence the
        // reset before the call.
        if (errno == ERANGE) return TBS_ST_ERROR;
        *seconds = value;
        return 0;
    }
    if (s == "now") {
        *seconds = now;
        return 0;
    }
    // Starts from the current local date, so a bare "14:03" needs only its clock fields filled in.
    std::tm tm{};
    localtime_r(&now, &tm);
    // Lets mktime work out daylight saving for the date asked for; the value from localtime_r
    // describes today and could shift a date in the other season by an hour.
    tm.tm_isdst = -1;
    if (s == "today" || s == "yesterday") {
        tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
        // On the first of a month this gives day 0, which mktime and timegm normalise to the last
        // day of the month before.
        if (s == "yesterday") tm.tm_mday -= 1;
    } else {
        std::string date = s, clock;
        // "19-Dec-2026.14:03" splits at the dot, "2026-12-19T14:03" at the
        // "T" after the date (a month such as "OCT" holds one too).
        std::size_t split = s.find_first_of(" .");
        if (split == std::string::npos && s.size() > 10 && s[10] == 'T') split = 10;
        if (split != std::string::npos) {
            date = s.substr(0, split);
            clock = s.substr(split + 1);
        }
        if (parse_clock(s, tm)) {
            // a time of today
        } else if (parse_date(date, tm)) {
            // A date without a clock means midnight; without this it would keep the current time
            // of day.
            tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
            if (!clock.empty() && !parse_clock(clock, tm)) return TBS_ST_ERROR;
        } else {
            return TBS_ST_ERROR;
        }
    }
    std::time_t t = utc ? timegm(&tm) : std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return TBS_ST_ERROR;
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
