#pragma once
// The request list leaves out a CrmRequest hyperlink whose request the
// tracker no longer has (it was deleted): such a hyperlink names nothing, so
// it must not stop the run. The user is still told of it, on standard error
// (Morvex passes a trigger program's standard error on to the user), with
// how the hyperlink goes away.
#include <string>
#include <string_view>
#include <vector>

#include "com/variant_value.h"

namespace triggers {

// How the hyperlink of a vanished request goes away from the version.
enum class VanishedLinkFate {
    kRemoveByHand,           // the version stays: mx rmhlink removes it
    kGoesWithTheVersion,     // the uncheckout removes the version with it
};

struct VanishedRequest {
    std::u16string request;    // the hyperlink's to-text: the request's id
    std::u16string type;       // its from-text: the record type
    std::u16string hyperlink;  // the hyperlink's name, TYPE@ID@\VOB
};

// The CrmRequest hyperlinks of `version` that `request_list` (a RequestList
// result: VT_ARRAY|VT_VARIANT of records, or VT_EMPTY) does not account for.
// Raises com::AutomationError when a look-up fails.
std::vector<VanishedRequest> vanished_requests(IDispatch* version, const com::Variant& request_list);

// One line per vanished request: "<program>: The request <id> (<type>) no
// longer exists in the Tavrel database <database>. Its hyperlink <name> on
// <pathname> names nothing and is left out. ..." and how it goes away.
std::string vanished_request_line(std::string_view program, const VanishedRequest& vanished,
                                  std::u16string_view database, std::u16string_view pathname, VanishedLinkFate fate);

// Looks and writes those lines to standard error. Only telling: a failure
// while looking is ignored and changes nothing of the run.
void tell_of_vanished_requests(std::string_view program, IDispatch* version, const com::Variant& request_list,
                               IDispatch* session, std::u16string_view pathname, VanishedLinkFate fate) noexcept;

}  // namespace triggers
