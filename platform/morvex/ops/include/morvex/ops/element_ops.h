#pragma once
// Checkout, checkin and uncheckout of elements seen through a view, with the
// trigger types of their VOBs firing around each element.
//
// For every pathname, in order: the pathname is resolved to its view, VOB and
// element; the operation is checked (the view selects a version; checkout:
// that version is the latest of its branch and the branch has no reserved
// checkout; checkin and uncheckout: the element is checked out in this view
// by the current user; no lock holds the current user back); the VOB's
// pre-operation trigger types fire, and a non-zero exit of one cancels the
// operation for that element; the operation runs in one transaction; the
// post-operation trigger types fire (their result cannot undo it).
//
// All elements of one call form a series: the trigger programs see
// MORVEX_BEGIN_SERIES=1 for the first element, MORVEX_END_SERIES=1 for the
// last and one MORVEX_SERIES_ID (trigger_env.h). A failing element does not
// stop the others.
#include <filesystem>
#include <string>
#include <vector>

namespace morvex {
class Store;
}

namespace morvex::ops {

enum class ElementOp { Checkout, Checkin, Uncheckout };

const char* op_kind_word(ElementOp op);   // "checkout", "checkin", "uncheckout"

struct ElementOpOptions {
    std::string comment;          // event comment of the operation
    bool reserved = true;         // checkout: reserve the branch
    std::filesystem::path cwd;    // relative pathnames are taken against it (empty: the current folder)
};

struct ElementOutcome {
    std::string pathname;               // as given
    int code = 0;                       // 0, or the platform result code (kCancelled: a trigger refused)
    std::string version;                // the version made or worked on ("\main\3", "\main\CHECKEDOUT")
    std::vector<std::string> messages;  // lines for the user (errors and trigger warnings)
    std::string done;                   // the success line ("Checked in ... version ...")
};

struct OpOutcome {
    std::vector<ElementOutcome> elements;
    // 0 when every element succeeded, else the first failing element's code.
    int code() const;
};

OpOutcome run_element_op(Store& store, ElementOp op, const std::vector<std::string>& pathnames,
                         const ElementOpOptions& options = {});

}  // namespace morvex::ops
