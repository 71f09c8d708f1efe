#pragma once
// Moving values across the automation boundary: platform texts (narrow, in
// the process code page) to and from BSTRs, name lists as VARIANT arrays, and
// the checks of out pointers.
#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/variant.h"

namespace morvex::automation {

std::string from_bstr(BSTR text);   // null gives ""

// Each put_* checks `out` (E_POINTER when null) and stores a new value the
// caller owns; E_OUTOFMEMORY when it cannot be made.
HRESULT put_text(BSTR* out, const std::string& text);
HRESULT put_bool(VARIANT_BOOL* out, bool value);
HRESULT put_long(LONG* out, long value);
// VT_ARRAY|VT_BSTR, lower bound 0.
HRESULT put_names(VARIANT* out, const std::vector<std::string>& names);

// The texts of a VT_ARRAY|VT_BSTR (or VT_ARRAY|VT_VARIANT of BSTRs) VARIANT,
// also when passed by reference; false for any other shape.
bool read_text_array(const VARIANT* value, std::vector<std::string>& out);

}  // namespace morvex::automation
