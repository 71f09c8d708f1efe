#pragma once
// A fresh host with the whole integration set up the way an administrator
// does it: every COM module registered with regsvr, a VOB with elements seen
// through a view, a tracker database with requests (mx host init records the
// installation's ProductHome), and the VOB's policy written with `mx cmd`.
// Checkouts and checkins go through `mx`, so Morvex's trigger runner starts
// the trigger programs; the association dialog and every message box are
// answered by a script.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace e2e {

struct Policy {
    int checkout = 1;   // 0 never prompt, 1 prompt
    int checkin = 1;    // 0 never, 1 optional requests, 2 required
    std::string record_type = "defect";
};

// One association as one side holds it: the version's object id and the
// request's id.
struct Association {
    std::string oid;
    std::string request;
    auto operator<=>(const Association&) const = default;
};

// What one `mx` operation showed and left.
struct OpRun {
    tvmx_test::RunResult result;
    std::string ui_log;               // TVMX_UI_LOG of the run
    int dialogs() const;              // association dialogs shown
    std::vector<std::string> boxes() const;  // "<title>|<text>" of every message box
};

class Road {
public:
    Road();

    // The lines that write the policy into \proj, in the order the
    // configuration program runs them.
    static std::vector<std::string> policy_lines(const Policy& policy, const std::string& vob);
    void apply_policy(const Policy& policy);

    // Runs `mx <op> <pathnames>` with the dialog and boxes answered by `script`.
    OpRun op(const std::string& op, const std::vector<std::string>& elements, const std::string& script);
    // The same with more environment.
    OpRun op_with_env(const std::string& op, const std::vector<std::string>& elements, const std::string& script,
                      const std::map<std::string, std::string>& env);

    // Runs one of the integration's own programs (tvconfig, tvquery) with
    // every window and box answered by `script`.
    OpRun program(const std::string& name, const std::string& script);

    // The element's path as Morvex names it (\proj\<name>) and through the view.
    std::string element(const std::string& name) const { return "\\proj\\" + name; }
    std::string view_path(const std::string& name) const;

    // The requests made in the tracker (ids).
    const std::vector<std::string>& requests() const { return requests_; }
    // Makes one more request; its id.
    std::string add_request(const std::string& headline);

    // The to-texts of the CrmRequest hyperlinks of a version ("\proj\a.c@@\main\1").
    std::vector<std::string> linked_requests(const std::string& version) const;
    // The version names listed in a request's change set.
    std::vector<std::string> change_set_names(const std::string& request) const;

    // Makes more elements in \proj.
    void add_elements(const std::vector<std::string>& names);

    // Both sides of every association, sorted: the CrmRequest hyperlinks of
    // \proj (their from-version's object id, their to-text), and the entries
    // of the requests' change sets (each entry's object id).
    std::vector<Association> hyperlink_side() const;
    std::vector<Association> change_set_side() const;
    // How many mx_vob_object records the tracker holds.
    int version_records() const;
    // The ids of those records, and of those that no request's change set
    // lists (a change set that no request names does not count).
    std::set<std::string> version_record_ids() const;
    std::set<std::string> version_records_outside_requests() const;

    // Whether the element is checked out in the view.
    bool checked_out(const std::string& name) const;

    const tvmx_test::TempHost& host() const { return host_; }

    // Runs a program and fails the test (throws) when it does not exit 0.
    static tvmx_test::RunResult must(const std::string& program, const std::vector<std::string>& args,
                                     const std::string& input = "");

private:
    OpRun scripted(const std::string& program, const std::vector<std::string>& args, const std::string& script,
                   const std::map<std::string, std::string>& env = {});
    // One entry of a request's change set: the version record it lists and
    // that record's object id.
    struct ChangeSetEntry {
        std::string record;
        std::string oid;
    };
    static std::vector<ChangeSetEntry> change_set_entries(const std::string& request);

    tvmx_test::TempHost host_;
    std::vector<std::string> requests_;
};

// A script for the association dialog: check these records, uncheck those,
// then press `button` ("OK", "Cancel" or "1003" for the rest of the series).
std::string dialog_answer(const std::vector<std::string>& check, const std::vector<std::string>& uncheck,
                          const std::string& button);

}  // namespace e2e
