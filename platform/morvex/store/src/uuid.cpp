#include "morvex/store/uuid.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <random>

namespace morvex {

bool Uuid::is_null() const {
    for (auto b : bytes)
        if (b != 0) return false;
    return true;
}

Uuid Uuid::generate() {
    Uuid id;
    // The sixteen bytes straight from the kernel: a stream over /dev/urandom
    // would read a whole buffer of them for every id.
    std::size_t got = 0;
    while (got < id.bytes.size()) {
        ssize_t n = getrandom(id.bytes.data() + got, id.bytes.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    if (got < id.bytes.size()) {
        std::random_device device;
        for (auto& b : id.bytes) b = static_cast<std::uint8_t>(device());
    }
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

namespace {

// Bytes per group of the two text forms.
constexpr std::array<int, 5> kCanonicalGroups{4, 2, 2, 2, 6};
constexpr std::array<int, 4> kDottedGroups{4, 4, 4, 4};

// Object ids are read and written once or more per listed line, so both
// directions work on the characters directly.
template <std::size_t N>
std::string write_groups(const Uuid& id, const std::array<int, N>& groups, char separator) {
    static const char digits[] = "0123456789abcdef";
    std::string out(32 + N - 1, separator);
    std::size_t pos = 0, byte = 0;
    for (std::size_t g = 0; g < N; ++g, ++pos)
        for (int i = 0; i < groups[g]; ++i, ++byte) {
            out[pos++] = digits[id.bytes[byte] >> 4];
            out[pos++] = digits[id.bytes[byte] & 0x0F];
        }
    return out;
}

// The value of each character as a hex digit, -1 for none: a table, since
// the digits of ids are random and tests per range would mostly guess wrong.
constexpr auto kHexValues = [] {
    std::array<std::int8_t, 256> values{};
    for (auto& v : values) v = -1;
    for (int c = '0'; c <= '9'; ++c) values[c] = static_cast<std::int8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) values[c] = static_cast<std::int8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) values[c] = static_cast<std::int8_t>(c - 'A' + 10);
    return values;
}();

int hex_value(char c) { return kHexValues[static_cast<unsigned char>(c)]; }

// The text must be exactly the groups' hex digits with `separator` between them.
template <std::size_t N>
std::optional<Uuid> parse_groups(std::string_view text, const std::array<int, N>& groups, char separator) {
    if (text.size() != 32 + N - 1) return std::nullopt;
    Uuid id;
    std::size_t pos = 0, byte = 0;
    for (std::size_t g = 0; g < N; ++g) {
        if (g > 0 && text[pos++] != separator) return std::nullopt;
        for (int i = 0; i < groups[g]; ++i, pos += 2) {
            int hi = hex_value(text[pos]), lo = hex_value(text[pos + 1]);
            if ((hi | lo) < 0) return std::nullopt;
            id.bytes[byte++] = static_cast<std::uint8_t>(hi << 4 | lo);
        }
    }
    return id;
}

}  // namespace

std::string Uuid::to_string() const { return write_groups(*this, kCanonicalGroups, '-'); }

std::string Uuid::to_dotted() const { return write_groups(*this, kDottedGroups, '.'); }

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() == 36) return parse_groups(text, kCanonicalGroups, '-');
    if (text.size() == 35) return parse_groups(text, kDottedGroups, '.');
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
