#pragma once
// Interpreter commands as parsed from their words: which command, its options
// and its operands, checked for form but not yet against any VOB.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvex::cmd {

enum class CommandVerb {
    Lstype,     // lstype <kind>:<name>@<vob>...        success iff every type exists
    Mkhltype,   // mkhltype [-replace] [-shared] [-c text|-nc] <name>@<vob>...
    Mkbrtype,   // mkbrtype [-replace] [-c text|-nc] <name>@<vob>...
    Mkeltype,   // mkeltype [-replace] [-c text|-nc] <name>@<vob>...
    Mklbtype,   // mklbtype [-replace] [-c text|-nc] <name>@<vob>...
    Mktrtype,   // mktrtype [-replace] -element (-all | restrictions) ... <name>@<vob>
    Rmtype,     // rmtype [-rmall] [-c text|-nc] <kind>:<name>@<vob>...
};

// A type named on a command line. `kind_word` is empty where the command
// implies the kind (mkhltype CrmRequest@\proj).
struct TypeOperand {
    std::string kind_word;   // "trtype", "hltype", ...
    int meta_type = 0;       // its meta-type number (trigger_terms.h)
    std::string name;        // exactly as written
    std::string vob;         // VOB tag exactly as written after the '@'
};

struct ParsedAction {
    std::uint32_t kind = 0;  // TriggerActionKind
    std::string text;        // the option's value, quotes removed
};

// What mktrtype defines, before type names are resolved to ids.
struct TriggerSpec {
    bool element = false;                // -element
    bool all = false;                    // -all
    bool preop = false;                  // -preop (else -postop)
    std::vector<int> operations;         // operation numbers, in the order given
    std::vector<ParsedAction> actions;   // in command-line order
    std::vector<std::string> branch_types;   // -brtype a,b (in order)
    std::vector<std::string> element_types;  // -eltype x,y (in order)
};

struct Command {
    CommandVerb verb = CommandVerb::Lstype;
    bool replace = false;                // -replace
    bool shared = false;                 // -shared
    bool rmall = false;                  // -rmall (also -force)
    std::optional<std::string> comment;  // -c text; -nc gives an empty comment
    std::vector<TypeOperand> operands;
    TriggerSpec trigger;                 // mktrtype only
};

struct ParseResult {
    std::optional<Command> command;  // set on success
    std::string error;               // the reason otherwise, for the user
};

// Parses the words of one command line (tokenizer.h). The first word is the
// command. Errors: unknown command or option, a missing option value, a
// missing or malformed operand, contradictory options.
ParseResult parse_command(const std::vector<std::string>& words);

// Parses "<kind>:<name>@<vob>" (or "<name>@<vob>" when `implied_kind` is
// given); nothing when malformed.
std::optional<TypeOperand> parse_type_operand(const std::string& text,
                                              const std::string& implied_kind = {});

}  // namespace morvex::cmd
