#include "trigger_lines.h"

#include "definition_reader.h"
#include "platform_calls.h"

namespace tvconfig {

namespace {

const std::string kComment = "\"Tavrel Integration\"";
const std::string kNoopWindows = "-execwin \"cmd /c set NULL_V1_TRIGGER=-silent\"";
const std::string kNoopUnix = "-execunix \"echo set NULL_V1_TRIGGER=-silent > /dev/null\"";

// A name as one word of an interpreter line: as it stands, or in double
// quotes when it holds a blank or tab (the interpreter groups quoted text
// into the word it stands in, so the word's text is unchanged).
std::string word(const std::string& text) {
    if (text.find_first_of(" \t") == std::string::npos) return text;
    return "\"" + text + "\"";
}

// "<kind>:<name>@<vob>" or "<name>@<vob>".
std::string operand(const std::string& kind, const std::string& name, const std::string& vob) {
    // "trtype", tv_co_trigger and \proj give trtype:tv_co_trigger@\proj; an empty kind drops the
    // colon as well.
    return (kind.empty() ? "" : kind + ":") + word(name) + "@" + word(vob);
}

// The list is quoted as a whole, not name by name: main and my branch give "main,my branch" in one
// pair of quotes.
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty()) out += ",";
        out += n;
    }
    return word(out);
}

PlatformActions actions_for(int flavour, bool central, const std::string& path, bool windows) {
    PlatformActions a;
    a.noop = windows ? kNoopWindows : kNoopUnix;
    const std::string launcher = windows ? "tvmx_launch.bat" : "tvmx_launch";
    // V1 programs take no script, so the path and the central flag have no effect here and
    // `central` stays empty.
    if (flavour != kV2) {
        a.program = windows ? "tvtrigger_coci.exe" : "tvmx_trigger";
        a.uncheckout = windows ? "tvtrigger_unco.exe" : "tvmx_trigger";
        return a;
    }
    std::string prefix;
    std::string script = path;
    if (central) {
        // The directory of \\h\s\d\config.pl goes both before the launcher and into -central: the
        // program becomes \\h\s\d\tvmx_launch.bat config.pl, and the option " -central \\h\s\d".
        PathParts parts = strip_leaf(path);
        prefix = parts.dir + (windows ? "\\" : "/");
        script = parts.leaf;
        a.central = " -central " + parts.dir;
    }
    a.program = prefix + launcher + " " + script;
    // This text holds blanks, so it carries its own quotes, and the central option inside them;
    // uncheckout_line adds neither. The V1 program names are single words and go bare.
    a.uncheckout = "\"" + prefix + launcher + " " + script + a.central + "\"";
    return a;
}

std::string head(const char* op) { return "mktrtype -c " + kComment + " -element -all " + op; }

bool has_control_or_quote(const std::string& text) {
    for (unsigned char c : text)
        if (c == '"' || c < 0x20 || c == 0x7F) return true;
    return false;
}

}  // namespace

bool checkout_only(const PolicySettings& s) { return s.checkout == 1 && s.checkin == 0; }
bool silent_windows(const PolicySettings& s) { return checkout_only(s) && s.windows_flavour == kV2; }
bool silent_unix(const PolicySettings& s) { return checkout_only(s) && s.unix_flavour == kV2; }

// Checkin 0 can still need the type: with checkout 1, Windows V2 and UNIX V1, Windows gets a
// -silent action and UNIX the no-op. With V1 on both platforms none is made.
bool makes_checkin_type(const PolicySettings& s) {
    return s.checkin == 1 || s.checkin == 2 || silent_windows(s) || silent_unix(s);
}

bool makes_postcheckin_type(const PolicySettings& s) {
    return makes_checkin_type(s) && (s.windows_flavour == kV2 || s.unix_flavour == kV2);
}

bool needs_record_type(const PolicySettings& s) { return s.checkout == 1 || makes_checkin_type(s); }

PlatformActions windows_actions(const PolicySettings& s) {
    return actions_for(s.windows_flavour, s.windows_central, s.windows_path, true);
}

PlatformActions unix_actions(const PolicySettings& s) {
    return actions_for(s.unix_flavour, s.unix_central, s.unix_path, false);
}

// A list counts only with its flag; names left in an unselected list are ignored.
std::string restriction_text(const PolicySettings& s) {
    std::string r;
    if (s.branch_selected) r += " -brtype " + joined(s.branch_types);
    if (s.element_selected) r += " -eltype " + joined(s.element_types);
    return r;
}

std::string checkout_action_text(const PolicySettings& s, const PlatformActions& a) {
    return a.program + a.central + " -entitydef " + s.record_type;
}

std::string checkin_action_text(const PolicySettings& s, const PlatformActions& a, bool silent) {
    std::string text = a.program;
    if (s.checkin == 2) text += " -required";
    if (silent) text += " -silent";
    return text + a.central + " -entitydef " + s.record_type;
}

std::string checkout_line(const PolicySettings& s) {
    return head("-postop checkout") + " -execwin \"" + checkout_action_text(s, windows_actions(s)) +
           "\" -execunix \"" + checkout_action_text(s, unix_actions(s)) + "\"" + restriction_text(s) + " " +
           operand("", kCheckoutType, s.vob);
}

std::string uncheckout_line(const PolicySettings& s) {
    PlatformActions w = windows_actions(s), u = unix_actions(s);
    return head("-preop uncheckout") + " -execwin " + w.uncheckout + " -execunix " + u.uncheckout +
           restriction_text(s) + " " + operand("", kUncheckoutType, s.vob);
}

std::string checkin_line(const PolicySettings& s) {
    auto part = [&](const PlatformActions& a, bool silent, const char* option) {
        if (s.checkin == 0 && !silent) return a.noop;
        return std::string(option) + " \"" + checkin_action_text(s, a, silent) + "\"";
    };
    return head("-preop checkin") + " " + part(windows_actions(s), silent_windows(s), "-execwin") + " " +
           part(unix_actions(s), silent_unix(s), "-execunix") + restriction_text(s) + " " +
           operand("", kCheckinType, s.vob);
}

std::string postcheckin_line(const PolicySettings& s) {
    auto part = [](const PlatformActions& a, int flavour, const char* option) {
        // The line names an action for both platforms, so the V1 side gets the no-op when only the
        // other side is V2.
        if (flavour != kV2) return a.noop;
        return std::string(option) + " \"" + a.program + a.central + " -postop\"";
    };
    return head("-postop checkin ") + part(windows_actions(s), s.windows_flavour, "-execwin") + " " +
           part(unix_actions(s), s.unix_flavour, "-execunix") + restriction_text(s) + " " +
           operand("", kPostCheckinType, s.vob);
}

std::optional<std::string> unsafe_value(const PolicySettings& s) {
    if (s.vob.empty() || has_control_or_quote(s.vob)) return "VOB tag '" + s.vob + "'";
    if (!is_valid_record_type(s.record_type)) return "record type '" + s.record_type + "'";
    // V1 actions do not contain the path, so it is checked for V2 only.
    if (s.windows_flavour == kV2 && has_control_or_quote(s.windows_path))
        return "Windows script path '" + s.windows_path + "'";
    if (s.unix_flavour == kV2 && has_control_or_quote(s.unix_path)) return "UNIX script path '" + s.unix_path + "'";
    // A comma would split one name into two in the joined list, and an empty name would leave a
    // gap in it. Both lists are tested even when their flags are off.
    for (const auto* names : {&s.branch_types, &s.element_types})
        for (const std::string& n : *names)
            if (n.empty() || has_control_or_quote(n) || n.find(',') != std::string::npos) return "type name '" + n + "'";
    return std::nullopt;
}

std::optional<std::string> unreadable_script_path(const PolicySettings& s) {
    if (s.checkout == 0 && s.checkin == 0) return std::nullopt;   // no action is written
    struct Side {
        int flavour;
        const std::string& path;
        bool central;
        std::uint32_t kind;
        PlatformActions actions;
    };
    const Side sides[] = {{s.windows_flavour, s.windows_path, s.windows_central, kWindowsAction, windows_actions(s)},
                          {s.unix_flavour, s.unix_path, s.unix_central, kUnixAction, unix_actions(s)}};
    for (const Side& side : sides) {
        if (side.flavour != kV2) continue;
        // Readers take the path as one word and look for these options anywhere in an action.
        if (side.path.find_first_of(" \t") != std::string::npos) return side.path;
        for (const char* option : {"-required", "-silent", "-central", "-entitydef"})
            if (side.path.find(option) != std::string::npos) return side.path;
        FlavourRead read = flavour_of({{side.kind, checkout_action_text(s, side.actions)}}, side.kind);
        if (read.flavour != kV2 || read.path != side.path || read.central != side.central) return side.path;
    }
    return std::nullopt;
}

std::vector<unsigned> write_policy(const PolicySettings& s, const LineRunner& run,
                                   const std::function<void(unsigned)>& on_failure) {
    std::vector<unsigned> failures;
    // Only lines run through here are reported; the results of the hyperlink and removal lines do
    // not reach `failures`.
    auto make = [&](const std::string& line, unsigned message) {
        if (run(line) == 0) return;
        failures.push_back(message);
        if (on_failure) on_failure(message);
    };
    // 1. The hyperlink type: made once, then replaced; removed when no policy is left.
    const std::string hltype = operand("", kHyperlinkType, s.vob);
    if (s.checkout != 0 || s.checkin != 0) {
        // lstype and rmtype take the name with its kind before it, while mkhltype takes it bare.
        bool exists = run("lstype " + operand("hltype", kHyperlinkType, s.vob)) == 0;
        run(std::string("mkhltype ") + (exists ? "-replace " : "") + "-shared -c " + kComment + " " + hltype);
    } else {
        run("rmtype " + operand("hltype", kHyperlinkType, s.vob));
    }
    // 2. The old trigger types. The uncheckout type goes only with an existing checkout type.
    if (run("lstype " + operand("trtype", kCheckoutType, s.vob)) == 0) {
        // The mktrtype lines carry no -replace, so types of the same names are removed before new
        // ones are made.
        run("rmtype -rmall " + operand("trtype", kCheckoutType, s.vob));
        run("rmtype -rmall " + operand("trtype", kUncheckoutType, s.vob));
    }
    for (const char* type : {kCheckinType, kPostCheckinType})
        if (run("lstype " + operand("trtype", type, s.vob)) == 0) run("rmtype -rmall " + operand("trtype", type, s.vob));
    // 3.-6. The types the settings need; a failing one does not stop the others.
    if (s.checkout == 1) {
        make(checkout_line(s), 111);
        make(uncheckout_line(s), 112);
    }
    if (makes_checkin_type(s)) {
        make(checkin_line(s), 113);
        if (makes_postcheckin_type(s)) make(postcheckin_line(s), 114);
    }
    return failures;
}

}  // namespace tvconfig
