#pragma once
// The framework's VARIANT enumerator over a snapshot: the items are copied
// when the enumerator is made (each copy holds its own reference), so later
// changes of the source collection are not seen. Next gives S_OK when it
// fetched all that was asked, S_FALSE when fewer; Skip, Reset; Clone shares
// the snapshot and starts at the same position.
#include <span>

#include "com/dispatch.h"

namespace com {

// A new enumerator (one reference in *out) over copies of `items`.
// E_OUTOFMEMORY, or VariantCopy's failure for an item that cannot be copied.
HRESULT CreateVariantEnumerator(std::span<const VARIANT> items, IEnumVARIANT** out);

}  // namespace com
