// Named objects and type objects on a fresh host: lookups by name and by
// selector with their messages, names and renaming, the settings of a type,
// supertypes, update requests and printing.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "morvex/store/store.h"
#include "morvex/testing.h"
#include "morvex/vob_utl.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_type_obj.h"
#include "mxl/mxl_vob_tag.h"
#include "mxl_test_host.h"

namespace {

using mxl_test::store;
using mxl_test::text_of;

const char* const kTag = "\\to-proj";

// State shared by the tests that call fixture(). Tests that rename something make a label type of
// their own, because the lookups and the duplicate-name checks rely on REL1 keeping its name.
struct Fixture {
    MXL_Vob vob;
    dbid_t element = 0;
    dbid_t release = 0;   // label type REL1
    dbid_t odd = 0;       // label type ODD with settings outside the tables
    dbid_t file_type = 0;
    dbid_t text_file_type = 0;
};

// The static pointer is set on the first call only, so the VOB and its types are created once for
// the whole run, whichever test comes first. The object is never deleted, so the VOB handle in it
// is not destroyed at exit.
Fixture& fixture() {
    static Fixture* made = [] {
        auto* f = new Fixture;
        store().create_vob(kTag, "types");
        morvex::Vob& v = store().vob(kTag);
        f->element = v.create_element("main.c", false, "text_file", "", morvex::EventInfo::current("element"));
        // One record serves both label types. REL1 leaves occurs untouched, which the settings
        // test relies on; ODD then overwrites the name and the three settings and keeps the
        // meta-type.
        morvex::TypeRecord label;
        label.object.mtype = morvex::kMtLabelType;
        label.object.name = "REL1";
        label.globalness = 2;
        label.master_kind = 1;
        f->release = v.create_type(label, morvex::EventInfo::current("the release label"));
        label.object.name = "ODD";
        // Occurrence 4 and master kind 3 have no entry in the name tables, but globalness 3 is the
        // last entry of its table. ODD therefore prints two UNKNOWN texts and one regular name.
        label.occurs = 4;
        label.globalness = 3;
        label.master_kind = 3;
        f->odd = v.create_type(label, morvex::EventInfo::current("odd"));
        f->file_type = *v.find_named(morvex::kMtElementType, "file");
        f->text_file_type = *v.find_named(morvex::kMtElementType, "text_file");
        GCL_Status status;
        f->vob = MXL_Vob(status, MXL_VobTag(status, GCL_String(kTag)));
        EXPECT_EQ(status.code(), 0) << text_of(status);
        return f;
    }();
    return *made;
}

// The test VOB's store (made with the fixture).
morvex::Vob& test_vob() {
    (void)fixture();
    // The call to fixture() above has to come first, since the tag is not in the store until the
    // fixture has been made.
    return store().vob(kTag);
}

// Appends the VOB context to a selector, for example lbtype:REL1 becomes lbtype:REL1@\to-proj.
std::string in_vob(const std::string& selector) { return selector + "@" + kTag; }

MXL_ObjSelector selector_of(const std::string& text) {
    GCL_Status status;
    MXL_ObjSelector selector(status, GCL_String(text.c_str()));
    EXPECT_EQ(status.code(), 0) << text << ": " << text_of(status);
    return selector;
}

MXL_TypeObj label_type(dbid_t dbid) {
    GCL_Status status;
    MXL_TypeObj type(status, fixture().vob, dbid);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    return type;
}

// Takes the common handle base, so one helper can print handles of different classes.
std::string printed(const GCL_HandleBase& handle) {
    std::ostringstream out;
    out << handle;
    return out.str();
}

TEST(TypeObjNames, TablesAndFallbacks) {
    struct Row { int value; const char* occurs; const char* globalness; const char* master; };
    // Row 3 is the edge where the tables differ: occurrence and globalness have four names, master
    // kinds only three. The rows 4 and -1 step past both ends.
    const Row rows[] = {
        {0, "VOB_OCCURS_NULL", "VOB_GLOBALNESS_NONE", "VOB_MASTER_NULL"},
        {1, "VOB_OCCURS_VER_PER_ELEM", "VOB_GLOBALNESS_GLOBAL", "VOB_MASTER_SHARED"},
        {2, "VOB_OCCURS_VER_PER_BRANCH", "VOB_GLOBALNESS_LOCAL", "VOB_MASTER_UNSHARED"},
        {3, "VOB_OCCURS_VER_PER_VER", "VOB_GLOBALNESS_AS_IS", "UNKNOWN MASTER_KIND"},
        {4, "UNKNOWN OCCURS", "UNKNOWN GLOBALNESS", "UNKNOWN MASTER_KIND"},
        {-1, "UNKNOWN OCCURS", "UNKNOWN GLOBALNESS", "UNKNOWN MASTER_KIND"},
    };
    for (const Row& row : rows) {
        EXPECT_STREQ(mxl_occurs_name(row.value), row.occurs) << row.value;
        EXPECT_STREQ(mxl_globalness_name(row.value), row.globalness) << row.value;
        EXPECT_STREQ(mxl_master_kind_name(row.value), row.master) << row.value;
    }
    // The numbers test the borders of the accepted groups: 12 to 18 pass while 11 and 19 do not,
    // 20 passes but 21 does not, 27 passes but 26 does not, and 34 passes but 35 does not.
    for (int named : {12, 13, 14, 15, 16, 17, 18, 20, 24, 27, 34}) EXPECT_TRUE(mxl_is_named_meta_type(named)) << named;
    for (int other : {0, 2, 4, 10, 11, 19, 21, 26, 35}) EXPECT_FALSE(mxl_is_named_meta_type(other)) << other;
}

TEST(NamedObj, LookupByName) {
    GCL_Status status;
    MXL_NamedObj found(status, fixture().vob, morvex::kMtLabelType, GCL_String("REL1"));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(found.dbid(), fixture().release);
    EXPECT_STREQ(found.name().c_str(), "REL1");

    // A name that is not there gives a failed status and a handle that is null, so callers can
    // test either one.
    MXL_NamedObj missing(status, fixture().vob, morvex::kMtLabelType, GCL_String("NOPE"));
    EXPECT_EQ(status.code(), MXL_ST_NOT_FOUND);
    EXPECT_TRUE(missing.is_null());
    // The same name under another meta-type is another object.
    MXL_TypeObj branch(status, fixture().vob, morvex::kMtBranchType, GCL_String("REL1"));
    EXPECT_EQ(status.code(), MXL_ST_NOT_FOUND);
    EXPECT_TRUE(branch.is_null());
}

TEST(NamedObj, LookupBySelector) {
    // A dbid selector says nothing about the kind of its object, so a mismatch shows only after
    // the object has been found. That is why the element case below still leaves its dbid in the
    // body, while brtype:main is refused by its kind and leaves 0.
    const std::string element_dbid = in_vob("dbid:" + std::to_string(fixture().element));
    const std::string label_dbid = in_vob("dbid:" + std::to_string(fixture().release));
    struct Case {
        std::string selector;
        int code;
        dbid_t holds;        // the object the body holds afterwards (0: none)
        std::string message; // part of what the lookup printed
    };
    const Case cases[] = {
        {in_vob("lbtype:REL1"), 0, fixture().release, ""},
        {label_dbid, 0, fixture().release, ""},
        {in_vob("lbtype:NOPE"), MXL_ST_NOT_FOUND, 0,
         "Could not find \"label type\" object using object selector \"" + in_vob("lbtype:NOPE") + "\"."},
        {element_dbid, MXL_ST_WRONG_META_TYPE, fixture().element,
         "Object found using object selector \"" + element_dbid +
             "\" has a meta-type of \"file element\" but a meta-type of \"label type\" was expected."},
        {in_vob("brtype:main"), MXL_ST_WRONG_SELECTOR_KIND, 0,
         "No \"lbtype\" selected by \"" + in_vob("brtype:main") + "\"."},
    };
    for (const Case& c : cases) {
        GCL_Status status;
        // The body class is used directly, without a handle around it, so that its dbid can be
        // read after a failed lookup too.
        MXL_NamedObjRep body(status, selector_of(c.selector), MXL_ObjSelKind(VOB_OBJSEL_LBTYPE));
        EXPECT_EQ(status.code(), c.code) << c.selector << ": " << text_of(status);
        EXPECT_EQ(body.dbid, c.holds) << c.selector;
        // The successful cases have an empty message. Searching for an empty string finds it at
        // position 0, so this check passes for them whatever the status text is.
        EXPECT_NE(text_of(status).find(c.message), std::string::npos) << c.selector << ": " << text_of(status);
    }
}

TEST(NamedObj, SelectorWithoutContextTakesTheVob) {
    GCL_Status status;
    // The selector has no @ part, so the VOB comes from the last argument and must end up in the
    // body.
    MXL_TypeObjRep body(status, selector_of("lbtype:REL1"), morvex::kMtLabelType, fixture().vob);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(body.dbid, fixture().release);
    EXPECT_TRUE(body.vob == fixture().vob);
}

TEST(NamedObj, MetaTypeChecks) {
    GCL_Status status;
    // The last argument decides whether the meta-type is checked. The same element is refused with
    // true and accepted with false.
    MXL_NamedObj element(status, fixture().vob, fixture().element, true);
    EXPECT_EQ(status.code(), MXL_ST_WRONG_META_TYPE);
    MXL_NamedObj unchecked(status, fixture().vob, fixture().element, false);
    EXPECT_EQ(status.code(), 0);
    MXL_NamedObj label(status, fixture().vob, fixture().release, true);
    EXPECT_EQ(status.code(), 0);
    // With no object under this dbid the platform's own code comes through, not the MXL code that
    // a failed lookup by name gives.
    MXL_NamedObj gone(status, fixture().vob, dbid_t(999999), true);
    EXPECT_EQ(status.code(), TBS_ST_NOT_FOUND);

    // Here the caller states the expected meta-type along with the dbid. A label type given as a
    // branch type fails with the selector-kind code, not with the meta-type code of the checked
    // constructor above.
    MXL_TypeObjRep as_branch_type(status, fixture().vob, morvex::kMtBranchType, fixture().release);
    EXPECT_EQ(status.code(), MXL_ST_WRONG_SELECTOR_KIND);
    MXL_TypeObjRep as_label_type(status, fixture().vob, morvex::kMtLabelType, fixture().release);
    EXPECT_EQ(status.code(), 0);
}

TEST(NamedObj, NarrowingKeepsOnlyBodiesOfTheClass) {
    GCL_Status status;
    MXL_VobObject plain(status, fixture().vob, fixture().element);
    // Narrowing reports no error. The handle simply ends up without a body when the body is not of
    // the wanted class, so callers have to check for that.
    MXL_NamedObj from_plain(plain);
    EXPECT_EQ(from_plain.body(), nullptr);
    // A handle without body still answers as an empty one.
    GCL_String name("kept");
    from_plain.get_name(status, name);
    EXPECT_EQ(status.code(), MXL_ST_BAD_VALUE);

    MXL_TypeObj type = label_type(fixture().release);
    MXL_VobObject as_object = type;
    MXL_NamedObj named(as_object);
    MXL_TypeObj back(as_object);
    // Comparing the pointers shows that narrowing shares the one body and makes no copy.
    EXPECT_EQ(named.body(), type.body());
    EXPECT_EQ(back.body(), type.body());
    // REL1 is a label type in the store, but its body here was made as a plain MXL_NamedObjRep.
    // Narrowing goes by the class of the body and not by the meta-type of the object, so the type
    // handle stays empty.
    MXL_TypeObj from_named_body(MXL_VobObject(new MXL_NamedObjRep(status, fixture().vob, fixture().release, false)));
    EXPECT_EQ(from_named_body.body(), nullptr);
}

TEST(NamedObj, NamesOfEmptyBodies) {
    MXL_NamedObj empty;
    GCL_Status status;
    // The preset text makes it visible that a failed get_name leaves its out-argument alone.
    GCL_String out("unchanged");
    empty.get_name(status, out);
    EXPECT_EQ(status.code(), MXL_ST_BAD_VALUE);
    EXPECT_STREQ(out.c_str(), "unchanged");
    // name() has no status to report through, so even an empty handle has to give back some text.
    GCL_String fallback = empty.name();
    EXPECT_GT(fallback.length(), 0u);

    empty.set_name(status, GCL_String("X"), GCL_String(""));
    EXPECT_EQ(status.code(), MXL_ST_BAD_VALUE);
    MXL_VobObject super;
    MXL_TypeObj().rep()->supertype(status, super);
    EXPECT_EQ(status.code(), MXL_ST_BAD_VALUE);

    // An object without a name of its own is named by its dbid selector.
    MXL_NamedObj unnamed(status, fixture().vob, fixture().element, false);
    // Failing the platform's name call forces name() onto its fallback. The fault is cleared again
    // before the check, so it cannot reach later calls.
    morvex_test_fail_call("vob_obj_get_name", TBS_ST_ERROR, 0);
    GCL_String by_dbid = unnamed.name();
    morvex_test_clear_faults();
    EXPECT_NE(std::string(by_dbid.c_str()).find("dbid:" + std::to_string(fixture().element)), std::string::npos)
        << by_dbid.c_str();
}

// Works on a label type of its own, so that REL1 stays in place for the other tests and can serve
// as the name already taken.
TEST(NamedObj, Rename) {
    morvex::Vob& v = test_vob();
    morvex::TypeRecord label;
    label.object.mtype = morvex::kMtLabelType;
    label.object.name = "OLDNAME";
    dbid_t id = v.create_type(label, morvex::EventInfo::current("to be renamed"));
    MXL_TypeObj type = label_type(id);
    // Reading the selector before the rename matters: if the object held on to this first
    // selector, the later check would still see OLDNAME.
    EXPECT_EQ(type.selector().name(), GCL_String("OLDNAME"));
    GCL_Status status;
    type.set_name(status, GCL_String("NEWNAME"), GCL_String("renamed"));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_STREQ(type.name().c_str(), "NEWNAME");
    // The selector follows the new name.
    EXPECT_EQ(type.selector().name(), GCL_String("NEWNAME"));

    // REL1 belongs to the fixture's label type, so the store refuses the name. The object must
    // keep NEWNAME afterwards.
    type.set_name(status, GCL_String("REL1"), GCL_String(""));
    EXPECT_EQ(status.code(), TBS_ST_DUPLICATE);
    EXPECT_FALSE(text_of(status).empty());
    EXPECT_STREQ(type.name().c_str(), "NEWNAME");
}

GCL_String creation_comment(const MXL_VobObject& object) {
    GCL_Status status;
    GCL_String comment;
    object.creation_comment(status, comment);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    return comment;
}

// Sends the same kind of request, a name and a comment, through both update classes to one and the
// same object. The type update applies only the comment, the named update applies both.
TEST(NamedObj, UpdatesRenameNamedObjectsButNotTypes) {
    morvex::Vob& v = test_vob();
    morvex::TypeRecord label;
    label.object.mtype = morvex::kMtLabelType;
    label.object.name = "APPLIED";
    dbid_t id = v.create_type(label, morvex::EventInfo::current("first"));
    GCL_Status status;

    MXL_TypeObjUpdate type_update;
    type_update.set_name(GCL_String("RENAMED_BY_TYPE"));
    type_update.set_comment(GCL_String("comment by type update"));
    MXL_TypeObj as_type = label_type(id);
    // The status is 0 although the name in the request is not applied, so a caller cannot tell
    // from the status that it was left out. The creation comment becomes the one set in the
    // update, not the "c" passed here.
    as_type.apply(status, type_update, GCL_String("c"));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_STREQ(as_type.name().c_str(), "APPLIED");
    EXPECT_STREQ(creation_comment(as_type).c_str(), "comment by type update");

    // A second handle on the same dbid, this time as a named object, since the class of handle and
    // update decides whether the rename takes place.
    MXL_NamedObj as_named(status, fixture().vob, id, true);
    MXL_NamedObjUpdate named_update;
    named_update.set_name(GCL_String("RENAMED"));
    named_update.set_comment(GCL_String("comment by named update"));
    as_named.apply(status, named_update, GCL_String("c"));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_STREQ(as_named.name().c_str(), "RENAMED");
    EXPECT_STREQ(creation_comment(as_named).c_str(), "comment by named update");

    // A rename that fails stops the rest of the update.
    named_update.set_name(GCL_String("REL1"));
    named_update.set_comment(GCL_String("never applied"));
    // The rename comes before the comment. REL1 is taken, so the update ends there and the comment
    // from the previous update remains.
    as_named.apply(status, named_update, GCL_String("c"));
    EXPECT_EQ(status.code(), TBS_ST_DUPLICATE);
    EXPECT_STREQ(creation_comment(as_named).c_str(), "comment by named update");

    // Without a name the update goes straight to the object part.
    MXL_NamedObjUpdate comment_only;
    comment_only.set_comment(GCL_String("just the comment"));
    as_named.apply(status, comment_only, GCL_String("c"));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_STREQ(creation_comment(as_named).c_str(), "just the comment");
}

TEST(TypeObj, Settings) {
    GCL_Status status;
    MXL_TypeObj release = label_type(fixture().release);
    int value = -1;
    release.occurs(status, value);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(value, 1);   // a label type's occurrence the store never set
    release.globalness(status, value);
    EXPECT_EQ(value, 2);
    release.master_kind(status, value);
    EXPECT_EQ(value, 1);
    int direct = -1;
    // The body's own reader takes a pointer instead of a reference and must give the same answer
    // as the handle.
    release.rep()->master_kind(status, &direct);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(direct, 1);

    // Not a type: the platform's code, and 0 in the out-argument.
    MXL_TypeObj element(status, fixture().vob, fixture().element);
    // The three readers share one signature, so member pointers can run them through the same
    // checks. The value is set to 7 before each call, so a 0 afterwards must have been written by
    // the call.
    for (auto read : {&MXL_TypeObj::occurs, &MXL_TypeObj::globalness, &MXL_TypeObj::master_kind}) {
        value = 7;
        (element.*read)(status, value);
        EXPECT_EQ(status.code(), TBS_ST_NOT_FOUND);
        EXPECT_EQ(value, 0);
    }
}

TEST(TypeObj, Supertype) {
    // Taken before both lookups, so the comparison at the end covers the one that finds a
    // supertype as well as the one that finds none.
    std::size_t open_before = morvex_test_open_cursors();
    GCL_Status status;
    MXL_TypeObj text_file(status, fixture().vob, fixture().text_file_type);
    MXL_VobObject super;
    text_file.rep()->supertype(status, super);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(super.dbid(), fixture().file_type);

    MXL_TypeObj file(status, fixture().vob, fixture().file_type);
    MXL_VobObject none;
    // The file type has no supertype, which is reported as MXL_ST_NOT_FOUND and not as success
    // with a null object. Code that walks up the chain has to expect this status at the top.
    file.rep()->supertype(status, none);
    EXPECT_EQ(status.code(), MXL_ST_NOT_FOUND);
    EXPECT_EQ(morvex_test_open_cursors(), open_before);
}

TEST(TypeObj, Printing) {
    std::string dump = printed(label_type(fixture().release));
    // The line break in the expected texts makes sure that nothing follows the value. The DBID
    // text stops after its label because the number is given out by the store.
    for (const char* line : {"Name: REL1\n", "Master Kind: VOB_MASTER_SHARED\n", "Occurs: VOB_OCCURS_VER_PER_ELEM\n",
                             "Globalness: VOB_GLOBALNESS_LOCAL\n", "DBID: "})
        EXPECT_NE(dump.find(line), std::string::npos) << line << " in\n" << dump;

    std::string odd = printed(label_type(fixture().odd));
    for (const char* line : {"Master Kind: UNKNOWN MASTER_KIND\n", "Occurs: UNKNOWN OCCURS\n",
                             "Globalness: VOB_GLOBALNESS_AS_IS\n"})
        EXPECT_NE(odd.find(line), std::string::npos) << line << " in\n" << odd;

    // A failing occurrence leaves out its line; the other two report their failure.
    for (const char* call : {"vob_type_get_occurs", "vob_type_get_master_kind", "vob_type_get_globalness",
                             "vob_obj_get_name"})
        morvex_test_fail_call(call, TBS_ST_ERROR, 0);
    // The handle is built while the faults are in force, and label_type still expects status 0.
    // Building it by dbid must therefore not depend on the four failing calls; only printing runs
    // into them.
    std::string failing = printed(label_type(fixture().release));
    morvex_test_clear_faults();
    EXPECT_EQ(failing.find("Occurs:"), std::string::npos) << failing;
    for (const char* line : {"ERROR: Failed to get Master Kind.\n", "ERROR: Failed to get global.\n",
                             "ERROR: Failed to get name.\n"})
        EXPECT_NE(failing.find(line), std::string::npos) << line << " in\n" << failing;
}

}  // namespace
