// The library's message tables, nil bodies, object ids, UUIDs and selectors.
#include <gtest/gtest.h>

#include <string>

#include "mxl/mxl_ids.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_obj_selector.h"
#include "mxl/mxl_view_tag.h"
#include "mxl_test_host.h"

namespace {

TEST(MessageTables, RecordsAndTheIdsAroundTheGaps) {
    struct Case {
        const msg_table* table;
        const char* set_name;
        int set;
        int count;
    } cases[] = {
        {_mxl_mxl_msg_table_adr(), "libobj/mxl", 2, 53},
        {_mxl_view_mxl_msg_table_adr(), "mxl/view", 4, 16},
        {_mxl_hyperlink_mxl_msg_table_adr(), "mxl/hyperlink", 3, 3},
        {_mxl_registry_mxl_msg_table_adr(), "libobj/mxl", 6, 7},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.table->catalog, "mxl_libobj");
        EXPECT_STREQ(c.table->set_name, c.set_name);
        EXPECT_EQ(c.table->set, c.set);
        // Stops the test on a mismatch, since the fixed indexes used further down depend on these
        // counts.
        ASSERT_EQ(c.table->count, c.count);
        EXPECT_EQ(c.table->ids[0], 1);
    }
    const msg_table* main = _mxl_mxl_msg_table_adr();
    // A second call must return the same table, not a new copy.
    EXPECT_EQ(main, _mxl_mxl_msg_table_adr());
    // Ids and indexes part ways at the gap: indexes 0 to 28 hold ids 1 to 29, and index 29
    // continues with 51. The last one is index 52, which gives 51 + 23 = 74 and a count of 29 + 24
    // = 53.
    EXPECT_EQ(main->ids[28], 29);
    EXPECT_EQ(main->ids[29], 51);
    EXPECT_EQ(main->ids[52], 74);
    EXPECT_STREQ(main->texts[0], "Error transmutating foo object \"%s\".\n");
    EXPECT_STREQ(main->texts[52], "Unable to resolve name \"%s\" to a Morvex entity.\n");
    EXPECT_STREQ(_mxl_view_mxl_msg_table_adr()->texts[12],
                 "There are multiple view objects in the registry for for the view with this uuid:\n\n\t%s\n");
}

TEST(NilBodies, DefaultHandlesShareOneBodyThatOutlivesThem) {
    GCL_Body* nil = nullptr;
    {
        MXL_ViewTag a, b;
        EXPECT_TRUE(a == b);
        EXPECT_TRUE(a.is_null());
        EXPECT_EQ(a.body(), b.body());
        // A raw pointer that holds no reference. It can be used after a and b are gone because the
        // nil body keeps a reference of its own.
        nil = a.body();
    }
    MXL_ViewTag c;
    EXPECT_EQ(c.body(), nil);
    EXPECT_GE(nil->refcount(), 2);   // the nil pointer's own reference and c's

    MXL_ViewTag& self = c;
    c = self;   // retain before release: the body survives
    EXPECT_EQ(c.body(), nil);
}

TEST(Ids, ParsingTextForms) {
    // The braces in Generate{} matter: with parentheses this line would declare a function instead
    // of an object.
    MXL_Uuid generated(MXL_Uuid::Generate{});
    ASSERT_FALSE(generated.is_null());
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        {"", false},
        {"not an id", false},
        {generated.to_str().c_str(), true},
        {generated.to_dstr().c_str(), true},
    };
    for (const Case& c : cases) {
        // Both start at 7, a code that no case expects, so success and failure alike have to write
        // the status.
        GCL_Status oid_status(7), uuid_status(7);
        MXL_Oid oid(oid_status, GCL_String(c.text.c_str()));
        MXL_Uuid uuid(uuid_status, GCL_String(c.text.c_str()));
        if (c.valid) {
            EXPECT_EQ(oid_status.code(), 0) << c.text;
            EXPECT_EQ(uuid_status.code(), 0) << c.text;
            // Both text forms of the id, to_str and to_dstr, must lead back to the same value.
            EXPECT_TRUE(uuid == generated) << c.text;
            EXPECT_TRUE(oid == MXL_Oid(generated)) << c.text;
        } else {
            EXPECT_EQ(oid_status.code(), 1001) << c.text;
            EXPECT_EQ(mxl_test::text_of(oid_status), "String does not represent a valid object ID.");
            EXPECT_TRUE(oid.is_null());
            // The two classes share the code 1001 and differ in the message text.
            EXPECT_EQ(uuid_status.code(), 1001) << c.text;
            EXPECT_EQ(mxl_test::text_of(uuid_status), "String does not represent a valid UUID.");
            EXPECT_TRUE(uuid.is_null());
        }
    }
}

TEST(Ids, GenerateFillsOnlyANullObjectId) {
    MXL_Oid oid;
    GCL_Status status;
    oid.generate(status);
    EXPECT_EQ(status.code(), 0);
    ASSERT_FALSE(oid.is_null());
    MXL_Oid first = oid;
    // The id is already set, so the second call is refused with 1085 and must leave the value
    // alone. A caller that wants a new id needs a null MXL_Oid to start from.
    oid.generate(status);
    EXPECT_EQ(status.code(), 1085);
    EXPECT_TRUE(oid == first);

    MXL_Uuid uuid(first);
    uuid.generate(status);   // a UUID is always generated anew
    EXPECT_EQ(status.code(), 0);
    EXPECT_FALSE(uuid == MXL_Uuid(first));
}

TEST(Ids, OrderAndNullFollowThePlatform) {
    MXL_Oid null_id, a(MXL_Uuid(MXL_Uuid::Generate{})), b(MXL_Uuid(MXL_Uuid::Generate{}));
    EXPECT_TRUE(null_id.is_null());
    EXPECT_FALSE(a.is_null());
    // The expected order comes from tbs_oid_cmp, so the test does not assume on which side a null
    // id sorts.
    EXPECT_EQ(null_id < a, tbs_oid_cmp(&null_id.raw(), &a.raw()) < 0);
    // The ids are random, so which one is smaller changes from run to run. The checks compare the
    // operators with each other instead of expecting a fixed result.
    EXPECT_EQ(a < b, !(a >= b));
    EXPECT_EQ(a > b, b < a);
    EXPECT_TRUE(a <= a && a >= a);
    // Equal ids must have equal hashes, or a hashed container would not find them again.
    EXPECT_EQ(a.hash(), MXL_Oid(a).hash());
}

TEST(Selectors, ContextRulesPerKind) {
    struct Case {
        const char* text;
        int kind;                // 0: the plain parse
        int want_kind;
        const char* want_name;
        // A pathname is its own context and a "vob:" selector uses its whole text. A type selector
        // takes what follows "@", or "." when nothing does, and in that case defaulted is true.
        const char* want_context;
        bool defaulted;
    } cases[] = {
        {"\\proj\\src\\a.c", 0, 1, "\\proj\\src\\a.c", "\\proj\\src\\a.c", false},
        {"vob:\\proj", 0, 4, "\\proj", "vob:\\proj", false},
        // The parse with a kind takes the kind the text's word names, none here.
        {"\\proj", 4, 0, "\\proj", ".", true},
        {"vob:\\proj", 4, 4, "\\proj", "vob:\\proj", false},
        {"lbtype:REL1@\\proj", 0, 9, "REL1", "\\proj", false},
        {"lbtype:REL1", 0, 9, "REL1", ".", true},
        {"lbtype:REL1", 9, 9, "REL1", ".", true},
    };
    for (const Case& c : cases) {
        // A stale code that each successful parse has to replace with 0.
        GCL_Status status(5);
        // A kind of 0 in the table selects the constructor without a kind; it is not passed on as
        // a value.
        MXL_ObjSelector selector = c.kind ? MXL_ObjSelector(status, GCL_String(c.text), MXL_ObjSelKind(c.kind))
                                          : MXL_ObjSelector(status, GCL_String(c.text));
        ASSERT_EQ(status.code(), 0) << c.text << ": " << mxl_test::text_of(status);
        EXPECT_STREQ(selector.selector().c_str(), c.text);
        EXPECT_EQ(selector.kind().value(), c.want_kind) << c.text;
        EXPECT_STREQ(selector.name().c_str(), c.want_name) << c.text;
        EXPECT_STREQ(selector.context().c_str(), c.want_context) << c.text;
        EXPECT_EQ(selector.context_defaulted(), c.defaulted) << c.text;
    }
}

TEST(Selectors, AFailedParseOrBuildIsReportedAndClearsTheSelector) {
    GCL_Status status;
    MXL_ObjSelector parsed(status, GCL_String(""));
    // The exact code is left open; what matters is that the failure is reported and no part of the
    // selector stays filled.
    EXPECT_NE(status.code(), 0);
    EXPECT_EQ(parsed.selector().length(), 0u);
    EXPECT_EQ(parsed.kind().value(), 0);

    // The arguments are name, kind word and context. The empty name makes the build fail although
    // the other two are usable, and the kind must be reset too.
    MXL_ObjSelector built(status, GCL_String(""), GCL_String("lbtype"), GCL_String("\\proj"));
    EXPECT_NE(status.code(), 0);
    EXPECT_EQ(built.name().length(), 0u);
    EXPECT_EQ(built.kind().value(), 0);
}

TEST(Selectors, BuildIsTheInverseOfParse) {
    GCL_Status status;
    MXL_ObjSelector built(status, GCL_String("REL1"), GCL_String("lbtype"), GCL_String("\\proj"));
    ASSERT_EQ(status.code(), 0) << mxl_test::text_of(status);
    // The built text is checked by parsing it again, so its spelling is not fixed here, just that
    // name, context and kind survive the round trip.
    MXL_ObjSelector parsed(status, built.selector());
    ASSERT_EQ(status.code(), 0);
    EXPECT_STREQ(parsed.name().c_str(), "REL1");
    EXPECT_STREQ(parsed.context().c_str(), "\\proj");
    EXPECT_EQ(parsed.kind(), built.kind());
    EXPECT_EQ(MXL_ObjSelKind(GCL_String("lbtype")).str().compare(GCL_String("lbtype")), 0);

    // A pathname is taken whole as both name and context, and has kind 1.
    MXL_ObjSelector path = MXL_ObjSelector::from_pathname(status, GCL_String("\\proj\\a.c"));
    EXPECT_EQ(path.kind().value(), 1);
    EXPECT_STREQ(path.context().c_str(), "\\proj\\a.c");
}

TEST(Selectors, AVobSuppliesAMissingContext) {
    // Makes the callback through which parsed_with_vob asks for a tag. The returned bool says
    // whether there is a VOB at all, and the status says whether its tag could be read, so a
    // failing one still returns true.
    auto tag_of = [](const char* name, int fail) {
        // The captures are copies because the inner lambda is used after tag_of has returned.
        return [=](GCL_Status& status, GCL_String& tag_name) {
            if (fail) {
                status.set(fail);
            } else {
                tag_name = GCL_String(name);
                status.clear();
            }
            return true;
        };
    };
    auto no_vob = [](GCL_Status&, GCL_String&) { return false; };
    GCL_Status status(3);
    // The selector has no "@", so the VOB's tag becomes the context. The flag stays true because
    // the context did not come from the text.
    MXL_ObjSelector defaulted =
        MXL_ObjSelector::parsed_with_vob(status, GCL_String("lbtype:REL1"), MXL_ObjSelKind(9), tag_of("\\proj", 0));
    EXPECT_EQ(status.code(), 0);
    EXPECT_STREQ(defaulted.context().c_str(), "\\proj");
    EXPECT_TRUE(defaulted.context_defaulted());

    // A context in the text wins: "\tools" is kept although the callback offers "\proj".
    MXL_ObjSelector own = MXL_ObjSelector::parsed_with_vob(status, GCL_String("lbtype:REL1@\\tools"),
                                                           MXL_ObjSelKind(9), tag_of("\\proj", 0));
    EXPECT_STREQ(own.context().c_str(), "\\tools");
    EXPECT_FALSE(own.context_defaulted());

    // The tag's failure code is passed on, but the name and kind already parsed are kept. The
    // context is "." with the flag false, unlike the case without a VOB below.
    MXL_ObjSelector failed =
        MXL_ObjSelector::parsed_with_vob(status, GCL_String("lbtype:REL1"), MXL_ObjSelKind(9), tag_of("", 1002));
    EXPECT_EQ(status.code(), 1002);
    EXPECT_STREQ(failed.name().c_str(), "REL1");
    EXPECT_EQ(failed.kind().value(), 9);
    EXPECT_STREQ(failed.context().c_str(), ".");
    EXPECT_FALSE(failed.context_defaulted());

    // A callback that returns false means there is no VOB to ask, which is not an error: the
    // status is 0.
    MXL_ObjSelector without =
        MXL_ObjSelector::parsed_with_vob(status, GCL_String("lbtype:REL1"), MXL_ObjSelKind(9), no_vob);
    EXPECT_EQ(status.code(), 0);
    EXPECT_STREQ(without.context().c_str(), ".");
    EXPECT_TRUE(without.context_defaulted());   // another kind keeps "." and says so
}

}  // namespace
