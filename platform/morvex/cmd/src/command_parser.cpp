/*
 * Turns the words of a command line into a Command, or into an error text that starts with the
 * command word. parse_command looks the first word up in a fixed table and hands the rest to a
 * Parser, which reads options first and operands after them. Option handling fills the Command
 * step by step and stops at the first fault, so a partly filled Command is not returned. Rules
 * that span several options of a trigger type are checked last, when everything has been read.
 */
#include "morvex/cmd/command.h"

#include "morvex/cmd/trigger_terms.h"
#include "morvex/store/objects.h"

#include <functional>
#include <map>

namespace morvex::cmd {

namespace {

// Empty parts are kept, so that callers can reject them: "a,,b" gives "a", "" and "b", and an
// empty text gives one empty part. For the last part the count is npos minus start, which substr
// cuts down to the end of the text.
std::vector<std::string> split_commas(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

struct VerbInfo {
    CommandVerb verb;
    std::string implied_kind;   // kind of the operands when they carry none
};

const std::map<std::string, VerbInfo>& verbs() {
    // An empty implied kind means that each operand must carry its own, as in rmtype
    // brtype:name@vob. The table is static because the Parser keeps a reference to the entry it is
    // given.
    static const std::map<std::string, VerbInfo> table{
        {"lstype", {CommandVerb::Lstype, ""}},
        {"mkhltype", {CommandVerb::Mkhltype, "hltype"}},
        {"mkbrtype", {CommandVerb::Mkbrtype, "brtype"}},
        {"mkeltype", {CommandVerb::Mkeltype, "eltype"}},
        {"mklbtype", {CommandVerb::Mklbtype, "lbtype"}},
        {"mktrtype", {CommandVerb::Mktrtype, "trtype"}},
        {"rmtype", {CommandVerb::Rmtype, ""}},
    };
    return table;
}

class Parser {
public:
    Parser(const std::vector<std::string>& words, const std::string& verb_word, const VerbInfo& info)
        : words_(words), verb_word_(verb_word), info_(info) {
        command_.verb = info.verb;
    }

    ParseResult run() {
        // Word 0 is the command itself. The first word that is empty or lacks a leading dash ends
        // the options; from there on even a word with a dash is read as an operand.
        std::size_t i = 1;
        for (; i < words_.size(); ++i) {
            const std::string& w = words_[i];
            if (w.empty() || w[0] != '-') break;
            if (!option(w, i)) return fail();
        }
        for (; i < words_.size(); ++i) {
            auto operand = parse_type_operand(words_[i], info_.implied_kind);
            if (!operand) {
                error_ = "malformed type name \"" + words_[i] + "\" (expected " +
                         (info_.implied_kind.empty() ? std::string("kind:name@vob") : "name@vob") + ")";
                return fail();
            }
            command_.operands.push_back(*operand);
        }
        if (command_.operands.empty()) {
            error_ = "no type named";
            return fail();
        }
        if (info_.verb == CommandVerb::Mktrtype && !check_trigger()) return fail();
        return ParseResult{command_, {}};
    }

private:
    ParseResult fail() { return ParseResult{std::nullopt, verb_word_ + ": " + error_}; }

    // Moves the caller's index on to the value, so the loop in run() does not read it again as an
    // option. The value is taken as it stands, even with a leading dash: -c -replace sets the
    // comment "-replace".
    bool value(std::size_t& i, std::string& out) {
        if (i + 1 >= words_.size()) {
            error_ = "option \"" + words_[i] + "\" needs a value";
            return false;
        }
        out = words_[++i];
        return true;
    }

    bool allowed(const std::string& opt) const {
        using V = CommandVerb;
        const V v = info_.verb;
        if (opt == "-c" || opt == "-nc") return v != V::Lstype;
        if (opt == "-replace") return v != V::Lstype && v != V::Rmtype;
        if (opt == "-shared") return v == V::Mkhltype;
        if (opt == "-rmall" || opt == "-force") return v == V::Rmtype;
        if (opt == "-short" || opt == "-s") return v == V::Lstype;
        // Only the trigger options get this far, because option() tests for unknown words before
        // it asks here.
        return v == V::Mktrtype;
    }

    bool option(const std::string& opt, std::size_t& i) {
        static const std::map<std::string, std::uint32_t> exec_kinds{
            {"-execwin", kActionExecWin}, {"-execunix", kActionExecUnix}, {"-exec", kActionExec}};
        static const char* const trigger_options[] = {
            "-element", "-all", "-preop", "-postop", "-execwin", "-execunix", "-exec", "-brtype", "-eltype"};
        bool known = opt == "-c" || opt == "-nc" || opt == "-replace" || opt == "-shared" ||
                     opt == "-rmall" || opt == "-force" || opt == "-short" || opt == "-s";
        for (const char* t : trigger_options) known = known || opt == t;
        if (!known || !allowed(opt)) {
            error_ = "unknown option \"" + opt + "\"";
            return false;
        }
        TriggerSpec& t = command_.trigger;
        if (opt == "-c") {
            if (command_.comment) return duplicate(opt);
            std::string text;
            if (!value(i, text)) return false;
            command_.comment = text;
        } else if (opt == "-nc") {
            if (command_.comment) return duplicate(opt);
            // An empty comment is stored, not left unset, so that a later -c or -nc is seen as a
            // repeat.
            command_.comment = std::string();
        } else if (opt == "-replace") {
            command_.replace = true;
        } else if (opt == "-shared") {
            command_.shared = true;
        } else if (opt == "-rmall" || opt == "-force") {
            command_.rmall = true;
        } else if (opt == "-short" || opt == "-s") {
            // Listing detail does not change the result.
        } else if (opt == "-element") {
            t.element = true;
        } else if (opt == "-all") {
            t.all = true;
        } else if (opt == "-preop" || opt == "-postop") {
            // A filled operation list shows that -preop or -postop came before, which also rules
            // out giving the same one twice. The test holds because split_commas yields at least
            // one word and an unknown word ends the parse. For example, -preop checkout,checkin
            // leaves preop true and the operations 3 and 4.
            if (!t.operations.empty()) {
                error_ = "only one of -preop and -postop may be given";
                return false;
            }
            t.preop = opt == "-preop";
            std::string list;
            if (!value(i, list)) return false;
            for (const std::string& word : split_commas(list)) {
                auto op = operation_from_word(word);
                if (!op) {
                    error_ = "unknown operation \"" + word + "\"";
                    return false;
                }
                t.operations.push_back(*op);
            }
        } else if (auto kind = exec_kinds.find(opt); kind != exec_kinds.end()) {
            // Actions may repeat and mix kinds; their order on the command line is kept.
            ParsedAction action;
            action.kind = kind->second;
            if (!value(i, action.text)) return false;
            t.actions.push_back(std::move(action));
        } else if (opt == "-brtype" || opt == "-eltype") {
            auto& names = opt == "-brtype" ? t.branch_types : t.element_types;
            // Names already present mean the option was given before, since a successful pass adds
            // at least one.
            if (!names.empty()) return duplicate(opt);
            std::string list;
            if (!value(i, list)) return false;
            for (const std::string& name : split_commas(list)) {
                if (name.empty()) {
                    error_ = "empty type name in \"" + list + "\"";
                    return false;
                }
                names.push_back(name);
            }
        }
        return true;
    }

    bool duplicate(const std::string& opt) {
        error_ = "option \"" + opt + "\" given twice";
        return false;
    }

    // Must run after the operands are read, because it counts them. The order of the tests decides
    // which fault is named when several apply; an empty operand list has been refused by run()
    // already, so the last test catches two or more.
    bool check_trigger() {
        const TriggerSpec& t = command_.trigger;
        if (!t.element) {
            error_ = "only element trigger types (-element) are supported";
        } else if (t.operations.empty()) {
            error_ = "one of -preop and -postop is required";
        } else if (t.actions.empty()) {
            error_ = "no action given (-execwin, -execunix or -exec)";
        } else if (!t.all && t.branch_types.empty() && t.element_types.empty()) {
            error_ = "-element needs -all or a type restriction";
        } else if (command_.operands.size() != 1) {
            error_ = "exactly one trigger type name expected";
        } else {
            return true;
        }
        return false;
    }

    // The word list and the table entry are only referred to, so both must outlive the Parser; the
    // Command is copied into the result.
    const std::vector<std::string>& words_;
    std::string verb_word_;
    const VerbInfo& info_;
    Command command_;
    std::string error_;
};

}  // namespace

std::optional<TypeOperand> parse_type_operand(const std::string& text, const std::string& implied_kind) {
    TypeOperand op;
    std::string rest = text;
    std::size_t colon = rest.find(':');
    // Text before the first colon counts as a kind only if it names a type meta-type; otherwise
    // the colon stays in the name. With the implied kind brtype, "a:b@v" therefore gives the name
    // "a:b", while "lbtype:a@v" is refused because the kinds differ.
    if (colon != std::string::npos && is_type_mtype(mtype_from_kind_word(rest.substr(0, colon)))) {
        op.kind_word = rest.substr(0, colon);
        rest = rest.substr(colon + 1);
        if (!implied_kind.empty() && op.kind_word != implied_kind) return std::nullopt;
    } else if (!implied_kind.empty()) {
        op.kind_word = implied_kind;
    } else {
        return std::nullopt;
    }
    // The last @ divides name and VOB, so a name may hold one itself: "a@b@v" gives the name "a@b"
    // and the VOB "v". An empty name or an empty VOB is refused.
    std::size_t at = rest.rfind('@');
    if (at == std::string::npos || at == 0 || at + 1 == rest.size()) return std::nullopt;
    op.name = rest.substr(0, at);
    op.vob = rest.substr(at + 1);
    op.meta_type = mtype_from_kind_word(op.kind_word);
    return op;
}

ParseResult parse_command(const std::vector<std::string>& words) {
    if (words.empty()) return ParseResult{std::nullopt, "empty command line"};
    auto verb = verbs().find(words[0]);
    if (verb == verbs().end())
        return ParseResult{std::nullopt, "unknown command \"" + words[0] + "\""};
    return Parser(words, verb->first, verb->second).run();
}

}  // namespace morvex::cmd
