#pragma once
// Attribute values and attribute-type value descriptions.
//
// A value record is 16 bytes: its kind (1 integer, 2 real, 3 time, 4
// string, 5 opaque; 0 none), an opaque value's byte count, and the value
// (a number, seconds since 1970 for a time, or a pointer to the string's
// text or to the opaque bytes). Text forms: integers in decimal (a leading
// sign allowed), reals as C reads them, times as "YYYY-MM-DDTHH:MM:SSZ"
// (or a number of seconds), strings as they are, opaque values as pairs of
// hex digits. Results are 0 or a TBS_ST_* code (TBS_ST_ERROR for a text
// that is not of the kind, or values of different kinds compared).
#include <cstdint>

extern "C" {

typedef struct vob_value_s {
    std::int32_t kind = 0;
    std::uint32_t size = 0;        // opaque: number of bytes
    union {
        std::int64_t integer = 0;  // also a time's seconds
        double real;
        char* text;
        unsigned char* bytes;
    };
} vob_value_t;
static_assert(sizeof(vob_value_t) == 16);

// A new record (freed with vob_val_free_value) from the text form of the kind.
// `flag` is reserved.
int vob_val_str_to_value(int kind, const char* text, int flag, vob_value_t** out);
// Frees a record made by the platform together with its text or bytes. NULL does nothing.
void vob_val_free_value(vob_value_t* value);
// The text form (freed with stg_free). flag1 and flag2 are reserved.
int vob_val_value_to_str(const vob_value_t* value, int flag1, int flag2, char** out);
// *result < 0, 0, > 0 as a is below, equal to or above b (strings and
// opaque values byte-wise).
int vob_val_cmp_value(const vob_value_t* a, const vob_value_t* b, int* result);
// *result non-zero when both are of one kind and equal; TBS_ST_ERROR when
// either has no kind.
int vob_val_eq_value(const vob_value_t* a, const vob_value_t* b, int* result);

// What an attribute type allows: the value kind, an optional default, limits
// (each may exclude itself) and the enumerated values.
typedef struct vob_attype_vinfo_s {
    int kind = 0;
    vob_value_t* default_value = nullptr;
    vob_value_t* lower = nullptr;
    int lower_exclusive = 0;
    vob_value_t* upper = nullptr;
    int upper_exclusive = 0;
    vob_value_t* enum_values = nullptr;   // array of enum_count records
    int enum_count = 0;
} vob_attype_vinfo_t;

// Builds a description (freed with vob_attype_free_vinfo) from texts; NULL
// texts are absent. kind_name is "integer", "real", "time", "string" or
// "opaque". With `flag` non-zero (as redefinitions pass it) a string text
// that starts with a double quote is in the quoted form: one `"` on each
// side, `\"` and `\\` inside for a quote and a backslash; other texts are the
// string itself. TBS_ST_ERROR for an unknown or missing kind name, a text
// that is not of the kind (or, quoted, not one whole quoted string), or a
// lower limit above the upper one.
int vob_attype_strs_to_vinfo(const char* kind_name, const char* default_text, const char* lower_text,
                             int lower_exclusive, const char* upper_text, int upper_exclusive,
                             const char* const* enum_texts, int enum_count, int flag, vob_attype_vinfo_t** out);
void vob_attype_free_vinfo(vob_attype_vinfo_t* info);

}
