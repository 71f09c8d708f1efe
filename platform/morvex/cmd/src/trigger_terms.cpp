/*
 * Translates between operation numbers and command words by searching one table in either
 * direction.
 */
#include "morvex/cmd/trigger_terms.h"

#include <array>
#include <utility>

namespace morvex::cmd {

namespace {

// The array size must match the entries: a spare slot would hold 0 with an empty word, and an
// empty word would then be found as operation 0.
constexpr std::array<std::pair<int, std::string_view>, 16> kOperationWords{{
    {kOpMkelem, "mkelem"},       {kOpMkbranch, "mkbranch"}, {kOpCheckout, "checkout"},
    {kOpCheckin, "checkin"},     {kOpUncheckout, "uncheckout"}, {kOpMklabel, "mklabel"},
    {kOpRmlabel, "rmlabel"},     {kOpMkhlink, "mkhlink"},   {kOpRmhlink, "rmhlink"},
    {kOpMkattr, "mkattr"},       {kOpRmattr, "rmattr"},     {kOpRmelem, "rmelem"},
    {kOpRmver, "rmver"},         {kOpRmbranch, "rmbranch"}, {kOpLock, "lock"},
    {kOpUnlock, "unlock"},
}};

}  // namespace

std::optional<int> operation_from_word(std::string_view word) {
    for (const auto& [op, name] : kOperationWords)
        if (name == word) return op;
    return std::nullopt;
}

std::string operation_word(int op) {
    for (const auto& [number, name] : kOperationWords)
        if (number == op) return std::string(name);
    // Number 20 gives "op20", a form that operation_from_word does not read back.
    return "op" + std::to_string(op);
}

}  // namespace morvex::cmd
