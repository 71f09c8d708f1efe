#pragma once
// Caller-limit violations of the NX_ containers and the time class.
//
// The containers hold their callers to the limits their headers state (an
// index within the items, a non-empty container for First/Last/Pop/Remove).
// A violated limit is never turned into a silent memory access: it is
// reported on the error stream as
//   EXCEPTION: <kind> (who: <operation>, what: <reason>)
// and the process ends with exit status 1.

namespace nx {

// Kinds and reasons of the vocabulary.
inline constexpr const char* kRangeError = "Range_Error";
inline constexpr const char* kUnderflow = "Underflow";
inline constexpr const char* kOutOfRange = "index is out of range";
inline constexpr const char* kEmpty = "object is empty";

// Writes the report to stderr and exits with status 1. Never returns.
[[noreturn]] void raise_limit(const char* kind, const char* who, const char* what);

}  // namespace nx
