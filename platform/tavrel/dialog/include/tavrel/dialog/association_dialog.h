#pragma once
// The association dialog: lists records, marks the ones associated now, and
// lets the user choose which records a change belongs to. Shown through the
// window framework: to a person with Qt, or answered from the script of the
// scripted mode (TVMX_UI_SCRIPT), which also logs what was shown (TVMX_UI_LOG).
//
// Template: dialog 7001, the record list is control 1001 (a report list with
// check marks whose first column is the record's id), "OK" is IDOK, "Cancel"
// IDCANCEL, "OK for the Rest of the Series" 1003 (shown only when offered),
// the record type is shown in static 1002.
#include <cstddef>
#include <string>
#include <vector>

namespace tavrel::dialog {

inline constexpr unsigned kAssociationDialogId = 7001;
inline constexpr int kRecordList = 1001;
inline constexpr int kRecordTypeText = 1002;
inline constexpr int kSeriesButton = 1003;

struct AssociationRow {
    std::string record_type;
    std::string id;                  // display name; the first column
    std::vector<std::string> cells;  // the other columns
    bool chosen = false;             // marked when the dialog opens
};

struct AssociationRequest {
    std::string title;
    std::string record_type;
    std::vector<std::string> headings;  // of the columns after the id
    std::vector<AssociationRow> rows;
    bool offer_series = true;  // show "OK for the Rest of the Series"
    bool read_only = false;    // nothing can be changed; the marks stay as given
    bool multiple = true;      // several records may be chosen
};

enum class AssociationResult { Accepted = 0, Cancelled = 1, AcceptedForSeries = 2 };

struct AssociationAnswer {
    AssociationResult result = AssociationResult::Cancelled;
    std::vector<std::size_t> chosen;  // indexes into the request's rows, in row order
};

// Shows the dialog modally. Throws std::runtime_error when it cannot be shown
// (no display and no script, or a script that does not answer it).
AssociationAnswer run_association_dialog(const AssociationRequest& request);

}  // namespace tavrel::dialog
