// Trigger types on a fresh host: lookup, reading the definition, and
// redefining it through apply.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "morvex/store/store.h"
#include "morvex/testing.h"
#include "mxl/mxl_trigger_type.h"
#include "mxl/mxl_vob_tag.h"
#include "mxl_test_host.h"

namespace {

using mxl_test::store;
using mxl_test::text_of;

// The host and its store are shared by the whole test program, so this file works in a VOB under a
// tag of its own.
const char* const kTag = "\\tt-proj";

struct Fixture {
    MXL_Vob vob;
    morvex::Dbid trigger = 0;
    morvex::Dbid branch_type = 0;
};

// Leaves the restrictions out because they name the dbid of a branch type, which is known only
// once that type has been created. Whoever needs the full definition adds them.
morvex::TriggerTypeDef first_definition() {
    morvex::TriggerTypeDef def;
    def.first_flag = true;
    def.first_value = 1;
    def.operations = {5, 112};
    def.actions = {{6, "tvtrigger_coci.exe -required -entitydef defect"}, {5, "tvmx_trigger -required"}};
    def.users = {"builder"};
    return def;
}

// Built on the first call and shared by the tests of this file, so what one test changes stays
// changed. ReadsItsDefinition expects the first definition and therefore has to run before
// ApplyRedefinesOnlyWhenTheTypeChanges. The first call must come from inside a test, when the
// environment has set up the host.
Fixture& fixture() {
    // The object is kept until the process ends, so its VOB handle is not destroyed after the host
    // is gone.
    static Fixture* made = [] {
        auto* f = new Fixture;
        store().create_vob(kTag, "trigger types");
        morvex::Vob& v = store().vob(kTag);
        auto event = morvex::EventInfo::current("Tavrel Integration");
        morvex::TypeRecord brtype;
        brtype.object.mtype = morvex::kMtBranchType;
        brtype.object.name = "rel";
        // The branch type comes first because the trigger's restriction refers to its dbid.
        f->branch_type = v.create_type(brtype, event);
        morvex::TypeRecord trtype;
        trtype.object.mtype = morvex::kMtTriggerType;
        trtype.object.name = "tv_ci_trigger";
        trtype.trigger = first_definition();
        trtype.trigger.restrictions = {{14, f->branch_type}};
        f->trigger = v.create_type(trtype, event);
        GCL_Status status;
        // The tag is looked up through the library, so the VOB has to be in the store before this
        // line.
        f->vob = MXL_Vob(status, MXL_VobTag(status, GCL_String(kTag)));
        return f;
    }();
    return *made;
}

// Makes a new handle by dbid on each call and reports a failed lookup as a test failure without
// stopping the test.
MXL_TriggerType trigger() {
    GCL_Status status;
    MXL_TriggerType type(status, fixture().vob, fixture().trigger);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    return type;
}

std::vector<int> operations_of(const MXL_VobOperationList& list) {
    std::vector<int> out;
    for (unsigned i = 0; i < list.Length(); ++i) out.push_back(list.GetAt(i));
    return out;
}

TEST(TriggerType, LookupChecksTheMetaType) {
    // Called for its effect: the selector lookup below needs the VOB but does not go through the
    // fixture itself.
    fixture();
    GCL_Status status;
    MXL_TriggerType by_name(status, MXL_ObjSelector(status, GCL_String((std::string("trtype:tv_ci_trigger@vob:") + kTag).c_str())));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(by_name.dbid(), fixture().trigger);
    // The dbid exists but belongs to a branch type, so the lookup reports 1072 and does not pass
    // it off as a trigger type.
    MXL_TriggerType wrong(status, fixture().vob, fixture().branch_type);
    EXPECT_EQ(status.code(), 1072);
    MXL_TriggerType found = trigger();
    MXL_VobObject object = found;
    // Narrowing a handle whose body is a trigger type gives the same body, not a copy.
    EXPECT_EQ(MXL_TriggerType(object).rep(), found.rep());
    MXL_VobObject plain(status, fixture().vob, fixture().trigger);
    // Narrowing goes by the class of the body and not by the object in the VOB. This dbid is the
    // trigger type's, but it was opened as a plain object, so the result has no body.
    EXPECT_EQ(MXL_TriggerType(plain).rep(), nullptr);
}

TEST(TriggerType, PrintsAsATypeObject) {
    std::ostringstream out;
    out << trigger();
    EXPECT_NE(out.str().find("Name: tv_ci_trigger"), std::string::npos) << out.str();
}

TEST(TriggerType, ReadsItsDefinition) {
    GCL_Status status;
    MXL_TriggerTypeInfo info;
    trigger().info(status, info);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_TRUE(info.first_flag());
    EXPECT_FALSE(info.second_flag());
    EXPECT_EQ(info.first_value(), 1);
    // The numbers pass through the bit words of the platform record on their way and come out as
    // they were defined.
    EXPECT_EQ(operations_of(info.operations()), (std::vector<int>{5, 112}));
    ASSERT_EQ(info.actions().Length(), 2u);
    EXPECT_EQ(info.actions().GetAt(0).kind(), 6u);
    EXPECT_STREQ(info.actions().GetAt(0).text().c_str(), "tvtrigger_coci.exe -required -entitydef defect");
    ASSERT_EQ(info.restrictions().Length(), 1u);
    EXPECT_EQ(info.restrictions().GetAt(0).first(), 14);
    EXPECT_EQ(info.restrictions().GetAt(0).second(), fixture().branch_type);
    ASSERT_EQ(info.users().Length(), 1u);
    EXPECT_STREQ(info.users().GetAt(0).name().c_str(), "builder");

    // Reading again into the same information gives the same lists, not doubled ones.
    trigger().info(status, info);
    EXPECT_EQ(info.actions().Length(), 2u);

    // The getters read the whole definition; an earlier failure code does not stop them.
    status.set(55);
    // Preset to the opposite of the stored flag, so that true can come only from the read.
    bool flag = false;
    trigger().first_flag(status, flag);
    EXPECT_EQ(status.code(), 0);
    EXPECT_TRUE(flag);
    MXL_TriggerTypeActionList actions;
    trigger().actions(status, actions);
    EXPECT_EQ(actions.Length(), 2u);
    GCL_OSUserList users;
    trigger().users(status, users);
    EXPECT_EQ(users.Length(), 1u);

    // The getters get their value through vob_trtype_get_info, so failing that call fails them.
    // The caller's variable then keeps what it had, here -3.
    morvex_test_fail_call("vob_trtype_get_info", TBS_ST_STORE_DAMAGED, 1);
    int value = -3;
    trigger().second_value(status, value);
    morvex_test_clear_faults();
    EXPECT_EQ(status.code(), TBS_ST_STORE_DAMAGED);
    EXPECT_EQ(value, -3);
}

// The parts build on one another: each starts from the definition that the one before it left in
// the store.
TEST(TriggerType, ApplyRedefinesOnlyWhenTheTypeChanges) {
    GCL_Status status;
    MXL_TriggerType type = trigger();
    // Calls are counted from here on. Each part that reads a count clears the record first, so it
    // sees its own calls alone.
    morvex_test_record_calls(1);

    // A comment only: no redefinition.
    morvex_test_clear_calls();
    MXL_TriggerTypeUpdate comment_only;
    comment_only.set_comment(GCL_String("only the comment"));
    type.apply(status, comment_only, GCL_String());
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(morvex_test_call_count("vob_trtype_redefine"), 0u);
    GCL_String comment;
    // Applying a comment replaces the creation comment, which is how it can be read back here.
    type.creation_comment(status, comment);
    EXPECT_STREQ(comment.c_str(), "only the comment");

    // A type-level setting alone sends the current definition back unchanged.
    morvex_test_clear_calls();
    MXL_TriggerTypeUpdate occurs_only;
    occurs_only.set_occurs(1);
    type.apply(status, occurs_only, GCL_String());
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(morvex_test_call_count("vob_trtype_redefine"), 1u);
    // The update names none of the definition, so apply has to read the current one and send it
    // along. Otherwise setting the occurrence would wipe the operations, actions and restrictions.
    morvex::TriggerTypeDef expected = first_definition();
    expected.restrictions = {{14, fixture().branch_type}};
    EXPECT_EQ(store().vob(kTag).type(fixture().trigger)->trigger, expected);

    // A new definition.
    MXL_TriggerTypeUpdate update;
    MXL_VobOperationList operations;
    operations.Append(1);
    operations.Append(112);
    // Once an update carries definition parts, nothing is merged from the stored definition. The
    // parts left unset here, such as the restrictions, end up empty.
    update.set_operations(operations);
    MXL_TriggerTypeActionList actions;
    actions.Append(MXL_TriggerTypeAction(status, 6, "tvtrigger_unco.exe"));
    update.set_actions(actions);
    update.set_second_flag(true);
    type.apply(status, update, GCL_String("redefined"));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    // Taken from the store directly, so the check does not depend on the library's own reading
    // code.
    morvex::TriggerTypeDef stored = store().vob(kTag).type(fixture().trigger)->trigger;
    EXPECT_EQ(stored.operations, (std::vector<int>{1, 112}));
    ASSERT_EQ(stored.actions.size(), 1u);
    EXPECT_EQ(stored.actions[0].text, "tvtrigger_unco.exe");
    EXPECT_FALSE(stored.first_flag);   // the update's definition is sent whole
    EXPECT_TRUE(stored.second_flag);
    EXPECT_TRUE(stored.restrictions.empty());
    morvex_test_record_calls(0);

    // A failed redefinition does not stop the comment; the caller sees its code.
    MXL_TriggerTypeUpdate both;
    // A definition value makes this a type change, so the redefinition is tried and meets the
    // fault.
    both.set_first_value(9);
    both.set_comment(GCL_String("comment despite"));
    morvex_test_fail_call("vob_trtype_redefine", TBS_ST_LOCKED, 1);
    type.apply(status, both, GCL_String());
    morvex_test_clear_faults();
    // The comment is applied after the failure and succeeds, yet its success must not overwrite
    // the code of the redefinition.
    EXPECT_EQ(status.code(), TBS_ST_LOCKED);
    type.creation_comment(status, comment);
    EXPECT_STREQ(comment.c_str(), "comment despite");
    // Still 0 from the update before, which left this value unset. It is neither the 9 that was
    // refused nor the 1 of the first definition.
    EXPECT_EQ(store().vob(kTag).type(fixture().trigger)->trigger.first_value, 0);

    // The platform refuses a record it cannot store and nothing changes.
    vob_trtype_info_t bad{};
    // This record points to a local action and a literal, so it must not be given to
    // vob_trtype_free_info.
    vob_trtype_action_t action{9, const_cast<char*>("x")};
    bad.actions = &action;
    bad.action_count = 1;
    EXPECT_EQ(vob_trtype_redefine(fixture().vob.vob_handle(), fixture().trigger, &bad, nullptr, nullptr),
              TBS_ST_ERROR);
    // The one action is that of the last successful update.
    EXPECT_EQ(store().vob(kTag).type(fixture().trigger)->trigger.actions.size(), 1u);
}

}  // namespace
