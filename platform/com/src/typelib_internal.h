#pragma once
// Type library internals shared by the library objects, registration and invocation.
#include <filesystem>

#include "com/typeinfo.h"

namespace com::detail {

// A library object over `desc` (one reference in *out).
HRESULT make_type_lib(const TypeLibDesc* desc, ITypeLib** out);

// A library declared in this process: by libid and major version (the
// highest minor >= `minor`, or any minor when none is that high), or by the
// file of the module that declares it. Null when none.
const TypeLibDesc* declared_library(REFGUID libid, WORD major, WORD minor);
const TypeLibDesc* declared_library_in(const std::filesystem::path& module_file);

// The late-bound call of `memid` on `instance`, an object of interface `desc`.
HRESULT invoke_member(const InterfaceDesc& desc, void* instance, MEMBERID memid, WORD flags,
                      DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep, UINT* arg_err);

}  // namespace com::detail
