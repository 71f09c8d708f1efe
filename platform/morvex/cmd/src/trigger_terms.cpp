#include "morvex/cmd/trigger_terms.h"

#include <array>
#include <utility>

namespace morvex::cmd {

namespace {

constexpr std::array<std::pair<int, std::string_view>, 16> kOperationWords{{
    {kOpMkelem, "mkelem"},       {kOpMkbranch, "mkbranch"}, {kOpCheckout, "checkout"},
    {kOpCheckin, "checkin"},     {kOpUncheckout, "uncheckout"}, {kOpMklabel, "mklabel"},
    {kOpRmlabel, "rmlabel"},     {kOpMkhlink, "mkhlink"},   {kOpRmhlink, "rmhlink"},
    {kOpMkattr, "mkattr"},       {kOpRmattr, "rmattr"},     {kOpRmelem, "rmelem"},
    {kOpRmver, "rmver"},         {kOpRmbranch, "rmbranch"}, {kOpLock, "lock"},
    {kOpUnlock, "unlock"},
}};

constexpr std::array<std::pair<int, std::string_view>, 6> kMetaTypeWords{{
    {kMetaElementType, "eltype"},   {kMetaBranchType, "brtype"},
    {kMetaAttributeType, "attype"}, {kMetaHyperlinkType, "hltype"},
    {kMetaTriggerType, "trtype"},   {kMetaLabelType, "lbtype"},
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
    return "op" + std::to_string(op);
}

std::optional<int> meta_type_from_word(std::string_view word) {
    for (const auto& [mtype, name] : kMetaTypeWords)
        if (name == word) return mtype;
    return std::nullopt;
}

std::string meta_type_word(int meta_type) {
    for (const auto& [mtype, name] : kMetaTypeWords)
        if (mtype == meta_type) return std::string(name);
    return {};
}

}  // namespace morvex::cmd
