#pragma once
// The fixed numbers of trigger-type definitions: operation numbers (the
// `vob_op_t` values 1 to 112 of a definition's operation set) and action
// kinds. Restrictions name meta-types (morvex/store/objects.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvex::cmd {

// Operation numbers. Only the first ones have a command word; the rest of the
// range is carried through definitions unchanged.
enum VobOperation : int {
    kOpMkelem = 1,
    kOpMkbranch = 2,
    kOpCheckout = 3,
    kOpCheckin = 4,
    kOpUncheckout = 5,
    kOpMklabel = 6,
    kOpRmlabel = 7,
    kOpMkhlink = 8,
    kOpRmhlink = 9,
    kOpMkattr = 10,
    kOpRmattr = 11,
    kOpRmelem = 12,
    kOpRmver = 13,
    kOpRmbranch = 14,
    kOpLock = 15,
    kOpUnlock = 16,
    kOpLastNumber = 112,
};

// The word an operation has on a command line ("checkout"), or nothing.
std::optional<int> operation_from_word(std::string_view word);
std::string operation_word(int op);   // "op<N>" for numbers without a word

// Action kinds (0 to 6). The command interpreter writes only the three
// command actions; a runner on this host starts kinds 4 and 6.
enum TriggerActionKind : std::uint32_t {
    kActionNone = 0,
    kActionMkattr = 1,
    kActionMkhlink = 2,
    kActionMklabel = 3,
    kActionExec = 4,       // -exec: the same command on every platform
    kActionExecUnix = 5,   // -execunix
    kActionExecWin = 6,    // -execwin
    kActionLastKind = 6,
};

}  // namespace morvex::cmd
