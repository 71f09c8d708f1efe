#pragma once
// 16-byte identifiers: UUIDs of VOB families, replicas and views, and object
// ids. Both share one shape; the null value is all zero.
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvex {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    bool is_null() const;
    auto operator<=>(const Uuid&) const = default;

    // A new random (version 4) UUID from the system's random source.
    static Uuid generate();

    // Canonical text "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (36 characters, lower case).
    std::string to_string() const;
    // Alternate text "xxxxxxxx.xxxxxxxx.xxxxxxxx.xxxxxxxx" (35 characters).
    std::string to_dotted() const;

    // Parses either text form (case-insensitive); nullopt when the text is
    // anything else (the empty text included).
    static std::optional<Uuid> parse(std::string_view text);

    std::uint32_t hash32() const;
};

using Oid = Uuid;

}  // namespace morvex
