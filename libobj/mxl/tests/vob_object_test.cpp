// Objects of a VOB on a fresh host: resolving, identity, locks, comments,
// owner and group, update requests, events, selectors and printing.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "morvex/store/store.h"
#include "morvex/testing.h"
#include "mxl/mxl_vob_object.h"
#include "mxl/mxl_vob_tag.h"
#include "mxl_test_host.h"

namespace {

using mxl_test::store;
using mxl_test::text_of;

// Exercises MXL_VobObject, its body MXL_VobObjectRep and the update requests on one element that
// the tests share through fixture(). element() makes a fresh handle whenever it is called, but the
// handles refer to the same stored element, so a change made in one test is seen by the next. For
// that reason the lock is released and the changed environment is restored within the test that
// set them. The creation comment is the exception: it is rewritten for good, so its first text can
// be expected only before that.
const char* const kTag = "\\vo-proj";

struct Fixture {
    MXL_Vob vob;
    dbid_t element = 0;
    dbid_t label_type = 0;
};

Fixture& fixture() {
    static Fixture* made = [] {
        auto* f = new Fixture;
        store().create_vob(kTag, "objects");
        morvex::Vob& v = store().vob(kTag);
        auto event = morvex::EventInfo::current("the element");
        f->element = v.create_element("src.c", false, "text_file", "int x;", event);
        // Seventy changes give the element a history long enough for two full batches of 32, which
        // the event test depends on.
        for (int i = 0; i < 70; ++i) v.set_obsolete(f->element, i % 2 == 0, morvex::EventInfo::current());
        // Leaves the element not obsolete, as the lock test expects.
        v.set_obsolete(f->element, false, morvex::EventInfo::current());
        GCL_Status status;
        f->vob = MXL_Vob(status, MXL_VobTag(status, GCL_String(kTag)));
        EXPECT_EQ(status.code(), 0) << text_of(status);
        return f;
    }();
    return *made;
}

MXL_VobObject element() {
    GCL_Status status;
    MXL_VobObject object(status, fixture().vob, fixture().element);
    EXPECT_EQ(status.code(), 0);
    return object;
}

TEST(VobObject, ResolvedBySelectorAndById) {
    GCL_Status status;
    std::string vob_context = std::string("vob:") + kTag;
    MXL_ObjSelector by_dbid(status, GCL_String(("dbid:" + std::to_string(fixture().element) + "@" + vob_context).c_str()));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    MXL_VobObjectRep body;
    // Selectors are resolved on the body directly, so that its fields can be checked without a
    // handle in between.
    body.resolve_by_id(status, by_dbid);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(body.dbid, fixture().element);
    EXPECT_TRUE(body.vob == fixture().vob);
    // Resolving by dbid does not look up the oid; it stays null in the body.
    EXPECT_TRUE(body.oid_.is_null());

    MXL_Oid oid = element().oid();
    EXPECT_FALSE(oid.is_null());
    // The way back: the oid of the same element has to lead to the same dbid.
    MXL_ObjSelector by_oid(status, GCL_String(("oid:" + std::string(oid.to_str().c_str()) + "@" + vob_context).c_str()));
    MXL_VobObjectRep by_id;
    by_id.resolve_by_id(status, by_oid);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(by_id.dbid, fixture().element);

    struct Bad { std::string text; int code; };
    // Trailing letters and a negative number are refused as malformed with 1001. A well-formed id
    // that no object has gives the platform's code, and a selector for the VOB itself, being no
    // object in it, gives 1072.
    for (const Bad& bad : {Bad{"dbid:12x@" + vob_context, 1001}, Bad{"dbid:-4@" + vob_context, 1001},
                           Bad{"dbid:999999@" + vob_context, TBS_ST_NOT_FOUND}, Bad{vob_context, 1072}}) {
        MXL_ObjSelector selector(status, GCL_String(bad.text.c_str()));
        MXL_VobObjectRep rep;
        rep.resolve_by_id(status, selector);
        EXPECT_EQ(status.code(), bad.code) << bad.text;
        EXPECT_TRUE(rep.is_null());
    }

    MXL_ObjSelector missing(status, GCL_String("eltype:no-such-type@\\vo-proj"));
    MXL_VobObject none(status, missing);
    EXPECT_NE(status.code(), 0);
    EXPECT_TRUE(none.is_null());
    // A handle that failed to resolve ends up with the very body that a default handle has, not
    // with an empty one of its own.
    EXPECT_EQ(none.rep(), MXL_VobObject().rep());

    MXL_ObjSelector type(status, GCL_String("eltype:text_file@\\vo-proj"));
    MXL_VobObject text_file(status, type);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    int mtype = 0;
    text_file.meta_type(status, mtype);
    // 13 is the meta-type of an element type; the body constructor below is asked for the same
    // number.
    EXPECT_EQ(mtype, 13);
    EXPECT_TRUE(text_file.is_predefined(status));
    EXPECT_FALSE(element().is_predefined(status));
    // The selector is built anew from the object and must come out as the text it was resolved
    // from.
    EXPECT_STREQ(text_file.selector().selector().c_str(), type.selector().c_str());

    // A meta-type check in the body constructor.
    MXL_VobObjectRep checked(status, fixture().vob, 13, fixture().element);
    EXPECT_EQ(status.code(), 1072);
}

TEST(VobObject, LocksOfAnObject) {
    MXL_VobObject object = element();
    GCL_Status status;
    MXL_LockInfo info;
    // Filled in beforehand, so that unchanged() below proves lock_info overwrote the record and
    // did not merely leave it alone.
    info.set_comment(GCL_String("x"));
    object.lock_info(status, info);
    EXPECT_EQ(status.code(), 0);
    EXPECT_TRUE(info.unchanged());   // a default record for an unlocked object

    MXL_LockInfo wanted;
    GCL_HandleList users(1);
    users.append(GCL_String("ann"));
    wanted.set_users(users);
    wanted.set_comment(GCL_String("hold"));
    object.lock(status, wanted, false);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    object.lock_info(status, info);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_TRUE(info.first_clear());
    ASSERT_EQ(info.users().Length(), 1u);
    MXL_Event event = info.event();
    // The comment given with the lock comes back through the lock's event.
    EXPECT_STREQ(event.info(status)->comment().c_str(), "hold");
    // The element is shared, so the lock must not outlast this test.
    object.unlock(status, GCL_String("free"));
    EXPECT_EQ(status.code(), 0);
    EXPECT_FALSE(object.is_obsolete(status));
    EXPECT_FALSE(object.is_guarded(status));
    EXPECT_EQ(status.code(), 0);
}

// A lock whose event the object lacks is found through the object's global
// type, when the object is a type.
TEST(VobObject, ALockEventTheObjectLacksComesFromItsGlobalType) {
    MXL_VobObject file = element();
    morvex::TypeRecord record;
    record.object.mtype = morvex::kMtLabelType;
    record.object.name = "LOCKED_LABEL";
    dbid_t label_type = store().vob(kTag).create_type(record, morvex::EventInfo::current("a label type"));
    GCL_Status status;
    MXL_VobObject type(status, fixture().vob, label_type);
    MXL_LockInfo wanted;
    wanted.set_comment(GCL_String("type hold"));
    for (const MXL_VobObject* object : {&type, &file}) {
        object->lock(status, wanted, false);
        ASSERT_EQ(status.code(), 0) << text_of(status);
    }

    struct Case {
        const char* what;
        const MXL_VobObject& object;
        int first_lookup;   // what the object's own lock-event lookup gives
        int code;
        std::size_t global_lookups;
    } cases[] = {
        {"a type", type, TBS_ST_NOT_FOUND, 0, 1},
        {"an element", file, TBS_ST_NOT_FOUND, TBS_ST_NOT_FOUND, 1},   // no global type to ask
        {"another failure", type, TBS_ST_BUSY, TBS_ST_BUSY, 0},
    };
    for (const Case& c : cases) {
        morvex_test_record_calls(1);
        morvex_test_clear_calls();
        morvex_test_fail_call("vob_obj_find_eventh", c.first_lookup, 1);
        MXL_LockInfo info;
        c.object.lock_info(status, info);
        morvex_test_clear_faults();
        EXPECT_EQ(status.code(), c.code) << c.what << ": " << text_of(status);
        EXPECT_EQ(morvex_test_call_count("vob_type_find_gtype"), c.global_lookups) << c.what;
        morvex_test_record_calls(0);
        if (c.code == 0) {
            MXL_Event event = info.event();
            EXPECT_STREQ(event.info(status)->comment().c_str(), "type hold") << c.what;
        }
    }
    for (const MXL_VobObject* object : {&type, &file}) object->unlock(status, GCL_String());
}

TEST(VobObject, CommentsOwnerAndUpdateRequests) {
    MXL_VobObject object = element();
    GCL_Status status;
    GCL_String text;
    object.creation_comment(status, text);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    // The comment of the event that the fixture created the element with. It can be expected only
    // here, ahead of the requests that replace it.
    EXPECT_STREQ(text.c_str(), "the element");

    GCL_OSUser owner;
    object.owner(status, owner);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    GCL_OSGroup group;
    object.group(status, group);
    ASSERT_EQ(status.code(), 0) << text_of(status);

    morvex_test_clear_calls();
    morvex_test_record_calls(1);
    MXL_VobObjectUpdate comment_only;
    comment_only.set_comment(GCL_String("new words"));
    object.apply(status, comment_only, GCL_String("why"));
    morvex_test_record_calls(0);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    // A request that sets only a comment must not touch the protection of the object.
    EXPECT_EQ(morvex_test_call_count("vob_obj_protect_sid"), 0u);
    object.creation_comment(status, text);
    EXPECT_STREQ(text.c_str(), "new words");

    // Owner and group given back as they are: allowed for the owner.
    MXL_VobObjectUpdate protection;
    protection.set_owner(owner);
    protection.set_group(group);
    // Unlike the request before, this one carries owner and group but no comment.
    object.apply(status, protection, GCL_String("same owner"));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    object.set_group(status, group, GCL_String("again"));
    EXPECT_EQ(status.code(), 0) << text_of(status);

    // A request of another kind changes nothing.
    struct OtherUpdate : MXL_Update {
        int kind() const override { return 11; }
        bool is_a(int k) const override { return k == 11; }
        // Claims to have changes, so that the refusal below comes from the kind of the request and
        // not from its being empty.
        bool has_changes() const override { return true; }
    } other;
    object.apply(status, other, GCL_String());
    EXPECT_EQ(status.code(), 1);
    MXL_NamedObjUpdate named;
    named.set_comment(GCL_String("via a named request"));
    // A named-object request is accepted as well, and its comment lands in the same place as that
    // of a VOB object request.
    object.apply(status, named, GCL_String());
    EXPECT_EQ(status.code(), 0);
    object.creation_comment(status, text);
    EXPECT_STREQ(text.c_str(), "via a named request");
}

TEST(VobObject, OnlyTheOwnerChangesProtection) {
    MXL_VobObject object = element();
    GCL_Status status;
    GCL_OSUser owner;
    // Read while still running as the owner. The call below asks for this same owner, so it can be
    // refused only for who is asking.
    object.owner(status, owner);
    // Both settings are needed: another user name, and no privilege that would let that user
    // through.
    setenv("MORVEX_PRIVILEGED", "0", 1);
    setenv("MORVEX_USER", "somebody-else", 1);
    object.set_owner(status, owner, GCL_String("take it"));
    EXPECT_EQ(status.code(), TBS_ST_PERMISSION);
    // Restored so that later tests run as the owner again. The check above is an EXPECT, so this
    // is reached even if it fails.
    unsetenv("MORVEX_USER");
    unsetenv("MORVEX_PRIVILEGED");
}

TEST(VobObject, EventsComeInBatches) {
    MXL_VobObject object = element();
    std::size_t open_before = morvex_test_open_cursors();
    GCL_Status status;
    NX_TDynamicCollection<MXL_Event> events(8);
    // An entry put in beforehand: a length of 64 and not 65 shows that the collection is emptied
    // first.
    events.Append(MXL_Event());
    object.events(status, events, 40, false);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    // The maximum is compared between batches. After 32 events more are wanted, after 64 the
    // listing stops, and the surplus is not cut off.
    EXPECT_EQ(events.Length(), 64u);   // two batches of 32 for a maximum of 40
    object.events(status, events, 5, false);
    // With a maximum below 32 the result is exact, so the batch itself must be smaller.
    EXPECT_EQ(events.Length(), 5u);
    EXPECT_EQ(morvex_test_open_cursors(), open_before);
}

TEST(VobObject, DefaultHandleSelectorAndPrinting) {
    MXL_VobObject none;
    EXPECT_TRUE(none.is_null());
    // An object selector names its object by the decimal dbid, which is 0 for a default handle.
    // The kind, 3, is the same as for the real element below.
    EXPECT_STREQ(none.selector().name().c_str(), "0");
    EXPECT_EQ(none.selector().kind(), 3);
    GCL_Status status;
    GCL_String text;
    none.creation_comment(status, text);
    EXPECT_NE(status.code(), 0);
    // The text must begin with the operation that failed; whatever explains it may follow.
    EXPECT_EQ(text_of(status).find("Failed to obtain creation comments.\n"), 0u) << text_of(status);

    MXL_VobObject object = element();
    MXL_ObjSelector selector;
    object.selector(status, MXL_ViewTag(), selector);
    EXPECT_EQ(selector.kind(), 3);
    EXPECT_STREQ(selector.name().c_str(), std::to_string(fixture().element).c_str());

    std::ostringstream printed;
    ::testing::internal::CaptureStderr();
    // Stderr is captured around the printing and thrown away; only what reaches the stream is
    // checked.
    printed << object;
    ::testing::internal::GetCapturedStderr();
    std::string out = printed.str();
    EXPECT_NE(out.find("Vob that contains this object:VOB replica oid: "), std::string::npos) << out;
    EXPECT_NE(out.find("Creation Event:"), std::string::npos);
    EXPECT_NE(out.find("DBID: " + std::to_string(fixture().element) + "\n"), std::string::npos);
    EXPECT_NE(out.find(std::string("OID:  ") + object.oid().to_str().c_str()), std::string::npos);

    MXL_VobObject other(status, fixture().vob, fixture().element);
    // Two handles made separately for the same VOB and dbid are equal, so equality does not depend
    // on sharing a body.
    EXPECT_TRUE(other == object);
}

}  // namespace
