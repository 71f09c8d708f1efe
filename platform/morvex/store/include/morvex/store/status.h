#pragma once
// Result codes of the Morvex platform and the exception the store throws.
// The C API (morvex/tbs.h) returns these codes unchanged; tbs_strerror gives
// their texts.
#include <stdexcept>
#include <string>

namespace morvex {

enum Status : int {
    kOk = 0,
    kWrongUpdateKind = 1,     // an update request of the wrong kind (object library's own code)
    kFailed = 1001,           // general failure or a bad value
    kNotFound = 1002,         // no such entry, key, object or event
    kNoView = 1003,           // not in a view and no view set
    kPermission = 1004,       // the caller may not do this (owner, checkout holder)
    kLocked = 1005,           // the object or its VOB is locked
    kStoreDamaged = 1006,     // a store file is missing, unreadable or not a store
    kCheckedOut = 1007,       // already checked out
    kNotCheckedOut = 1008,    // not checked out
    kCancelled = 1009,        // a pre-operation trigger refused the operation
    kBadName = 1010,          // a malformed name, selector, UUID or object id
    kNoHost = 1011,           // the host folder was never initialised (mx host init)
    kBusy = 1012,             // the store stayed locked by another process past the timeout
    kNoDriver = 1013,         // the file-system driver is not available
    kViewStale = 1052,        // view state already invalid (normal for view_inval_view)
    kWrongMetaType = 1055,    // object of another kind than needed
    kNoEvent = 1056,          // an event record without an event handle
    kDuplicate = 1067,        // already exists, or more than one where one was expected
    kProtectScan = 1068,      // the protection scan refused the change
    kWrongSelectorKind = 1072,
    kPrefixMap = 1078,        // pathname prefix map registration failed
    kOidAlreadySet = 1085,
};

// The text of a code; never null, owned by the library (a static text).
const char* status_text(int code);

// Every store failure is thrown as an Error carrying the platform code and a
// one-line message (without line end) naming what failed.
class Error : public std::runtime_error {
public:
    Error(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

[[noreturn]] void fail(int code, const std::string& message);

}  // namespace morvex
