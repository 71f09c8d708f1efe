#pragma once
// MXL_Host: a computer of the installation, by name, with the location
// broker's host information (nine texts, the third the operating-system
// name) fetched on first need and kept until refresh.
#include <cstdint>

#include "foundation/gcl_string.h"
#include "foundation/handle.h"
#include "foundation/status.h"

// The location broker's records (morvex/wrsd.h).
struct wrsd_hostinfo_s;
struct wrsd_host_record_s;

class MXL_HostRep : public GCL_Body {
public:
    MXL_HostRep() = default;
    explicit MXL_HostRep(const GCL_String& name) : name(name) {}
    ~MXL_HostRep() override = default;

    bool is_null() const override;
    // Names equal under the platform's case-insensitive collation.
    bool is_equal(const GCL_Body* other) const override;

    // Host information: fetched when not yet held; the status says whether
    // the fields below are valid.
    void ensure_info(GCL_Status& status);
    void fetch_info(GCL_Status& status);
    // Takes the texts of a record; a record without host name gives 1001.
    void copy_info(GCL_Status& status, const wrsd_hostinfo_s& info);
    void reset_info();

    GCL_String name;
    std::uint64_t record_value_1 = 0;
    std::uint64_t record_value_2 = 0;
    bool info_fetched = false;
    GCL_String info[9];   // texts 1 to 9 of the record; info[2] is text 3, the OS name
    bool option_flag = false;
};

class MXL_Host : public GCL_Handle<MXL_HostRep> {
public:
    MXL_Host();   // the nil body
    // The local host (sysutl_myhostname); "UnknownHost" gives 1001 and no name.
    explicit MXL_Host(GCL_Status& status);
    // The given name, looked up nowhere; status cleared.
    MXL_Host(GCL_Status& status, const GCL_String& name);
    explicit MXL_Host(const GCL_String& name);
    // From a platform host record: its two values and, when its host
    // information names a host, the texts (fetched); else 1001.
    MXL_Host(GCL_Status& status, const wrsd_host_record_s& record);
    MXL_Host(MXL_HostRep* rep) : GCL_Handle<MXL_HostRep>(rep) {}
    MXL_Host(const MXL_Host&) = default;
    MXL_Host& operator=(const MXL_Host&) = default;

    bool operator==(const MXL_Host& other) const;
    bool operator!=(const MXL_Host& other) const { return !(*this == other); }
    // The name's GCL_String hash: case-sensitive, unlike equality, so two
    // equal hosts may hash differently (do not key hashed containers on it).
    unsigned hash() const;

    void name(GCL_Status& status, GCL_String& out) const;
    const GCL_String& name_ref() const;
    void record_value_1(GCL_Status& status, std::uint64_t& out) const;
    void record_value_2(GCL_Status& status, std::uint64_t& out) const;
    // The two values as held (0 for a handle without body).
    const std::uint64_t& record_value_1_ref() const;
    const std::uint64_t& record_value_2_ref() const;

    // Fetch the host information when needed, then copy the field; a failed
    // fetch leaves `out` unchanged and the broker's code in the status.
    void info_1(GCL_Status& status, GCL_String& out) const { info_n(status, 1, out); }
    void info_2(GCL_Status& status, GCL_String& out) const { info_n(status, 2, out); }
    void info_3(GCL_Status& status, GCL_String& out) const { info_n(status, 3, out); }
    void info_4(GCL_Status& status, GCL_String& out) const { info_n(status, 4, out); }
    void info_5(GCL_Status& status, GCL_String& out) const { info_n(status, 5, out); }
    void info_6(GCL_Status& status, GCL_String& out) const { info_n(status, 6, out); }
    void info_7(GCL_Status& status, GCL_String& out) const { info_n(status, 7, out); }
    void info_8(GCL_Status& status, GCL_String& out) const { info_n(status, 8, out); }
    void info_9(GCL_Status& status, GCL_String& out) const { info_n(status, 9, out); }
    // Text n (1-9) as held, fetching nothing.
    const GCL_String& info_ref(int n) const;
    bool option_flag(GCL_Status& status) const;
    bool option_flag_ref() const;
    bool info_fetched_ref() const;

    // Fetches the host information again.
    void refresh(GCL_Status& status);
    void refresh_host_info(GCL_Status& status) { refresh(status); }
    // Takes the texts of a host-information record; 1001 when it names no host.
    void set_host_info(GCL_Status& status, const wrsd_hostinfo_s& info);

    // Operating-system tests on text 3, fetching first.
    void is_nt(GCL_Status& status, bool& out) const;
    void is_9x(GCL_Status& status, bool& out) const;
    void is_windows(GCL_Status& status, bool& out) const;
    void is_win32s(GCL_Status& status, bool& out) const;
    void is_other_os(GCL_Status& status, bool& out) const;
    // The same on what is held, fetching nothing.
    bool is_nt() const;
    bool is_9x() const;
    bool is_windows() const;
    bool is_win32s() const;
    bool is_other_os() const;

private:
    void info_n(GCL_Status& status, int n, GCL_String& out) const;
    void os_test(GCL_Status& status, bool& out, bool (MXL_Host::*test)() const) const;
};
