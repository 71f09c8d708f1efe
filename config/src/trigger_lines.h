#pragma once
// The VOB policy as Morvex keeps it: the command lines that write the
// integration's trigger types and the CrmRequest hyperlink type of one VOB,
// and the order and conditions in which they run.
//
// The action texts written here are also the command lines with which
// Morvex starts the trigger programs (`tvtrigger_coci.exe [-required]
// -entitydef <record type>`, `tvtrigger_unco.exe`) and the launcher scripts;
// the trigger programs and the query wizard read the record type back from
// them, so every blank and quote matters.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tvconfig/record_type.h"

namespace tvconfig {

enum Flavour { kV1 = 0, kV2 = 1 };

struct PolicySettings {
    std::string vob;                // VOB tag, e.g. \proj
    int checkout = 0;               // 0 never prompt, 1 prompt
    int checkin = 0;                // 0 never, 1 optional requests, 2 required
    int windows_flavour = kV2;
    int unix_flavour = kV2;
    std::string windows_path = "TVMX\\config.pl";
    std::string unix_path = "TVMX/config.pl";
    bool windows_central = false;   // scripts kept in the path's directory
    bool unix_central = false;
    bool branch_selected = false;   // false: all branch types
    std::vector<std::string> branch_types;    // the checked ones, in list order
    bool element_selected = false;
    std::vector<std::string> element_types;
    std::string record_type;
};

// Checkout prompts and checkin never does.
bool checkout_only(const PolicySettings& s);
// Checkout-only and the platform uses the launcher script.
bool silent_windows(const PolicySettings& s);
bool silent_unix(const PolicySettings& s);
// Whether tv_ci_trigger is made (and so whether the record type is needed).
bool makes_checkin_type(const PolicySettings& s);
// Whether tv_ci_trigger and tv_postci_trigger are made.
bool makes_postcheckin_type(const PolicySettings& s);
bool needs_record_type(const PolicySettings& s);

// The pieces of one platform's actions.
struct PlatformActions {
    std::string program;      // A: the program the action starts
    std::string uncheckout;   // U: the whole uncheckout action
    std::string central;      // CO: " -central <dir>" or empty
    std::string noop;         // N: "-execwin|-execunix" and the no-op text
};
PlatformActions windows_actions(const PolicySettings& s);
PlatformActions unix_actions(const PolicySettings& s);

// " -brtype a,b -eltype x" for the restrictions that apply to selected types.
std::string restriction_text(const PolicySettings& s);

// The text of a platform's checkout action, as it stands between its quotes.
std::string checkout_action_text(const PolicySettings& s, const PlatformActions& a);
// The text of a platform's checkin action (when it is not the no-op).
std::string checkin_action_text(const PolicySettings& s, const PlatformActions& a, bool silent);

// The single lines (VOB operand included).
std::string checkout_line(const PolicySettings& s);
std::string uncheckout_line(const PolicySettings& s);
std::string checkin_line(const PolicySettings& s);
std::string postcheckin_line(const PolicySettings& s);

// A text that would change what a line says instead of standing in it: a
// double quote, a control character, or (for the record type, which ends up
// as a program argument on every developer's machine) anything but a name.
// Returns a description of the first offending value, or nothing.
std::optional<std::string> unsafe_value(const PolicySettings& s);

// The first V2 script path of the settings that the page (and the query
// wizard) would not read back from the written actions as it was written: one
// holding a blank or tab, or one of the options the readers look for anywhere
// in an action (-required, -silent, -central, -entitydef), or a central path
// whose directory and file name are not joined by the platform's separator.
// Nothing when no action is written or every path reads back.
std::optional<std::string> unreadable_script_path(const PolicySettings& s);

// Runs one interpreter line: 0 on success.
using LineRunner = std::function<int(const std::string& line)>;

// Message ids of the trigger types that could not be made (111 checkout,
// 112 uncheckout, 113 checkin, 114 post-checkin), in the order they failed.
// The settings must have passed the page's checks and unsafe_value().
// `on_failure`, when given, hears of each failure as it happens (the lines
// after it still run).
std::vector<unsigned> write_policy(const PolicySettings& s, const LineRunner& run,
                                   const std::function<void(unsigned)>& on_failure = {});

// Where the type names of the integration are fixed.
inline constexpr const char* kCheckoutType = "tv_co_trigger";
inline constexpr const char* kUncheckoutType = "tv_unco_trigger";
inline constexpr const char* kCheckinType = "tv_ci_trigger";
inline constexpr const char* kPostCheckinType = "tv_postci_trigger";
inline constexpr const char* kHyperlinkType = "CrmRequest";

}  // namespace tvconfig
