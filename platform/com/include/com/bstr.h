#pragma once
// BSTR: a length-prefixed UTF-16 text allocated by this runtime. The pointer
// addresses the first character; the 32-bit byte length sits just before it
// and a NUL just after the last character. A null BSTR is a distinct value
// from an empty one ("" of length 0); both have length 0.
// Ownership: whoever receives a BSTR as a result owns it and frees it with
// SysFreeString; [in] arguments stay owned by the caller.
#include "win/types.h"

using BSTR = OLECHAR*;
using LPBSTR = BSTR*;

// A copy of the NUL-terminated `text`; null when `text` is null or memory runs out.
BSTR SysAllocString(const OLECHAR* text);
// `length` characters from `text` (or, when `text` is null, that many zero
// characters); null when memory runs out or the length does not fit.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// `length` bytes (the byte length may be odd); null text gives zero bytes.
BSTR SysAllocStringByteLen(const char* bytes, UINT length);
// Replaces *target with a copy of `text` (freeing the old one). FALSE when
// memory runs out (then *target is unchanged) or target is null.
INT SysReAllocString(BSTR* target, const OLECHAR* text);
INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
// Frees a BSTR; null is allowed.
void SysFreeString(BSTR text);
// Length in characters / bytes; 0 for null.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);
