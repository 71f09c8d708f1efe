/*
 * Parses text into a time value and renders that value in several layouts through the date_fmt
 * functions. The constructor starts the base at 0 and stores the parsed seconds only on success,
 * reporting 0 or 1001 through status. Because formatted() treats 0 as no time, a failed parse
 * yields empty strings from the formatting methods.
 */
#include "foundation/gcl_time.h"

#include "morvex/date.h"

GCL_Time::GCL_Time(GCL_Status& status, const GCL_String& text, bool flag) : NX_CTime(std::int64_t{0}) {
    std::int64_t seconds = 0;
    if (date_str_to_time2(text.c_str(), flag ? 1 : 0, &seconds) != 0) {
        status.set(1001);
        return;
    }
    status.set(0);
    Set(seconds);
}

namespace {

GCL_String formatted(std::int64_t seconds, const char* (*formatter)(std::int64_t)) {
    // Zero stands for unset, so the real instant 1 January 1970 00:00:00 UTC also comes out empty.
    if (seconds == 0) return GCL_String();
    return GCL_String(formatter(seconds));
}

}  // namespace

GCL_String GCL_Time::long_date_time() const { return formatted(Seconds(), date_fmt_long_date_time); }
GCL_String GCL_Time::short_date_time() const { return formatted(Seconds(), date_fmt_short_date_time); }
GCL_String GCL_Time::short_date() const { return formatted(Seconds(), date_fmt_short_date); }
GCL_String GCL_Time::short_time() const { return formatted(Seconds(), date_fmt_short_time); }
GCL_String GCL_Time::ls_date_time() const { return formatted(Seconds(), date_fmt_ls_date_time); }
GCL_String GCL_Time::token_date_time() const { return formatted(Seconds(), date_fmt_token_date_time); }
GCL_String GCL_Time::token_short_date_time() const { return formatted(Seconds(), date_fmt_token_short_date_time); }
GCL_String GCL_Time::token_date() const { return formatted(Seconds(), date_fmt_token_date); }
