#pragma once
// The search for change requests: the versions of an element between two
// configurations (the platform's find-fixes), their CrmRequest hyperlinks,
// and the tracker record type of a VOB.
#include <string>
#include <vector>

#include "morvex/cmd/cmd_api.h"

namespace tvquery {

// The record type named by the VOB's checkin trigger type (else its checkout
// trigger type) after "-entitydef"; string 106 "defect" when there is none
// or it is not a plain name.
std::string GetRecordType(const std::string& pathname);
// The record type in a trigger-type action text; empty when it names none.
std::string RecordTypeOfAction(const std::string& action);
// Appends the ids named by the CrmRequest hyperlinks of every version
// between the two configurations. An empty final selector means the
// versions the pathname's view selects. The platform's result code.
int FindRequestIds(const std::string& pathname, bool whole_vob, const std::string& base,
                   const std::string& final_selector, std::vector<std::string>& ids);
// The per-version procedure of find-fixes: appends the to-texts of the
// version's CrmRequest hyperlinks to *ids; returns 0.
int CollectRequestLinks(vob_t vob, dbid_t version, void* ignored, void* ids);

}  // namespace tvquery
