#pragma once
// Choosing and running the trigger types that fire for one operation on one
// element.
//
// A trigger type of the element's VOB fires when its definition names the
// operation, its pre/post flag matches, it applies to all elements or is
// attached to this element, and its restrictions admit the element: with
// branch-type restrictions the branch's type must be one of them, with
// element-type restrictions the element's type must be one of them. Types fire
// in the order they were made; within a type its command actions for this
// host (-execwin and -exec) run in their order.
#include <map>
#include <string>
#include <vector>

#include "morvex/store/objects.h"

namespace morvex {
class Vob;
}

namespace morvex::ops {

struct TriggerContext {
    std::string pathname;            // MORVEX_PN
    std::string extended_pathname;   // MORVEX_XPN
    std::string view_tag;            // MORVEX_VIEW_TAG
    std::string op_kind;             // MORVEX_OP_KIND
    bool begin_series = true;        // MORVEX_BEGIN_SERIES
    bool end_series = true;          // MORVEX_END_SERIES
    std::string series_id;           // MORVEX_SERIES_ID
};

// The trigger types of `vob` that fire for operation `op` (trigger_terms.h)
// before (`pre`) or after it on `element` on `branch`, in firing order.
std::vector<TypeRecord> firing_trigger_types(Vob& vob, const ElementRecord& element, const BranchRecord& branch,
                                             int op, bool pre);

// Runs the actions of the firing types. Pre-operation: the first action that
// cannot be started or exits non-zero stops the run and gives kCancelled with
// the platform's message. Post-operation: failures are reported in
// `messages` and the result stays 0.
int fire_triggers(Vob& vob, const ElementRecord& element, const BranchRecord& branch, int op, bool pre,
                  const TriggerContext& context, std::vector<std::string>& messages);

// The environment a trigger program of this context is started with.
std::map<std::string, std::string> trigger_environment(const TriggerContext& context,
                                                       const std::string& trigger_type);

}  // namespace morvex::ops
