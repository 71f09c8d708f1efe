// Type calls: the listing protocol of supertypes and attribute types, type
// managers, renaming, and redefinitions that change all or nothing.
#include "morvex/vob_type.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/testing.h"
#include "morvex/vob_mgr.h"
#include "tvmx_test/temp_host.h"

namespace {

using namespace morvex;

// The fixture makes ten attribute types, a hyperlink type that uses all of them, and an element
// type derived from the built-in text_file, so the tests have both inheritance and a long
// attribute list to work on. Changes go through the C functions, and their effect is read from the
// store by stored(). Most tests pair an accepted call with refused ones and compare the record
// before and after, because a refused change must leave nothing behind.
class TypeCalls : public ::testing::Test {
protected:
    void SetUp() override {
        Host(host_.root()).init();
        api::reset_store();
        auto& s = api::store();
        s.create_vob("\\types", "");
        Vob& v = s.vob("\\types");
        auto ev = EventInfo::current();
        // A new VOB already has these element types. They are dereferenced without a check, so the
        // setup relies on both being present.
        file_ = *v.find_named(kMtElementType, "file");
        text_file_ = *v.find_named(kMtElementType, "text_file");
        for (int i = 0; i < 10; ++i) {
            TypeRecord a;
            a.object.mtype = kMtAttributeType;
            a.object.name = "A" + std::to_string(i);
            attypes_.push_back(v.create_type(a, ev));
        }
        TypeRecord h;
        h.object.mtype = kMtHyperlinkType;
        h.object.name = "Tracked";
        h.attribute_types = attypes_;
        // A later redefinition passes 3 for this value and expects to find the 2 set here again.
        h.globalness = 2;
        hltype_ = v.create_type(h, ev);
        TypeRecord c;
        c.object.mtype = kMtElementType;
        c.object.name = "c_source";
        c.supertype = text_file_;
        c_source_ = v.create_type(c, ev);
        ASSERT_EQ(vob_resolve_vob("\\types", 0, &vob_), 0);
    }
    void TearDown() override { api::reset_store(); }

    // Returns a copy, so a record taken before a call can be compared with one taken after it. The
    // dbid must name an existing type, since the result is dereferenced unchecked.
    TypeRecord stored(Dbid dbid) { return *api::store().vob("\\types").type(dbid); }

    tvmx_test::TempHost host_;
    vob_t vob_ = 0;
    Dbid file_ = 0, text_file_ = 0, hltype_ = 0, c_source_ = 0;
    std::vector<Dbid> attypes_;
};

TEST_F(TypeCalls, ListingsFollowTheProtocol) {
    std::size_t open_before = morvex_test_open_cursors();
    vob_cursor_t cursor = 0;
    dbid_t found[4] = {};
    int count = -1;
    // Only the direct supertype is listed. It fills the buffer of one, and the end still takes a
    // second call that delivers nothing.
    ASSERT_EQ(vob_type_next_supertypes(vob_, c_source_, &cursor, 1, found, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(found[0], text_file_);
    EXPECT_NE(cursor, 0u);
    ASSERT_EQ(vob_type_next_supertypes(vob_, c_source_, &cursor, 1, found, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(cursor, 0u);
    // A type without supertype ends at once.
    ASSERT_EQ(vob_type_next_supertypes(vob_, file_, &cursor, 1, found, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(cursor, 0u);
    // The call takes element types only. The hyperlink type exists, but for this call it counts as
    // not found.
    EXPECT_EQ(vob_type_next_supertypes(vob_, hltype_, &cursor, 1, found, &count), TBS_ST_NOT_FOUND);

    std::vector<int> counts;
    std::vector<dbid_t> listed;
    do {
        ASSERT_EQ(vob_type_next_attr_types(vob_, hltype_, &cursor, 4, found, &count), 0);
        counts.push_back(count);
        listed.insert(listed.end(), found, found + count);
    } while (cursor != 0 && counts.size() < 10);
    // Ten attribute types in batches of four give 4, 4 and 2, then the empty call that sets the
    // cursor to 0.
    EXPECT_EQ(counts, (std::vector<int>{4, 4, 2, 0}));
    EXPECT_EQ(std::vector<Dbid>(listed.begin(), listed.end()), attypes_);
    EXPECT_EQ(morvex_test_open_cursors(), open_before);
}

TEST_F(TypeCalls, TypeManagers) {
    dbid_t owner = -1;
    char name[64];
    // c_source has no manager of its own, so the name comes from its supertype, and owner tells
    // which type supplied it.
    ASSERT_EQ(vob_type_find_mgr_name(vob_, c_source_, &owner, sizeof name, name), 0);
    EXPECT_STREQ(name, "text_file_delta");
    EXPECT_EQ(owner, text_file_);
    ASSERT_EQ(vob_type_find_mgr_name(vob_, file_, &owner, sizeof name, name), 0);
    // Having no manager is a valid answer: the call succeeds with an empty name and owner 0,
    // overwriting the values from before.
    EXPECT_STREQ(name, "");
    EXPECT_EQ(owner, 0);
    char small[8];
    // The name takes 15 characters and a terminator, so eight bytes are too few, and the buffer is
    // emptied instead of holding part of it.
    EXPECT_EQ(vob_type_find_mgr_name(vob_, c_source_, &owner, sizeof small, small), TBS_ST_ERROR);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(vob_type_find_mgr_name(vob_, hltype_, &owner, sizeof name, name), TBS_ST_NOT_FOUND);
}

TEST_F(TypeCalls, EveryTypeIsItsOwnGlobalDefinition) {
    vob_t global_vob = 0;
    dbid_t global_type = 0;
    ASSERT_EQ(vob_type_find_gtype(vob_, hltype_, &global_vob, &global_type), 0);
    EXPECT_EQ(global_vob, vob_);
    EXPECT_EQ(global_type, hltype_);
    dbid_t root = 0;
    ASSERT_EQ(vob_ob_get_wk_obj(vob_, 2, &root), 0);
    EXPECT_EQ(vob_type_find_gtype(vob_, root, &global_vob, &global_type), TBS_ST_NOT_FOUND);   // no type
    EXPECT_EQ(vob_type_find_gtype(vob_, hltype_, nullptr, &global_type), TBS_ST_ERROR);
}

TEST_F(TypeCalls, Rename) {
    vob_event_info_t event{};
    EXPECT_EQ(vob_obj_set_name(vob_, hltype_, 0, "Renamed", nullptr, &event, 0, 0), 0);
    EXPECT_EQ(stored(hltype_).name(), "Renamed");
    // The test creates no type called Merge. The name is taken because a new VOB already has a
    // hyperlink type with it.
    EXPECT_EQ(vob_obj_set_name(vob_, hltype_, 0, "Merge", nullptr, &event, 0, 0), TBS_ST_DUPLICATE);
    EXPECT_EQ(vob_obj_set_name(vob_, hltype_, 0, "bad name", nullptr, &event, 0, 0), TBS_ST_BAD_NAME);
    EXPECT_EQ(stored(hltype_).name(), "Renamed");
}

// The who, where and when of the caller's event record are what the change
// records; what the record leaves empty is the current one.
TEST_F(TypeCalls, ChangesRecordTheCallersEvent) {
    char user[] = "builder", host[] = "buildhost", comment[] = "from the nightly run";
    vob_event_info_t event{};
    // The other fields of the event record stay zero. The group is one of them, which is why the
    // check below expects the current group.
    event.time[0] = 1700000000u;
    event.user = user;
    event.host = host;
    event.comment = comment;
    ASSERT_EQ(vob_obj_set_name(vob_, hltype_, 0, "Renamed", nullptr, &event, 0, 0), 0);
    dbid_t label = 0;
    ASSERT_EQ(vob_lbtype_create(vob_, "RELEASE", 0, 0, 0, 0, nullptr, &event, &label), 0);

    Vob& v = api::store().vob("\\types");
    // A rename is recorded as a modification of the type, a creation as its own kind of event.
    // Both must carry the caller's data.
    const std::pair<Dbid, int> changes[] = {{hltype_, kEvModify}, {label, kEvCreate}};
    for (auto [object, kind] : changes) {
        SCOPED_TRACE(kind);
        auto recorded = v.find_event(object, kind);
        // Stops the test before the empty result of a failed search is dereferenced.
        ASSERT_TRUE(recorded);
        EXPECT_EQ(recorded->info.time, 1700000000);
        EXPECT_EQ(recorded->info.user, "builder");
        EXPECT_EQ(recorded->info.host, "buildhost");
        EXPECT_EQ(recorded->info.group, EventInfo::current().group);
        EXPECT_EQ(recorded->info.comment, "from the nightly run");
    }
}

// A type is deleted only through its own family's call.
TEST_F(TypeCalls, DeletionsTakeOnlyTheirOwnKindOfType) {
    vob_event_info_t event{};
    // Each case pairs a label with a ready call, so deletions with different functions go through
    // the same check. The calls capture by reference and must run while the fixture and the event
    // exist.
    struct Case { const char* what; std::function<int()> call; };
    const Case refused[] = {
        {"hyperlink type as label type", [&] { return vob_lbtype_delete(vob_, hltype_, 0, nullptr, &event); }},
        {"element type as branch type", [&] { return vob_brtype_delete(vob_, c_source_, 0, nullptr, &event); }},
        {"no object", [&] { return vob_attype_delete(vob_, 999999, 0, nullptr, &event); }},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), TBS_ST_NOT_FOUND);
    }
    // Both types must survive the refused deletions. Only then does the matching call remove the
    // hyperlink type, after which looking it up gives an empty result.
    EXPECT_EQ(stored(hltype_).name(), "Tracked");
    EXPECT_EQ(stored(c_source_).name(), "c_source");
    EXPECT_EQ(vob_hltype_delete(vob_, hltype_, 0, nullptr, &event), 0);
    EXPECT_FALSE(api::store().vob("\\types").type(hltype_));
}

TEST_F(TypeCalls, RedefinitionsChangeAllOrNothing) {
    vob_event_info_t event{};
    // Globalness 3 keeps the stored one.
    dbid_t two[] = {attypes_[3], attypes_[1]};
    // The given list replaces the stored one as a whole: ten attribute types become two, in the
    // order passed and not sorted by dbid.
    ASSERT_EQ(vob_hltype_redefine(vob_, hltype_, 1, 2, 3, 0, 1, two, 2, nullptr, &event), 0);
    TypeRecord after = stored(hltype_);
    EXPECT_EQ(after.globalness, 2);
    EXPECT_EQ(after.master_kind, 1);
    EXPECT_EQ(after.attribute_types, (std::vector<Dbid>{attypes_[3], attypes_[1]}));

    // The lambdas only store the calls. They run in the loop below, after the record to compare
    // with has been taken.
    struct Bad { const char* what; int code; std::function<int()> call; };
    // The dbid of an element type, which exists in the VOB but is no attribute type. It shows that
    // the kind of each listed object is checked and not only its presence.
    dbid_t not_attype[] = {c_source_};
    // The first case also passes an empty attribute list, so a call that stored the list before
    // checking the occurrence would show up as lost entries. In the third, c_source already
    // derives from text_file, so making it the supertype of text_file would close a loop.
    const Bad bad[] = {
        {"occurrence out of range", TBS_ST_ERROR,
         [&] { return vob_hltype_redefine(vob_, hltype_, 7, 2, 3, 0, 0, nullptr, 0, nullptr, &event); }},
        {"not an attribute type", TBS_ST_NOT_FOUND,
         [&] { return vob_hltype_redefine(vob_, hltype_, 0, 0, 0, 0, 0, not_attype, 1, nullptr, &event); }},
        {"supertype cycle", TBS_ST_ERROR,
         [&] { return vob_eltype_redefine(vob_, text_file_, nullptr, c_source_, 3, 0, 0, 0, 1, 0, nullptr, &event); }},
        {"wrong kind of type", TBS_ST_NOT_FOUND,
         [&] { return vob_brtype_redefine(vob_, hltype_, 1, 3, 0, nullptr, &event); }},
    };
    for (const Bad& b : bad) {
        // Taken anew for each case, so a change left behind by one refused call is reported under
        // that case's label.
        TypeRecord hl = stored(hltype_), tf = stored(text_file_);
        EXPECT_EQ(b.call(), b.code) << b.what;
        EXPECT_EQ(stored(hltype_).attribute_types, hl.attribute_types) << b.what;
        EXPECT_EQ(stored(hltype_).from_occurs, hl.from_occurs) << b.what;
        EXPECT_EQ(stored(text_file_).supertype, tf.supertype) << b.what;
        EXPECT_EQ(stored(text_file_).ptime, tf.ptime) << b.what;
    }

    // A NULL manager drops the type's own one.
    ASSERT_EQ(vob_eltype_redefine(vob_, text_file_, nullptr, file_, 3, 0, 0, 0, 1, 2, nullptr, &event), 0);
    // The inherited manager that c_source shows in the other test is stored on text_file itself,
    // so an empty string here means it was really removed.
    EXPECT_EQ(stored(text_file_).manager, "");
    EXPECT_TRUE(stored(text_file_).ptime);
    EXPECT_EQ(stored(text_file_).merge_type, 2);
}

// A description that counts enumerated values it does not carry is refused
// by creation and redefinition alike, and nothing changes.
TEST_F(TypeCalls, DescriptionsWithoutTheirEnumeratedValuesAreRefused) {
    // Zeroing the description leaves its pointer to the values null while the count says two.
    // Reading by the count alone would follow that null pointer.
    vob_attype_vinfo_t hollow{};
    hollow.kind = 4;
    // The count alone makes the description invalid. The checks compare both the list and the
    // value kind, so neither may be written before the refusal.
    hollow.enum_count = 2;
    vob_event_info_t event{};
    dbid_t made = 0;
    EXPECT_EQ(vob_attype_create(vob_, "Hollow", 0, 0, 0, 0, &hollow, nullptr, &event, &made), TBS_ST_ERROR);
    EXPECT_FALSE(api::store().vob("\\types").find_type(kMtAttributeType, "Hollow"));
    TypeRecord before = stored(attypes_[0]);
    EXPECT_EQ(vob_attype_redefine(vob_, attypes_[0], 0, 3, 0, 0, &hollow, nullptr, &event), TBS_ST_ERROR);
    EXPECT_EQ(stored(attypes_[0]).attribute.enum_values, before.attribute.enum_values);
    EXPECT_EQ(stored(attypes_[0]).attribute.value_kind, before.attribute.value_kind);
}

TEST_F(TypeCalls, AttributeTypeDescriptionsReadBackQuotedStrings) {
    Vob& v = api::store().vob("\\types");
    TypeRecord s;
    s.object.mtype = kMtAttributeType;
    s.object.name = "State";
    // A starting default that differs from the new one, so the check after the redefinition cannot
    // pass on the old value.
    s.attribute.default_value = "open";
    dbid_t state = v.create_type(s, EventInfo::current());

    // Quoted values lose their outer quotes and one level of backslashes: the characters
    // "back\\slash" are stored as back\slash. A value without quotes is taken as it is, and a pair
    // of quotes alone gives an empty string, which still counts as a value.
    const char* values[] = {"\"say \\\"hi\\\"\"", "\"back\\\\slash\"", "plain", "\"\""};
    vob_attype_vinfo_t* info = nullptr;
    ASSERT_EQ(vob_attype_strs_to_vinfo("string", "\"the \\\"default\\\"\"", nullptr, 0, nullptr, 0, values, 4, 1, &info),
              0);
    vob_event_info_t event{};
    ASSERT_EQ(vob_attype_redefine(vob_, state, 0, 3, 0, 0, info, nullptr, &event), 0);
    // The description is freed before the stored record is read, so the type must have its own
    // copy of the strings.
    vob_attype_free_vinfo(info);
    TypeRecord after = stored(state);
    EXPECT_EQ(after.attribute.default_value, std::optional<std::string>("the \"default\""));
    EXPECT_EQ(after.attribute.enum_values, (std::vector<std::string>{"say \"hi\"", "back\\slash", "plain", ""}));

    vob_attype_vinfo_t* read = nullptr;
    ASSERT_EQ(vob_attype_get_info(vob_, state, 1, &read), 0);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->kind, 4);
    // An assertion and not an expectation, because the next line reads the first entry of the
    // array.
    ASSERT_EQ(read->enum_count, 4);
    EXPECT_STREQ(read->enum_values[0].text, "say \"hi\"");
    vob_attype_free_vinfo(read);
    EXPECT_EQ(vob_attype_get_info(vob_, hltype_, 1, &read), TBS_ST_NOT_FOUND);
    // The pointer still held the freed description when the failed call began. It has to come back
    // null, so that a caller who frees it on every path does not free the old one twice.
    EXPECT_EQ(read, nullptr);
}

// With the flag a string text that starts with a quote must be one whole
// quoted string; without it every text is the string itself.
TEST_F(TypeCalls, QuotedStringTextsAreReadWholeOrRefused) {
    struct Case {
        const char* text;
        int flag;
        const char* value;   // nullptr: refused
    };
    const Case cases[] = {
        {"\"x\" and \"y\"", 1, nullptr}, {"\"x\" and \"y\"", 0, "\"x\" and \"y\""},
        {"\"open", 1, nullptr},          {"\"end\\\"", 1, nullptr},
        {"\"", 1, nullptr},              {"\"\"", 1, ""},
        {"\"a\\b\"", 1, "a\\b"},         {"no \"quote\" first", 1, "no \"quote\" first"},
        {"\"wrapped\"", 0, "\"wrapped\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " flag " + std::to_string(c.flag));
        vob_attype_vinfo_t* info = nullptr;
        const char* values[] = {c.text};
        int rc = vob_attype_strs_to_vinfo("string", c.text, nullptr, 0, nullptr, 0, values, 1, c.flag, &info);
        if (!c.value) {
            EXPECT_EQ(rc, TBS_ST_ERROR);
            EXPECT_EQ(info, nullptr);
            continue;
        }
        ASSERT_EQ(rc, 0);
        EXPECT_STREQ(info->default_value->text, c.value);
        EXPECT_STREQ(info->enum_values[0].text, c.value);
        vob_attype_free_vinfo(info);
    }
}

}  // namespace
