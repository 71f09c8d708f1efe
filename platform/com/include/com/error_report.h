#pragma once
// The framework's error report: publishes a message as the thread's error
// info and returns the HRESULT to give back. The text of `message_id` comes
// from the string table of this module's resource instance
// (this_module().GetResourceInstance()), "Unknown Error" when it has none;
// the error info names interface `iid`; its source is the ProgID registered
// for `clsid`, left unset when the class has none.
#include "com/server_module.h"

namespace com {

// With an explicit resource module (usable outside a server module too).
HRESULT report_error(HINSTANCE resources, REFCLSID clsid, UINT message_id, REFIID iid, HRESULT hr);
// With a text instead of a string-table id.
HRESULT report_error_text(REFCLSID clsid, LPCOLESTR description, REFIID iid, HRESULT hr);

inline HRESULT ReportError(REFCLSID clsid, UINT message_id, REFIID iid, HRESULT hr) {
    return report_error(this_module().GetResourceInstance(), clsid, message_id, iid, hr);
}

}  // namespace com
