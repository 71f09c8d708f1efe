// Attribute types on a fresh host: reading the definition, redefining from
// update requests (string values survive a round trip), the apply frame and
// printing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "morvex/store/store.h"
#include "morvex/testing.h"
#include "mxl/mxl_attribute_type.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_type_managers.h"
#include "mxl/mxl_vob_tag.h"
#include "mxl_test_host.h"

namespace {

using mxl_test::store;
using mxl_test::text_of;

// The one VOB that these tests share; fixture() creates it and stored() reads from it.
const char* const kTag = "\\at-proj";

// The types live in one store for the whole run, so a change made by one test is visible to the
// next. GetInfo needs Note without enumerated values, and RedefineKeepsStringValuesExactly later
// gives it two, so the order of the tests matters.
struct Fixture {
    MXL_Vob vob;
    dbid_t priority = 0;   // integer, default 7, 5 <= value < 9
    dbid_t state = 0;      // string with enumerated values
    dbid_t note = 0;       // string, empty default
    dbid_t no_kind = 0;    // a kind without name
    dbid_t label = 0;
};

dbid_t make_attype(morvex::Vob& v, const std::string& name, const morvex::AttributeTypeDef& def) {
    morvex::TypeRecord t;
    t.object.mtype = morvex::kMtAttributeType;
    t.object.name = name;
    t.attribute = def;
    return v.create_type(t, morvex::EventInfo::current("made for the test"));
}

Fixture& fixture() {
    // The lambda runs once, at the first call, whichever test makes it. The object is never
    // deleted, so its VOB handle is not released during static destruction.
    static Fixture* made = [] {
        auto* f = new Fixture;
        store().create_vob(kTag, "attribute types");
        morvex::Vob& v = store().vob(kTag);
        morvex::AttributeTypeDef priority;
        priority.value_kind = morvex::kValInteger;
        priority.default_value = "7";
        priority.lower = "5";
        priority.upper = "9";
        // Only the upper limit is marked exclusive. That is why GetInfo expects lower_inclusive()
        // true and upper_inclusive() false, and Printing expects "Less than 9".
        priority.upper_exclusive = true;
        f->priority = make_attype(v, "Priority", priority);
        morvex::AttributeTypeDef state;
        state.value_kind = morvex::kValString;
        state.default_value = "open";
        // The last two values contain double quotes and a backslash, the characters that
        // mxl_quote_text has to escape.
        state.enum_values = {"open", "closed", "say \"hi\"", "back\\slash"};
        f->state = make_attype(v, "State", state);
        morvex::AttributeTypeDef note;
        // The default is an optional text, so an empty string is a default that is present and
        // empty, not a missing one.
        note.default_value = "";
        f->note = make_attype(v, "Note", note);
        morvex::AttributeTypeDef none;
        none.value_kind = 0;
        f->no_kind = make_attype(v, "NoKind", none);
        // A type of another meta-type in the same VOB, for the tests that hand a wrong id to
        // MXL_AttributeType.
        morvex::TypeRecord label;
        label.object.mtype = morvex::kMtLabelType;
        label.object.name = "AT_LABEL";
        f->label = v.create_type(label, morvex::EventInfo::current("label"));
        GCL_Status status;
        // The tag is looked up by name in the default region, so this has to come after
        // create_vob.
        f->vob = MXL_Vob(status, MXL_VobTag(status, GCL_String(kTag)));
        EXPECT_EQ(status.code(), 0) << text_of(status);
        return f;
    }();
    return *made;
}

// Calls fixture() itself, so a test may start with it. A failure is recorded but does not stop the
// test, and the handle is returned regardless.
MXL_AttributeType attype(dbid_t dbid) {
    GCL_Status status;
    MXL_AttributeType type(status, fixture().vob, dbid);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    return type;
}

// Reads the store directly instead of going through the classes under test. The result is a copy,
// so it has to be fetched again after each redefinition.
morvex::TypeRecord stored(dbid_t dbid) { return *store().vob(kTag).type(dbid); }

std::vector<std::string> enum_texts(const MXL_AttributeTypeInfo& info) {
    std::vector<std::string> texts;
    GCL_HandleList values = info.enum_values();
    for (unsigned i = 0; i < values.Length(); ++i) texts.push_back(values.get<GCL_String>(i).c_str());
    return texts;
}

std::string printed(const GCL_HandleBase& handle) {
    std::ostringstream out;
    out << handle;
    return out.str();
}

TEST(AttributeType, QuoteText) {
    struct Case { const char* text; const char* quoted; };
    // Quoting adds two outer quotes and one backslash for each inner quote or backslash: the 8
    // characters of say "hi" become 12, the 3 of a\b become 6, and an empty text becomes 2.
    for (const Case& c : {Case{"", "\"\""}, Case{"abc", "\"abc\""}, Case{"say \"hi\"", "\"say \\\"hi\\\"\""},
                          Case{"a\\b", "\"a\\\\b\""}}) {
        GCL_String text(c.text);
        mxl_quote_text(text);
        EXPECT_STREQ(text.c_str(), c.quoted) << c.text;
    }
}

TEST(AttributeType, Lookups) {
    const Fixture& f = fixture();
    GCL_Status status;
    GCL_String text((std::string("attype:Priority@") + kTag).c_str());
    MXL_ObjSelector selector(status, text);
    MXL_AttributeType by_selector(status, selector);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(by_selector.dbid(), f.priority);

    // This selector names no VOB, so the constructor below is given one to search in.
    MXL_ObjSelector no_context(status, GCL_String("attype:State"));
    MXL_AttributeType with_vob(status, no_context, fixture().vob);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(with_vob.dbid(), fixture().state);

    // The (VOB, dbid) form does not test the meta-type.
    MXL_AttributeType label(status, fixture().vob, fixture().label);
    EXPECT_EQ(status.code(), 0);
    // Converting from a general type object does test the meta-type: the label type gives a handle
    // without a body.
    MXL_AttributeType narrowed(MXL_TypeObj(status, fixture().vob, fixture().label));
    EXPECT_EQ(narrowed.body(), nullptr);
    // The cast selects the converting constructor instead of the plain copy. An object that
    // already is an attribute type keeps the same body.
    MXL_AttributeType kept(static_cast<const MXL_VobObject&>(by_selector));
    EXPECT_EQ(kept.body(), by_selector.body());
}

TEST(AttributeType, GetInfo) {
    GCL_Status status;
    MXL_AttributeTypeInfo info;
    attype(fixture().priority).get_info(status, info);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(info.kind(), 1u);
    // A null pointer would mean that there is no default. The text is dereferenced next, so the
    // test has to stop here in that case.
    ASSERT_NE(info.default_text(), nullptr);
    EXPECT_STREQ(info.default_text()->c_str(), "7");
    EXPECT_TRUE(info.lower_inclusive());
    EXPECT_FALSE(info.upper_inclusive());

    // Reading into an info that holds a definition replaces it.
    MXL_AttributeTypeInfo reused;
    attype(fixture().state).get_info(status, reused);
    // The second read is the point: if values were appended, the list would hold eight entries
    // instead of four.
    attype(fixture().state).get_info(status, reused);
    EXPECT_EQ(enum_texts(reused), (std::vector<std::string>{"open", "closed", "say \"hi\"", "back\\slash"}));
    // Note has no enumerated values, so the four read for State must be gone.
    attype(fixture().note).get_info(status, reused);
    EXPECT_TRUE(enum_texts(reused).empty());

    // Filled in beforehand with the default "1", to show that a failed read leaves the caller's
    // info as it was.
    MXL_AttributeTypeInfo untouched(1, "1", nullptr, false, nullptr, false, GCL_HandleList());
    MXL_AttributeType label(status, fixture().vob, fixture().label);
    label.get_info(status, untouched);
    EXPECT_EQ(status.code(), TBS_ST_NOT_FOUND);
    EXPECT_STREQ(untouched.default_text()->c_str(), "1");
}

TEST(AttributeType, RedefineKeepsStringValuesExactly) {
    GCL_Status status;
    MXL_AttributeTypeUpdate update;
    // Nothing but the master kind is set, so redefine has to take the default and the enumerated
    // values from the current definition and write them back. An error in quoting or unquoting
    // would show in the last two values.
    update.set_master_kind(2);
    attype(fixture().state).rep()->redefine(status, update, GCL_String("master kind only"));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    morvex::TypeRecord after = stored(fixture().state);
    EXPECT_EQ(after.master_kind, 2);
    EXPECT_EQ(after.attribute.default_value, std::optional<std::string>("open"));
    EXPECT_EQ(after.attribute.enum_values,
              (std::vector<std::string>{"open", "closed", "say \"hi\"", "back\\slash"}));

    // An info from the update is the new definition.
    MXL_AttributeTypeUpdate with_info;
    GCL_HandleList values;
    values.append(GCL_String("low"));
    values.append(GCL_String("high"));
    with_info.set_info(MXL_AttributeTypeInfo(4, "low", nullptr, false, nullptr, false, values));
    attype(fixture().note).rep()->redefine(status, with_info, GCL_String(""));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    // From here on Note has the default "low" and two enumerated values for the rest of the run.
    after = stored(fixture().note);
    EXPECT_EQ(after.attribute.default_value, std::optional<std::string>("low"));
    EXPECT_EQ(after.attribute.enum_values, (std::vector<std::string>{"low", "high"}));

    // A failing read stops before anything changes.
    morvex_test_record_calls(1);
    morvex_test_clear_calls();
    // The update below leaves occurs unset, so redefine has to read the current value, and that
    // read is made to fail. The call count of 0 shows that the write was not reached.
    morvex_test_fail_call("vob_type_get_occurs", TBS_ST_ERROR, 0);
    MXL_AttributeTypeUpdate occurs_unset;
    occurs_unset.set_globalness(1);
    attype(fixture().priority).rep()->redefine(status, occurs_unset, GCL_String(""));
    morvex_test_clear_faults();
    EXPECT_EQ(status.code(), TBS_ST_ERROR);
    EXPECT_EQ(morvex_test_call_count("vob_attype_redefine"), 0u);
    morvex_test_record_calls(0);
}

// Any string, quotes and backslashes included, is the same after being
// created through the manager and after each kind of redefinition: one that
// changes only the master kind (the definition is read from the type) and
// one that sends back the info just read.
TEST(AttributeType, EveryStringSurvivesCreationAndRedefinition) {
    const char* const texts[] = {"plain",  "\"wrapped\"", "\"x\" and \"y\"", "say \"hi\"", "back\\slash",
                                 "end\\",  "\\\"",        "\"",              "",           " a, b ",
                                 "\"\"",   "\\\\"};
    MXL_AttributeTypeManager* manager = fixture().vob.rep()->attribute_manager();
    int made = 0;
    for (const char* text : texts) {
        SCOPED_TRACE(std::string("[") + text + "]");
        const std::string value = text, upper = value + "~", other = "~" + value;
        const morvex::AttributeTypeDef expected = [&] {
            morvex::AttributeTypeDef def;
            def.value_kind = morvex::kValString;
            def.default_value = value;
            def.lower = value;
            def.upper = upper;
            def.enum_values = {value, other};
            return def;
        }();
        GCL_HandleList values;
        values.append(GCL_String(value.c_str()));
        values.append(GCL_String(other.c_str()));
        const MXL_AttributeTypeInfo info(4, value.c_str(), value.c_str(), true, upper.c_str(), false, values);

        GCL_Status status;
        const std::string name = "Text" + std::to_string(made++);
        MXL_ObjSelector selector(status, GCL_String(("attype:" + name + "@" + kTag).c_str()));
        MXL_AttributeType type;
        manager->create_type(status, selector, 1, 0, 1, info, GCL_String("made"), type);
        ASSERT_EQ(status.code(), 0) << text_of(status);
        auto stored_def = [&] { return stored(type.dbid()).attribute; };
        auto same = [&](const char* step) -> MXL_AttributeTypeInfo {
            SCOPED_TRACE(step);
            morvex::AttributeTypeDef now = stored_def();
            EXPECT_EQ(now.default_value, expected.default_value);
            EXPECT_EQ(now.lower, expected.lower);
            EXPECT_EQ(now.upper, expected.upper);
            EXPECT_EQ(now.enum_values, expected.enum_values);
            MXL_AttributeTypeInfo read;
            type.get_info(status, read);
            EXPECT_EQ(status.code(), 0) << text_of(status);
            EXPECT_TRUE(read == info);
            return read;
        };
        MXL_AttributeTypeInfo read = same("created");

        MXL_AttributeTypeUpdate master_only;
        master_only.set_master_kind(2);
        type.rep()->redefine(status, master_only, GCL_String(""));
        ASSERT_EQ(status.code(), 0) << text_of(status);
        read = same("master kind changed");

        MXL_AttributeTypeUpdate sent_back;
        sent_back.set_info(read);
        type.rep()->redefine(status, sent_back, GCL_String(""));
        ASSERT_EQ(status.code(), 0) << text_of(status);
        same("info sent back");
    }
}

// The status is dropped, so a failed read shows up as a text that does not match.
GCL_String creation_comment(const MXL_VobObject& object) {
    GCL_Status status;
    GCL_String comment;
    object.creation_comment(status, comment);
    return comment;
}

TEST(AttributeType, ApplyFrame) {
    MXL_AttributeType priority = attype(fixture().priority);
    // Starts with a stale code, so the first check also proves that a successful apply overwrites
    // it.
    GCL_Status status(99);
    morvex_test_record_calls(1);
    morvex_test_clear_calls();
    MXL_AttributeTypeUpdate comment_only;
    comment_only.set_comment(GCL_String("only the comment"));
    priority.apply(status, comment_only, GCL_String(""));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    // An update that holds just a comment must not rewrite the type definition.
    EXPECT_EQ(morvex_test_call_count("vob_attype_redefine"), 0u);
    EXPECT_STREQ(creation_comment(priority).c_str(), "only the comment");

    // A failed redefinition is reported; the comment is applied all the same.
    MXL_AttributeTypeUpdate both;
    both.set_occurs(2);
    both.set_comment(GCL_String("comment despite the failure"));
    morvex_test_fail_call("vob_attype_redefine", TBS_ST_PERMISSION, 0);
    priority.apply(status, both, GCL_String(""));
    EXPECT_EQ(status.code(), TBS_ST_PERMISSION);
    EXPECT_STREQ(creation_comment(priority).c_str(), "comment despite the failure");
    // When both parts fail the caller sees the object part's failure.
    morvex_test_fail_call("vob_obj_find_eventh", TBS_ST_LOCKED, 0);
    priority.apply(status, both, GCL_String(""));
    EXPECT_EQ(status.code(), TBS_ST_LOCKED);
    morvex_test_clear_faults();
    morvex_test_record_calls(0);

    // The same update goes through once the faults are cleared, and occurs is then stored as 2.
    priority.apply(status, both, GCL_String(""));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(stored(fixture().priority).occurs, 2);
}

TEST(AttributeType, Printing) {
    // Each line is searched for anywhere in the dump; neither the order nor the indentation is
    // checked.
    struct Case { dbid_t type; std::vector<std::string> lines; };
    const Case cases[] = {
        {fixture().priority,
         {"Name: Priority\n", "Type: integer\n", "Default Value: 7\n", "Greater than or equal to 5\n",
          "Less than 9\n"}},
        {fixture().no_kind, {"Type: NULL\n"}},
    };
    for (const Case& c : cases) {
        std::string dump = printed(attype(c.type));
        for (const std::string& line : c.lines)
            EXPECT_NE(dump.find(line), std::string::npos) << line << " in\n" << dump;
        // Neither type has enumerated values, so the heading must be left out altogether.
        EXPECT_EQ(dump.find("Enum Values:"), std::string::npos) << dump;
    }
    // Enumerated values one level deeper, each between double quotes.
    std::string state = printed(attype(fixture().state));
    auto at = state.find("Enum Values:\n");
    ASSERT_NE(at, std::string::npos) << state;
    // Finds the start of the heading's line, so that outer holds its indentation. If the heading
    // were on the first line, rfind would give npos, and adding 1 wraps that to 0.
    std::size_t line_start = state.rfind('\n', at) + 1;
    std::string outer(state, line_start, at - line_start);
    std::string first_value = outer + " \"open\"\n";
    // The heading with its line break is 13 characters long, so at + 13 is the start of the first
    // value. It must carry the heading's indentation plus one space.
    EXPECT_EQ(state.compare(at + 13, first_value.size(), first_value), 0) << state;
    // Printing puts quotes around a value without escaping the ones inside, unlike mxl_quote_text.
    EXPECT_NE(state.find("\"say \"hi\"\"\n"), std::string::npos) << state;

    // Printing has no status to return, so a failed read has to appear as a line in the output.
    morvex_test_fail_call("vob_attype_get_info", TBS_ST_ERROR, 0);
    std::string failing = printed(attype(fixture().priority));
    morvex_test_clear_faults();
    EXPECT_NE(failing.find("ERROR: Failed to get Attribute Type Restrictions.\n"), std::string::npos) << failing;
}

TEST(AttributeType, EmptyDefaultPrintsNothingAfterTheLabel) {
    // The comma operator runs fixture() first; without it the VOB might not exist yet when this
    // test is run alone.
    morvex::Vob& v = (fixture(), store().vob(kTag));
    morvex::AttributeTypeDef def;
    def.default_value = "";
    // A new type is needed because Note no longer has an empty default after the redefinition
    // test.
    dbid_t id = make_attype(v, "EmptyDefault", def);
    std::string dump = printed(attype(id));
    EXPECT_NE(dump.find("Default Value: \n"), std::string::npos) << dump;
}

}  // namespace
