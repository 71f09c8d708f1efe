/*
 * Turns the store's status codes into fixed English texts and raises failures as Error exceptions
 * that carry such a code with a detailed message.
 */
#include "morvex/store/status.h"

namespace morvex {

// Returns string literals, so the caller must not free them; a code without a case gets the
// default text.
const char* status_text(int code) {
    switch (code) {
    case kOk: return "Success";
    case kWrongUpdateKind: return "Update request of the wrong kind";
    case kFailed: return "Operation failed";
    case kNotFound: return "Not found";
    case kNoView: return "Not in a view";
    case kPermission: return "Permission denied";
    case kLocked: return "Object is locked";
    case kStoreDamaged: return "Store is missing or damaged";
    case kCheckedOut: return "Already checked out";
    case kNotCheckedOut: return "Not checked out";
    case kCancelled: return "Operation cancelled by a trigger";
    case kBadName: return "Malformed name";
    case kNoHost: return "Host is not initialised";
    case kBusy: return "Store is busy";
    case kNoDriver: return "File-system driver is not available";
    case kViewStale: return "View state is already invalid";
    case kWrongMetaType: return "Object is of the wrong kind";
    case kNoEvent: return "No event";
    case kDuplicate: return "Already exists";
    case kProtectScan: return "Protection change refused";
    case kWrongSelectorKind: return "Wrong kind of object selector";
    case kPrefixMap: return "Pathname prefix map update failed";
    case kOidAlreadySet: return "Object id already set";
    default: return "Unknown error";
    }
}

// Does not return, and callers lean on that: Registry::replace dereferences old right after the
// check that calls this.
void fail(int code, const std::string& message) { throw Error(code, message); }

}  // namespace morvex
