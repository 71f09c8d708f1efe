// Hosts: the location broker's host information, fetched on first need,
// and the operating-system tests that need it.
#include <cstring>

#include "morvex/wrsd.h"
#include "mxl/mxl_host.h"
#include "mxl/mxl_messages.h"

namespace {

GCL_String text_or_empty(const char* text) { return GCL_String(text ? text : ""); }

// A null pointer and an empty string both count as no name.
bool names_host(const wrsd_hostinfo_t& info) { return info.texts[0] && info.texts[0][0] != '\0'; }

}  // namespace

void MXL_HostRep::copy_info(GCL_Status& status, const wrsd_hostinfo_s& record) {
    // A record without a name is refused before anything is copied, so the host keeps what it
    // held.
    if (!names_host(record)) {
        status.set(MXL_ST_BAD_VALUE);
        return;
    }
    // A name that is already set wins over the one in the record, so a host keeps the name it was
    // looked up with.
    if (name.length() == 0) name = GCL_String(record.texts[0]);
    // `texts[0]` is the name, so the numbered texts start at 1 and are stored one place lower:
    // `texts[3]`, which the operating-system tests read, lands in `info[2]`.
    for (int n = 1; n <= 9; ++n) info[n - 1] = text_or_empty(record.texts[n]);
    wrsd_hostinfo_opts_t options{};
    // Options that cannot be parsed are no error: the flag becomes false and the status is still
    // cleared below. They are freed only after a successful parse.
    if (wrsd_hostinfo_parse_opts(&record, &options) != 0) {
        option_flag = false;
    } else {
        option_flag = options.flag != 0;
        wrsd_hostinfo_free_opts(&options);
    }
    status.clear();
}

void MXL_HostRep::fetch_info(GCL_Status& status) {
    GCL_ImsgCapture capture(status);
    wrsd_hostinfo_t record{};
    int rc = wrsd_hostinfo(name.c_str(), &record);
    if (rc != 0) {
        status.set(rc);
        reset_info();
        return;
    }
    status.clear();
    // The record has to be copied before it is freed, and freed even when copy_info() refuses it.
    copy_info(status, record);
    wrsd_hostinfo_free(&record);
    // Stays false for a refused record, so the next ensure_info() asks the broker again.
    info_fetched = status.ok();
}

void MXL_HostRep::ensure_info(GCL_Status& status) {
    // Success is remembered and failure is not: after a failed fetch each later call tries again.
    if (info_fetched) {
        status.clear();
        return;
    }
    fetch_info(status);
}

// ---- MXL_Host

MXL_Host::MXL_Host(GCL_Status& status, const wrsd_host_record_s& record)
    : GCL_Handle<MXL_HostRep>(new MXL_HostRep()) {
    rep()->record_value_1 = record.value_1;
    rep()->record_value_2 = record.value_2;
    rep()->copy_info(status, record.info);
    // The record already carries the information, so later queries need no call to the broker. The
    // new rep has no name yet and takes it from the record.
    if (status.ok()) rep()->info_fetched = true;
}

void MXL_Host::info_n(GCL_Status& status, int n, GCL_String& out) const {
    if (!rep()) {
        status.set(MXL_ST_BAD_VALUE);
        return;
    }
    rep()->ensure_info(status);
    // `n` must be 1 to 9, as it indexes the array directly. `out` is unchanged when the
    // information cannot be had.
    if (status.ok()) out = rep()->info[n - 1];
}

bool MXL_Host::option_flag(GCL_Status& status) const {
    if (!rep()) {
        status.set(MXL_ST_BAD_VALUE);
        return false;
    }
    rep()->ensure_info(status);
    return status.ok() && rep()->option_flag;
}

void MXL_Host::refresh(GCL_Status& status) {
    if (!rep()) {
        status.set(MXL_ST_BAD_VALUE);
        return;
    }
    // The mark is dropped before fetching, so a refused record cannot leave the old information
    // counted as fetched.
    rep()->info_fetched = false;
    rep()->fetch_info(status);
}

void MXL_Host::set_host_info(GCL_Status& status, const wrsd_hostinfo_s& info) {
    if (!rep()) {
        status.set(MXL_ST_BAD_VALUE);
        return;
    }
    rep()->copy_info(status, info);
}

void MXL_Host::os_test(GCL_Status& status, bool& out, bool (MXL_Host::*test)() const) const {
    if (!rep()) {
        status.set(MXL_ST_BAD_VALUE);
        return;
    }
    // The tests read what is held and fetch nothing themselves, so the information must be there
    // before one runs. `out` is unchanged on failure.
    rep()->ensure_info(status);
    if (status.ok()) out = (this->*test)();
}

// Each name is overloaded; the parameter type of os_test() selects the form without arguments.
void MXL_Host::is_nt(GCL_Status& status, bool& out) const { os_test(status, out, &MXL_Host::is_nt); }
void MXL_Host::is_9x(GCL_Status& status, bool& out) const { os_test(status, out, &MXL_Host::is_9x); }
void MXL_Host::is_windows(GCL_Status& status, bool& out) const { os_test(status, out, &MXL_Host::is_windows); }
void MXL_Host::is_win32s(GCL_Status& status, bool& out) const { os_test(status, out, &MXL_Host::is_win32s); }
void MXL_Host::is_other_os(GCL_Status& status, bool& out) const { os_test(status, out, &MXL_Host::is_other_os); }

