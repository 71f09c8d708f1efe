#pragma once
// The search for change requests: the versions of an element between two
// configurations (the platform's find-fixes), their CrmRequest hyperlinks,
// and the tracker record type of a VOB.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morvex/cmd/cmd_api.h"

namespace tvquery {

// The record type named by the VOB's checkin trigger type (else its checkout
// trigger type), read from the first of its actions that carries
// "-entitydef"; string 106 "defect" when there is none or it breaks the
// record-type rule that the configuration program applies.
std::string GetRecordType(const std::string& pathname);

// What the per-version procedure fills during one search.
struct RequestLinks {
    // The to-texts of the CrmRequest hyperlinks found, in order.
    std::vector<std::string> ids;
    // The versions read so far, by VOB and version: a version that several
    // chosen elements contain (a VOB and a directory in it) is read once.
    struct VersionHash {
        std::size_t operator()(const std::pair<vob_t, dbid_t>& v) const {
            return std::hash<dbid_t>{}(v.second) ^ (std::hash<vob_t>{}(v.first) << 1);
        }
    };
    std::unordered_set<std::pair<vob_t, dbid_t>, VersionHash> versions_read;
    // The CrmRequest hyperlink type of each VOB met (0: it has none), looked
    // up once per search rather than once per version.
    std::map<vob_t, dbid_t> hltypes;
};

// The outcome of one find-fixes call: the platform's result code and, when
// it failed, the text it printed (or the code's text when it printed none).
struct FindResult {
    int status = 0;
    std::string message;
};

// Appends to links.ids the ids named by the CrmRequest hyperlinks of every
// version between the two configurations that this search has not read yet.
// An empty final selector means the versions the pathname's view selects.
FindResult FindRequestIds(const std::string& pathname, bool whole_vob, const std::string& base,
                          const std::string& final_selector, RequestLinks& links);
// The per-version procedure of find-fixes: appends the to-texts of the
// version's CrmRequest hyperlinks to the RequestLinks at `links`, unless it
// read that version before; returns 0.
int CollectRequestLinks(vob_t vob, dbid_t version, void* ignored, void* links);

}  // namespace tvquery
