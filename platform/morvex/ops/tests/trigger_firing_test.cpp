// Which trigger types fire: the operation, before or after it, all elements
// or attached ones, and the branch-type and element-type restrictions.
#include "morvex/ops/trigger_firing.h"

#include "morvex/api_support.h"
#include "morvex/cmd/cmd_api.h"
#include "morvex/cmd/trigger_terms.h"
#include "morvex/store/store.h"
#include "tvmx_test/temp_host.h"

#include <gtest/gtest.h>

using namespace morvex;

// Two elements of different types, the text one also on a dev branch, give firing_trigger_types
// inputs that differ in one restriction at a time.
TEST(TriggerFiring, OperationPhaseAndRestrictionsChooseTheTypes) {
    tvmx_test::TempHost host;
    Host(host.root()).init();
    api::reset_store();
    Store& store = api::store();
    store.create_vob("\\proj", "");
    Vob& vob = store.vob("\\proj");
    EventInfo event = EventInfo::current();
    TypeRecord dev;
    dev.object.mtype = kMtBranchType;
    dev.object.name = "dev";
    // The dbid is needed by create_branch, and the commands below name this type in -brtype, so it
    // is made first.
    Dbid dev_type = vob.create_type(dev, event);
    Dbid text = vob.create_element("a.c", false, "text_file", "", event);
    Dbid binary = vob.create_element("b.bin", false, "file", "", event);
    ElementRecord text_element = *vob.element(text);
    ElementRecord binary_element = *vob.element(binary);
    BranchRecord text_main = *vob.branch(text_element.main_branch);
    BranchRecord text_dev =
        *vob.branch(vob.create_branch(text, dev_type, vob.latest(text_element.main_branch)->dbid, event));
    BranchRecord binary_main = *vob.branch(binary_element.main_branch);

    // The types made through cmdsyn_exec land in the store that vob reads. The loop stops at the
    // first failing command, since the expected lists below rely on the full set.
    for (const char* line : {
             "mktrtype -nc -element -all -preop checkin -execwin x every@\\proj",
             "mktrtype -nc -element -all -postop checkin -execwin x after@\\proj",
             "mktrtype -nc -element -all -preop checkout,uncheckout -execwin x co_unco@\\proj",
             "mktrtype -nc -element -all -preop checkin -brtype dev -execwin x on_dev@\\proj",
             "mktrtype -nc -element -all -preop checkin -eltype file -execwin x binaries@\\proj",
             "mktrtype -nc -element -all -preop checkin -brtype dev -eltype text_file,file -execwin x dev_files@\\proj",
         })
        ASSERT_EQ(cmdsyn_exec(line, 0), 0) << line;
    // A type for the elements it is attached to only.
    TypeRecord attached;
    attached.object.mtype = kMtTriggerType;
    attached.object.name = "attached_only";
    attached.trigger.first_flag = true;
    // With first_flag set this type fires before a checkin, but only where attached. Only the
    // binary element gets it, so the text element must not report it.
    attached.trigger.second_flag = false;
    attached.trigger.operations = {cmd::kOpCheckin};
    attached.trigger.actions = {TriggerAction{cmd::kActionExecWin, "x"}};
    vob.attach_trigger(binary, vob.create_type(attached, event), event);

    // Restrictions of different kinds must hold together, while values within one kind are
    // alternatives: dev_files accepts both text_file and file, yet fires only for the text element
    // on dev, because the binary element is on main. The last case expects nothing, as co_unco
    // fires before an uncheckout and not after it.
    struct Case {
        const ElementRecord* element;
        const BranchRecord* branch;
        int op;
        bool pre;
        std::vector<std::string> names;   // in the order the types were made
    } cases[] = {
        {&text_element, &text_main, cmd::kOpCheckin, true, {"every"}},
        {&text_element, &text_dev, cmd::kOpCheckin, true, {"every", "on_dev", "dev_files"}},
        {&binary_element, &binary_main, cmd::kOpCheckin, true, {"every", "binaries", "attached_only"}},
        {&text_element, &text_main, cmd::kOpCheckin, false, {"after"}},
        {&text_element, &text_dev, cmd::kOpCheckout, true, {"co_unco"}},
        {&binary_element, &binary_main, cmd::kOpUncheckout, true, {"co_unco"}},
        {&text_element, &text_main, cmd::kOpUncheckout, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        // Whole vectors are compared, so order and repeats count too: co_unco lists two operations
        // but must come back once for a checkout.
        for (const TypeRecord& t : ops::firing_trigger_types(vob, *c.element, *c.branch, c.op, c.pre))
            names.push_back(t.name());
        EXPECT_EQ(names, c.names) << c.element->path << " " << c.branch->path << " " << cmd::operation_word(c.op)
                                  << (c.pre ? " pre" : " post");
    }
    api::reset_store();
}
