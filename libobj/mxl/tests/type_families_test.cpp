// Branch, element, label and hyperlink types on a fresh host: lookups and
// meta-type tests, the element and hyperlink queries, redefinitions from
// update requests and printing.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "morvex/store/store.h"
#include "morvex/testing.h"
#include "mxl/mxl_attribute_type.h"
#include "mxl/mxl_branch_type.h"
#include "mxl/mxl_element_type.h"
#include "mxl/mxl_hyperlink_type.h"
#include "mxl/mxl_label_type.h"
#include "mxl/mxl_messages.h"
#include "mxl/mxl_vob_tag.h"
#include "mxl_test_host.h"

namespace {

using mxl_test::store;
using mxl_test::text_of;

// Differs from the tags of the other test files because all of them share one store.
const char* const kTag = "\\tf-proj";

// Dbids of the types that the tests look up. They are valid only after fixture() has filled them.
struct Fixture {
    MXL_Vob vob;
    dbid_t file = 0, text_file = 0;
    dbid_t c_source = 0;    // below text_file, inherits its manager
    dbid_t own_manager = 0; // below text_file, names its own manager
    dbid_t dev = 0;         // branch type
    dbid_t baseline = 0;    // label type
    dbid_t no_attributes = 0, ten_attributes = 0;   // hyperlink types
    // Named A0 to A9 in this order. The index doubles as the digit in the name, which the printing
    // test uses.
    std::vector<dbid_t> attribute_types;
};

// The comment ends up as the creation comment of the type, so a test that checks printed comments
// passes its own.
dbid_t make_type(morvex::Vob& v, morvex::TypeRecord t, const std::string& comment = "made for the test") {
    return v.create_type(t, morvex::EventInfo::current(comment));
}

// Sets just what identifies a type. The other settings keep their defaults, such as no supertype
// and an empty manager, and tests change what they need.
morvex::TypeRecord record(int mtype, const std::string& name) {
    morvex::TypeRecord t;
    t.object.mtype = mtype;
    t.object.name = name;
    return t;
}

// Built once, on the first call from inside a test, and shared from then on.
// RedefineBranchAndLabelTypes changes dev and baseline, so other tests should not count on their
// first occurrence or master kind. Tests that redefine element or hyperlink types make types of
// their own.
Fixture& fixture() {
    static Fixture* made = [] {
        auto* f = new Fixture;
        store().create_vob(kTag, "type families");
        morvex::Vob& v = store().vob(kTag);
        // The two element types are not made here: they come with the new VOB, and the dereference
        // depends on that.
        f->file = *v.find_named(morvex::kMtElementType, "file");
        f->text_file = *v.find_named(morvex::kMtElementType, "text_file");
        morvex::TypeRecord c = record(morvex::kMtElementType, "c_source");
        // No manager is set for this type, so a query has to climb to text_file to find one.
        c.supertype = f->text_file;
        c.merge_type = 3;
        f->c_source = make_type(v, c);
        morvex::TypeRecord own = record(morvex::kMtElementType, "own_manager");
        // The same supertype as c_source but a manager of its own, which makes the two a pair for
        // the inheritance tests.
        own.supertype = f->text_file;
        own.manager = "z_whole_copy";
        own.ptime = true;
        f->own_manager = make_type(v, own);
        morvex::TypeRecord dev = record(morvex::kMtBranchType, "dev");
        dev.occurs = 2;
        dev.globalness = 1;
        f->dev = make_type(v, dev);
        morvex::TypeRecord baseline = record(morvex::kMtLabelType, "BL");
        baseline.master_kind = 1;
        f->baseline = make_type(v, baseline);
        // The attribute types must exist before the hyperlink type HasTen, whose record lists
        // their dbids.
        for (int i = 0; i < 10; ++i)
            f->attribute_types.push_back(make_type(v, record(morvex::kMtAttributeType, "A" + std::to_string(i))));
        morvex::TypeRecord none = record(morvex::kMtHyperlinkType, "HasNone");
        // Two different values for the two ends, so a mix-up of from and to would be noticed.
        none.from_occurs = 1;
        none.to_occurs = 2;
        f->no_attributes = make_type(v, none, "Tavrel Integration");
        morvex::TypeRecord ten = record(morvex::kMtHyperlinkType, "HasTen");
        ten.attribute_types = f->attribute_types;
        f->ten_attributes = make_type(v, ten);
        GCL_Status status;
        f->vob = MXL_Vob(status, MXL_VobTag(status, GCL_String(kTag)));
        EXPECT_EQ(status.code(), 0) << text_of(status);
        return f;
    }();
    return *made;
}

// Returns a copy of the record as it is in the store now, so call it again after a redefinition.
// The dbid must belong to an existing type because the result of the lookup is dereferenced.
morvex::TypeRecord stored(dbid_t dbid) { return *store().vob(kTag).type(dbid); }

// Opens a type by dbid through the family's own handle class. A failed lookup is recorded as a
// test failure, but the handle is still returned.
template <class Handle>
Handle typed(dbid_t dbid) {
    GCL_Status status;
    Handle type(status, fixture().vob, dbid);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    return type;
}

// Taking the base handle lets one helper print any family, since the output is chosen by the body
// and not by the static type.
std::string printed(const GCL_HandleBase& handle) {
    std::ostringstream out;
    out << handle;
    return out.str();
}

// Moves on by one character after a match, so overlapping matches count as well: "aa" is found
// twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Counts platform calls within a scope. The destructor removes injected faults and stops the
// recording, also when an ASSERT leaves the test early. Scopes must not be nested, because the
// inner one would end the recording of the outer.
struct CallCounter {
    CallCounter() {
        morvex_test_record_calls(1);
        morvex_test_clear_calls();
    }
    ~CallCounter() {
        morvex_test_clear_faults();
        morvex_test_record_calls(0);
    }
    std::size_t operator()(const char* name) const { return morvex_test_call_count(name); }
};

// Runs the same checks over four families, with functions that hide the concrete handle class
// behind MXL_TypeObj.
TEST(TypeFamilies, LookupsAndMetaTypeTests) {
    const Fixture& f = fixture();
    struct Case {
        const char* family;
        std::function<MXL_TypeObj(GCL_Status&, dbid_t)> by_dbid;
        std::function<MXL_TypeObj(GCL_Status&, const MXL_ObjSelector&)> by_selector;
        dbid_t own;
        std::string selector;
        dbid_t other;    // an object of another meta-type
        int other_code;  // what the (VOB, dbid) form says about it
    };
    // Three families refuse a dbid of another meta-type in the (VOB, dbid) form. The hyperlink row
    // expects 0 because that form takes the branch type without an error, so there a wrong dbid
    // shows up only at the first query.
    const Case cases[] = {
        {"branch", [&](GCL_Status& s, dbid_t d) { return MXL_BranchType(s, f.vob, d); },
         [](GCL_Status& s, const MXL_ObjSelector& sel) { return MXL_BranchType(s, sel); }, f.dev, "brtype:dev",
         f.baseline, MXL_ST_WRONG_SELECTOR_KIND},
        {"element", [&](GCL_Status& s, dbid_t d) { return MXL_ElementType(s, f.vob, d); },
         [](GCL_Status& s, const MXL_ObjSelector& sel) { return MXL_ElementType(s, sel); }, f.c_source,
         "eltype:c_source", f.dev, MXL_ST_WRONG_SELECTOR_KIND},
        {"label", [&](GCL_Status& s, dbid_t d) { return MXL_LabelType(s, f.vob, d); },
         [](GCL_Status& s, const MXL_ObjSelector& sel) { return MXL_LabelType(s, sel); }, f.baseline, "lbtype:BL",
         f.dev, MXL_ST_WRONG_SELECTOR_KIND},
        {"hyperlink", [&](GCL_Status& s, dbid_t d) { return MXL_HyperlinkType(s, f.vob, d); },
         [](GCL_Status& s, const MXL_ObjSelector& sel) { return MXL_HyperlinkType(s, sel); }, f.ten_attributes,
         "hltype:HasTen", f.dev, 0},
    };
    for (const Case& c : cases) {
        GCL_Status status;
        MXL_TypeObj own = c.by_dbid(status, c.own);
        EXPECT_EQ(status.code(), 0) << c.family << ": " << text_of(status);
        MXL_TypeObj other = c.by_dbid(status, c.other);
        EXPECT_EQ(status.code(), c.other_code) << c.family;
        EXPECT_EQ(other.dbid(), c.other) << c.family;   // the body keeps what it was given
        // A selector used without a VOB handle must name the VOB itself, as in
        // "brtype:dev@\tf-proj".
        MXL_ObjSelector selector(status, GCL_String((c.selector + "@" + kTag).c_str()));
        MXL_TypeObj found = c.by_selector(status, selector);
        // The status may still carry the wrong-kind code from above, so the zero also shows that
        // it was reset.
        EXPECT_EQ(status.code(), 0) << c.family << ": " << text_of(status);
        EXPECT_EQ(found.dbid(), c.own) << c.family;
    }
    // Narrowing keeps only bodies of the family.
    GCL_Status status;
    // The fixture's label type serves as a body that belongs to one family and not to another.
    MXL_LabelType label(status, f.vob, f.baseline);
    EXPECT_EQ(MXL_BranchType(static_cast<const MXL_VobObject&>(label)).body(), nullptr);
    EXPECT_EQ(MXL_LabelType(static_cast<const MXL_VobObject&>(label)).body(), label.body());
    // This selector names no VOB, so the lookup takes it from the third argument.
    MXL_ObjSelector bare(status, GCL_String("brtype:dev"));
    MXL_BranchType with_vob(status, bare, f.vob);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(with_vob.dbid(), f.dev);
}

// Covers the inherited and the own manager, the end of the supertype chain and a failing platform
// call.
TEST(ElementType, Queries) {
    const Fixture& f = fixture();
    MXL_ElementType c_source = typed<MXL_ElementType>(f.c_source);
    GCL_Status status;
    GCL_String manager;
    bool inherited = false;
    // c_source has no manager, so the answer is that of the nearest supertype with one. text_file
    // supplies "text_file_delta", and the flag tells that it was not the type's own.
    c_source.type_manager(status, manager, inherited);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_STREQ(manager.c_str(), "text_file_delta");
    EXPECT_TRUE(inherited);
    // This overload gives the type that the manager was found on in place of a flag.
    MXL_ElementType owner;
    c_source.type_manager(status, manager, owner);
    EXPECT_EQ(owner.dbid(), f.text_file);
    // A manager named by the type itself ends the search at once, so that of text_file is not
    // considered.
    typed<MXL_ElementType>(f.own_manager).type_manager(status, manager, inherited);
    EXPECT_STREQ(manager.c_str(), "z_whole_copy");
    EXPECT_FALSE(inherited);

    MXL_ElementType super;
    c_source.supertype(status, super);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(super.dbid(), f.text_file);
    // file is the root of the chain, and having no supertype is reported as not found. Code that
    // climbs the chain must take this code as its end.
    typed<MXL_ElementType>(f.file).supertype(status, super);
    EXPECT_EQ(status.code(), MXL_ST_NOT_FOUND);

    // Preset to true so that the false expected below can come only from the read.
    bool keep_time = true;
    int merge = 0;
    c_source.ptime(status, keep_time);
    EXPECT_FALSE(keep_time);
    c_source.merge_type(status, merge);
    EXPECT_EQ(merge, 3);
    typed<MXL_ElementType>(f.own_manager).ptime(status, keep_time);
    EXPECT_TRUE(keep_time);

    morvex_test_fail_call("vob_type_find_mgr_name", TBS_ST_ERROR, 0);
    // On failure the manager is emptied and the old text does not survive. This differs from
    // getters such as from_occurs, which leave their output as it was.
    manager = GCL_String("stale");
    c_source.type_manager(status, manager);
    morvex_test_clear_faults();
    EXPECT_EQ(status.code(), TBS_ST_ERROR);
    EXPECT_STREQ(manager.c_str(), "");
}

// A redefinition sends a full set of settings, so what the update does not name has to come from
// the current type. These cases cover the settings where that is less simple: a manager that may
// be inherited and a supertype that may be missing.
TEST(ElementType, RedefineKeepsManagerOwnershipAndRootTypes) {
    const Fixture& f = fixture();
    morvex::Vob& v = store().vob(kTag);
    morvex::TypeRecord t = record(morvex::kMtElementType, "inheritor");
    t.supertype = f.text_file;
    // Types made for this test alone keep the shared fixture types as other tests expect them.
    dbid_t inheritor = make_type(v, t);
    GCL_Status status;

    // An inherited manager is not copied into the type: it keeps inheriting.
    MXL_ElementTypeUpdate keep_time;
    keep_time.set_ptime(true);
    // Goes to the rep's redefine directly and not through apply, so only the type part is
    // exercised.
    typed<MXL_ElementType>(inheritor).rep()->redefine(status, keep_time, GCL_String("ptime"));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_TRUE(stored(inheritor).ptime);
    // Writing the effective manager "text_file_delta" here would tie the type to it, and it would
    // no longer follow its supertype.
    EXPECT_EQ(stored(inheritor).manager, "");
    EXPECT_EQ(stored(inheritor).supertype, f.text_file);

    // An own manager stays; an empty one in the update makes the type inherit.
    t = record(morvex::kMtElementType, "owner");
    t.supertype = f.text_file;
    t.manager = "binary_delta";
    dbid_t owner = make_type(v, t);
    MXL_ElementTypeUpdate merge;
    // The update does not mention the manager, so the type's own has to be read and sent back
    // along with the new merge type.
    merge.set_merge_type(4);
    typed<MXL_ElementType>(owner).rep()->redefine(status, merge, GCL_String(""));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(stored(owner).manager, "binary_delta");
    EXPECT_EQ(stored(owner).merge_type, 4);
    MXL_ElementTypeUpdate no_manager;
    // A manager set to an empty text is not the same as one left unset: this removes the type's
    // own manager, while leaving it out keeps the current one.
    no_manager.set_type_manager(GCL_String(""));
    typed<MXL_ElementType>(owner).rep()->redefine(status, no_manager, GCL_String(""));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(stored(owner).manager, "");

    // A type without supertype can be redefined and stays without one.
    t = record(morvex::kMtElementType, "root_type");
    dbid_t root = make_type(v, t);
    // Looking for the supertype of a root type finds nothing, and the redefinition must go on all
    // the same.
    typed<MXL_ElementType>(root).rep()->redefine(status, keep_time, GCL_String(""));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_TRUE(stored(root).ptime);
    EXPECT_EQ(stored(root).supertype, 0);
    MXL_ElementTypeUpdate give_super;
    // A supertype can also be given later to a type that had none.
    give_super.set_supertype(f.file);
    typed<MXL_ElementType>(root).rep()->redefine(status, give_super, GCL_String(""));
    EXPECT_EQ(stored(root).supertype, f.file);
    // Set by the earlier redefinition and not named in this one, so it must have been carried
    // over.
    EXPECT_TRUE(stored(root).ptime);
}

TEST(TypeFamilies, RedefineBranchAndLabelTypes) {
    const Fixture& f = fixture();
    GCL_Status status;
    MXL_BranchTypeUpdate branch;
    // Changes the occurrence from 2 to 1, while the globalness is not named and must stay at 1.
    branch.set_occurs(1);
    typed<MXL_BranchType>(f.dev).apply(status, branch, GCL_String(""));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(stored(f.dev).occurs, 1);
    EXPECT_EQ(stored(f.dev).globalness, 1);   // "as is"

    MXL_LabelTypeUpdate label;
    // Two settings travel in one update, and both must arrive in a single redefinition.
    label.set_master_kind(2);
    label.set_globalness(2);
    typed<MXL_LabelType>(f.baseline).apply(status, label, GCL_String(""));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(stored(f.baseline).master_kind, 2);
    EXPECT_EQ(stored(f.baseline).globalness, 2);
}

// Each family goes through two updates: one that must not reach its redefine call, and one whose
// redefine call is made to fail.
TEST(TypeFamilies, UpdatesWithoutTypeChangesOnlyApplyTheObjectPart) {
    const Fixture& f = fixture();
    morvex::Vob& v = store().vob(kTag);
    struct Case {
        // Serves both to count the calls and to inject the fault, so it must be the platform's
        // exact function name.
        const char* redefine_call;
        std::function<void(GCL_Status&, const MXL_Update&)> apply;
        std::function<MXL_TypeObj()> handle;
    };
    // The updates overwrite creation comments, so each family gets a type of its own here.
    dbid_t branch = make_type(v, record(morvex::kMtBranchType, "frame_branch"));
    dbid_t label = make_type(v, record(morvex::kMtLabelType, "FRAME_LABEL"));
    dbid_t element = make_type(v, record(morvex::kMtElementType, "frame_element"));
    dbid_t hyperlink = make_type(v, record(morvex::kMtHyperlinkType, "FrameLink"));
    const Case cases[] = {
        {"vob_brtype_redefine",
         [&](GCL_Status& s, const MXL_Update& u) { typed<MXL_BranchType>(branch).apply(s, u, GCL_String("")); },
         [&] { return typed<MXL_BranchType>(branch); }},
        {"vob_lbtype_redefine",
         [&](GCL_Status& s, const MXL_Update& u) { typed<MXL_LabelType>(label).apply(s, u, GCL_String("")); },
         [&] { return typed<MXL_LabelType>(label); }},
        {"vob_eltype_redefine",
         [&](GCL_Status& s, const MXL_Update& u) { typed<MXL_ElementType>(element).apply(s, u, GCL_String("")); },
         [&] { return typed<MXL_ElementType>(element); }},
        {"vob_hltype_redefine",
         [&](GCL_Status& s, const MXL_Update& u) { typed<MXL_HyperlinkType>(hyperlink).apply(s, u, GCL_String("")); },
         [&] { return typed<MXL_HyperlinkType>(hyperlink); }},
    };
    (void)f;
    for (const Case& c : cases) {
        // Made anew for each family. Its destructor also removes the fault that is set further
        // down, which would otherwise still be there for later rounds.
        CallCounter calls;
        // A general type update and not one of the family's own, which apply must accept too.
        MXL_TypeObjUpdate update;
        // Applying an update does not rename the object, and a name alone does not count as a type
        // change.
        update.set_name(GCL_String("never_renamed"));
        update.set_comment(GCL_String((std::string("comment via ") + c.redefine_call).c_str()));
        // Starts with an old code, so the zero after the call shows that apply resets it.
        GCL_Status status(5);
        c.apply(status, update);
        EXPECT_EQ(status.code(), 0) << c.redefine_call << ": " << text_of(status);
        EXPECT_EQ(calls(c.redefine_call), 0u) << c.redefine_call;
        MXL_TypeObj type = c.handle();
        GCL_String comment;
        type.creation_comment(status, comment);
        EXPECT_EQ(std::string(comment.c_str()), std::string("comment via ") + c.redefine_call);
        EXPECT_NE(std::string(type.name().c_str()), "never_renamed");

        // A failing redefinition is reported, after the comment was applied.
        MXL_TypeObjUpdate change;
        // The globalness is a type-level setting, so this time the redefinition is tried.
        change.set_globalness(2);
        change.set_comment(GCL_String("second comment"));
        morvex_test_fail_call(c.redefine_call, TBS_ST_PERMISSION, 0);
        c.apply(status, change);
        // The code of the failed redefinition outlives the comment's success, so the caller learns
        // of it.
        EXPECT_EQ(status.code(), TBS_ST_PERMISSION) << c.redefine_call;
        type.creation_comment(status, comment);
        EXPECT_STREQ(comment.c_str(), "second comment");
    }
}

TEST(HyperlinkType, EndsAndAttributeTypes) {
    const Fixture& f = fixture();
    // Attribute types are read through a platform cursor. The number of open cursors is compared
    // with this starting value, so a cursor left open by the reads below would be noticed.
    std::size_t open_before = morvex_test_open_cursors();
    MXL_HyperlinkType none = typed<MXL_HyperlinkType>(f.no_attributes);
    GCL_Status status;
    int from = 0, to = 0;
    none.rep()->from_occurs(status, from);
    none.rep()->to_occurs(status, to);
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 2);

    GCL_HandleList types;
    typed<MXL_HyperlinkType>(f.ten_attributes).rep()->attribute_types(status, types);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    ASSERT_EQ(types.Length(), 10u);
    // The order of the stored list is kept, so index i must give the i-th attribute type.
    for (unsigned i = 0; i < types.Length(); ++i)
        EXPECT_EQ(types.get<MXL_AttributeType>(i).dbid(), f.attribute_types[i]) << i;
    EXPECT_EQ(morvex_test_open_cursors(), open_before);

    // Appends to what the list holds.
    none.rep()->attribute_types(status, types);
    EXPECT_EQ(types.Length(), 10u);

    int untouched = 9;
    // The constructor takes the label type without complaint, so the query is the first to fail.
    // The output then keeps its preset 9.
    MXL_HyperlinkType label_as_link(status, f.vob, f.baseline);
    label_as_link.rep()->from_occurs(status, untouched);
    EXPECT_EQ(status.code(), TBS_ST_NOT_FOUND);
    EXPECT_EQ(untouched, 9);
}

// The first redefinition does not name the attribute types and must keep all ten. The second names
// two and must replace the list.
TEST(HyperlinkType, RedefineKeepsEveryAttributeType) {
    const Fixture& f = fixture();
    morvex::Vob& v = store().vob(kTag);
    morvex::TypeRecord t = record(morvex::kMtHyperlinkType, "KeepAll");
    t.attribute_types = f.attribute_types;
    t.to_occurs = 3;
    dbid_t id = make_type(v, t);
    GCL_Status status;
    MXL_HyperlinkTypeUpdate master;
    master.set_master_kind(1);
    master.set_from_occurs(2);
    typed<MXL_HyperlinkType>(id).rep()->redefine(status, master, GCL_String(""));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    // Had the list not been read and sent back, changing the master kind would have lost the
    // attribute types.
    EXPECT_EQ(stored(id).attribute_types, f.attribute_types);
    EXPECT_EQ(stored(id).master_kind, 1);
    EXPECT_EQ(stored(id).from_occurs, 2);
    // The from end is changed and the to end is not, so 3 must have been carried over from the
    // current type.
    EXPECT_EQ(stored(id).to_occurs, 3);

    GCL_HandleList two;
    // Given out of creation order, so the check also shows that the list is stored in the order of
    // the update and is not sorted.
    two.append(typed<MXL_AttributeType>(f.attribute_types[7]));
    two.append(typed<MXL_AttributeType>(f.attribute_types[2]));
    MXL_HyperlinkTypeUpdate replace;
    replace.set_attribute_types(two);
    typed<MXL_HyperlinkType>(id).rep()->redefine(status, replace, GCL_String(""));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(stored(id).attribute_types, (std::vector<morvex::Dbid>{f.attribute_types[7], f.attribute_types[2]}));
}

// Checks the dumps by looking for single lines, and compares whole only the attribute section,
// which ends the hyperlink dump.
TEST(TypeFamilies, Printing) {
    const Fixture& f = fixture();
    std::string none = printed(typed<MXL_HyperlinkType>(f.no_attributes));
    for (const char* line : {"Name: HasNone\n", "Comments: Tavrel Integration\n", "From Occurs: VOB_OCCURS_VER_PER_ELEM\n",
                             "To Occurs: VOB_OCCURS_VER_PER_BRANCH\n"})
        EXPECT_NE(none.find(line), std::string::npos) << line << " in\n" << none;
    auto at = none.find("Attribute Types: ");
    ASSERT_NE(at, std::string::npos) << none;
    // Finds the start of the line with the label. If no newline comes before it, rfind gives npos,
    // and adding 1 wraps to 0, the start of the text.
    std::size_t line_start = none.rfind('\n', at) + 1;
    // What stands before the label is the indentation of the dump. It is taken from the output, so
    // the test does not fix its width.
    std::string outer(none, line_start, at - line_start);
    // The indentation is repeated before an entry, with one more blank. An empty list prints
    // "None" on the same line as the label.
    EXPECT_EQ(none.substr(at), "Attribute Types: " + outer + " None\n");

    std::string ten = printed(typed<MXL_HyperlinkType>(f.ten_attributes));
    at = ten.find("Attribute Types: ");
    ASSERT_NE(at, std::string::npos) << ten;
    line_start = ten.rfind('\n', at) + 1;
    outer = ten.substr(line_start, at - line_start);
    std::string expected = "Attribute Types: ";
    // With entries, each name goes on a line of its own after the same indentation, so the label
    // line ends after its blank.
    for (int i = 0; i < 10; ++i) expected += "\n" + outer + " A" + std::to_string(i);
    EXPECT_EQ(ten.substr(at), expected + "\n");

    // The element dump nests its supertypes' dumps down to the root type.
    std::string element = printed(typed<MXL_ElementType>(f.c_source));
    for (const char* line : {"Name: c_source\n", "Name: text_file\n", "Name: file\n", "Type Manager: text_file_delta\n",
                             "PTime: 0\n", "MergeType: 3\n", "Super Type: "})
        EXPECT_NE(element.find(line), std::string::npos) << line << " in\n" << element;
    // Three types are dumped: c_source, text_file and file. The first two print a "Super Type: "
    // label each, and file has no supertype, so it prints the error line. That gives two labels
    // and one error.
    EXPECT_EQ(count_of(element, "Super Type: "), 2u) << element;
    EXPECT_EQ(count_of(element, "ERROR: Failed to get Super Type.\n"), 1u) << element;
    // The dump goes from the type itself up to the root, so text_file must come before file.
    EXPECT_LT(element.find("Name: text_file\n"), element.find("Name: file\n"));

    std::string branch = printed(typed<MXL_BranchType>(f.dev));
    EXPECT_NE(branch.find("Name: dev\n"), std::string::npos) << branch;
    // dev was made with globalness 1, and the redefinition elsewhere in this file leaves that as
    // it is.
    EXPECT_NE(branch.find("Globalness: VOB_GLOBALNESS_GLOBAL\n"), std::string::npos) << branch;
    std::string label = printed(typed<MXL_LabelType>(f.baseline));
    EXPECT_NE(label.find("Name: BL\n"), std::string::npos) << label;

    // With the event unreadable the comment line turns into an error line and the dump goes on.
    morvex_test_fail_call("vob_obj_find_eventh", TBS_ST_ERROR, 0);
    // When the attribute types cannot be read, the section is left out altogether and is not shown
    // as "None", which would claim an empty list.
    morvex_test_fail_call("vob_type_next_attr_types", TBS_ST_ERROR, 0);
    std::string failing = printed(typed<MXL_HyperlinkType>(f.no_attributes));
    morvex_test_clear_faults();
    EXPECT_NE(failing.find("ERROR: Failed to get comments .\n"), std::string::npos) << failing;
    EXPECT_EQ(failing.find("Attribute Types:"), std::string::npos) << failing;
}

}  // namespace
