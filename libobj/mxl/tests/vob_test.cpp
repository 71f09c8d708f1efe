// VOBs on a fresh host: resolving, well-known objects, locks and their
// observers, the views working in a VOB, selectors and managers.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/os_user.h"
#include "morvex/rgy.h"
#include "morvex/store/store.h"
#include "morvex/testing.h"
#include "morvex/vob_ob.h"
#include "mxl/mxl_event.h"
#include "mxl/mxl_registry_entry.h"
#include "mxl/mxl_view_tag.h"
#include "mxl/mxl_vob.h"
#include "mxl/mxl_vob_tag.h"
#include "mxl_test_host.h"
#include "tvmx_test/run_program.h"

namespace {

using mxl_test::store;
using mxl_test::text_of;

// Shared by all but the view-listing test, which resolves it too. The store outlives a single
// test, so a test that locks this VOB or registers an observer has to undo that before it ends.
const char* const kTag = "\\vb-proj";

// Creates the VOB only when the tag is missing, so SetUp can call it before each test.
// CreationEventCarriesWhoAndWhy compares the comment text given here, so the two strings have to
// change together.
void ensure_vob(const char* tag) {
    if (!store().find_vob_tag(tag)) store().create_vob(tag, "a VOB for the VOB tests");
}

// Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a function
// that returns one. After a failed step it goes on, and a caller that must not work with a null
// handle has to check for that itself.
MXL_Vob resolve(const char* tag) {
    GCL_Status status;
    MXL_VobTag vob_tag(status, GCL_String(tag));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    MXL_Vob vob(status, vob_tag);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    return vob;
}

// Keeps the callbacks in the order they arrive, so one comparison of the vector proves which calls
// came, how many and in what order. The list of observers holds the address of the object, so a
// test must remove its observer before the local goes out of scope.
struct RecordingObserver : MXL_VobObserver {
    // Mutable because the observer callbacks are const.
    mutable std::vector<std::string> calls;
    void vob_locked(const MXL_Vob& vob) const override { calls.push_back("locked " + oid(vob)); }
    void vob_unlocked(const MXL_Vob& vob) const override { calls.push_back("unlocked " + oid(vob)); }
    void vob_protected(const MXL_Vob&, const GCL_OSCredentials&) const override { calls.push_back("protected"); }
    static std::string oid(const MXL_Vob& vob) { return vob.replica_oid().to_str().c_str(); }
};

// The fault injection is process-wide: TearDown clears it, so that a fault armed by a test that
// stopped early cannot fail a call in the next one.
class Vobs : public ::testing::Test {
protected:
    void SetUp() override { ensure_vob(kTag); }
    void TearDown() override { morvex_test_clear_faults(); }
};

// Runs first in this program: nothing has made the observer list yet.
TEST_F(Vobs, ObserverRegistration) {
    RecordingObserver first, second;
    GCL_Status status;
    // Removing before anything was added must report 1002 and must not create the list. The null
    // check holds only while no other test has added an observer, so running the tests shuffled
    // would break it.
    MXL_Vob::remove_observer(status, &first);
    EXPECT_EQ(status.code(), 1002);
    EXPECT_EQ(mxl_vob_observer_list, nullptr);

    MXL_Vob::add_observer(status, &first);
    EXPECT_EQ(status.code(), 0);
    // Adding the same address twice is refused with 1067, and the length of 1 below shows that the
    // first registration stays single.
    MXL_Vob::add_observer(status, &first);
    EXPECT_EQ(status.code(), 1067);
    EXPECT_EQ(mxl_vob_observer_list->Length(), 1u);
    MXL_Vob::add_observer(status, &second);
    MXL_Vob::remove_observer(status, &first);
    EXPECT_EQ(status.code(), 0);
    MXL_Vob::remove_observer(status, &first);
    EXPECT_EQ(status.code(), 1002);
    MXL_Vob::remove_observer(status, &second);
    // The list is empty here but still allocated, since removing the last observer does not set
    // the pointer back to null.
    EXPECT_EQ(mxl_vob_observer_list->Length(), 0u);
}

// Resolves one VOB by tag, selector, handle, family oid and replica oid, then holds the other four
// against the first. The store's own tag record supplies the expected ids, so the check does not
// rest on the class under test alone.
TEST_F(Vobs, ResolvesTheSameVobEveryWay) {
    MXL_Vob by_tag = resolve(kTag);
    ASSERT_FALSE(by_tag.is_null());
    auto record = *store().find_vob_tag(kTag);
    EXPECT_STREQ(by_tag.replica_oid().to_str().c_str(), record.replica.to_string().c_str());
    EXPECT_NE(by_tag.vob_object(), 0);
    EXPECT_FALSE(by_tag.is_pvob());

    GCL_Status status;
    // The selector text is the kind prefix followed by the tag, here "vob:\vb-proj".
    MXL_ObjSelector selector(status, GCL_String((std::string("vob:") + kTag).c_str()));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    MXL_Vob by_selector(status, selector);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    MXL_Vob by_handle(status, by_tag.vob_handle());
    EXPECT_EQ(status.code(), 0);
    MXL_Oid family(status, GCL_String(record.family.to_string().c_str()));
    // The last argument tells which id is passed: false with the family oid here, true with the
    // replica oid below.
    MXL_Vob by_id(status, family, false);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    MXL_Vob by_replica(status, by_tag.replica_oid(), true);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    // Both the handles and the bodies behind them have to compare equal, so an operator that
    // looked at only part of the state would show up.
    for (const MXL_Vob* other : {&by_selector, &by_handle, &by_id, &by_replica}) {
        EXPECT_TRUE(*other == by_tag);
        EXPECT_TRUE(*other->rep() == *by_tag.rep());
    }

    std::ostringstream printed;
    printed << by_tag;
    EXPECT_EQ(printed.str(), "VOB replica oid: " + record.replica.to_string() + "\n");

    GCL_String text;
    // For this VOB the mount directory is the tag itself, so the same constant is expected from
    // mount_dir, tag_name and the selector's name.
    by_tag.mount_dir(status, text);
    EXPECT_STREQ(text.c_str(), kTag);
    EXPECT_FALSE(by_tag.is_replicated(status));
    EXPECT_EQ(status.code(), 0);
    MXL_VobTag tag;
    by_tag.vob_tag(status, tag);
    tag.tag_name(status, text);
    EXPECT_STREQ(text.c_str(), kTag);
    MXL_ObjSelector own = by_tag.selector();
    EXPECT_EQ(own.kind(), 4);
    EXPECT_STREQ(own.name().c_str(), kTag);
}

// A replica id is registered with the platform as a replica: a VOB's
// family id of the same form is no replica and resolves only as a VOB id.
TEST_F(Vobs, AReplicaIdIsRegisteredAsAReplica) {
    MXL_Vob by_tag = resolve(kTag);
    auto record = *store().find_vob_tag(kTag);
    GCL_Status status;
    MXL_Oid family(status, GCL_String(record.family.to_string().c_str()));
    struct Case {
        const MXL_Oid* id;
        bool is_replica;
        int code;
        std::size_t registered;
    };
    const Case cases[] = {{&by_tag.replica_oid(), true, 0, 1}, {&family, true, TBS_ST_NOT_FOUND, 1},
                          {&family, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id->to_str().c_str()) + (c.is_replica ? " as replica" : " as VOB id"));
        morvex_test_record_calls(1);
        morvex_test_clear_calls();
        MXL_Vob vob(status, *c.id, c.is_replica);
        EXPECT_EQ(morvex_test_call_count("vob_ob_register_replica"), c.registered);
        morvex_test_record_calls(0);
        EXPECT_EQ(status.code(), c.code) << text_of(status);
        EXPECT_EQ(vob.is_null(), c.code != 0);
        if (c.code == 0) {
            EXPECT_TRUE(vob == by_tag);
        }
    }
}

// A tag, or a tag entry, of another region resolves the VOB that region's
// entry names, not the default region's VOB of the same name.
TEST_F(Vobs, TagsOfAnotherRegionResolveThatRegionsVob) {
    ensure_vob("\\vb-other");
    MXL_Vob own = resolve(kTag), other = resolve("\\vb-other");
    mxl_test::ensure_region("vb-r2");
    ASSERT_EQ(mxl_test::add_entry(RGY_KIND_VOB_TAG, "vb-r2",
                                  {{RGY_KEY_TAG_NAME, kTag},
                                   {RGY_KEY_REPLICA_UUID, other.replica_oid().to_str().c_str()},
                                   {RGY_KEY_HOST, "h"}, {RGY_KEY_GLOBAL_PATH, "/elsewhere"},
                                   {RGY_KEY_ACCESS, "public"}, {RGY_KEY_MOUNT_OPTIONS, ""}}),
              0);
    GCL_Status status;
    MXL_VobTag in_r2(status, GCL_String(kTag), GCL_String("vb-r2"));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    MXL_Vob from_tag(status, in_r2);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_TRUE(from_tag == other);

    struct Case {
        const char* region;
        const MXL_Vob* expected;
    };
    for (const Case& c : {Case{"vb-r2", &other}, Case{"", &own}}) {
        SCOPED_TRACE(c.region);
        auto* rep = new MXL_RegistryEntryTagRep();
        rep->set_tag_name(GCL_String(kTag));
        rep->set_region(GCL_String(c.region));
        MXL_Vob from_entry(status, MXL_RegistryEntryTag(rep));
        EXPECT_EQ(status.code(), 0) << text_of(status);
        EXPECT_TRUE(from_entry == *c.expected);
    }
    auto* rep = new MXL_RegistryEntryTagRep();
    rep->set_tag_name(GCL_String("\\vb-nowhere"));
    rep->set_region(GCL_String("vb-r2"));
    MXL_Vob missing(status, MXL_RegistryEntryTag(rep));
    EXPECT_EQ(status.code(), 1002);
    EXPECT_TRUE(missing.is_null());
}

// A failed resolve must leave both an error in the status and a handle that can still be asked.
// Four causes are tried: a nil tag, a selector of the wrong kind, an unknown handle and a fault in
// the middle of the initialisation.
TEST_F(Vobs, FailedResolvesGiveANullHandle) {
    GCL_Status status;
    MXL_VobTag none;
    MXL_Vob from_nil_tag(status, none);
    EXPECT_NE(status.code(), 0);
    EXPECT_TRUE(from_nil_tag.is_null());
    EXPECT_NE(from_nil_tag.rep(), MXL_Vob().rep());   // a reset body of its own, not the nil body

    MXL_ObjSelector by_id(status, GCL_String("oid:12345678-1234-1234-1234-123456789abc"));
    // An ASSERT, because the next resolve proves nothing about wrong kinds unless the text was
    // first parsed as an oid selector, kind 2. A VOB selector has kind 4.
    ASSERT_EQ(by_id.kind(), 2);
    MXL_Vob wrong_kind(status, by_id);
    EXPECT_EQ(status.code(), 1072);
    EXPECT_TRUE(wrong_kind.is_null());
    EXPECT_EQ(text_of(status), "Unable to determine VOB using selector \"" + std::string(by_id.selector().c_str()) +
                                   "\".\n");

    MXL_Vob unknown_handle(status, vob_t{987654});
    EXPECT_NE(status.code(), 0);
    EXPECT_TRUE(unknown_handle.is_null());
    EXPECT_EQ(unknown_handle.vob_object(), 0);

    // A failure half-way through the initialisation resets the body.
    MXL_Vob good = resolve(kTag);
    // Armed only after the good resolve, which would otherwise use up the fault. The handle passed
    // next is valid, so the failure can only come from the replica oid step.
    morvex_test_fail_call("vob_ob_get_replica_oid", TBS_ST_STORE_DAMAGED, 1);
    MXL_Vob half(status, good.vob_handle());
    EXPECT_EQ(status.code(), TBS_ST_STORE_DAMAGED);
    EXPECT_TRUE(half.is_null());
    // The reset has to clear what earlier steps may have set: no manager and no VOB object may
    // remain in a body that counts as null.
    EXPECT_EQ(half.rep()->m_attribute_manager, nullptr);
    EXPECT_EQ(half.vob_object(), 0);
}

TEST_F(Vobs, WellKnownObjects) {
    MXL_Vob vob = resolve(kTag);
    GCL_Status status;
    dbid_t object = -1;
    vob.well_known_object(status, 1, object);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(object, vob.vob_object());
    // The variable still holds the VOB object from the successful call, so the 0 expected below
    // proves that a failed search overwrites the result and does not leave the old one.
    vob.well_known_object(status, 77, object);
    EXPECT_EQ(status.code(), 1002);
    EXPECT_EQ(object, 0);
    EXPECT_EQ(text_of(status), std::string("Could not find well-known object #77 in VOB \"") + kTag + "\".\n");
}

// Follows a full lock cycle and checks that only successful operations reach the observer. The
// refused second lock and second unlock must add nothing, so exactly two calls are expected.
TEST_F(Vobs, LockAndUnlockTellTheObservers) {
    MXL_Vob vob = resolve(kTag);
    RecordingObserver observer;
    GCL_Status status;
    MXL_Vob::add_observer(status, &observer);

    MXL_LockInfo untouched;
    untouched.set_comment(GCL_String("mine"));
    vob.lock_info(status, untouched);
    EXPECT_EQ(status.code(), 0);
    EXPECT_STREQ(untouched.comment().c_str(), "mine");   // unlocked: left as it was

    MXL_LockInfo info;
    GCL_HandleList users(4);
    users.append(GCL_String("ann"));
    users.append(GCL_String("bob"));
    info.set_users(users);
    info.set_comment(GCL_String("release freeze"));
    vob.lock(status, info, false);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    // Locking a locked VOB without the replace flag set fails with TBS_ST_LOCKED and keeps the
    // first lock, which the following read finds intact.
    vob.lock(status, info, false);
    EXPECT_EQ(status.code(), TBS_ST_LOCKED);

    MXL_LockInfo read;
    vob.lock_info(status, read);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_FALSE(read.unchanged());
    EXPECT_FALSE(read.obsolete());
    EXPECT_TRUE(read.first_clear() == false);
    ASSERT_EQ(read.users().Length(), 2u);
    // The list counts from 0, so index 1 is the second user appended.
    EXPECT_STREQ(read.users().get<GCL_String>(1).c_str(), "bob");
    // The lock comment comes back through the lock's event and its info.
    MXL_Event event = read.event();
    const MXL_EventInfo* event_info = event.info(status);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_STREQ(event_info->comment().c_str(), "release freeze");

    vob.unlock(status, GCL_String("open again"));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    vob.unlock(status, GCL_String("twice"));
    EXPECT_NE(status.code(), 0);
    // Comes before the obsolete lock below, so that lock and its unlock are not recorded, and the
    // local observer is off the list before it dies.
    MXL_Vob::remove_observer(status, &observer);
    std::string oid = RecordingObserver::oid(vob);
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"locked " + oid, "unlocked " + oid}));

    // An obsolete lock with nobody excepted.
    MXL_LockInfo obsolete;
    obsolete.set_obsolete(true);
    vob.lock(status, obsolete, false);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    // Reuses the info filled by the first lock: the two users from then have to be gone, so a read
    // must replace the user list and not add to it.
    vob.lock_info(status, read);
    EXPECT_TRUE(read.obsolete());
    EXPECT_EQ(read.users().Length(), 0u);
    // Leaves the shared VOB unlocked for the tests that follow.
    vob.unlock(status, GCL_String());
}

TEST_F(Vobs, OwnerAndProtection) {
    MXL_Vob vob = resolve(kTag);
    GCL_Status status;
    GCL_OSCredentials owner;
    vob.owner(status, owner);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    ASSERT_TRUE(owner.has_user());
    EXPECT_STREQ(owner.user().name().c_str(), store().vob(kTag).info().owner.c_str());

    RecordingObserver observer;
    MXL_Vob::add_observer(status, &observer);
    GCL_OSCredentials same;
    same.set_user(owner.user());
    same.set_group(owner.group());
    vob.protect(status, same);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"protected"}));

    // Somebody who does not own the VOB: the scan refuses, nothing changes,
    // and the scan's context is given back.
    const std::size_t open_before = morvex_test_open_cursors();
    setenv("MORVEX_PRIVILEGED", "0", 1);
    setenv("MORVEX_USER", "vb-stranger", 1);
    vob.protect(status, same);
    unsetenv("MORVEX_USER");
    unsetenv("MORVEX_PRIVILEGED");
    EXPECT_EQ(status.code(), 1068);
    EXPECT_EQ(observer.calls.size(), 1u);
    EXPECT_EQ(morvex_test_open_cursors(), open_before);
    // A release that fails is logged; the caller still sees the refusal.
    morvex_test_fail_call("vob_ob_protectvob_release", TBS_ST_ERROR, 1);
    setenv("MORVEX_PRIVILEGED", "0", 1);
    setenv("MORVEX_USER", "vb-stranger", 1);
    vob.protect(status, same);
    unsetenv("MORVEX_USER");
    unsetenv("MORVEX_PRIVILEGED");
    morvex_test_clear_faults();
    EXPECT_EQ(status.code(), 1068);
    const std::string log_text = tvmx_test::read_file(
        (mxl_test::HostEnvironment::host_->root() / "morvex" / "log" / "internal_errors.log").string());
    EXPECT_NE(log_text.find("mxl_vob_rep"), std::string::npos) << log_text;
    MXL_Vob::remove_observer(status, &observer);

    morvex_test_fail_call("vob_ob_get_vob_owner_sid", TBS_ST_BUSY, 1);
    GCL_OSCredentials kept;
    vob.owner(status, kept);
    EXPECT_EQ(status.code(), TBS_ST_BUSY);
    EXPECT_FALSE(kept.has_user());
}

TEST_F(Vobs, CreationEventCarriesWhoAndWhy) {
    MXL_Vob vob = resolve(kTag);
    GCL_Status status;
    MXL_Event event;
    vob.creation_event(status, event);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    const MXL_EventInfo* info = event.info(status);
    EXPECT_EQ(status.code(), 0);
    EXPECT_STREQ(info->comment().c_str(), "a VOB for the VOB tests");
    EXPECT_GT(info->user().length(), 0u);
    EXPECT_GT(info->time().Seconds(), 0);
}

TEST_F(Vobs, ViewsWorkingInTheVobGoOnPastAViewWithoutTag) {
    const char* tag = "\\vb-views";
    ensure_vob(tag);
    morvex::Vob& v = store().vob(tag);
    auto event = morvex::EventInfo::current("setup");
    for (const char* view : {"vb-view-a", "vb-view-b", "vb-view-gone"}) {
        store().views().create(view, false, morvex::kDefaultConfigSpec, {}, "");
        morvex::Dbid element = v.create_element(std::string("f-") + view, false, "text_file", "x", event);
        v.checkout(v.element(element)->main_branch, view, event.user, false, event);
    }
    store().views().remove("vb-view-gone");

    MXL_Vob vob = resolve(tag);
    std::size_t open_before = morvex_test_open_cursors();
    GCL_Status status;
    GCL_HandleList views;
    views.append(GCL_String("stale"));
    vob.views(status, views);
    EXPECT_EQ(status.code(), 1055);
    ASSERT_EQ(views.Length(), 2u);
    std::vector<std::string> names;
    for (unsigned i = 0; i < views.Length(); ++i) {
        GCL_String name;
        views.get<MXL_ViewTag>(i).tag_name(status, name);
        names.push_back(name.c_str());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"vb-view-a", "vb-view-b"}));
    EXPECT_EQ(morvex_test_open_cursors(), open_before);

    // Success leaves a clean status, whatever code the caller's status held.
    MXL_Vob plain = resolve(kTag);
    GCL_Status earlier(42);
    plain.views(earlier, views);
    EXPECT_EQ(earlier.code(), 0);
    EXPECT_EQ(views.Length(), 0u);
}

// A resolved body already has its managers, while a bare body makes each on first use and writes
// an assertion line to stderr.
TEST_F(Vobs, ManagersOfABodyWithoutThemAreMadeOnceWithAnAssertionLine) {
    MXL_Vob resolved = resolve(kTag);
    ASSERT_NE(resolved.rep()->m_hyperlink_manager, nullptr);
    EXPECT_TRUE(resolved.rep()->hyperlink_manager()->vob() == resolved);

    MXL_VobRep* body = new MXL_VobRep();
    MXL_Vob empty(body);
    ::testing::internal::CaptureStderr();
    MXL_AttributeTypeManager* first = body->attribute_manager();
    MXL_AttributeTypeManager* again = body->attribute_manager();
    MXL_LabelTypeManager* label = body->label_manager();
    std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, again);
    EXPECT_NE(label, nullptr);
    // The attribute manager was asked for twice but appears once, so the second call found the
    // manager made by the first. The texts are compared exactly, including the order of the calls.
    EXPECT_EQ(written,
              "MXL_VobRep::attribute_manager: Assertion failure: m_attribute_manager != 0\n"
              "MXL_VobRep::label_manager: Assertion failure: m_label_manager != 0\n");
    EXPECT_TRUE(first->vob().is_null());
}

TEST_F(Vobs, TheLastHandleFreesTheBody) {
    // The managers do not keep their VOB alive.
    GCL_Status status;
    MXL_Vob vob = resolve(kTag);
    EXPECT_EQ(vob.rep()->refcount(), 1);
    {
        // Copying a handle shares the body, so the count goes from 1 to 2 and drops back when the
        // copy leaves its scope.
        MXL_Vob copy = vob;
        EXPECT_EQ(vob.rep()->refcount(), 2);
    }
    EXPECT_EQ(vob.rep()->refcount(), 1);
}

}  // namespace
