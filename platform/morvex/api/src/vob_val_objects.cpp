// Attribute values and value descriptions: parsing, text forms, comparison.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "morvex/api_support.h"
#include "morvex/stg.h"
#include "morvex/vob_val.h"

namespace {

using morvex::Error;

// Converts attribute values between text and a tagged vob_value_t, compares them, and builds value
// descriptions with a default, limits and an enumeration. The kind number, 1 to 5, decides which
// member of a value is in use, and kinds 4 and 5 own a separate storage block. Text enters through
// fill, which new_value wraps for single heap values and the description builder also calls
// directly for array elements. Helpers report failure by throwing Error, so a caller that has
// already allocated must release its storage before letting the exception pass.
[[noreturn]] void bad_text(const char* text, int kind) {
    throw Error(morvex::kFailed, "\"" + std::string(text ? text : "") + "\" is no value of kind " + std::to_string(kind));
}

// The whole text must be one decimal number: "12x" stops at the x and is refused, and so is empty
// text, where strtoll does not advance.
std::int64_t parse_integer(const char* text, int kind) {
    // strtoll sets errno on overflow but does not reset it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE) bad_text(text, kind);
    return value;
}

// Accepts either a UTC timestamp or a plain count of seconds. 1970-01-02T00:00:00Z gives tm_year
// 70, tm_mon 0 and tm_mday 2, and so 86400; text that does not match the pattern goes to
// parse_integer.
std::int64_t parse_time(const char* text) {
    int y, mo, d, h, mi, s;
    char z = 0;
    if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) == 7 && z == 'Z') {
        std::tm parts{};
        parts.tm_year = y - 1900;
        parts.tm_mon = mo - 1;
        parts.tm_mday = d;
        parts.tm_hour = h;
        parts.tm_min = mi;
        parts.tm_sec = s;
        // timegm reads the fields as UTC; mktime would shift the result by the local time zone.
        return static_cast<std::int64_t>(timegm(&parts));
    }
    return parse_integer(text, 3);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Fills `value` from text; texts and bytes are stg_malloc blocks.
void fill(int kind, const char* text, vob_value_t& value) {
    if (!text) bad_text(text, kind);
    // Overwrites without freeing, so the caller must pass a value that owns no storage.
    value = vob_value_t{};
    value.kind = kind;
    switch (kind) {
    case 1: value.integer = parse_integer(text, kind); break;
    case 2: {
        char* end = nullptr;
        value.real = std::strtod(text, &end);
        if (end == text || *end != '\0') bad_text(text, kind);
        break;
    }
    case 3: value.integer = parse_time(text); break;
    case 4:
        value.text = stg_strdup(text);
        if (!value.text) throw Error(morvex::kFailed, "out of storage");
        break;
    case 5: {
        std::size_t length = std::strlen(text);
        if (length % 2 != 0) bad_text(text, kind);
        // The extra byte keeps the request above zero for empty text, which is a valid opaque
        // value of size 0.
        value.bytes = static_cast<unsigned char*>(stg_malloc(length / 2 + 1));
        if (!value.bytes) throw Error(morvex::kFailed, "out of storage");
        for (std::size_t i = 0; i < length; i += 2) {
            int high = hex_digit(text[i]), low = hex_digit(text[i + 1]);
            if (high < 0 || low < 0) {
                // The block is released here because callers do not free the parts of a value
                // whose fill failed.
                stg_free(value.bytes);
                bad_text(text, kind);
            }
            // Two digits make one byte: "4f" gives 4 * 16 + 15 = 79, stored at index i / 2.
            value.bytes[i / 2] = static_cast<unsigned char>(high * 16 + low);
        }
        value.size = static_cast<std::uint32_t>(length / 2);
        break;
    }
    default: throw Error(morvex::kFailed, "unknown value kind " + std::to_string(kind));
    }
}

// Releases what the value owns but not the struct itself, so it also suits array elements. The
// reset to kind 0 means a second call finds nothing to free.
void free_parts(vob_value_t& value) {
    if (value.kind == 4) stg_free(value.text);
    if (value.kind == 5) stg_free(value.bytes);
    value = vob_value_t{};
}

// The texts for times and opaque bytes are in forms that fill reads back. Kind 0, an empty value,
// throws.
std::string text_of(const vob_value_t& value) {
    char buffer[64];
    switch (value.kind) {
    case 1: return std::to_string(value.integer);
    // Seventeen significant digits are enough to get the same double back; 0.1 prints as
    // 0.10000000000000001.
    case 2: std::snprintf(buffer, sizeof buffer, "%.17g", value.real); return buffer;
    case 3: {
        std::time_t seconds = static_cast<std::time_t>(value.integer);
        std::tm parts{};
        gmtime_r(&seconds, &parts);
        std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
        return buffer;
    }
    case 4: return value.text ? value.text : "";
    case 5: {
        std::string hex;
        for (std::uint32_t i = 0; i < value.size; ++i) {
            std::snprintf(buffer, sizeof buffer, "%02x", value.bytes[i]);
            hex += buffer;
        }
        return hex;
    }
    default: throw Error(morvex::kFailed, "a value without kind has no text");
    }
}

// Only the sign of the result has meaning, since strcmp and memcmp may return other numbers than
// -1 and 1. Differing kinds and kind 0 throw instead of getting an order.
int compare(const vob_value_t& a, const vob_value_t& b) {
    if (a.kind != b.kind || a.kind == 0) throw Error(morvex::kFailed, "values of different kinds are not comparable");
    switch (a.kind) {
    case 1:
    case 3: return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
    case 2: return a.real < b.real ? -1 : a.real > b.real ? 1 : 0;
    case 4: return std::strcmp(a.text ? a.text : "", b.text ? b.text : "");
    default: {
        // Opaque values compare over their common length first, and then the shorter one sorts
        // lower: 01 comes before 0100. With no common bytes memcmp is skipped, so its pointers are
        // not used.
        std::uint32_t common = a.size < b.size ? a.size : b.size;
        int byte_order = common ? std::memcmp(a.bytes, b.bytes, common) : 0;
        if (byte_order != 0) return byte_order;
        return a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
    }
    }
}

// The kind is the position in the table plus one, so "time" at index 2 gives 3. The order of names
// must stay in step with the switches over kind.
int kind_of_name(const char* name) {
    static const char* const names[] = {"integer", "real", "time", "string", "opaque"};
    for (int i = 0; i < 5; ++i)
        if (name && std::strcmp(name, names[i]) == 0) return i + 1;
    throw Error(morvex::kFailed, "unknown value kind \"" + std::string(name ? name : "") + "\"");
}

// A string in its quoted form: a `"` on each side, `\"` and `\\` inside for
// a quote and a backslash (a backslash before anything else stands for
// itself). A text that does not start with a quote is a plain string; one
// that does must be one whole quoted string, so that no quote is dropped.
std::string unquoted_string(const char* text) {
    std::string plain;
    const std::size_t length = std::strlen(text);
    if (length == 0 || text[0] != '"') return text;
    std::size_t i = 1;
    for (; i < length; ++i) {
        if (text[i] == '"') break;
        if (text[i] == '\\' && i + 1 < length && (text[i + 1] == '"' || text[i + 1] == '\\')) ++i;
        plain += text[i];
    }
    if (i + 1 != length)
        throw Error(morvex::kFailed, "\"" + std::string(text) + "\" is not one quoted string");
    return plain;
}

// The text a value of the kind is read from: with `quoted`, a string in its
// quoted form.
std::string value_source(int kind, const char* text, bool quoted) {
    if (!text) bad_text(text, kind);
    return kind == 4 && quoted ? unquoted_string(text) : std::string(text);
}

vob_value_t* new_value(int kind, const char* text) {
    auto* value = static_cast<vob_value_t*>(stg_malloc(sizeof(vob_value_t)));
    if (!value) throw Error(morvex::kFailed, "out of storage");
    *value = vob_value_t{};
    try {
        fill(kind, text, *value);
    } catch (...) {
        // Freeing the struct alone is enough, because a fill that throws leaves no block behind in
        // the value.
        stg_free(value);
        throw;
    }
    return value;
}

}  // namespace

extern "C" {

int vob_val_str_to_value(int kind, const char* text, int, vob_value_t** out) {
    return morvex::api::guarded("vob_val_str_to_value", [&] { *out = new_value(kind, text); });
}

void vob_val_free_value(vob_value_t* value) {
    if (!value) return;
    free_parts(*value);
    stg_free(value);
}

// The output is cleared before the value is examined, so a missing value or one without kind
// leaves NULL there.
int vob_val_value_to_str(const vob_value_t* value, int, int, char** out) {
    return morvex::api::guarded("vob_val_value_to_str", [&] {
        *out = nullptr;
        if (!value) throw Error(morvex::kFailed, "vob_val_value_to_str: no value");
        *out = stg_strdup(text_of(*value).c_str());
    });
}

int vob_val_cmp_value(const vob_value_t* a, const vob_value_t* b, int* result) {
    return morvex::api::guarded("vob_val_cmp_value", [&] { *result = compare(*a, *b); });
}

int vob_val_eq_value(const vob_value_t* a, const vob_value_t* b, int* result) {
    return morvex::api::guarded("vob_val_eq_value", [&] {
        // The range test rejects null pointers and empty values. Different valid kinds then give
        // 0, because the kind test below keeps compare from throwing on them.
        if (!a || !b || a->kind < 1 || a->kind > 5 || b->kind < 1 || b->kind > 5)
            throw Error(morvex::kFailed, "vob_val_eq_value: no value");
        *result = a->kind == b->kind && compare(*a, *b) == 0 ? 1 : 0;
    });
}

int vob_attype_strs_to_vinfo(const char* kind_name, const char* default_text, const char* lower_text,
                             int lower_exclusive, const char* upper_text, int upper_exclusive,
                             const char* const* enum_texts, int enum_count, int flag, vob_attype_vinfo_t** out) {
    return morvex::api::guarded("vob_attype_strs_to_vinfo", [&] {
        *out = nullptr;
        const bool quoted = flag != 0;
        auto* info = static_cast<vob_attype_vinfo_t*>(stg_malloc(sizeof(vob_attype_vinfo_t)));
        if (!info) throw Error(morvex::kFailed, "out of storage");
        *info = vob_attype_vinfo_t{};
        try {
            info->kind = kind_of_name(kind_name);
            auto value = [&](const char* text) { return new_value(info->kind, value_source(info->kind, text, quoted).c_str()); };
            if (default_text) info->default_value = value(default_text);
            if (lower_text) info->lower = value(lower_text);
            if (upper_text) info->upper = value(upper_text);
            info->lower_exclusive = lower_exclusive ? 1 : 0;
            info->upper_exclusive = upper_exclusive ? 1 : 0;
            if (info->lower && info->upper && compare(*info->lower, *info->upper) > 0)
                throw Error(morvex::kFailed, "the lower limit is above the upper limit");
            if (enum_count > 0) {
                info->enum_values =
                    static_cast<vob_value_t*>(stg_malloc(sizeof(vob_value_t) * static_cast<std::size_t>(enum_count)));
                if (!info->enum_values) throw Error(morvex::kFailed, "out of storage");
                for (int i = 0; i < enum_count; ++i) {
                    info->enum_values[i] = vob_value_t{};
                    fill(info->kind, value_source(info->kind, enum_texts[i], quoted).c_str(), info->enum_values[i]);
                    info->enum_count = i + 1;
                }
            }
        } catch (...) {
            vob_attype_free_vinfo(info);
            throw;
        }
        *out = info;
    });
}

void vob_attype_free_vinfo(vob_attype_vinfo_t* info) {
    if (!info) return;
    vob_val_free_value(info->default_value);
    vob_val_free_value(info->lower);
    vob_val_free_value(info->upper);
    // Enumeration values sit inside one array, so only their parts are freed one by one; the array
    // goes back as a single block afterwards.
    for (int i = 0; i < info->enum_count; ++i) free_parts(info->enum_values[i]);
    stg_free(info->enum_values);
    stg_free(info);
}

}
