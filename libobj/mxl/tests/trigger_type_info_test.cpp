// Trigger-type definitions as values: the record conversion both ways, the
// lists, and the trigger-type update request.
#include <gtest/gtest.h>

#include <vector>

#include "morvex/vob_trtype.h"
#include "mxl/mxl_trigger_type_info.h"

namespace {

// A record as the platform hands it out (heap blocks, freed by vob_trtype_free_info).
struct PlatformRecord {
    // Zeroed first, so the counts start at 0 and lists that a test does not fill stay null for the
    // destructor.
    vob_trtype_info_t record{};
    ~PlatformRecord() { vob_trtype_free_info(&record); }
    // Call it at most once for a record: the block is sized for this list alone and the record's
    // own count serves as the write index. Blocks and texts come from the stg functions because
    // the destructor hands them to vob_trtype_free_info.
    void actions(std::vector<std::pair<unsigned, const char*>> list) {
        record.actions = static_cast<vob_trtype_action_t*>(stg_malloc(list.size() * sizeof(vob_trtype_action_t)));
        for (const auto& [kind, text] : list) record.actions[record.action_count++] = {kind, stg_strdup(text)};
    }
    // As for the actions, one call for each record, with every name in a block of its own.
    void users(std::vector<const char*> list) {
        record.users = static_cast<char**>(stg_malloc(list.size() * sizeof(char*)));
        for (const char* name : list) record.users[record.user_count++] = stg_strdup(name);
    }
    // A restriction is a pair of plain values, so the array is the one block that has to be
    // allocated.
    void restrictions(std::vector<vob_trtype_restriction_t> list) {
        record.restrictions =
            static_cast<vob_trtype_restriction_t*>(stg_malloc(list.size() * sizeof(vob_trtype_restriction_t)));
        for (const auto& r : list) record.restrictions[record.restriction_count++] = r;
    }
};

std::vector<int> operations_of(const MXL_TriggerTypeInfo& info) {
    std::vector<int> out;
    for (unsigned i = 0; i < info.operations().Length(); ++i) out.push_back(info.operations().GetAt(i));
    return out;
}

// Goes from record to information and back to a second record, then reads the first record again
// to show that reading left it intact.
TEST(TriggerTypeInfo, ReadsTheRecordAndWritesItBack) {
    PlatformRecord in;
    // A flag other than 0 or 1 shows the conversion: any nonzero value reads as true, and true is
    // written back as 1. The record therefore does not come back bit for bit, though the
    // information does.
    in.record.first_flag = 5;
    in.record.second_flag = 0;
    in.record.first_value = 1;
    in.record.second_value = -7;
    // Operation n sits in word (n - 1) / 32 at bit (n - 1) % 32. For 112 that is 111 / 32 = 3 and
    // 111 % 32 = 15.
    in.record.operations[0] = 1u;          // operation 1
    in.record.operations[3] = 1u << 15;    // bit 111: operation 112
    // The dropped kind stands in the middle, so the test also shows the later action closing up:
    // the kind-5 entry moves from index 2 to index 1.
    in.actions({{6, "tvtrigger_coci.exe -required"}, {9, "dropped"}, {5, "tvmx_trigger -required"}});
    in.users({"alice", "bob"});
    in.restrictions({{13, 4}, {14, 9}});

    MXL_TriggerTypeInfo info;
    info.from_record(in.record);
    EXPECT_TRUE(info.first_flag());
    EXPECT_FALSE(info.second_flag());
    EXPECT_EQ(info.first_value(), 1);
    EXPECT_EQ(info.second_value(), -7);
    // The list comes out in ascending order of operation number here, the order in which the bits
    // stand in the words.
    EXPECT_EQ(operations_of(info), (std::vector<int>{1, 112}));
    ASSERT_EQ(info.actions().Length(), 2u);   // the kind-9 entry is left out
    EXPECT_EQ(info.actions().GetAt(0).kind(), 6u);
    EXPECT_STREQ(info.actions().GetAt(0).text().c_str(), "tvtrigger_coci.exe -required");
    EXPECT_EQ(info.actions().GetAt(1).kind(), 5u);
    ASSERT_EQ(info.users().Length(), 2u);
    EXPECT_STREQ(info.users().GetAt(1).name().c_str(), "bob");
    ASSERT_EQ(info.restrictions().Length(), 2u);
    EXPECT_EQ(info.restrictions().GetAt(1).first(), 14);
    EXPECT_EQ(info.restrictions().GetAt(1).second(), 9);

    GCL_Status status;
    vob_trtype_info_t out{};
    // The arrays are put into heap storage because the record is released below with
    // vob_trtype_free_info.
    info.to_record(status, out, STG_AREA_HEAP);
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(out.first_flag, 1);
    EXPECT_EQ(out.second_flag, 0);
    EXPECT_EQ(out.second_value, -7);
    EXPECT_EQ(out.operations[0], 1u);
    // The words between the two operations must be written as zero, since a stray bit would add an
    // operation to the trigger.
    EXPECT_EQ(out.operations[1], 0u);
    EXPECT_EQ(out.operations[2], 0u);
    EXPECT_EQ(out.operations[3], 1u << 15);
    // The count follows the filtered list, so the action dropped on reading is not written back.
    ASSERT_EQ(out.action_count, 2);
    EXPECT_EQ(out.actions[1].kind, 5u);
    EXPECT_STREQ(out.actions[1].text, "tvmx_trigger -required");
    ASSERT_EQ(out.user_count, 2);
    EXPECT_STREQ(out.users[0], "alice");
    ASSERT_EQ(out.restriction_count, 2);
    EXPECT_EQ(out.restrictions[0].first, 13);
    EXPECT_EQ(out.restrictions[0].second, 4);
    vob_trtype_free_info(&out);   // the library's own record frees the platform's way

    MXL_TriggerTypeInfo again;
    again.from_record(in.record);
    // The two informations come from separate reads and hold separate lists, so equality has to
    // compare contents.
    EXPECT_TRUE(again == info);
}

// The second read must clear the lists before filling them. Appending would give operations {3, 3}
// and two actions.
TEST(TriggerTypeInfo, ReadingIntoAUsedInformationReplacesItsLists) {
    PlatformRecord in;
    in.record.operations[0] = 1u << 2;   // operation 3
    in.actions({{6, "run"}});
    MXL_TriggerTypeInfo info;
    info.from_record(in.record);
    info.from_record(in.record);
    EXPECT_EQ(operations_of(info), std::vector<int>{3});
    EXPECT_EQ(info.actions().Length(), 1u);
}

// Clearing resets the flags and the lists but not the two values, so 3 and 4 are still there
// afterwards. Code that reuses an information has to set the values itself.
TEST(TriggerTypeInfo, ClearKeepsTheValuesAndEmptyListsWriteNoArrays) {
    PlatformRecord in;
    in.record.first_flag = 1;
    in.record.second_flag = 1;
    in.record.first_value = 3;
    in.record.second_value = 4;
    in.record.operations[1] = 1u;
    in.users({"carol"});
    MXL_TriggerTypeInfo info;
    info.from_record(in.record);
    info.clear();
    EXPECT_FALSE(info.first_flag());
    EXPECT_FALSE(info.second_flag());
    EXPECT_EQ(info.first_value(), 3);
    EXPECT_EQ(info.second_value(), 4);
    EXPECT_TRUE(info.operations().IsEmpty());
    EXPECT_TRUE(info.users().IsEmpty());

    GCL_Status status;
    vob_trtype_info_t out{};
    info.to_record(status, out, STG_AREA_HEAP);
    EXPECT_TRUE(status.ok());
    // An empty list gives a null pointer and a zero count, and vob_trtype_free_info takes such a
    // record as well.
    EXPECT_EQ(out.actions, nullptr);
    EXPECT_EQ(out.user_count, 0);
    EXPECT_EQ(out.restrictions, nullptr);
    vob_trtype_free_info(&out);
}

// Operations 1 to 112 are written and the rest are skipped. 32 is the last bit of word 0 and 33
// the first of word 1. 113 would still fit into word 3, at bit 16, so it is the limit of 112 that
// keeps it out; 0 and -4 have no bit at all.
TEST(TriggerTypeInfo, OperationsOutsideTheRangeAreNotWritten) {
    MXL_VobOperationList operations;
    for (int op : {0, 1, 32, 33, 112, 113, -4}) operations.Append(op);
    MXL_TriggerTypeInfo info;
    info.set_operations(operations);
    GCL_Status status;
    vob_trtype_info_t out{};
    info.to_record(status, out, STG_AREA_HEAP);
    // Whole words are compared, so a bit set by one of the skipped numbers would show up as a
    // difference.
    EXPECT_EQ(out.operations[0], (1u << 0) | (1u << 31));
    EXPECT_EQ(out.operations[1], 1u << 0);
    EXPECT_EQ(out.operations[3], 1u << 15);
    vob_trtype_free_info(&out);
}

TEST(TriggerTypeInfo, ActionsAndRestrictions) {
    // The fields ending in "after" hold what the action keeps. The accepted kinds 0, 5 and 6 stay;
    // 7 is refused with code 1 and becomes 0 while its text is kept. A null text becomes an empty
    // one.
    struct Case { unsigned kind; const char* text; unsigned kind_after; int code; const char* text_after; };
    for (const Case& c : {Case{0, "a", 0, 0, "a"}, Case{6, "b", 6, 0, "b"}, Case{7, "c", 0, 1, "c"},
                          Case{5, nullptr, 5, 0, ""}}) {
        GCL_Status status;
        // An old code is set first, so the zeros expected below must come from the constructor.
        status.set(99);
        MXL_TriggerTypeAction action(status, c.kind, c.text);
        EXPECT_EQ(status.code(), c.code) << c.kind;
        EXPECT_EQ(action.kind(), c.kind_after);
        EXPECT_STREQ(action.text().c_str(), c.text_after);
    }
    GCL_Status status;
    // Equality needs both the kind and the text to match, and the next two lines vary one of them
    // at a time.
    EXPECT_TRUE(MXL_TriggerTypeAction(status, 6, "x") == MXL_TriggerTypeAction(status, 6, "x"));
    EXPECT_FALSE(MXL_TriggerTypeAction(status, 6, "x") == MXL_TriggerTypeAction(status, 5, "x"));
    EXPECT_FALSE(MXL_TriggerTypeAction(status, 6, "x") == MXL_TriggerTypeAction(status, 6, "y"));
    // As with actions, building a restriction resets an earlier code.
    status.set(5);
    MXL_TriggerTypeRestriction r(status, 13, 8);
    EXPECT_TRUE(status.ok());
    EXPECT_TRUE(r == MXL_TriggerTypeRestriction(status, 13, 8));
    EXPECT_FALSE(r == MXL_TriggerTypeRestriction(status, 14, 8));
}

TEST(TriggerTypeInfo, CopiesAndListAssignment) {
    MXL_TriggerTypeActionList actions;
    GCL_Status status;
    actions.Append(MXL_TriggerTypeAction(status, 6, "one"));
    MXL_VobOperationList operations;
    operations.Append(8);
    // The shared empty lists stand in for the parts that this definition does not use.
    MXL_TriggerTypeInfo info(true, false, 2, 3, operations, actions, gcl_empty_os_user_list,
                             mxl_empty_trigger_restriction_list);
    MXL_TriggerTypeInfo copy(info);
    EXPECT_TRUE(copy == info);
    // The information was built from this list before the second action was appended. Its length
    // of 1 below shows that the constructor copied the list too.
    actions.Append(MXL_TriggerTypeAction(status, 5, "two"));
    copy.set_actions(actions);
    EXPECT_EQ(copy.actions().Length(), 2u);
    EXPECT_EQ(info.actions().Length(), 1u);   // no sharing between copies
    EXPECT_FALSE(copy == info);
    // Assignment replaces the one-action list with the two-action one, which makes the two equal
    // again.
    info = copy;
    EXPECT_TRUE(copy == info);
    EXPECT_TRUE(mxl_empty_vob_operation_list.IsEmpty());
    EXPECT_EQ(mxl_empty_trigger_action_list.ChunkSize(), 32u);
}

TEST(TriggerTypeUpdate, KindsConversionsAndChanges) {
    MXL_TriggerTypeUpdate update;
    EXPECT_EQ(update.kind(), 10);
    // An update answers to its own kind 10 and to the kinds 1, 2 and 3, but to none of 4 to 9.
    for (int k : {1, 2, 3, 10}) EXPECT_TRUE(update.is_a(k)) << k;
    for (int k : {4, 5, 6, 7, 8, 9}) EXPECT_FALSE(update.is_a(k)) << k;
    EXPECT_FALSE(update.has_changes());
    EXPECT_FALSE(update.has_type_changes());

    // A comment belongs to the object and not to the type, so it is a change without being a type
    // change. This difference decides whether applying an update redefines the trigger type.
    MXL_TriggerTypeUpdate comment_only;
    comment_only.set_comment(GCL_String("why"));
    EXPECT_TRUE(comment_only.has_changes());
    EXPECT_FALSE(comment_only.has_type_changes());

    MXL_TriggerTypeUpdate occurs_only;
    // A type-level setting is a type change although no trigger definition is present. Code that
    // applies the update must test both, or it would send an empty definition.
    occurs_only.set_occurs(2);
    EXPECT_TRUE(occurs_only.has_type_changes());
    EXPECT_FALSE(occurs_only.has_info());

    MXL_VobOperationList operations;
    operations.Append(19);
    // Setting one part of the definition is enough for has_info to be true for the definition as a
    // whole.
    update.set_operations(operations);
    update.set_comment(GCL_String("new definition"));
    EXPECT_TRUE(update.has_info());
    EXPECT_TRUE(update.has_type_changes());

    // The source is seen through its base type, yet the conversion finds the trigger part in it.
    // Operations and comment both arrive, so nothing is lost by passing updates as MXL_Update.
    const MXL_Update& as_base = update;
    MXL_TriggerTypeUpdate converted(as_base);
    EXPECT_TRUE(converted.has_info());
    EXPECT_EQ(operations_of(converted.info()), std::vector<int>{19});
    EXPECT_STREQ(converted.comment().c_str(), "new definition");

    // The source has no trigger part here. The settings it shares with the target are taken,
    // has_info stays false, and info() can still be called and gives empty lists.
    MXL_TypeObjUpdate type_level;
    type_level.set_master_kind(1);
    MXL_TriggerTypeUpdate from_type(static_cast<const MXL_Update&>(type_level));
    EXPECT_FALSE(from_type.has_info());
    EXPECT_TRUE(from_type.has_master_kind());
    EXPECT_TRUE(from_type.info().operations().IsEmpty());

    // Assignment takes every level, so no stale comment of the target is applied later.
    MXL_TriggerTypeUpdate target;
    target.set_comment(GCL_String("stale"));
    target = occurs_only;
    EXPECT_FALSE(target.has_comment());
    EXPECT_TRUE(target.has_occurs());
}

}  // namespace
