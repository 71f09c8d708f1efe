// Hosts: names, equality and the operating-system tests on what is held.
#include "mxl/mxl_host.h"

#include <cstring>

#include "morvex/strutl.h"
#include "morvex/sysutl.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_nil_body.h"

// ---- MXL_HostRep

bool MXL_HostRep::is_null() const { return this == mxl_nil_body<MXL_HostRep>(); }

bool MXL_HostRep::is_equal(const GCL_Body* other) const {
    const auto* host = dynamic_cast<const MXL_HostRep*>(other);
    // A null body or one of another class is unequal. Only the name decides, not the information
    // held.
    return host && strutl_stricoll(name.c_str(), host->name.c_str()) == 0;
}

void MXL_HostRep::reset_info() {
    record_value_1 = 0;
    record_value_2 = 0;
    info_fetched = false;
    // The name is kept, because fetch_info() needs it to look the host up again.
    for (GCL_String& text : info) text = GCL_String();
}

MXL_Host::MXL_Host() : GCL_Handle<MXL_HostRep>(mxl_nil_body<MXL_HostRep>()) {}

MXL_Host::MXL_Host(GCL_Status& status) : GCL_Handle<MXL_HostRep>(new MXL_HostRep()) {
    const char* local = sysutl_myhostname();
    // The platform may answer with the placeholder "UnknownHost", which is treated like no answer.
    // The handle then has a rep with an empty name.
    if (!local || std::strcmp(local, "UnknownHost") == 0) {
        status.set(MXL_ST_BAD_VALUE);
        return;
    }
    rep()->name = GCL_String(local);
    status.clear();
}

// Any name is accepted without a lookup; whether the broker knows the host shows at the first
// query that needs its information.
MXL_Host::MXL_Host(GCL_Status& status, const GCL_String& name) : GCL_Handle<MXL_HostRep>(new MXL_HostRep(name)) {
    status.clear();
}

MXL_Host::MXL_Host(const GCL_String& name) : GCL_Handle<MXL_HostRep>(new MXL_HostRep(name)) {}

bool MXL_Host::operator==(const MXL_Host& other) const {
    return strutl_stricoll(name_ref().c_str(), other.name_ref().c_str()) == 0;
}

unsigned MXL_Host::hash() const { return name_ref().hash(); }

const GCL_String& MXL_Host::name_ref() const {
    // A static empty string lets the function return a reference even without a rep; a temporary
    // would be gone by the time the caller read it.
    static const GCL_String none;
    return rep() ? rep()->name : none;
}

void MXL_Host::name(GCL_Status& status, GCL_String& out) const {
    status.clear();
    out = name_ref();
}

namespace {
const std::uint64_t kNoValue = 0;
}

const std::uint64_t& MXL_Host::record_value_1_ref() const { return rep() ? rep()->record_value_1 : kNoValue; }
const std::uint64_t& MXL_Host::record_value_2_ref() const { return rep() ? rep()->record_value_2 : kNoValue; }

void MXL_Host::record_value_1(GCL_Status& status, std::uint64_t& out) const {
    status.clear();
    out = record_value_1_ref();
}

void MXL_Host::record_value_2(GCL_Status& status, std::uint64_t& out) const {
    status.clear();
    out = record_value_2_ref();
}

const GCL_String& MXL_Host::info_ref(int n) const {
    static const GCL_String none;
    // Reads what is held and never fetches. Texts are numbered from 1, so 3 reads `info[2]`;
    // numbers outside 1 to 9 and a missing rep give the empty string.
    return rep() && n >= 1 && n <= 9 ? rep()->info[n - 1] : none;
}

bool MXL_Host::option_flag_ref() const { return rep() && rep()->option_flag; }
bool MXL_Host::info_fetched_ref() const { return rep() && rep()->info_fetched; }

// These tests go by text 3 as it is held. Until the information has been fetched that text is
// empty and the Windows tests answer false; the overloads with a status fetch it first.
bool MXL_Host::is_nt() const { return info_ref(3).compare(GCL_String("Windows NT")) == 0; }
bool MXL_Host::is_9x() const { return strutl_find_str(info_ref(3).c_str(), "Windows 9") == 1; }
bool MXL_Host::is_windows() const { return is_nt() || is_9x(); }
bool MXL_Host::is_win32s() const { return info_ref(3).compare(GCL_String("Windows/Win32s")) == 0; }
// Defined by exclusion, so a host whose information is still empty counts as another system too.
bool MXL_Host::is_other_os() const { return !is_windows() && !is_win32s(); }
