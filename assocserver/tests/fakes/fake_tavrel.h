#pragma once
// An in-memory tracker answering the DISPIDs the association server uses,
// with edits, commits and reverts, a call log and fault injection.
//
// Record types: "defect" (text fields mx_change_set, headline; action
// modify), "mx_change_set" (list field objects; actions Add, Remove),
// "mx_vob_object" (text fields vob_family_uuid, object_oid, name; action
// Modify). Display names of the two integration types are their dbids;
// defects are named "SAMPL" + 8 digits.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "com/ptr.h"
#include "fake_dispatch.h"

namespace fakes {

struct TvRecord {
    int dbid = 0;
    std::u16string type;
    std::u16string display;
    std::map<std::u16string, std::u16string> texts;
    std::map<std::u16string, std::vector<std::u16string>> lists;
    bool committed = false;  // visible to GetEntity and queries
    bool editing = false;
    std::map<std::u16string, std::u16string> edit_texts;
    std::map<std::u16string, std::vector<std::u16string>> edit_lists;
};

// What a fault hook is asked about: the operation ("Edit", "New", "Set",
// "AddList", "DeleteList", "Validate", "Commit", "Revert", "Get", "Field",
// "Query", "Logon"), the record type and a detail (field, action or name).
struct TvCall {
    std::string op;
    std::u16string type;
    std::u16string detail;
};

// A fault: an exception (DISP_E_EXCEPTION with `text`), or for the
// operations answering a text, a refusal with `text`.
struct TvFault {
    bool refusal = false;
    std::u16string text = u"injected failure";
};

class Tracker {
public:
    explicit Tracker(bool integration_schema = true);
    ~Tracker();

    // Forgets every record, the log, the faults and the counts (the log-on
    // class stays registered).
    void Reset();
    // A committed defect; returns its dbid.
    int AddDefect(std::u16string headline = u"");
    TvRecord& Record(int dbid) { return records_.at(dbid); }
    TvRecord* Find(std::u16string_view type, std::u16string_view display);
    std::vector<int> OfType(std::u16string_view type) const;
    // Adds a committed record directly (a fixture of what earlier runs left).
    int AddCommitted(std::u16string type, std::map<std::u16string, std::u16string> texts,
                     std::map<std::u16string, std::vector<std::u16string>> lists = {}, int dbid = 0);

    // Objects for the server (one reference each, owned by the caller).
    com::Ptr<IDispatch> Session();
    com::Ptr<IDispatch> RecordObject(int dbid);
    // The log-on class (CLSID_TavrelApplication) in this process while the tracker lives.
    void RegisterLogon();
    // Makes creating the log-on class fail with `hr` (after RegisterLogon).
    void FailLogonCreation(HRESULT hr);
    bool logon_fails = false;       // GetSession answers no wrapper
    HRESULT logon_error = S_OK;     // GetSession fails with this

    std::function<std::optional<TvFault>(const TvCall&)> fault;
    std::vector<std::string> log;   // "commit <type> <display>", "revert ...", "edit ... <action>", "new <type>"
    // Each query run: "<type> <columns> <field>=<value>...".
    std::vector<std::string> queries;
    long long calls = 0;
    int open_edits() const;

    // Implementation, for the fake objects.
    std::optional<TvFault> Check(const std::string& op, std::u16string_view type, std::u16string_view detail);
    int NewRecord(std::u16string type);
    std::vector<std::u16string> text_fields(std::u16string_view type) const;
    std::vector<std::u16string> list_fields(std::u16string_view type) const;
    std::vector<std::u16string> actions(std::u16string_view type) const;

private:
    std::map<int, TvRecord> records_;
    std::map<std::pair<std::u16string, std::u16string>, int> by_name_;  // (type, display) -> dbid
    int next_dbid_ = 1;
    int next_defect_ = 1;
    bool integration_schema_;
    struct Registration;
    std::unique_ptr<Registration> registration_;
};

// The tracker the log-on class answers with (set by RegisterLogon).
Tracker*& current_tracker();

}  // namespace fakes
