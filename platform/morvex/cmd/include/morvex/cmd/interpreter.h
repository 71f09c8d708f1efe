#pragma once
// Running interpreter commands against the VOBs of a host.
//
// Trigger-type definitions written here use the definition record thus:
//   first_flag    the type fires before the operation (-preop); false: after it (-postop)
//   second_flag   the type applies to every element of its VOB (-all); false:
//                 only to elements it is attached to
//   first_value   the kind of trigger type: 1 element trigger type
//   second_value  0
//   operations    the operation numbers (trigger_terms.h), in increasing order
//   actions       (kind, text) in command-line order: 6 -execwin, 5 -execunix, 4 -exec
//   restrictions  (14, branch-type dbid) for -brtype, then (13, element-type dbid)
//                 for -eltype, each in the order named
#include <string>
#include <vector>

#include "morvex/cmd/command.h"

namespace morvex {
class Store;
struct EventInfo;
}

namespace morvex::cmd {

inline constexpr int kElementTriggerKind = 1;

struct CommandResult {
    int code = 0;                        // 0, or the platform result code
    std::vector<std::string> messages;   // error lines for the user, without line ends
    std::vector<std::string> output;     // what a listing prints (lstype)
    bool ok() const { return code == 0; }
};

class Interpreter {
public:
    explicit Interpreter(Store& store);

    // Tokenizes, parses and runs one command line. A malformed line or an
    // unknown command gives kFailed; a VOB tag that is not registered gives
    // kNotFound; an unknown type gives kNotFound; a type that exists already
    // gives kDuplicate. Each command changes its VOB in one transaction, so a
    // failing command leaves the VOB as it was.
    CommandResult execute(const std::string& line);
    CommandResult execute(const Command& command);

private:
    Store& store_;
};

}  // namespace morvex::cmd
