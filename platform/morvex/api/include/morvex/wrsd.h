#pragma once
// The location broker: what it knows of the hosts of the registry ("mx host
// add NAME --os TEXT" records one), and its port.
//
// Host information texts: 0 host name, 1 machine type, 2 operating-system
// release, 3 operating-system name ("Linux" for this machine unless the
// registry says otherwise, e.g. "Windows NT"), 4 operating-system version,
// 5 platform release, 6 the registry's region, 7 and 8 empty, 9 the host's
// option text. The texts are allocated by wrsd_hostinfo and freed by
// wrsd_hostinfo_free.
#include <cstdint>

#include "morvex/tbs.h"

extern "C" {

enum { WRSD_HOSTINFO_TEXTS = 10, WRSD_PORT = 371 };

typedef struct wrsd_hostinfo_s {
    char* texts[WRSD_HOSTINFO_TEXTS];
} wrsd_hostinfo_t;

// 0 and the texts; TBS_ST_NOT_FOUND for a host the registry does not know
// (the record then holds nothing to free).
int wrsd_hostinfo(const char* host, wrsd_hostinfo_t* out);
void wrsd_hostinfo_free(wrsd_hostinfo_t* info);

// The options of text 9: flag is 1 when the host has any.
typedef struct wrsd_hostinfo_opts_s {
    std::int32_t flag;
    char* options;
} wrsd_hostinfo_opts_t;
int wrsd_hostinfo_parse_opts(const wrsd_hostinfo_t* info, wrsd_hostinfo_opts_t* out);
void wrsd_hostinfo_free_opts(wrsd_hostinfo_opts_t* opts);

// A host record as the broker hands it out: a header, the host information
// and two 64-bit values.
typedef struct wrsd_host_record_s {
    std::int32_t header[7];
    wrsd_hostinfo_t info;
    std::uint64_t value_2;
    std::uint64_t value_1;
} wrsd_host_record_t;

// The broker's port on a known host; TBS_ST_NOT_FOUND for an unknown one.
int wrsd_get_port(const char* host, std::uint32_t* port);

}
