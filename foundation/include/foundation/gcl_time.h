#pragma once
// GCL_Time: a time of the object library; the value 0 means "no time".
// Parses the platform's date texts and formats through its date formatters.
#include "foundation/gcl_string.h"
#include "foundation/nx_time.h"
#include "foundation/status.h"

class GCL_Time : public NX_CTime {
public:
    GCL_Time() : NX_CTime(std::int64_t{0}) {}
    explicit GCL_Time(std::int64_t seconds) : NX_CTime(seconds) {}
    // Parses `text` (flag: also accept a plain number of seconds). A rejected
    // text sets the status to 1001 and leaves the value 0; success sets it to 0.
    GCL_Time(GCL_Status& status, const GCL_String& text, bool flag);

    // The platform formatter of the same name; "" for the value 0.
    GCL_String long_date_time() const;
    GCL_String short_date_time() const;
    GCL_String short_date() const;
    GCL_String short_time() const;
    GCL_String ls_date_time() const;
    GCL_String token_date_time() const;
    GCL_String token_short_date_time() const;
    GCL_String token_date() const;
};
