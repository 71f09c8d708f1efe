// The type managers of a VOB on a fresh host: listing each family with and
// without obsolete types, creating and deleting types, creating, listing
// and deleting hyperlinks.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "morvex/store/store.h"
#include "morvex/testing.h"
#include "mxl/mxl_attribute_type.h"
#include "mxl/mxl_hyperlink.h"
#include "mxl/mxl_hyperlink_type.h"
#include "mxl/mxl_branch_type.h"
#include "mxl/mxl_element_type.h"
#include "mxl/mxl_label_type.h"
#include "mxl/mxl_type_managers.h"
#include "mxl/mxl_value.h"
#include "mxl/mxl_vob_tag.h"
#include "mxl_test_host.h"

namespace {

using mxl_test::store;
using mxl_test::text_of;

// The VOB has to be in the store before the handle is built, because the handle is made from the
// tag alone. Each caller passes a tag of its own, so types made by one test never show up in the
// listings of another. The check is an EXPECT since a gtest ASSERT cannot be used in a function
// that returns a value; after a failure the handle is still returned.
MXL_Vob fresh_vob(const char* tag) {
    store().create_vob(tag, "type managers");
    GCL_Status status;
    MXL_Vob vob(status, MXL_VobTag(status, GCL_String(tag)));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    return vob;
}

MXL_ObjSelector selector(const std::string& text) {
    GCL_Status status;
    MXL_ObjSelector made(status, GCL_String(text.c_str()));
    EXPECT_EQ(status.code(), 0) << text << ": " << text_of(status);
    return made;
}

// Counts cover what was recorded since the last clear, so the tests clear right before the step
// they measure.
std::size_t calls(const char* name) { return morvex_test_call_count(name); }

TEST(TypeManagers, LabelTypesListedInBatchesWithoutObsoleteOnes) {
    MXL_Vob vob = fresh_vob("\\tm-labels");
    MXL_LabelTypeManager* labels = vob.rep()->label_manager();
    GCL_Status status;
    GCL_HandleList listed;
    // The number of open cursors is compared with this starting value rather than with zero, so
    // cursors held elsewhere in the process do not matter.
    const std::size_t open_before = morvex_test_open_cursors();
    morvex_test_record_calls(1);
    morvex_test_clear_calls();
    labels->list_types(status, listed, false);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(listed.Length(), 0u);
    // Even an empty VOB costs one call, the one that reports the end.
    EXPECT_EQ(calls("vob_ob_next_objs"), 1u);

    // 33 is one more than a batch of 32, which forces the listing to fetch a second batch. With 32
    // or fewer types the step from one batch to the next would go untested.
    for (int i = 0; i < 33; ++i) {
        MXL_LabelType made;
        labels->create_type(status, selector("lbtype:L" + std::to_string(i) + "@vob:\\tm-labels"), 1, 0, 0,
                            GCL_String("a label"), made);
        ASSERT_EQ(status.code(), 0) << text_of(status);
        ASSERT_FALSE(made.is_null());
    }
    // L2 is marked obsolete directly in the store, not through the label manager. The result of
    // find_named is dereferenced without a check, so this must stay after the loop that creates L0
    // to L32.
    store().vob("\\tm-labels").set_obsolete(*store().vob("\\tm-labels").find_named(morvex::kMtLabelType, "L2"), true,
                                             morvex::EventInfo::current());
    morvex_test_clear_calls();
    labels->list_types(status, listed, true);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(listed.Length(), 33u);
    EXPECT_EQ(calls("vob_ob_next_objs"), 3u);   // 32, 1, then the end
    // The same list is passed again while it still holds 33 entries. The expected length is 33 - 1
    // = 32 and not 65, so list_types replaces the old content instead of appending to it.
    labels->list_types(status, listed, false);
    EXPECT_EQ(listed.Length(), 32u);
    for (unsigned i = 0; i < listed.Length(); ++i) {
        GCL_String name;
        listed.get<MXL_LabelType>(i).get_name(status, name);
        EXPECT_STRNE(name.c_str(), "L2");
    }
    morvex_test_record_calls(0);
    // Three listings have run by now: one empty, one with and one without obsolete types. Each
    // must have closed its cursor for the count to be back at the start.
    EXPECT_EQ(morvex_test_open_cursors(), open_before);

    // A listing that fails half-way closes the cursor it opened.
    morvex_test_fail_call("vob_obj_get_mtype", TBS_ST_NOT_FOUND, 3);
    labels->list_types(status, listed, true);
    morvex_test_clear_faults();
    EXPECT_EQ(status.code(), TBS_ST_NOT_FOUND);
    EXPECT_EQ(morvex_test_open_cursors(), open_before);
}

// Reads the entries through the common MXL_TypeObj handle, so one helper serves the five families.
// The result is a set, so the order of a listing plays no part in the comparison.
std::set<std::string> names_of(const GCL_HandleList& types) {
    std::set<std::string> names;
    for (unsigned i = 0; i < types.Length(); ++i) names.insert(types.get<MXL_TypeObj>(i).name().c_str());
    return names;
}

TEST(TypeManagers, EachFamilyListsItsOwnKindOfType) {
    MXL_Vob vob = fresh_vob("\\tm-families");
    MXL_VobRep* body = vob.rep();
    // The managers have different classes, so each case wraps its call in a function of one common
    // signature. The lambdas refer to body by reference and are valid only while vob and body
    // live.
    struct Case {
        const char* family;
        std::function<void(GCL_Status&, GCL_HandleList&)> list;
        std::set<std::string> predefined;
    };
    const Case cases[] = {
        {"element", [&](GCL_Status& s, GCL_HandleList& o) { body->element_manager()->list_types(s, o, true); },
         {"directory", "file", "text_file"}},
        {"branch", [&](GCL_Status& s, GCL_HandleList& o) { body->branch_manager()->list_types(s, o, true); },
         {"main"}},
        {"hyperlink", [&](GCL_Status& s, GCL_HandleList& o) { body->hyperlink_manager()->list_types(s, o, true); },
         {"GuardLink", "Merge"}},
        {"label", [&](GCL_Status& s, GCL_HandleList& o) { body->label_manager()->list_types(s, o, true); }, {}},
        {"attribute", [&](GCL_Status& s, GCL_HandleList& o) { body->attribute_manager()->list_types(s, o, true); },
         {}},
    };
    // Status and list are made anew for each family, so neither a failure nor entries carry over
    // from the case before.
    for (const Case& c : cases) {
        GCL_Status status;
        GCL_HandleList listed;
        c.list(status, listed);
        EXPECT_EQ(status.code(), 0) << c.family << ": " << text_of(status);
        EXPECT_EQ(names_of(listed), c.predefined) << c.family;
    }
}

TEST(TypeManagers, CreateRefusesANameOfAnotherFamilyAndDeletes) {
    MXL_Vob vob = fresh_vob("\\tm-kinds");
    GCL_Status status;
    morvex_test_record_calls(1);
    morvex_test_clear_calls();
    MXL_LabelType kept;
    // The selector itself parses well, which the helper checks; it is the label manager that turns
    // down the brtype kind. The count of zero creations below shows that this happens before the
    // platform is asked to create.
    vob.rep()->label_manager()->create_type(status, selector("brtype:rel@vob:\\tm-kinds"), 1, 0, 0, GCL_String(""),
                                            kept);
    EXPECT_EQ(status.code(), 1072);
    EXPECT_NE(text_of(status).find("Object selector has invalid type: \"brtype:rel@vob:\\tm-kinds\"."),
              std::string::npos)
        << text_of(status);
    EXPECT_EQ(calls("vob_lbtype_create"), 0u);
    EXPECT_TRUE(kept.is_null());
    morvex_test_record_calls(0);

    // A branch type, an element type below "file", an attribute type with a
    // value description and a hyperlink type that its links may carry.
    MXL_BranchType branch;
    // The status still holds 1072 from the refused creation, yet this call is expected to end with
    // 0. A type manager's create_type therefore does not stop on a failure left in the status,
    // unlike create_hyperlink in the last test.
    vob.rep()->branch_manager()->create_type(status, selector("brtype:rel@vob:\\tm-kinds"), 1, 0, GCL_String("b"),
                                             branch);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    // The checks below read the store's own records, so they show what really arrived there and
    // not just what the handles report.
    morvex::Vob& v = store().vob("\\tm-kinds");
    dbid_t file_type = *v.find_named(morvex::kMtElementType, "file");
    MXL_ElementType element;
    vob.rep()->element_manager()->create_type(status, selector("eltype:source@vob:\\tm-kinds"), GCL_String(""),
                                              file_type, 0, true, GCL_String("e"), element);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(v.type(element.dbid())->supertype, file_type);
    EXPECT_TRUE(v.type(element.dbid())->ptime);

    GCL_HandleList no_values;
    // The two flags say that a bound is included, while the store keeps the opposite. "1" with
    // true becomes lower_exclusive false and "9" with false becomes upper_exclusive true, so the
    // range is 1 <= x < 9 and the default 5 lies inside it.
    MXL_AttributeTypeInfo info(1, "5", "1", true, "9", false, no_values);
    MXL_AttributeType attribute;
    vob.rep()->attribute_manager()->create_type(status, selector("attype:Size@vob:\\tm-kinds"), 1, 0, 0, info,
                                                GCL_String("a"), attribute);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    auto def = v.type(attribute.dbid())->attribute;
    EXPECT_EQ(def.value_kind, 1);
    EXPECT_EQ(def.default_value, "5");
    EXPECT_FALSE(def.lower_exclusive);
    EXPECT_TRUE(def.upper_exclusive);

    // The attribute type must exist before the link type that carries it, because the link type's
    // record keeps the dbids of the carried types.
    GCL_HandleList carried;
    carried.append(attribute);
    MXL_HyperlinkType link_type;
    vob.rep()->hyperlink_manager()->create_type(status, selector("hltype:Fixes@vob:\\tm-kinds"), 1, 2, 0, 1,
                                                carried, GCL_String("h"), link_type);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(v.type(link_type.dbid())->attribute_types, std::vector<morvex::Dbid>{attribute.dbid()});

    // A platform failure leaves out as it was.
    MXL_BranchType again = branch;
    // The name rel was taken by the first branch type above. The handle again starts as a copy of
    // branch, so a creation that cleared it on failure would be noticed as well.
    vob.rep()->branch_manager()->create_type(status, selector("brtype:rel@vob:\\tm-kinds"), 1, 0, GCL_String(""),
                                             again);
    EXPECT_EQ(status.code(), TBS_ST_DUPLICATE);
    EXPECT_TRUE(again == branch);

    vob.rep()->branch_manager()->delete_type(status, branch, false, GCL_String("gone"));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_FALSE(v.find_named(morvex::kMtBranchType, "rel"));
}

// Three links are made around a: a to a text, b to a, and a to b. The counts further down follow
// from this: a is the from-end of two and the to-end of one.
TEST(HyperlinkManager, CreatesListsAndDeletesHyperlinks) {
    MXL_Vob vob = fresh_vob("\\tm-links");
    morvex::Vob& v = store().vob("\\tm-links");
    auto event = morvex::EventInfo::current();
    dbid_t a = v.create_element("a.c", false, "text_file", "a", event);
    dbid_t b = v.create_element("b.c", false, "text_file", "b", event);
    GCL_Status status;
    MXL_HyperlinkManager* links = vob.rep()->hyperlink_manager();
    MXL_HyperlinkType type;
    links->create_type(status, selector("hltype:CrmRequest@vob:\\tm-links"), 1, 1, 0, 1, GCL_HandleList(),
                       GCL_String(""), type);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    MXL_VobObject from(status, vob, a), to(status, vob, b), none;

    // From a to a record's text; from b to a; from a to b.
    MXL_Hyperlink request, b_to_a, a_to_b;
    // The to-end is a text here, so the object handles for it stay null. The second text, SAMPL7,
    // is the one that to_text gives back below.
    links->create_hyperlink(status, type, from, GCL_String("defect"), GCL_String("SAMPL7"), none, none,
                            GCL_String(""), false, false, GCL_String(""), GCL_String(""), request);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    // In this form the to-end comes before the from-end, so the variable named from is the to-end
    // and the variable named to is the from-end. The check on from_object below confirms it by
    // expecting b.
    links->create_hyperlink(status, type, GCL_String(""), from, GCL_String(""), to, GCL_String(""), false, false,
                            GCL_String(""), GCL_String(""), b_to_a);   // the short form: from b to a
    ASSERT_EQ(status.code(), 0) << text_of(status);
    links->create_hyperlink(status, type, from, GCL_String(""), GCL_String(""), to, none, GCL_String(""), false,
                            false, GCL_String(""), GCL_String(""), a_to_b);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    GCL_String text;
    request.to_text(status, text);
    EXPECT_STREQ(text.c_str(), "SAMPL7");
    MXL_VobObject end;
    b_to_a.from_object(status, end);
    EXPECT_EQ(end.dbid(), b);

    // Direction 0: where a is the from-end first, then the to-end.
    GCL_HandleList listed;
    links->list_object_hyperlinks(status, listed, from, 0);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    ASSERT_EQ(listed.Length(), 3u);
    MXL_Hyperlink first, last;
    // The entries are composites, and the link has to be taken out of each. Entry 0 is request and
    // entry 2 is b_to_a, although b_to_a was created second: links with a as from-end come first.
    listed.get<MXL_HyperlinkComposite>(0).hyperlink(status, first);
    listed.get<MXL_HyperlinkComposite>(2).hyperlink(status, last);
    EXPECT_EQ(first.dbid(), request.dbid());
    EXPECT_EQ(last.dbid(), b_to_a.dbid());

    // Direction 2 asks only for the to-end.
    morvex_test_record_calls(1);
    morvex_test_clear_calls();
    links->list_object_hyperlinks(status, listed, from, type, 2);
    EXPECT_EQ(listed.Length(), 1u);
    EXPECT_EQ(calls("vob_obj_next_hlinks"), 2u);   // one delivering, one ending

    // A creation handed a failed status makes no platform call.
    GCL_Status failed(TBS_ST_NOT_FOUND);
    MXL_Hyperlink untouched;
    morvex_test_clear_calls();
    // The assignment inside the argument list hands over status itself, already holding the
    // failure. The same code must still be there afterwards.
    links->create_hyperlink(status = failed, type, from, GCL_String(""), GCL_String(""), to, none, GCL_String(""),
                            false, false, GCL_String(""), GCL_String(""), untouched);
    EXPECT_EQ(status.code(), TBS_ST_NOT_FOUND);
    EXPECT_EQ(calls("vob_hlink_create"), 0u);
    EXPECT_TRUE(untouched.is_null());
    morvex_test_record_calls(0);

    // An object of another VOB is refused rather than looked up by its dbid here.
    MXL_Vob other = fresh_vob("\\tm-links-other");
    // The dbid of a is paired with the other VOB on purpose. The list still holds one entry from
    // the step before, so the length of 0 below shows that a refusal also empties the list.
    MXL_VobObject stranger(status, other, a);
    links->list_object_hyperlinks(status, listed, stranger, 0);
    EXPECT_EQ(status.code(), 1001);
    EXPECT_EQ(listed.Length(), 0u);

    links->delete_hyperlink(status, request, GCL_String("unlinked"));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    // Direction 1 asks for links with a as the from-end. There were two, request and a_to_b, so
    // one is left after the deletion.
    links->list_object_hyperlinks(status, listed, from, 1);
    EXPECT_EQ(listed.Length(), 1u);
}

}  // namespace
