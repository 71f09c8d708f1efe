// Element, version and trigger-type calls: the listing protocol of trigger
// types and labels, pathname resolution and stripping, who may change a
// protection mode or a trigger type, and the trigger-type record.
#include "morvex/vob_elem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/testing.h"
#include "morvex/vob_trtype.h"
#include "tvmx_test/temp_host.h"

namespace {

using namespace morvex;

// Each test starts from a fresh store on a temporary host: one VOB, a view that selects the latest
// version on main, and one file element with three trigger types attached and three labels on its
// version. The tests call the C functions with the handle and dbids kept here, then compare the
// results with those members or look into api::store() for what a call really changed. The store
// is shared by all tests in the process, so it is reset both before and after each one.
class ElementCalls : public ::testing::Test {
protected:
    void SetUp() override {
        Host(host_.root()).init();
        api::reset_store();
        auto& s = api::store();
        s.create_vob("\\elems", "");
        s.views().create("elems-view", false, "element * /main/LATEST\n", {}, "");
        Vob& v = s.vob("\\elems");
        auto ev = EventInfo::current();
        file_ = v.create_element("a.c", false, "text_file", "0", ev);
        // The branch already holds version 0, so the version made next is \main\1. It is the
        // latest on main, which makes the plain view path in path_ resolve to version_.
        Dbid main = v.element(file_)->main_branch;
        version_ = v.create_version(main, "1", ev);
        // Both vectors are filled in creation order and the listings are compared with them
        // unsorted, so the order of attaching and labelling matters here.
        for (int i = 0; i < 3; ++i) {
            TypeRecord t;
            t.object.mtype = kMtTriggerType;
            t.object.name = "T" + std::to_string(i);
            triggers_.push_back(v.create_type(t, ev));
            v.attach_trigger(file_, triggers_.back(), ev);
            TypeRecord l;
            l.object.mtype = kMtLabelType;
            l.object.name = "L" + std::to_string(i);
            labels_.push_back(v.create_type(l, ev));
            v.add_label(version_, labels_.back(), false, ev);
        }
        ASSERT_EQ(vob_resolve_vob("\\elems", 0, &vob_), 0);
        path_ = (s.views().find("elems-view")->root / "elems" / "a.c").string();
    }
    void TearDown() override {
        // The environment belongs to the process, so a user or privilege left set would change who
        // the later tests run as.
        unsetenv("MORVEX_USER");
        unsetenv("MORVEX_PRIVILEGED");
        api::reset_store();
    }

    tvmx_test::TempHost host_;
    vob_t vob_ = 0;
    Dbid file_ = 0, version_ = 0;
    std::vector<Dbid> triggers_, labels_;
    std::string path_;
};

// Lists one entry a call: every call that delivers gives a non-zero cursor,
// the end is a call that delivers nothing and gives cursor 0.
template <class Next>
std::vector<dbid_t> list_one_by_one(Next&& next) {
    std::vector<dbid_t> out;
    vob_cursor_t cursor = 0;
    // The bound ends the loop even if a cursor is never set to 0. Three entries take four calls,
    // the last of which only reports the end.
    for (int calls = 0; calls < 10; ++calls) {
        dbid_t one = 0;
        // Starting at -1 shows whether the call wrote the count, since 0 is a valid answer.
        int count = -1;
        EXPECT_EQ(next(&cursor, &one, &count), 0);
        if (cursor == 0) {
            EXPECT_EQ(count, 0);
            break;
        }
        EXPECT_EQ(count, 1);
        out.push_back(one);
    }
    return out;
}

TEST_F(ElementCalls, ListingsFollowTheProtocol) {
    // Listings run to their end must release their cursors without a close call, so the number of
    // open cursors has to be the same afterwards.
    std::size_t open = morvex_test_open_cursors();
    auto attached = list_one_by_one([&](vob_cursor_t* c, dbid_t* one, int* count) {
        return vob_obj_next_triggers(vob_, file_, 1, c, 1, one, count);
    });
    EXPECT_EQ(attached, std::vector<dbid_t>(triggers_.begin(), triggers_.end()));
    auto labels = list_one_by_one([&](vob_cursor_t* c, dbid_t* one, int* count) {
        return vob_ver_next_labels(vob_, version_, c, 1, one, count);
    });
    EXPECT_EQ(labels, std::vector<dbid_t>(labels_.begin(), labels_.end()));
    EXPECT_EQ(morvex_test_open_cursors(), open);

    // None of the VOB's trigger types applies to every element: the listing ends at once.
    vob_cursor_t cursor = 0;
    dbid_t found[4];
    int count = -1;
    EXPECT_EQ(vob_obj_next_triggers(vob_, file_, 0, &cursor, 4, found, &count), 0);
    EXPECT_EQ(cursor, 0u);
    EXPECT_EQ(count, 0);
    // The empty listing left the cursor at 0, so it can be used again to start this one. An
    // unknown object is an error, unlike an object with no triggers.
    EXPECT_EQ(vob_obj_next_triggers(vob_, 987654, 1, &cursor, 4, found, &count), TBS_ST_NOT_FOUND);
}

TEST_F(ElementCalls, ResolvingAndStrippingPathnames) {
    vob_t vob = 0;
    dbid_t object = 0;
    // The version part does not get in the way: asked for an element, the call answers with the
    // element behind the extended pathname.
    EXPECT_EQ(vob_resolve_elem((path_ + "@@\\main\\0").c_str(), 0, &vob, &object), 0);
    EXPECT_EQ(object, file_);
    EXPECT_EQ(vob_resolve_ver(path_.c_str(), 0, &vob, &object), 0);
    EXPECT_EQ(object, version_);
    // A branch is not a version, so nothing matches, and the output is set to 0 instead of keeping
    // version_ from the call before.
    EXPECT_EQ(vob_resolve_ver((path_ + "@@\\main").c_str(), 0, &vob, &object), TBS_ST_NOT_FOUND);
    EXPECT_EQ(object, 0);
    EXPECT_EQ(vob_resolve_ver("\\elems\\a.c", 0, &vob, &object), TBS_ST_NOT_FOUND);   // no view selects here

    struct Case { const char* in; const char* out; };
    for (const Case& c : {Case{"a.c@@\\main\\3", "a.c"}, Case{"a.c", "a.c"}, Case{"@@", ""},
                          Case{"dir/a@b.c@@/main", "dir/a@b.c"}}) {
        std::string text = c.in;
        // The call edits the characters in place and cannot change the string's size, so the
        // result is compared as a C string, up to the first terminator.
        tbs_strip_ver_ext_chars(text.data());
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }

    // Eight bytes cannot hold the pathname. The buffer must come back as an empty string, not as a
    // shortened path that could name something else.
    char small[8];
    EXPECT_EQ(vob_obj_to_pname_flags(vob_, version_, "elems-view", 0, 770, sizeof small, small), TBS_ST_ERROR);
    EXPECT_STREQ(small, "");
}

TEST_F(ElementCalls, OnlyTheOwnerOrAPrivilegedUserChangesModesAndTriggerTypes) {
    setenv("MORVEX_PRIVILEGED", "0", 1);
    vob_trtype_info_t info{};
    // The record is read while the caller is still the owner. It is handed back unchanged below,
    // so those results depend on who calls and not on what is redefined.
    ASSERT_EQ(vob_trtype_get_info(vob_, triggers_[0], 1, &info), 0);
    setenv("MORVEX_USER", "someone_else", 1);
    EXPECT_EQ(vob_obj_protect(vob_, file_, 0, 0, 0, -1, -1, 07777, 0600, nullptr, nullptr), TBS_ST_PERMISSION);
    EXPECT_EQ(vob_trtype_redefine(vob_, triggers_[0], &info, nullptr, nullptr), TBS_ST_PERMISSION);
    setenv("MORVEX_PRIVILEGED", "1", 1);
    // With mask 07000 and mode 0600 the result is (0644 & ~07000) | (0600 & 07000) = 0644, so the
    // call succeeds without a visible change. With mask 07777 the same mode replaces every bit and
    // gives 0600.
    EXPECT_EQ(vob_obj_protect(vob_, file_, 0, 0, 0, -1, -1, 07000, 0600, nullptr, nullptr), 0);
    EXPECT_EQ(api::store().vob("\\elems").object(file_)->mode & 07777, 0644);   // only the masked bits change
    EXPECT_EQ(vob_obj_protect(vob_, file_, 0, 0, 0, -1, -1, 07777, 0600, nullptr, nullptr), 0);
    EXPECT_EQ(api::store().vob("\\elems").object(file_)->mode & 07777, 0600);
    EXPECT_EQ(vob_trtype_redefine(vob_, triggers_[0], &info, nullptr, nullptr), 0);
    // Freeing releases what the record points to and clears the pointer. The record itself is a
    // local variable and is used again for the next read.
    vob_trtype_free_info(&info);
    EXPECT_EQ(info.actions, nullptr);

    // Not a trigger type: nothing to read, nothing to free.
    EXPECT_EQ(vob_trtype_get_info(vob_, labels_[0], 1, &info), TBS_ST_ERROR);
    EXPECT_EQ(info.action_count, 0);
}

}  // namespace
