#pragma once
// The wizard's tracker session and its result records: one change request
// found by the search, with how often it was found and the size of its
// change set.
#include <string>

#include "com/dispatch.h"
#include "com/ptr.h"

namespace tvquery {

// The process's tracker session, made on first need (messages 126 and 127
// when that fails). Null when there is none. After a failure the calls give
// null at once, with no message, until AllowTrackerRetry: without a tracker a
// search shows one message, not one per record and per headline.
IDispatch* AcquireTrackerSession();
// The next AcquireTrackerSession tries again (each search starts with this).
void AllowTrackerRetry();
// Drops the session (no log-off).
void ReleaseTrackerSession();

class CTavrelRecord {
public:
    // Reads the change-set size from the tracker at once.
    CTavrelRecord(const std::string& record_type, const std::string& id);
    virtual ~CTavrelRecord() = default;

    const std::string& id() const { return id_; }
    const std::string& record_type() const { return record_type_; }

    // Number of versions in the change set; -1 when unknown.
    int change_set_size = -1;
    // How many hyperlinks named the record.
    int occurrences = 1;

    // The versions in the record's change set, or -1 when they cannot be read.
    int CountChangeSetVersions();
    // The field's value as text; empty when there is no session or the
    // tracker refuses.
    std::string GetFieldText(const std::string& field) const;

private:
    std::string record_type_;
    std::string id_;
    // The tracker's entity as read for the change set; its fields are read
    // when asked, so the headline needs no second look-up. Null when it
    // could not be read.
    com::Ptr<IDispatch> entity_;
};

}  // namespace tvquery
