#pragma once
// Runtime state shared between the source files of the runtime.
#include <string>

#include "com/runtime.h"

namespace com::detail {

// The class object registered in this process for `clsid` asked for riid;
// REGDB_E_CLASSNOTREG when none is registered.
HRESULT local_class_object(REFCLSID clsid, REFIID riid, void** ppv);
// The CLSID declared in this process for `progid`; false when none.
bool local_progid(std::u16string_view progid, CLSID& clsid);

// True when the calling thread called CoInitialize(Ex) (and not yet its CoUninitialize).
bool thread_initialized();

}  // namespace com::detail
