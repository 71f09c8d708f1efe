/*
 * Picks the trigger types that apply to one operation on one element and runs their actions in
 * turn. fire_triggers asks firing_trigger_types for the list, builds the environment for each type
 * and starts its actions through run_action, waiting for each. The same code serves both moments,
 * and `pre` decides what a failure means: before the operation it ends the run with kCancelled,
 * afterwards it only adds a message.
 */
#include "morvex/ops/trigger_firing.h"

#include "morvex/cmd/trigger_terms.h"
#include "morvex/ops/trigger_env.h"
#include "morvex/ops/trigger_runner.h"
#include "morvex/store/status.h"
#include "morvex/store/vob.h"

#include <algorithm>

namespace morvex::ops {

namespace {

// The two kinds of restriction are judged apart: one match within a kind is enough, but each kind
// present needs its match. With branch types 10 and 11 and element type 20, an element of type 20
// on a branch of type 11 is admitted and one of type 21 is not.
bool admits(const TriggerTypeDef& def, const ElementRecord& element, const BranchRecord& branch) {
    bool has_branch_rule = false, branch_ok = false;
    bool has_element_rule = false, element_ok = false;
    for (const TriggerRestriction& r : def.restrictions) {
        if (r.first == kMtBranchType) {
            has_branch_rule = true;
            branch_ok = branch_ok || r.second == branch.brtype;
        } else if (r.first == kMtElementType) {
            has_element_rule = true;
            element_ok = element_ok || r.second == element.eltype;
        }
    }
    return (!has_branch_rule || branch_ok) && (!has_element_rule || element_ok);
}

bool runs_on_this_host(int kind) { return kind == cmd::kActionExecWin || kind == cmd::kActionExec; }

}  // namespace

std::vector<TypeRecord> firing_trigger_types(Vob& vob, const ElementRecord& element, const BranchRecord& branch,
                                             int op, bool pre) {
    std::vector<TypeRecord> firing;
    std::vector<Dbid> attached = vob.attached_triggers(element.dbid);
    Dbid after = 0;
    while (true) {
        // The types are read in pages of up to 256. page.next is the place to go on from, and 0
        // means the list is finished.
        IdPage page = vob.list_objects(kMtTriggerType, after, 256);
        for (std::int64_t id : page.ids) {
            auto type = vob.type(id);
            if (!type) continue;
            const TriggerTypeDef& def = type->trigger;
            bool names_op = std::find(def.operations.begin(), def.operations.end(), op) != def.operations.end();
            // `second_flag` set means the type covers all elements; otherwise it has to be among
            // those attached to this one.
            bool applies = def.second_flag || std::find(attached.begin(), attached.end(), id) != attached.end();
            if (names_op && def.first_flag == pre && applies && admits(def, element, branch))
                firing.push_back(std::move(*type));
        }
        if (page.ids.empty() || page.next == 0) break;
        after = page.next;
    }
    return firing;
}

std::map<std::string, std::string> trigger_environment(const TriggerContext& context,
                                                       const std::string& trigger_type) {
    return {
        {kEnvPathname, context.pathname},
        {kEnvExtendedPathname, context.extended_pathname},
        {kEnvViewTag, context.view_tag},
        {kEnvOpKind, context.op_kind},
        {kEnvTriggerType, trigger_type},
        {kEnvBeginSeries, context.begin_series ? "1" : "0"},
        {kEnvEndSeries, context.end_series ? "1" : "0"},
        {kEnvSeriesId, context.series_id},
    };
}

int fire_triggers(Vob& vob, const ElementRecord& element, const BranchRecord& branch, int op, bool pre,
                  const TriggerContext& context, std::vector<std::string>& messages) {
    for (const TypeRecord& type : firing_trigger_types(vob, element, branch, op, pre)) {
        auto env = trigger_environment(context, type.name());
        for (const TriggerAction& action : type.trigger.actions) {
            if (!runs_on_this_host(action.kind)) continue;
            ActionResult run = run_action(action.text, env);
            bool failed = !run.started || run.exit_code != 0;
            if (!failed) continue;
            if (!run.started) messages.push_back("Trigger \"" + type.name() + "\": " + run.error + ".");
            if (pre) {
                messages.push_back("Pre-operation trigger \"" + type.name() + "\" refused to let " + context.op_kind +
                                   " proceed" +
                                   (run.started ? " (exit status " + std::to_string(run.exit_code) + ")" : "") + ".");
                // The actions and types still to come are skipped; what earlier ones did is not
                // undone.
                return kCancelled;
            }
            // An action that never started has been reported above, so only an exit status is left
            // to report.
            if (run.started)
                messages.push_back("Post-operation trigger \"" + type.name() + "\" failed (exit status " +
                                   std::to_string(run.exit_code) + ").");
        }
    }
    return 0;
}

}  // namespace morvex::ops
