#pragma once
// The run of tvtrigger_coci for one element: the interactive association
// flow and the series road. Every procedure that can fail returns 0 or the
// exit code to end with, after reporting the failure in a message box.
#include <optional>
#include <string>
#include <vector>

#include "coci/command_line.h"
#include "com/variant_value.h"
#include "triggers/trigger_support.h"

namespace coci {

// Message ids of the program's string table.
enum Msg : LONG {
    kMsgCancelled = 101,
    kMsgRequired = 102,
    kMsgBadParameters = 103,
    kMsgUsage = 104,
    kMsgTitle = 105,
    kMsgNotInTrigger = 106,
    kMsgFileBefore = 107,
    kMsgFileAfter = 108,
    kMsgLogon = 109,
    kMsgQuery = 110,
    kMsgDialogSetup = 111,
    kMsgAssociate = 112,
    kMsgUnassociate = 113,
    kMsgNotInstalled = 114,
    kMsgProductHome = 115,
};

inline constexpr const char* kProgramName = "tvtrigger_coci";

// The exit codes.
enum ExitCode : int {
    kExitDone = 0,
    kExitRequiredOrFailed = 1,
    kExitError = 2,
    kExitCancelCheckout = 3,
    kExitCancelOther = 4,
};

struct TriggerContext {
    std::u16string pathname;
    std::u16string extended_pathname;
    std::u16string view_tag;
    std::u16string op_kind;   // in proper case: "Checkout", "Checkin"
};

// One chosen record of the dialog, read once.
struct ChosenRecord {
    bool readable = false;
    std::u16string name;
    com::Variant entity;
    std::u16string error;     // why it could not be read
};

class CociTrigger {
public:
    CociTrigger(triggers::TriggerTexts texts, std::string raw_command_line)
        : texts_(std::move(texts)), raw_(std::move(raw_command_line)) {}

    // The dispatcher between a saved series answer and the dialog.
    int RunTrigger();
    // Drops the tracker session (no log-off).
    void ReleaseSession();
    const triggers::TriggerTexts& texts() const { return texts_; }

private:
    int RunInteractive();
    int RunInteractiveFlow(bool& save_answer, std::vector<std::u16string>& chosen_names);
    int ApplySavedAnswer(const std::vector<std::string>& names);

    int ParseTriggerArgs(bool& required, std::string& record_type);
    int GetTriggerContext(TriggerContext& context);
    int GetTriggerVersion(const std::u16string& pathname, com::Ptr<IDispatch>& version);
    int LogonTracker();
    int SetupAssociationQueries(IDispatch* dialog, const std::u16string& record_type);
    int LoadAssociations(IDispatch* request_set, IDispatch* dialog, IDispatch* version, const std::u16string& pathname,
                         std::optional<std::vector<std::u16string>>& former);
    int AddAssociations(const std::vector<ChosenRecord>& chosen, IDispatch* request_set,
                        const std::u16string& view_tag, const std::u16string& version_name);
    int RemoveAssociations(const std::vector<ChosenRecord>& chosen,
                           const std::optional<std::vector<std::u16string>>& former, IDispatch* request_set,
                           const std::u16string& view_tag, const std::u16string& record_type);

    // Boxes under title 105: the texts, then two line ends and the error's description.
    void report_error(std::initializer_list<std::u16string> parts, const com::AutomationError* error);
    std::u16string msg(LONG id) const { return texts_.str(id); }

    triggers::TriggerTexts texts_;
    std::string raw_;
    com::Ptr<IDispatch> session_wrapper_;
    com::Ptr<IDispatch> session_;
    std::u16string record_type_;
};

// Registry text value under HKEY_LOCAL_MACHINE; `fallback` when the key or
// value is missing, not REG_SZ, or cannot be read.
std::u16string ReadHKLMString(const std::u16string& key, const std::u16string& value, const std::u16string& fallback);

// "checkout" -> "Checkout", "check in" -> "Check In".
std::u16string proper_case(std::u16string_view text);

// The records of a RequestList result: empty when it is no array.
std::optional<std::vector<com::Variant>> records_of(const com::Variant& list);

}  // namespace coci
