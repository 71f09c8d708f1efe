#pragma once
// Events of a VOB and what they carry: the event-information record built
// for every change (who, from which host, when, the comment), a reference
// to one event with its information fetched on demand, and what a lock says.
//
// The texts of event-information records live in one process-wide storage
// area, created by the first record and emptied whenever the last live
// record goes away.
#include <ostream>

#include "foundation/gcl_string.h"
#include "foundation/gcl_time.h"
#include "foundation/handle_list.h"
#include "foundation/os_user.h"
#include "foundation/status.h"
#include "morvex/vob_ob.h"

class MXL_Vob;

class MXL_EventInfo {
public:
    // Every field empty; the record's texts go into the shared area.
    MXL_EventInfo();
    // The current user, group, host and time (as the platform reports them
    // for no particular VOB) and this comment. The platform's outcome is not
    // reported: on failure only the comment is set.
    explicit MXL_EventInfo(const GCL_String& comment);
    // As above, for this VOB first (then for no VOB when that fails).
    MXL_EventInfo(const GCL_String& comment, const MXL_Vob& vob);
    MXL_EventInfo(const MXL_EventInfo& other);
    MXL_EventInfo& operator=(const MXL_EventInfo& other);
    ~MXL_EventInfo();

    GCL_String user() const;
    GCL_String group() const;
    GCL_String user_detail() const;
    GCL_String host() const;
    GCL_String comment() const;
    GCL_Time time() const;

    // The platform record, to hand to (or be filled by) platform calls.
    const vob_event_info_t& record() const { return record_; }
    vob_event_info_t& record() { return record_; }

    // The shared area (0 while no record is alive or was ever made) and
    // its number of live records.
    static stg_area_t area();
    static int users();

private:
    void copy_from(const MXL_EventInfo& other);
    vob_event_info_t record_;
};

class MXL_Event {
public:
    MXL_Event() = default;   // no VOB, no event
    MXL_Event(const vob_t& vob, const vob_eventh_t& event) : vob_(vob), event_(event) {}
    MXL_Event(const MXL_Event& other);
    MXL_Event& operator=(const MXL_Event& other);
    ~MXL_Event();

    const vob_t& vob() const { return vob_; }
    const vob_eventh_t& event() const { return event_; }
    // The same event of the same VOB.
    bool operator==(const MXL_Event& other) const { return vob_ == other.vob_ && event_ == other.event_; }

    // The event's information, fetched on first use and kept. A failed
    // fetch is not retried: later calls give the kept record and set the
    // fetch's code again. An event without VOB: 1056 and an empty record.
    // Never null.
    const MXL_EventInfo* info(GCL_Status& status);
    // 1056 without VOB; else the platform's result.
    void change_comment(GCL_Status& status, const GCL_String& comment, GCL_String view_tag, int mode) const;

    // An "Event Information" block with comment, time, user, group and host
    // ("UNKNOWN" for each when the information cannot be had).
    std::ostream& print(std::ostream& out) const;

private:
    vob_t vob_ = 0;
    vob_eventh_t event_ = 0;
    MXL_EventInfo* info_ = nullptr;
    int fetch_result_ = 0;   // the platform's result of the one fetch
};

std::ostream& operator<<(std::ostream& out, const MXL_Event& event);

class MXL_LockInfo {
public:
    MXL_LockInfo();
    // From the platform's lock record: unchanged false, the users in order.
    MXL_LockInfo(const vob_lock_info_t& info, const MXL_Event& event, bool first_clear);
    MXL_LockInfo(const MXL_LockInfo& other);
    MXL_LockInfo& operator=(const MXL_LockInfo& other);
    ~MXL_LockInfo();

    // The excepted users' login names (GCL_String items).
    const GCL_HandleList& users() const;
    const MXL_Event& event() const;
    GCL_String comment() const;
    bool unchanged() const;
    bool obsolete() const;
    bool first_clear() const;

    void set_comment(const GCL_String& comment);
    // An obsolete lock excepts nobody: true empties the users.
    void set_obsolete(bool obsolete);
    // Each clears the obsolete flag.
    void set_users(const GCL_OSUserList& users);
    void set_users(const GCL_HandleList& users);
    void clear();

private:
    struct Record;
    Record* record_;
};
