#include "tvconfig/record_type.h"

namespace tvconfig {

namespace {
constexpr const char* kOption = "-entitydef";
}

bool is_valid_record_type(const std::string& record_type) {
    for (unsigned char c : record_type) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.' || c >= 0x80;
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> record_type_in_action(const std::string& action) {
    std::size_t at = action.find(kOption);
    if (at == std::string::npos) return std::nullopt;
    std::size_t from = at + std::char_traits<char>::length(kOption) + 1;
    return from < action.size() ? action.substr(from) : std::string();
}

std::string record_type_in_actions(const std::vector<std::string>& actions) {
    for (const std::string& action : actions)
        if (auto type = record_type_in_action(action)) return *type;
    return {};
}

}  // namespace tvconfig
