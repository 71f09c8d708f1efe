// Event information, events, lock information and the shared storage
// areas of platform records.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "morvex/store/store.h"
#include "mxl/mxl_event.h"
#include "mxl/mxl_info_stg.h"
#include "mxl/mxl_vob.h"
#include "mxl/mxl_vob_tag.h"
#include "mxl_test_host.h"

namespace {

using mxl_test::store;
using mxl_test::text_of;

// Checks the event, lock and record-storage classes against one VOB that this helper creates on
// first use and then shares between tests. Event information and record storage keep process-wide
// user counts and areas, so the tests either demand a count of zero first or compare with a
// baseline. Objects are placed in inner blocks or on the heap so that their destruction, and its
// effect on those counts, falls at a chosen point. Events are read back through fresh handles
// where the stored text matters, because a handle keeps what it has fetched.
MXL_Vob events_vob() {
    if (!store().find_vob_tag("\\ev-proj")) store().create_vob("\\ev-proj", "made for events");
    GCL_Status status;
    MXL_Vob vob(status, MXL_VobTag(status, GCL_String("\\ev-proj")));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    return vob;
}

TEST(EventInfo, CurrentRecordCarriesTheCommentAndLivesInTheSharedArea) {
    // An assertion rather than an expectation: a live object left by another test would make the
    // exact counts 1, 3 and 0 below meaningless.
    ASSERT_EQ(MXL_EventInfo::users(), 0);
    stg_area_t area = 0;
    {
        MXL_EventInfo info(GCL_String("why"));
        // Remembered beyond the block, so that the later block can show that the same area serves
        // again once its last user has gone.
        area = MXL_EventInfo::area();
        EXPECT_NE(area, 0u);
        EXPECT_EQ(MXL_EventInfo::users(), 1);
        EXPECT_STREQ(info.comment().c_str(), "why");
        EXPECT_GT(info.user().length(), 0u);
        EXPECT_GT(info.host().length(), 0u);
        EXPECT_GT(info.time().Seconds(), 0);
        EXPECT_EQ(info.record().area, area);

        MXL_EventInfo copy(info);
        MXL_EventInfo assigned;
        assigned = copy;
        // Self-assignment must neither drop the text nor change the count: info, copy and assigned
        // still make three users.
        assigned = assigned;
        EXPECT_EQ(MXL_EventInfo::users(), 3);
        EXPECT_STREQ(assigned.comment().c_str(), "why");
        EXPECT_NE(assigned.record().comment, info.record().comment);   // own copies of the texts
    }
    EXPECT_EQ(MXL_EventInfo::users(), 0);
    {
        // The emptied area is used again.
        MXL_EventInfo again(GCL_String("again"), events_vob());
        EXPECT_EQ(MXL_EventInfo::area(), area);
        EXPECT_STREQ(again.comment().c_str(), "again");
    }
    MXL_EventInfo empty;
    EXPECT_STREQ(empty.user().c_str(), "");
    EXPECT_EQ(empty.time().Seconds(), 0);
}

TEST(Event, WithoutVobAndPrinted) {
    MXL_Event none;
    GCL_Status status;
    // The call reports 1056 yet still returns a record, and the same pointer on a second call, so
    // a caller may read through the pointer after a failure.
    const MXL_EventInfo* info = none.info(status);
    EXPECT_EQ(status.code(), 1056);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(none.info(status), info);
    none.change_comment(status, GCL_String("x"), GCL_String(), 3);
    EXPECT_EQ(status.code(), 1056);

    std::ostringstream printed;
    printed << MXL_Event();
    EXPECT_EQ(printed.str(), " Comment: UNKNOWN\n Time/Date: UNKNOWN\n User: UNKNOWN\n Group: UNKNOWN\n Host: UNKNOWN\n");
}

TEST(Event, FetchedOnceCopiedIndependentlyAndCommentChanged) {
    MXL_Vob vob = events_vob();
    GCL_Status status;
    MXL_Event creation;
    vob.creation_event(status, creation);
    ASSERT_EQ(status.code(), 0) << text_of(status);

    // On the heap so that the source can be destroyed before the copy is read. The information is
    // fetched before copying, so the copy has to hold on to it by itself.
    auto* first = new MXL_Event(creation);
    ASSERT_STREQ(first->info(status)->comment().c_str(), "made for events");
    MXL_Event copy(*first);
    delete first;
    EXPECT_STREQ(copy.info(status)->comment().c_str(), "made for events");

    std::ostringstream printed;
    printed << copy;
    EXPECT_NE(printed.str().find(" Comment: made for events\n"), std::string::npos) << printed.str();
    EXPECT_NE(printed.str().find(" User: " + std::string(copy.info(status)->user().c_str()) + "{"),
              std::string::npos);

    creation.change_comment(status, GCL_String("changed"), GCL_String(), 3);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    // A new handle on the same event id has nothing fetched yet and must go to the store, which is
    // how the changed comment becomes visible.
    MXL_Event fresh(vob.vob_handle(), creation.event());
    EXPECT_STREQ(fresh.info(status)->comment().c_str(), "changed");
    EXPECT_STREQ(copy.info(status)->comment().c_str(), "made for events");   // fetched once, kept

    MXL_Event missing(vob.vob_handle(), 999999);
    missing.info(status);
    EXPECT_NE(status.code(), 0);
    int code = status.code();
    // Starts at 0, so a nonzero code can only come from the failure that the event remembered on
    // its first fetch.
    GCL_Status again(0);
    missing.info(again);
    EXPECT_EQ(again.code(), code);   // not retried, and not reported as success either
}

TEST(LockInfo, SettersAndPlatformRecords) {
    MXL_LockInfo info;
    EXPECT_TRUE(info.unchanged());
    EXPECT_TRUE(info.first_clear());
    GCL_HandleList three(3);
    for (const char* name : {"a", "b", "c"}) three.append(GCL_String(name));
    info.set_users(three);
    EXPECT_FALSE(info.unchanged());
    // Users and the obsolete mark displace each other in the setters: marking obsolete empties the
    // list of three, and setting users afterwards takes the mark away.
    info.set_obsolete(true);
    EXPECT_EQ(info.users().Length(), 0u);
    GCL_OSUserList users;
    GCL_Status status;
    users.Append(GCL_OSUser(status, GCL_String("root")));
    info.set_users(users);
    EXPECT_FALSE(info.obsolete());
    ASSERT_EQ(info.users().Length(), 1u);
    EXPECT_STREQ(info.users().get<GCL_String>(0).c_str(), "root");

    // Taken before clear(), to prove that the copy has a user list of its own: it keeps one entry
    // while the source drops to none.
    MXL_LockInfo copy(info);
    info.clear();
    EXPECT_TRUE(info.unchanged());
    EXPECT_EQ(info.users().Length(), 0u);
    EXPECT_EQ(copy.users().Length(), 1u);
    copy = copy;
    EXPECT_EQ(copy.users().Length(), 1u);

    char ann[] = "ann";
    char* names[] = {ann};
    vob_lock_info_t platform{1, names, 1};
    // Built from a platform record, the object holds the obsolete mark and a user at once, a
    // combination the setters above do not leave behind.
    MXL_LockInfo read(platform, MXL_Event(), true);
    EXPECT_FALSE(read.unchanged());
    EXPECT_TRUE(read.obsolete());
    EXPECT_TRUE(read.first_clear());
    ASSERT_EQ(read.users().Length(), 1u);
    EXPECT_STREQ(read.users().get<GCL_String>(0).c_str(), "ann");
}

TEST(InfoStorage, UsersCountedAndAreasRetiredWithoutTakingLiveStorage) {
    MXL_Vob vob = events_vob();
    // Other objects may already be alive, so the counts are checked as differences from this
    // value.
    int before = mxl_info_stg::current_users();
    {
        MXL_InfoStg<vob_lock_info_t> a(vob), b(vob);
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(&a.info())[0], 0x01);
        EXPECT_EQ(mxl_info_stg::current_users(), before + 2);
        // The count follows objects, not assignments: with a and b alive it stays at two above the
        // baseline, and only the copy construction of c makes it three.
        a = b;
        a = a;
        EXPECT_EQ(mxl_info_stg::current_users(), before + 2);
        MXL_InfoStg<vob_lock_info_t> c(a);
        EXPECT_EQ(mxl_info_stg::current_users(), before + 3);
        EXPECT_TRUE(c.vob() == vob);
    }
    EXPECT_EQ(mxl_info_stg::current_users(), before);

    // A record that outlives many short-lived ones keeps its text readable.
    auto* long_lived = new MXL_InfoStg<vob_lock_info_t>(vob);
    char* text = stg_area_strdup(long_lived->record_area(), "still here");
    // Each round duplicates 30 characters plus the terminator, about 18,600 bytes in total. The
    // long-lived record prevents its area from being emptied, so the current area must be replaced
    // and the old one set aside as retired.
    for (int i = 0; i < 600; ++i) {
        MXL_InfoStg<vob_lock_info_t> short_lived(vob);
        stg_area_strdup(short_lived.record_area(), "a text of a short-lived record");
    }
    EXPECT_EQ(mxl_info_stg::retired_areas(), 1);
    EXPECT_NE(long_lived->record_area(), MXL_InfoStg<vob_lock_info_t>::area());
    EXPECT_STREQ(text, "still here");
    // The text lives in the retired area, so it has to be compared before this delete. Losing its
    // last user ends the area, and the retired count returns to 0.
    delete long_lived;
    EXPECT_EQ(mxl_info_stg::retired_areas(), 0);
}

TEST(InfoStorage, ARecordAssignedFromOneInARetiredAreaKeepsThatAreaAlive) {
    MXL_Vob vob = events_vob();
    auto* source = new MXL_InfoStg<vob_lock_info_t>(vob);
    // A record as the platform fills it: its texts in the record's area.
    auto** users = static_cast<char**>(stg_alloc(source->record_area(), sizeof(char*)));
    users[0] = stg_area_strdup(source->record_area(), "ann");
    source->info() = vob_lock_info_t{1, users, 0};
    stg_area_t source_area = source->record_area();
    for (int i = 0; i < 600; ++i) MXL_InfoStg<vob_lock_info_t> short_lived(vob);
    ASSERT_EQ(mxl_info_stg::retired_areas(), 1);

    // A record of the fresh area takes the source's record, texts and all.
    MXL_InfoStg<vob_lock_info_t> target(vob);
    ASSERT_NE(target.record_area(), source_area);
    int fresh_users = mxl_info_stg::current_users();
    target = *source;
    EXPECT_EQ(target.record_area(), source_area);
    EXPECT_EQ(mxl_info_stg::current_users(), fresh_users - 1);
    delete source;
    EXPECT_EQ(mxl_info_stg::retired_areas(), 1);   // still held by the target
    EXPECT_STREQ(target.info().users[0], "ann");
}

}  // namespace
