// Hyperlinks, arrows and composites on a fresh host: two VOBs, a hyperlink
// type in each, links between objects of one VOB, a link ending in a text
// only, and a link into the other VOB.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "morvex/store/sqlite.h"
#include "morvex/testing.h"
#include "morvex/vob_hlink.h"
#include "morvex/vob_object.h"
#include "mxl/mxl_file_sys_obj.h"
#include "mxl/mxl_hyperlink.h"
#include "mxl/mxl_hyperlink_type.h"
#include "mxl/mxl_type_managers.h"
#include "mxl/mxl_vob_object_cache.h"
#include "mxl/mxl_vob_tag.h"
#include "hyperlink_fixture.h"

namespace {

using namespace hyperlink_test;

MXL_Hyperlink hyperlink(dbid_t dbid) {
    GCL_Status status;
    MXL_Hyperlink link(status, links().a, dbid, 0);
    EXPECT_EQ(status.code(), 0);
    return link;
}

// The handle of a hyperlink of the first VOB in a VOB it ends in: the dbid
// its object id maps to there (0 when that VOB does not know it).
vob_hlinkh_t handle_in(const MXL_Vob& vob, dbid_t hyperlink_in_a) {
    MXL_Oid id = hyperlink(hyperlink_in_a).oid();
    dbid_t there = 0;
    return vob_obj_oid_to_dbid(vob.vob_handle(), &id.raw(), &there) == 0 ? there : 0;
}

// A link elem_a2 -> elem_b made for one test and deleted with it, so the
// shared fixture stays as it is.
struct ExtraLink {
    dbid_t dbid = 0;
    ExtraLink() {
        const Links& l = links();
        vob_event_info_t info;
        EXPECT_EQ(vob_hlink_create(l.a.vob_handle(), l.type_a, l.elem_a2, "", "", l.b.vob_handle(), l.elem_b, 0, "",
                                   0, 0, 0, "", "", &info, &dbid), 0);
    }
    ~ExtraLink() {
        vob_event_info_t info;
        vob_hlink_delete(links().a.vob_handle(), dbid, nullptr, &info);
    }
};

TEST(Hyperlink, TextsAndTheRecordCache) {
    const Links& l = links();
    GCL_Status status;
    GCL_String from, to;
    MXL_Hyperlink text_only = hyperlink(l.text_only);
    text_only.from_text(status, from);
    EXPECT_EQ(status.code(), 0);
    text_only.to_text(status, to);
    EXPECT_EQ(status.code(), 0);
    EXPECT_STREQ(from.c_str(), "defect");
    EXPECT_STREQ(to.c_str(), "SAMPL1");

    // Outside an object-cache scope every query fetches; inside one, once.
    morvex_test_record_calls(1);
    morvex_test_clear_calls();
    text_only.from_text(status, from);
    text_only.to_text(status, to);
    EXPECT_EQ(morvex_test_call_count("vob_hlink_get_info"), 2u);
    {
        MXL_VobObjectCache scope;
        morvex_test_clear_calls();
        text_only.from_text(status, from);
        text_only.to_text(status, to);
        EXPECT_EQ(morvex_test_call_count("vob_hlink_get_info"), 1u);
    }
    morvex_test_clear_calls();
    text_only.to_text(status, to);
    EXPECT_EQ(morvex_test_call_count("vob_hlink_get_info"), 1u);
    morvex_test_record_calls(0);

    // A failed fetch leaves the out-argument and reports the platform's code.
    morvex_test_fail_call("vob_hlink_get_info", TBS_ST_NOT_FOUND, 1);
    GCL_String kept("kept");
    text_only.to_text(status, kept);
    morvex_test_clear_faults();
    EXPECT_EQ(status.code(), TBS_ST_NOT_FOUND);
    EXPECT_STREQ(kept.c_str(), "kept");

    // An empty hyperlink asks the platform nothing.
    MXL_Hyperlink none;
    none.from_text(status, kept);
    EXPECT_EQ(status.code(), 1001);
}

TEST(HyperlinkArrow, AnswersFromItsRecordAndSearchesOnlyWhenAsked) {
    const Links& l = links();
    GCL_Status status;
    MXL_HyperlinkArrow arrow(status, l.a, l.across);
    EXPECT_EQ(status.code(), 0);

    dbid_t type = 0;
    arrow.type_dbid(status, type);
    EXPECT_EQ(type, l.type_a);
    MXL_Oid hlink_id;
    arrow.hyperlink_oid(status, hlink_id);
    EXPECT_TRUE(hlink_id == hyperlink(l.across).oid());

    MXL_VobObject from;
    arrow.from_object(status, from, false);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(from.dbid(), l.elem_a);
    EXPECT_TRUE(from.vob() == l.a);

    // A failed mapping of the end's id names no object (it is not taken as dbid 0).
    morvex_test_fail_call("vob_obj_oid_to_dbid", TBS_ST_NOT_FOUND, 1);
    MXL_VobObject unmapped;
    arrow.from_object(status, unmapped, false);
    morvex_test_clear_faults();
    EXPECT_EQ(status.code(), TBS_ST_NOT_FOUND);
    EXPECT_TRUE(unmapped.is_null());

    // The to-end lies in the other VOB: without search 1001 and a default object.
    MXL_VobObject to;
    arrow.to_object(status, to, false);
    EXPECT_EQ(status.code(), 1001);
    EXPECT_TRUE(to.is_null());

    MXL_Hyperlink link;
    arrow.hyperlink(status, link, false);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(link.dbid(), l.across);

    // Equal arrows: same VOB and handle.
    MXL_HyperlinkArrow same(status, l.a, l.across), other(status, l.a, l.between);
    EXPECT_TRUE(arrow == same);
    EXPECT_FALSE(arrow == other);

    // A default arrow fails its requirement checks.
    MXL_HyperlinkArrow empty;
    MXL_Vob vob;
    empty.vob(status, vob);
    EXPECT_EQ(status.code(), 1001);
    empty.type_dbid(status, type);
    EXPECT_EQ(status.code(), 1001);
}

TEST(Hyperlink, EndsAsTheirOwnKindOfObject) {
    const Links& l = links();
    GCL_Status status;
    MXL_VobObject end;

    // An element end comes back as a file-system object.
    hyperlink(l.between).from_object(status, end);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(end.dbid(), l.elem_a);
    EXPECT_NE(dynamic_cast<MXL_FileSysObjRep*>(end.rep()), nullptr);

    // A link ending in a text only: a default to-object and no error; its text stays.
    MXL_Hyperlink text_only = hyperlink(l.text_only);
    end = MXL_VobObject(status, l.a, l.elem_a);
    text_only.to_object(status, end);
    EXPECT_EQ(status.code(), 0);
    EXPECT_TRUE(end.is_null());

    // No from-object is an error: 1002 and the hyperlink table's message.
    hyperlink(l.no_from).from_object(status, end);
    EXPECT_EQ(status.code(), 1002);
    EXPECT_NE(text_of(status).find("There is no object at the source end of the hyperlink."), std::string::npos);
    EXPECT_TRUE(end.is_null());

    // An end in the other VOB is built in that VOB.
    hyperlink(l.across).to_object(status, end);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(end.dbid(), l.elem_b);
    EXPECT_TRUE(end.vob() == l.b);

    // Found again by its ends and type, or as no link at all.
    MXL_VobObject from(status, l.a, l.elem_a), to(status, l.b, l.elem_b);
    MXL_HyperlinkType type(status, l.a, l.type_a);
    MXL_Hyperlink found(status, from, to, type);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(found.dbid(), l.across);
    MXL_Hyperlink missing(status, to, from, type);
    EXPECT_EQ(status.code(), TBS_ST_NOT_FOUND);
    EXPECT_TRUE(missing.is_null());
}

TEST(Hyperlink, TypeNameAndFormat) {
    const Links& l = links();
    GCL_Status status;
    MXL_Hyperlink link = hyperlink(l.text_only);
    MXL_HyperlinkType type;
    link.type(status, type);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(type.dbid(), l.type_a);

    GCL_String name, mount_dir;
    link.name(status, name);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    l.a.mount_dir(status, mount_dir);
    EXPECT_EQ(std::string(name.c_str()), "Ref@" + std::to_string(l.text_only) + "@" + mount_dir.c_str());

    // The platform's selector of the hyperlink object.
    EXPECT_EQ(std::string(link.selector().selector().c_str()),
              "dbid:" + std::to_string(l.text_only) + "@vob:" + kTagA);

    // Both ends: an end without object is named by its text, not by a nil selector.
    GCL_String both, from_end, to_end;
    link.format(status, both, MXL_ViewTag(), 2);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    std::string text = both.c_str();
    EXPECT_EQ(text.rfind("Ref@" + std::to_string(l.text_only) + "@", 0), 0u) << text;
    EXPECT_NE(text.find(" -> \"SAMPL1\""), std::string::npos) << text;

    // One end: ends 0 names the from-end, any other value the to-end.
    link.format(status, from_end, MXL_ViewTag(), 0);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(std::string(from_end.c_str()).substr(from_end.length() - 3), " ->");
    link.format(status, to_end, MXL_ViewTag(), 1);
    EXPECT_EQ(status.code(), 0);
    EXPECT_NE(std::string(to_end.c_str()).find(" -> \"SAMPL1\""), std::string::npos) << to_end.c_str();
}

TEST(HyperlinkArrow, SearchesTheOtherVobWhenAsked) {
    const Links& l = links();
    GCL_Status status;

    // The arrow in the VOB keeping the link finds its to-end in the other VOB.
    MXL_HyperlinkArrow kept(status, l.a, l.across);
    MXL_VobObject to;
    kept.to_object(status, to, true);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(to.dbid(), l.elem_b);
    EXPECT_TRUE(to.vob() == l.b);

    // The arrow in the VOB the link ends in: its own end directly, the other
    // end and the hyperlink only by searching the keeping VOB.
    vob_hlinkh_t in_b = handle_in(l.b, l.across);
    ASSERT_NE(in_b, 0);
    MXL_HyperlinkArrow arrow(status, l.b, in_b);
    dbid_t type = 0;
    arrow.type_dbid(status, type);
    EXPECT_EQ(type, l.type_b);
    arrow.to_object(status, to, false);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(to.dbid(), l.elem_b);

    struct Case {
        bool search;
        int code;
    };
    for (const Case& c : {Case{false, 1001}, Case{true, 0}}) {
        SCOPED_TRACE(c.search ? "search" : "no search");
        MXL_VobObject from(status, l.a, l.elem_a2);
        arrow.from_object(status, from, c.search);
        EXPECT_EQ(status.code(), c.code) << text_of(status);
        MXL_Hyperlink link = hyperlink(l.between);
        arrow.hyperlink(status, link, c.search);
        EXPECT_EQ(status.code(), c.code) << text_of(status);
        if (c.search) {
            EXPECT_EQ(from.dbid(), l.elem_a);
            EXPECT_TRUE(from.vob() == l.a);
            EXPECT_EQ(link.dbid(), l.across);
            EXPECT_TRUE(link.vob() == l.a);
        } else {
            EXPECT_TRUE(from.is_null());
            EXPECT_TRUE(link.is_null());
        }
    }
}

TEST(HyperlinkArrow, ASearchThatFindsNothingGivesThePlatformsCode) {
    const Links& l = links();
    GCL_Status status;
    ExtraLink extra;
    // The other VOB does not know this link (its arrow there is gone).
    store().vob(kTagB).remove_incoming(store().vob(kTagA).info().replica, extra.dbid);
    ASSERT_EQ(handle_in(l.b, extra.dbid), 0);

    MXL_HyperlinkArrow arrow(status, l.a, extra.dbid);
    MXL_VobObject to(status, l.b, l.elem_b);
    arrow.to_object(status, to, true);
    EXPECT_EQ(status.code(), TBS_ST_NOT_FOUND);
    EXPECT_TRUE(to.is_null());
}

TEST(HyperlinkArrow, AnEndWhoseVobCannotBeReachedIsUnavailable) {
    const Links& l = links();
    GCL_Status status;
    ExtraLink extra;
    vob_hlinkh_t in_b = handle_in(l.b, extra.dbid);
    ASSERT_NE(in_b, 0);
    // The keeping VOB now places the from-object in a VOB that is not registered.
    std::string sql = "UPDATE hyperlinks SET from_vob = '" + morvex::Uuid::generate().to_string() +
                      "' WHERE dbid = " + std::to_string(extra.dbid);
    ASSERT_EQ(sqlite3_exec(store().vob(kTagA).db().handle(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);

    MXL_HyperlinkArrow arrow(status, l.b, in_b);
    MXL_VobObject from(status, l.a, l.elem_a2);
    arrow.from_object(status, from, true);
    EXPECT_EQ(status.code(), 1001);
    EXPECT_TRUE(from.is_null());
    MXL_Hyperlink link = hyperlink(l.between);
    arrow.hyperlink(status, link, true);
    EXPECT_EQ(status.code(), 1001);
    EXPECT_TRUE(link.is_null());
}

TEST(HyperlinkComposite, AFromObjectInAnotherVobIsAnsweredByTheResolvedHyperlink) {
    const Links& l = links();
    GCL_Status status;
    MXL_HyperlinkComposite composite(status, l.b, handle_in(l.b, l.across));
    ASSERT_EQ(status.code(), 0);

    MXL_VobObject from;
    composite.from_object(status, from);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(from.dbid(), l.elem_a);
    EXPECT_TRUE(from.vob() == l.a);
    // The arrow could not answer without a search, so the member was resolved
    // (found in the keeping VOB) and answered.
    EXPECT_TRUE(composite.rep()->resolved());
    MXL_Hyperlink member;
    composite.hyperlink(status, member);
    EXPECT_EQ(member.dbid(), l.across);
    EXPECT_TRUE(member.vob() == l.a);
}

TEST(HyperlinkComposite, ResolvesOnDemandAndComparesByHyperlinkIds) {
    const Links& l = links();
    GCL_Status status;
    MXL_HyperlinkComposite one(status, l.a, l.across), two(status, l.a, l.across);
    EXPECT_EQ(status.code(), 0);
    EXPECT_TRUE(one == two);

    // The type without resolving.
    MXL_HyperlinkType type;
    one.type(status, type);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(type.dbid(), l.type_a);
    EXPECT_FALSE(one.rep()->resolved());

    // The to-end lies in the other VOB: the arrow cannot answer without
    // searching, so the hyperlink is resolved and answers.
    MXL_VobObject to;
    one.to_object(status, to);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(to.dbid(), l.elem_b);
    EXPECT_TRUE(one.rep()->resolved());
    // Resolving one member and not the other makes them differ.
    EXPECT_FALSE(one == two);
    GCL_String text;
    two.to_text(status, text);
    EXPECT_TRUE(one == two);

    std::ostringstream printed;
    MXL_HyperlinkComposite fresh(status, l.a, l.between);
    printed << fresh;
    EXPECT_NE(printed.str().find("Hyperlink Object is currently NULL"), std::string::npos);
    EXPECT_NE(printed.str().find("Hyperlink Handle: " + std::to_string(l.between)), std::string::npos);
}

// The VOB a hyperlink ends in lists it at its to-object, as a composite
// that resolves to the hyperlink where it is kept; never twice.
TEST(HyperlinkManager, ListsAtTheToObjectTheLinksKeptInAnotherVob) {
    const Links& l = links();
    GCL_Status status;
    MXL_VobObject at_b(status, l.b, l.elem_b);
    ASSERT_EQ(status.code(), 0);
    MXL_HyperlinkManager* manager = l.b.rep()->hyperlink_manager();
    auto listed_links = [&](const MXL_HyperlinkType& type, int direction) {
        GCL_HandleList listed;
        manager->list_object_hyperlinks(status, listed, at_b, type, direction);
        EXPECT_EQ(status.code(), 0) << text_of(status);
        std::vector<dbid_t> dbids;
        for (unsigned i = 0; i < listed.Length(); ++i) {
            MXL_Hyperlink link;
            listed.get<MXL_HyperlinkComposite>(i).hyperlink(status, link);
            EXPECT_EQ(status.code(), 0) << text_of(status);
            EXPECT_TRUE(link.vob() == l.a);
            dbids.push_back(link.dbid());
        }
        return dbids;
    };
    const MXL_HyperlinkType any, ref(status, l.b, l.type_b);
    struct Case {
        const MXL_HyperlinkType* type;
        int direction;
        std::vector<dbid_t> found;
    };
    for (const Case& c : {Case{&any, 2, {l.across}}, Case{&any, 0, {l.across}}, Case{&ref, 2, {l.across}},
                          Case{&any, 1, {}}}) {
        SCOPED_TRACE(c.direction);
        EXPECT_EQ(listed_links(*c.type, c.direction), c.found);
    }
    ExtraLink extra;
    EXPECT_EQ(listed_links(any, 2), (std::vector<dbid_t>{l.across, extra.dbid}));

    // The composite answers its far end from the VOB keeping the link.
    GCL_HandleList listed;
    manager->list_object_hyperlinks(status, listed, at_b, 2);
    ASSERT_EQ(listed.Length(), 2u);
    MXL_VobObject from;
    listed.get<MXL_HyperlinkComposite>(0).from_object(status, from);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(from.dbid(), l.elem_a);
    EXPECT_TRUE(from.vob() == l.a);
}

TEST(HyperlinkComposite, ATypeTheArrowsVobDoesNotKnowIsTheKeepingVobsOrAFailure) {
    const Links& l = links();
    // A type only the first VOB has, on a link into the second.
    static const dbid_t only_a = make_type(store().vob(kTagA), "OnlyInA");
    vob_event_info_t info;
    dbid_t link = 0;
    ASSERT_EQ(vob_hlink_create(l.a.vob_handle(), only_a, l.elem_a, "", "", l.b.vob_handle(), l.elem_b, 0, "", 0, 0,
                               0, "", "", &info, &link), 0);
    vob_hlinkh_t in_b = handle_in(l.b, link);
    ASSERT_NE(in_b, 0u);
    GCL_Status status;

    MXL_HyperlinkComposite composite(status, l.b, in_b);
    MXL_HyperlinkType type;
    composite.type(status, type);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(type.dbid(), only_a);
    EXPECT_TRUE(type.vob() == l.a);
    GCL_String name;
    type.get_name(status, name);
    EXPECT_STREQ(name.c_str(), "OnlyInA");

    // The keeping VOB cannot give the hyperlink: the failure, and no type.
    MXL_HyperlinkComposite unresolvable(status, l.b, in_b);
    morvex_test_fail_call("vob_hlink_get_info", TBS_ST_BUSY, 1);
    MXL_HyperlinkType none(status, l.a, only_a);
    unresolvable.type(status, none);
    morvex_test_clear_faults();
    EXPECT_EQ(status.code(), TBS_ST_BUSY);
    EXPECT_TRUE(none.is_null());

    vob_hlink_delete(l.a.vob_handle(), link, nullptr, &info);
}

TEST(Hyperlink, PrintsItsPartsAndTheFailuresOfEach) {
    const Links& l = links();
    std::ostringstream out;
    ::testing::internal::CaptureStderr();
    out << hyperlink(l.no_from);
    ::testing::internal::GetCapturedStderr();
    std::string text = out.str();
    EXPECT_NE(text.find("Comments: made by the test"), std::string::npos) << text;
    EXPECT_NE(text.find("Hyperlink Type:"), std::string::npos);
    EXPECT_NE(text.find("ERROR: Failed to get from object."), std::string::npos);
    EXPECT_NE(text.find("To Object: "), std::string::npos);
    EXPECT_NE(text.find("From String: origin"), std::string::npos);
    EXPECT_NE(text.find("To String: \n"), std::string::npos);
}

}  // namespace
