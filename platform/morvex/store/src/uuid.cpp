/*
 * Makes, prints and parses 16-byte UUIDs and folds them to a 32-bit hash. The dashed and the
 * dotted text both follow the bytes in array order, so parse reads back what to_string or
 * to_dotted wrote. Text of another shape gives nullopt, and the caller picks the fallback.
 */
#include "morvex/store/uuid.h"

#include <cstdio>
#include <fstream>
#include <random>

namespace morvex {

bool Uuid::is_null() const {
    for (auto b : bytes)
        if (b != 0) return false;
    return true;
}

Uuid Uuid::generate() {
    Uuid id;
    std::ifstream random_source("/dev/urandom", std::ios::binary);
    // A device that cannot be opened and a short read both end here; all 16 bytes are then drawn
    // again, one call per byte.
    if (!random_source.read(reinterpret_cast<char*>(id.bytes.data()), id.bytes.size())) {
        std::random_device device;
        for (auto& b : id.bytes) b = static_cast<std::uint8_t>(device());
    }
    // Marks the value as a random (version 4) UUID: 0xAB in byte 6 becomes 0x4B, 0xFF in byte 8
    // becomes 0xBF. A generated UUID is therefore never null.
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

static std::string hex(const std::uint8_t* p, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 0x0F];
    }
    return out;
}

std::string Uuid::to_string() const {
    const auto* p = bytes.data();
    return hex(p, 4) + "-" + hex(p + 4, 2) + "-" + hex(p + 6, 2) + "-" + hex(p + 8, 2) + "-" + hex(p + 10, 6);
}

std::string Uuid::to_dotted() const {
    const auto* p = bytes.data();
    return hex(p, 4) + "." + hex(p + 4, 4) + "." + hex(p + 8, 4) + "." + hex(p + 12, 4);
}

static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads hex digits into bytes; `groups` gives the digit count of each group
// and `separator` the character between groups.
static std::optional<Uuid> parse_groups(std::string_view text, std::initializer_list<int> groups, char separator) {
    Uuid id;
    std::size_t pos = 0, byte = 0;
    bool first = true;
    for (int digits : groups) {
        if (!first) {
            if (pos >= text.size() || text[pos] != separator) return std::nullopt;
            ++pos;
        }
        first = false;
        for (int i = 0; i < digits; i += 2) {
            if (pos + 2 > text.size()) return std::nullopt;
            int hi = hex_value(text[pos]), lo = hex_value(text[pos + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // This write has no bounds check, so the groups may add up to 32 digits at most, as
            // both lists in parse do.
            id.bytes[byte++] = static_cast<std::uint8_t>(hi << 4 | lo);
            pos += 2;
        }
    }
    if (pos != text.size() || byte != 16) return std::nullopt;
    return id;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // The length picks the form: 32 digits with 4 dashes make 36, with 3 dots 35.
    if (text.size() == 36) return parse_groups(text, {8, 4, 4, 4, 12}, '-');
    if (text.size() == 35) return parse_groups(text, {8, 8, 8, 8}, '.');
    return std::nullopt;
}

std::uint32_t Uuid::hash32() const {
    std::uint32_t h = 2166136261u;   // FNV-1a
    for (auto b : bytes) {
        h ^= b;
        h *= 16777619u;
    }
    return h;
}

}  // namespace morvex
