// Event information records in the shared event area, events with their
// information fetched on demand, and lock information.
#include <iostream>

#include "foundation/indent.h"
#include "mxl/mxl_event.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_vob.h"

namespace {

// One area holds the strings of all MXL_EventInfo records, and `users` counts the objects that
// currently rely on it. Each constructor adds one through acquire_area() and the destructor takes
// one away.
struct EventArea {
    stg_area_t area = 0;
    int users = 0;
};
EventArea& event_area() {
    // A function-local static is built on first use, so the area is also available to objects
    // constructed during static initialization.
    static EventArea shared;
    return shared;
}

stg_area_t acquire_area() {
    EventArea& shared = event_area();
    if (shared.area == 0) shared.area = stg_create_area(4096);
    ++shared.users;
    return shared.area;
}

void release_area() {
    EventArea& shared = event_area();
    if (--shared.users <= 0) {
        shared.users = 0;
        if (shared.area) stg_free_area(shared.area, 1);
    }
}

// Null text stays null, which keeps "not set" apart from an empty string in the record. The copies
// belong to the area and are not freed one by one.
char* copy_text(stg_area_t area, const char* text) { return text && area ? stg_area_strdup(area, text) : nullptr; }

GCL_String text_or_empty(const char* text) { return GCL_String(text ? text : ""); }

// The result goes into a local status and is dropped: callers go on with whatever the record
// holds. `record.area` must be set beforehand because it is passed on for the strings.
void fetch_current(vob_t vob, vob_event_info_t& record) {
    GCL_Status own;
    GCL_ImsgCapture capture(own);
    own.set(vob_event_info_get_curr(vob, record.area, &record));
}

}  // namespace

// ---- MXL_EventInfo

MXL_EventInfo::MXL_EventInfo() { record_.area = acquire_area(); }

// Delegating to the default constructor sets the area before the fetch needs it. The comment is
// stored after the fetch, so the caller's text stands whatever the fetch put into that field.
MXL_EventInfo::MXL_EventInfo(const GCL_String& comment) : MXL_EventInfo() {
    fetch_current(0, record_);
    record_.comment = copy_text(record_.area, comment.c_str());
}

MXL_EventInfo::MXL_EventInfo(const GCL_String& comment, const MXL_Vob& vob) : MXL_EventInfo() {
    GCL_Status own;
    {
        // The inner block ends the capture before `own` is tested below.
        GCL_ImsgCapture capture(own);
        own.set(vob_event_info_get_curr(vob.vob_handle(), record_.area, &record_));
    }
    // When the given vob cannot supply the current event data, the same data is asked for with vob
    // 0, as in the constructor without a vob.
    if (own.failed()) fetch_current(0, record_);
    // The area is taken from the shared holder again, so the comment is copied there even if the
    // calls above changed the field in the record.
    record_.area = event_area().area;
    record_.comment = copy_text(record_.area, comment.c_str());
}

MXL_EventInfo::MXL_EventInfo(const MXL_EventInfo& other) : MXL_EventInfo() { copy_from(other); }

MXL_EventInfo& MXL_EventInfo::operator=(const MXL_EventInfo& other) {
    // Without this test a self-assignment would wipe the record before copying from it.
    if (&other == this) return *this;
    // Giving up the area before taking it again does not endanger the source's strings: `other` is
    // counted too, so with two objects the count goes from 2 to 1 and back to 2 and never reaches
    // 0.
    release_area();
    record_ = vob_event_info_t{};
    record_.area = acquire_area();
    copy_from(other);
    return *this;
}

MXL_EventInfo::~MXL_EventInfo() { release_area(); }

// Needs `record_.area` to be set already. Numbers are assigned and strings are duplicated, so the
// copy does not point at the strings of `other`. The area itself is not copied.
void MXL_EventInfo::copy_from(const MXL_EventInfo& other) {
    const vob_event_info_t& from = other.record_;
    record_.time[0] = from.time[0];
    record_.time[1] = from.time[1];
    record_.event_kind = from.event_kind;
    record_.object = from.object;
    record_.user = copy_text(record_.area, from.user);
    record_.group = copy_text(record_.area, from.group);
    record_.user_detail = copy_text(record_.area, from.user_detail);
    record_.host = copy_text(record_.area, from.host);
    record_.comment = copy_text(record_.area, from.comment);
}

GCL_String MXL_EventInfo::user() const { return text_or_empty(record_.user); }
GCL_String MXL_EventInfo::group() const { return text_or_empty(record_.group); }
GCL_String MXL_EventInfo::user_detail() const { return text_or_empty(record_.user_detail); }
GCL_String MXL_EventInfo::host() const { return text_or_empty(record_.host); }
GCL_String MXL_EventInfo::comment() const { return text_or_empty(record_.comment); }

GCL_Time MXL_EventInfo::time() const {
    // `time[0]` is the low half and `time[1]` the high half: 5 and 1 give 4294967296 + 5 =
    // 4294967301. Both are widened first, so that the shift by 32 has 64 bits to move in.
    auto seconds = static_cast<std::int64_t>(static_cast<std::uint64_t>(record_.time[0]) |
                                             (static_cast<std::uint64_t>(record_.time[1]) << 32));
    return GCL_Time(seconds);
}

stg_area_t MXL_EventInfo::area() { return event_area().area; }
int MXL_EventInfo::users() { return event_area().users; }

// ---- MXL_Event

MXL_Event::MXL_Event(const MXL_Event& other)
    : vob_(other.vob_), event_(other.event_), fetch_result_(other.fetch_result_) {
    // Each event owns its information and deletes it in the destructor, so a copy needs its own
    // object; a shared pointer value would be deleted twice.
    if (other.info_) info_ = new MXL_EventInfo(*other.info_);
}

MXL_Event& MXL_Event::operator=(const MXL_Event& other) {
    // Assigning an event to itself would otherwise delete `info_` and then copy from the deleted
    // object.
    if (&other == this) return *this;
    vob_ = other.vob_;
    event_ = other.event_;
    fetch_result_ = other.fetch_result_;
    delete info_;
    info_ = other.info_ ? new MXL_EventInfo(*other.info_) : nullptr;
    return *this;
}

MXL_Event::~MXL_Event() { delete info_; }

// The result is never null, even on failure, so the status must be read to know whether it holds
// data. The event keeps ownership: the pointer ends with the event or with the next assignment to
// it.
const MXL_EventInfo* MXL_Event::info(GCL_Status& status) {
    if (vob_ == 0) {
        status.set(MXL_ST_NO_EVENT);
        if (!info_) info_ = new MXL_EventInfo();
        return info_;
    }
    // A failed fetch is not retried, and later calls report its code again.
    if (info_) {
        // Only a stored error touches the status here. After an earlier successful fetch the
        // caller's status is left as it came in.
        if (fetch_result_ != 0) status.reset(fetch_result_);
        return info_;
    }
    info_ = new MXL_EventInfo();
    GCL_ImsgCapture capture(status);
    // The result is stored in the object as well as in the status, because later calls find
    // `info_` set and have nothing else to report from.
    fetch_result_ = vob_event_get_info(vob_, event_, info_->record().area, &info_->record());
    status.set(fetch_result_);
    return info_;
}

void MXL_Event::change_comment(GCL_Status& status, const GCL_String& comment, GCL_String view_tag,
                               int mode) const {
    if (vob_ == 0) return status.set(MXL_ST_NO_EVENT);
    GCL_ImsgCapture capture(status);
    // The change goes to the vob and not to this object: an `info_` that was already fetched keeps
    // the old comment.
    status.set(vob_event_change_comment(vob_, event_, comment.c_str(), view_tag.c_str(), mode));
}

std::ostream& MXL_Event::print(std::ostream& out) const {
    GCL_IndentBlock block("Event Information");
    // info() stores what it fetches and so cannot run on a const event. The copy takes the fetch
    // instead, and it must outlive `information`, which it owns.
    MXL_Event copy(*this);
    GCL_Status own;
    const MXL_EventInfo* information = copy.info(own);
    const char* at = GCL_IndentBlock::indent();
    if (own.ok()) {
        GCL_Time time = information->time();
        // Both halves 0 means no time was recorded, and the line is then printed with an empty
        // value instead of a date made from 0.
        bool no_time = information->record().time[0] == 0 && information->record().time[1] == 0;
        out << at << "Comment: " << information->comment().c_str() << "\n";
        out << at << "Time/Date: " << (no_time ? "" : time.long_date_time().c_str()) << "\n";
        out << at << "User: " << information->user().c_str() << "{" << information->user_detail().c_str() << "}\n";
        out << at << "Group: " << information->group().c_str() << "\n";
        out << at << "Host: " << information->host().c_str() << "\n";
    } else {
        // A failed fetch prints the same five labels, so the dump keeps its shape.
        for (const char* label : {"Comment: ", "Time/Date: ", "User: ", "Group: ", "Host: "})
            out << at << label << "UNKNOWN\n";
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const MXL_Event& event) { return event.print(out); }

// ---- MXL_LockInfo

struct MXL_LockInfo::Record {
    // The constructor from vob_lock_info_t fills this struct by position, so the order of the
    // members must match its initializer list; two swapped bools would still compile.
    GCL_HandleList users{1};
    MXL_Event event;
    // True for a default or cleared object. Construction from a lock record and each setter make
    // it false, even when the value set equals the old one.
    bool unchanged = true;
    bool obsolete = false;
    bool first_clear = true;
    GCL_String comment;
};

MXL_LockInfo::MXL_LockInfo() : record_(new Record) {}

MXL_LockInfo::MXL_LockInfo(const vob_lock_info_t& info, const MXL_Event& event, bool first_clear)
    : record_(new Record{GCL_HandleList(info.count > 0 ? static_cast<unsigned>(info.count) : 1u), event, false,
                         info.obsolete != 0, first_clear, GCL_String()}) {
    // The loop also stops at once when the name array is null, whatever the count says. A null
    // name is added as an empty string: a count of 3 with the middle name null still makes three
    // appends.
    for (int i = 0; i < info.count && info.users; ++i)
        record_->users.append(GCL_String(info.users[i] ? info.users[i] : ""));
}

// Every constructor allocates a record, so the accessors use it without a null test. Copies get a
// record of their own, and a setter on one does not show in the other.
MXL_LockInfo::MXL_LockInfo(const MXL_LockInfo& other) : record_(new Record(*other.record_)) {}

MXL_LockInfo& MXL_LockInfo::operator=(const MXL_LockInfo& other) {
    if (&other == this) return *this;
    // The copy is made before the old record is deleted, so an exception during copying leaves
    // this object as it was.
    Record* copy = new Record(*other.record_);
    delete record_;
    record_ = copy;
    return *this;
}

MXL_LockInfo::~MXL_LockInfo() { delete record_; }

const GCL_HandleList& MXL_LockInfo::users() const { return record_->users; }
const MXL_Event& MXL_LockInfo::event() const { return record_->event; }
GCL_String MXL_LockInfo::comment() const { return record_->comment; }
bool MXL_LockInfo::unchanged() const { return record_->unchanged; }
bool MXL_LockInfo::obsolete() const { return record_->obsolete; }
bool MXL_LockInfo::first_clear() const { return record_->first_clear; }

void MXL_LockInfo::set_comment(const GCL_String& comment) {
    record_->comment = comment;
    record_->unchanged = false;
}

void MXL_LockInfo::set_obsolete(bool obsolete) {
    record_->obsolete = obsolete;
    record_->unchanged = false;
    // The setters keep users and obsolescence apart: marking the lock obsolete empties the list,
    // and set_users() takes the mark away again. Passing false here leaves the list alone.
    if (obsolete) record_->users.clear();
}

void MXL_LockInfo::set_users(const GCL_OSUserList& users) {
    record_->users.clear();
    for (unsigned i = 0; i < users.Length(); ++i) record_->users.append(users[i].name());
    record_->obsolete = false;
    record_->unchanged = false;
}

void MXL_LockInfo::set_users(const GCL_HandleList& users) {
    record_->users = users;
    record_->obsolete = false;
    record_->unchanged = false;
}

// Brings the fields back to the values of a default-constructed object, including `unchanged`.
// References handed out earlier by users() and event() stay valid because the record itself is
// kept.
void MXL_LockInfo::clear() {
    record_->users.clear();
    record_->event = MXL_Event();
    record_->unchanged = true;
    record_->obsolete = false;
    record_->first_clear = true;
    record_->comment = GCL_String();
}
