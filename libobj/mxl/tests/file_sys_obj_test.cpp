// File-system objects, elements, versions and branches on a fresh host:
// construction with the meta-type checks, pathnames, modes, version
// navigation and checkout.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fs_test_fixture.h"
#include "morvex/cmd/trigger_terms.h"
#include "morvex/ops/element_ops.h"
#include "morvex/testing.h"
#include "mxl/mxl_branch_type.h"
#include "mxl/mxl_element_type.h"
#include "mxl/mxl_file_sys_obj.h"
#include "mxl/mxl_label_type.h"
#include "mxl/mxl_trigger_type.h"
#include "mxl/mxl_update.h"
#include "mxl/mxl_version.h"

namespace {

using fs_test::file_path;
using fs_test::fixture;
using fs_test::kView;
using fs_test::kVobTag;
using mxl_test::text_of;

// Drives file-system objects, elements, versions and branches against a shared fixture VOB,
// comparing status codes and database ids with those the fixture recorded. The small helpers turn
// texts and ids into selectors, view tags and new handles, and report a failed construction
// themselves. Tests that add labels, trigger types or successful checkouts create elements of
// their own, so the fixture's version tree keeps the shape other tests rely on. Fault injection
// and call recording are switched on just around the calls under study and switched off again,
// because they would otherwise affect later calls.
MXL_ObjSelector selector(const std::string& text) {
    GCL_Status status;
    MXL_ObjSelector parsed(status, GCL_String(text.c_str()));
    EXPECT_EQ(status.code(), 0) << text << ": " << text_of(status);
    return parsed;
}

// For id 7 this gives "dbid:7@vob:" followed by the VOB tag. Such a selector carries no pathname
// and hence no view, which matters for checkout.
std::string dbid_selector(morvex::Dbid dbid) { return "dbid:" + std::to_string(dbid) + "@vob:" + kVobTag; }

MXL_ViewTag view() {
    GCL_Status status;
    MXL_ViewTag tag(status, GCL_String(kView));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    return tag;
}

MXL_Element file_element() {
    GCL_Status status;
    MXL_Element element(status, fixture().vob, fixture().file);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    return element;
}

// The index equals the number on the main branch: 0 is \main\0, 1 is \main\1, and 2 is the latest,
// which the view selects.
MXL_Version version(int index) {
    GCL_Status status;
    MXL_Version v(status, fixture().vob, fixture().versions[index]);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    return v;
}

TEST(FileSysObj, MetaTypeChecksOfTheConstructors) {
    const auto& f = fixture();
    GCL_Status status;
    // With the last argument false the meta-type is not examined, so even a branch type is
    // accepted with code 0.
    MXL_FileSysObj unchecked(status, f.vob, f.dev_type, false);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(unchecked.dbid(), f.dev_type);

    struct Case { morvex::Dbid dbid; int code; };
    // The four file-system meta-types pass. The branch type is the counterexample: it gives 1055
    // and an id of 0.
    for (const Case& c : {Case{f.file, 0}, Case{f.directory, 0}, Case{f.versions[1], 0}, Case{f.dev_branch, 0},
                          Case{f.dev_type, 1055}}) {
        MXL_FileSysObj checked(status, f.vob, c.dbid, true);
        EXPECT_EQ(status.code(), c.code) << c.dbid;
        EXPECT_EQ(checked.dbid(), c.code == 0 ? c.dbid : 0);   // a rejected body holds no object
    }

    MXL_FileSysObj by_path(status, selector(file_path() + "@@\\main\\1"));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(by_path.dbid(), f.versions[1]);
    MXL_FileSysObj by_dbid(status, selector(dbid_selector(f.dev_branch)));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(by_dbid.dbid(), f.dev_branch);

    // The same wrong object reached through a selector gives 1072 instead of 1055, with a message
    // that names the meta-type found.
    MXL_FileSysObj a_type(status, selector(dbid_selector(f.dev_type)));
    EXPECT_EQ(status.code(), 1072);
    EXPECT_EQ(a_type.dbid(), 0);
    EXPECT_NE(text_of(status).find("Meta-type of object found (\"branch type\") is inappropriate for a file system "
                                   "object."),
              std::string::npos)
        << text_of(status);

    MXL_FileSysObj nothing(status, selector(fixture().vob_root + "/src/missing.c"));
    EXPECT_EQ(status.code(), TBS_ST_NOT_FOUND);
    EXPECT_TRUE(nothing.is_null());
}

TEST(FileSysObj, NarrowingKeepsOnlyMatchingBodies) {
    MXL_Element element = file_element();
    // Held through the base handle, the body remains an element body. Narrowing shares that body
    // when its class matches, hence the equal pointers, and yields a null body otherwise.
    MXL_VobObject as_object = element;
    EXPECT_EQ(MXL_FileSysObj(as_object).rep(), element.rep());
    EXPECT_EQ(MXL_Element(as_object).rep(), element.rep());
    EXPECT_EQ(MXL_Version(as_object).rep(), nullptr);
    EXPECT_EQ(MXL_Branch(as_object).rep(), nullptr);
    GCL_Status status;
    // The id belongs to an element, but the body was built as a plain VOB object. Narrowing goes
    // by the class of the body and not by what the id names, so the result is null.
    MXL_VobObject plain(status, fixture().vob, fixture().file);
    EXPECT_EQ(MXL_FileSysObj(plain).rep(), nullptr);
}

TEST(Element, SelectorsAndMetaTypes) {
    const auto& f = fixture();
    GCL_Status status;
    // A version-extended pathname names its element.
    MXL_Element from_version_path(status, selector(file_path() + "@@\\main\\2"));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(from_version_path.dbid(), f.file);
    MXL_Element directory(status, selector(fixture().vob_root + "/src"));
    EXPECT_EQ(directory.dbid(), f.directory);

    // Not a pathname: the general resolver finds a version, which is no element.
    MXL_Element by_dbid(status, selector(dbid_selector(f.versions[1])));
    EXPECT_EQ(status.code(), 1072);
    EXPECT_EQ(by_dbid.dbid(), 0);
    EXPECT_NE(text_of(status).find("(\"version\") is inappropriate for an element."), std::string::npos)
        << text_of(status);

    // Construction from an id applies the same meta-type rule as construction from a selector, and
    // leaves a handle that tests as null.
    MXL_Element of_branch(status, f.vob, f.dev_branch);
    EXPECT_EQ(status.code(), 1072);
    EXPECT_TRUE(of_branch.is_null());
    EXPECT_NE(text_of(status).find("(\"branch\") is inappropriate for an element."), std::string::npos);

    // A meta-type that cannot be read is a different case from a wrong one: the platform's code
    // comes through in place of 1072, with a message of its own.
    morvex_test_fail_call("vob_obj_get_mtype", TBS_ST_STORE_DAMAGED, 1);
    MXL_Element unreadable(status, f.vob, f.file);
    morvex_test_clear_faults();
    EXPECT_EQ(status.code(), TBS_ST_STORE_DAMAGED);
    EXPECT_NE(text_of(status).find("can't verify that it is an element"), std::string::npos) << text_of(status);
}

TEST(Element, DirectoryTest) {
    const auto& f = fixture();
    struct Case { morvex::Dbid dbid; bool directory; };
    for (const Case& c : {Case{f.directory, true}, Case{f.file, false}}) {
        GCL_Status status;
        // A leftover code, which the successful test must reset to 0.
        status.set(77);
        MXL_Element element(status, f.vob, c.dbid);
        // Preset to the opposite of the expected answer, so an output that is never written shows
        // up as a failure.
        bool out = !c.directory;
        EXPECT_EQ(element.is_directory(status, out), c.directory);
        EXPECT_EQ(out, c.directory);
        EXPECT_EQ(status.code(), 0);
    }
}

TEST(Element, TriggerTypesAttachedAndForEveryElement) {
    const auto& f = fixture();
    morvex::Vob& v = mxl_test::store().vob(kVobTag);
    auto event = morvex::EventInfo::current();
    morvex::Dbid element = v.create_element("src/triggered.c", false, "text_file", "", event);
    std::vector<morvex::Dbid> attached;
    for (int i = 0; i < 17; ++i) {   // one more than a batch
        morvex::TypeRecord t;
        t.object.mtype = morvex::kMtTriggerType;
        t.object.name = "attached_" + std::to_string(i);
        t.trigger.operations = {3};
        attached.push_back(v.create_type(t, event));
        v.attach_trigger(element, attached.back(), event);
    }
    morvex::TypeRecord all;
    all.object.mtype = morvex::kMtTriggerType;
    all.object.name = "every_element";
    // This type is attached to no element. The flag alone makes it turn up in the unflagged
    // listing, while the 17 attached ones appear in the flagged listing.
    all.trigger.second_flag = true;
    morvex::Dbid global = v.create_type(all, event);

    GCL_Status status;
    MXL_Element handle(status, f.vob, element);
    // Baseline for the cursor checks: every way out of a listing, successful or not, must bring
    // the number of open cursors back to this value.
    std::size_t cursors = morvex_test_open_cursors();
    GCL_HandleList list;
    status.set(8);
    handle.trigger_types_flagged(status, list);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    ASSERT_EQ(list.Length(), attached.size());
    for (unsigned i = 0; i < list.Length(); ++i) EXPECT_EQ(list.get<MXL_TriggerType>(i).dbid(), attached[i]);
    handle.trigger_types_unflagged(status, list);   // the list is emptied first
    ASSERT_EQ(list.Length(), 1u);
    EXPECT_EQ(list.get<MXL_TriggerType>(0).dbid(), global);
    EXPECT_EQ(morvex_test_open_cursors(), cursors);

    // A trigger type that fails its check ends the listing and is not listed.
    morvex_test_fail_call("vob_obj_get_mtype", TBS_ST_STORE_DAMAGED, 3);
    handle.trigger_types_flagged(status, list);
    morvex_test_clear_faults();
    EXPECT_EQ(status.code(), TBS_ST_STORE_DAMAGED);
    EXPECT_EQ(list.Length(), 2u);
    EXPECT_EQ(morvex_test_open_cursors(), cursors);

    // A failing listing call closes the cursor too.
    morvex_test_fail_call("vob_obj_next_triggers", TBS_ST_BUSY, 2);
    handle.trigger_types_flagged(status, list);
    morvex_test_clear_faults();
    EXPECT_EQ(status.code(), TBS_ST_BUSY);
    EXPECT_EQ(morvex_test_open_cursors(), cursors);

    // A nil element has none.
    status.set(4);
    // With no element to ask, the listing counts as a success: the leftover 4 becomes 0 and the
    // list ends up empty.
    MXL_Element().trigger_types_flagged(status, list);
    EXPECT_EQ(status.code(), 0);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(Element, Print) {
    std::ostringstream out;
    // A pathname that cannot be obtained is printed as an error line and does not end the output,
    // so the directory flag and the type name still follow.
    out << file_element();
    std::string text = out.str();
    // No view is tagged "mainline" on this host.
    EXPECT_NE(text.find("ERROR: Failed to get pathname."), std::string::npos) << text;
    EXPECT_NE(text.find("Is Directory: FALSE"), std::string::npos) << text;
    EXPECT_NE(text.find("Name: text_file"), std::string::npos) << text;
}

TEST(FileSysObj, PathnamesInAView) {
    const auto& f = fixture();
    GCL_Status status;
    GCL_String path;
    version(1).pathname(status, view(), path);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(std::string(path.c_str()), file_path());   // without the version extension
    // Unlike pathname(), this keeps the part that identifies the object: "@@\main\1" for a version
    // and "@@\main\dev" for a branch.
    version(1).object_pathname(status, view(), path);
    EXPECT_EQ(std::string(path.c_str()), file_path() + "@@\\main\\1");
    MXL_Branch dev(status, f.vob, f.dev_branch);
    dev.object_pathname(status, view(), path);
    EXPECT_EQ(std::string(path.c_str()), file_path() + "@@\\main\\dev");

    GCL_String leaf;
    file_element().leaf_name(status, view(), leaf);
    EXPECT_EQ(status.code(), 0);
    EXPECT_STREQ(leaf.c_str(), "a.c");

    // A view tag without body: the tag name fails and out stays as it was.
    GCL_String kept("kept");
    // The cast selects the constructor that takes a body pointer. The missing tag is noticed
    // before the output is touched, in contrast to the platform failure below, which empties it.
    file_element().pathname(status, MXL_ViewTag(static_cast<MXL_ViewTagRep*>(nullptr)), kept);
    EXPECT_EQ(status.code(), 1001);
    EXPECT_STREQ(kept.c_str(), "kept");

    // A failing platform call empties out.
    morvex_test_fail_call("vob_obj_to_pname", TBS_ST_NOT_FOUND, 1);
    file_element().pathname(status, view(), kept);
    morvex_test_clear_faults();
    EXPECT_EQ(status.code(), TBS_ST_NOT_FOUND);
    EXPECT_STREQ(kept.c_str(), "");

    // The selector an element makes is its pathname in the view.
    MXL_ObjSelector made;
    // Called on the body directly; the text it produces equals what pathname() gives for the same
    // element and view.
    file_element().rep()->make_selector(status, view(), made);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(std::string(made.selector().c_str()), file_path());
}

TEST(FileSysObj, ProtectionMode) {
    GCL_Status status;
    MXL_Element element = file_element();
    element.set_mode(status, 0600, GCL_String("tighter"));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    int mode = 0;
    element.mode(status, mode);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(mode & 07777, 0600);

    // A successful set_mode leaves a clean status after an earlier failure.
    status.set(42);
    element.set_mode(status, 0644, GCL_String());
    EXPECT_EQ(status.code(), 0);
    element.mode(status, mode);
    EXPECT_EQ(mode & 07777, 0644);

    // Versions and branches have no mode of their own.
    MXL_Version v = version(2);
    status.set(9);
    int untouched = -5;
    v.mode(status, untouched);
    v.set_mode(status, 0777, GCL_String());
    EXPECT_EQ(status.code(), 9);
    EXPECT_EQ(untouched, -5);
    element.mode(status, mode);
    EXPECT_EQ(mode & 07777, 0644);
}

TEST(Version, ConstructionFromSelectorsAndIds) {
    const auto& f = fixture();
    GCL_Status status;
    MXL_Version selected(status, selector(file_path()), false);   // what the view selects
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(selected.dbid(), f.versions[2]);
    // Forward slashes work in the version part just as backslashes do; this path leads to the
    // version on the dev branch.
    MXL_Version named(status, selector(file_path() + "@@/main/dev/1"), false);
    EXPECT_EQ(named.dbid(), f.dev_version);
    MXL_Version by_dbid(status, selector(dbid_selector(f.versions[0])), false);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(by_dbid.dbid(), f.versions[0]);

    // The pathname resolves, but to a branch, so the failure is the meta-type code 1072 and not a
    // lookup error.
    MXL_Version a_branch(status, selector(file_path() + "@@\\main\\dev"), false);
    EXPECT_EQ(status.code(), 1072);
    EXPECT_EQ(a_branch.dbid(), 0);
    EXPECT_NE(text_of(status).find("(\"branch\") is inappropriate for a version."), std::string::npos)
        << text_of(status);

    MXL_Version of_element(status, f.vob, f.file);
    EXPECT_EQ(status.code(), 1072);
    EXPECT_TRUE(of_element.is_null());

    // Here the version id is looked up inside a given element, with no view or selector involved.
    // An unknown id such as \main\9 gives a not-found code and a null handle.
    MXL_Version by_id(status, file_element(), GCL_String("\\main\\1"));
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(by_id.dbid(), f.versions[1]);
    MXL_Version no_such(status, file_element(), GCL_String("\\main\\9"));
    EXPECT_EQ(status.code(), TBS_ST_NOT_FOUND);
    EXPECT_TRUE(no_such.is_null());
}

TEST(Version, PathnamesInASnapshotView) {
    const auto& f = fixture();
    auto& s = mxl_test::store();
    // Created only when absent, since the store outlives a single test. The config spec selects
    // the latest version on main, and the load rule covers the src directory that holds a.c.
    if (!s.views().find("fs-snap"))
        s.views().create("fs-snap", true, "element * /main/LATEST\n", {"\\fs-proj\\src"}, "snapshot view");
    std::string path = (s.views().find("fs-snap")->root / "fs-proj" / "src" / "a.c").string();
    GCL_Status status;
    // Parsed before recording starts, so that the counts below cover the construction of the
    // version alone.
    MXL_ObjSelector snapshot_path = selector(path);
    morvex_test_record_calls(1);
    morvex_test_clear_calls();
    // The last argument true lets the constructor try the snapshot lookup first. One oid
    // translation and no general resolution prove which route found the version.
    MXL_Version selected(status, snapshot_path, true);
    morvex_test_record_calls(0);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(morvex_test_call_count("vob_obj_oid_to_dbid"), 1u);   // found by the snapshot lookup
    EXPECT_EQ(morvex_test_call_count("vob_resolve_general"), 0u);
    EXPECT_EQ(selected.dbid(), f.versions[2]);
    EXPECT_TRUE(selected.vob() == f.vob);
    // A dynamic view's pathname is no snapshot pathname: the general lookup decides.
    MXL_Version through_dynamic(status, selector(file_path()), true);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(through_dynamic.dbid(), f.versions[2]);
    // Nothing by this name exists in the loaded directory. Allowing the snapshot lookup does not
    // hide the failure: the code is still not-found and the handle is null.
    MXL_Version missing(status, selector((s.views().find("fs-snap")->root / "fs-proj" / "src" / "none.c").string()),
                        true);
    EXPECT_EQ(status.code(), TBS_ST_NOT_FOUND);
    EXPECT_TRUE(missing.is_null());
}

TEST(Version, Navigation) {
    const auto& f = fixture();
    GCL_Status status;
    MXL_Version previous;
    version(2).predecessor(status, previous);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(previous.dbid(), f.versions[1]);
    // A leftover code, so that the 0 below proves the call resets the status even when there is no
    // predecessor to return.
    status.set(5);
    version(0).predecessor(status, previous);
    EXPECT_EQ(status.code(), 0);   // \main\0 has none: no failure, a default version
    EXPECT_TRUE(previous.is_null());

    GCL_String id;
    version(1).version_id(status, id);
    EXPECT_STREQ(id.c_str(), "\\main\\1");

    MXL_Element element;
    version(1).element(status, element);
    EXPECT_EQ(element.dbid(), f.file);
    MXL_Branch branch;
    version(1).branch(status, branch);
    EXPECT_EQ(branch.dbid(), f.main_branch);
    GCL_String branch_path;
    // A branch's own pathname is relative to its element: "\main", without file name or view.
    branch.pathname(status, branch_path);
    EXPECT_STREQ(branch_path.c_str(), "\\main");

    MXL_Version from;
    // The main branch starts from no version, which is a success with a null result. The dev
    // branch was started from \main\1, so that version is its predecessor.
    branch.predecessor_version(status, from);
    EXPECT_EQ(status.code(), 0);
    EXPECT_TRUE(from.is_null());
    MXL_Branch dev(status, f.vob, f.dev_branch);
    dev.predecessor_version(status, from);
    EXPECT_EQ(from.dbid(), f.versions[1]);
    MXL_Version latest;
    dev.latest_version(status, latest);
    EXPECT_EQ(latest.dbid(), f.dev_version);
    dev.element(status, element);
    EXPECT_EQ(element.dbid(), f.file);

    MXL_Branch not_a_branch(status, f.vob, f.versions[1]);
    EXPECT_EQ(status.code(), 1072);
    EXPECT_TRUE(not_a_branch.is_null());

    MXL_Version in_view;
    // Asks which version of the element the view selects; that is \main\2, the same as opening the
    // plain pathname. An element without a body is rejected with 1001.
    MXL_Version::version_in_view(status, file_element(), view(), in_view, false);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(in_view.dbid(), f.versions[2]);
    MXL_Element none(static_cast<MXL_ElementRep*>(nullptr));
    MXL_Version::version_in_view(status, none, view(), in_view, false);
    EXPECT_EQ(status.code(), 1001);
}

TEST(Version, Labels) {
    const auto& f = fixture();
    morvex::Vob& v = mxl_test::store().vob(kVobTag);
    auto event = morvex::EventInfo::current();
    morvex::Dbid element = v.create_element("src/labelled.c", false, "text_file", "", event);
    // Creating an element also creates its first version, so the front of the main branch is
    // available before any version is added by hand.
    morvex::Dbid first = v.versions_on_branch(v.element(element)->main_branch).front().dbid;
    morvex::Dbid second = v.create_version(v.element(element)->main_branch, "2", event);
    std::vector<morvex::Dbid> types;
    for (const char* name : {"L1", "L2", "L3", "L4", "L5", "L6"}) {
        morvex::TypeRecord t;
        t.object.mtype = morvex::kMtLabelType;
        t.object.name = name;
        types.push_back(v.create_type(t, event));
    }
    // Five of the six types go onto the second version. L6 is left out so that the later steps can
    // place it and move it.
    for (int i = 0; i < 5; ++i) v.add_label(second, types[static_cast<std::size_t>(i)], false, event);

    GCL_Status status;
    MXL_Version labelled(status, f.vob, second);
    std::size_t cursors = morvex_test_open_cursors();
    struct Case { int max; unsigned listed; };
    // The maximum cuts the list at 3, and -1 lifts the limit so that all 5 come back. A maximum of
    // 16 exceeds the supply and one of 5 meets it exactly; both list 5.
    for (const Case& c : {Case{3, 3}, Case{-1, 5}, Case{16, 5}, Case{5, 5}}) {
        GCL_HandleList list;
        status.set(6);
        labelled.labels(status, list, c.max);
        EXPECT_EQ(status.code(), 0) << c.max << ": " << text_of(status);
        ASSERT_EQ(list.Length(), c.listed) << c.max;
        for (unsigned i = 0; i < list.Length(); ++i) EXPECT_EQ(list.get<MXL_LabelType>(i).dbid(), types[i]);
        EXPECT_EQ(morvex_test_open_cursors(), cursors) << c.max;
    }
    GCL_HandleList list;
    morvex_test_record_calls(1);
    morvex_test_clear_calls();
    // A maximum of 0 succeeds with an empty list, and -2 is refused with 1001. Neither reaches the
    // platform's listing call, so both are decided beforehand.
    labelled.labels(status, list, 0);
    EXPECT_EQ(status.code(), 0);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(morvex_test_call_count("vob_ver_next_labels"), 0u);
    labelled.labels(status, list, -2);
    EXPECT_EQ(status.code(), 1001);
    EXPECT_EQ(morvex_test_call_count("vob_ver_next_labels"), 0u);
    morvex_test_record_calls(0);

    MXL_LabelType l6(status, f.vob, types[5]);
    MXL_LabelType l1(status, f.vob, types[0]);
    MXL_Version other(status, f.vob, first);
    other.add_label(status, l6, GCL_String("six"), false);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    labelled.add_label(status, l6, GCL_String(), false);
    EXPECT_EQ(status.code(), TBS_ST_DUPLICATE);   // one label of a type per element
    // The last argument permits moving the label: L6 leaves the first version for the second,
    // where the same request without permission had just failed as a duplicate.
    labelled.add_label(status, l6, GCL_String(), true);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(v.labelled_version(element, types[5]), std::optional<morvex::Dbid>(second));

    // L1 sits on the second version and not on this one. The call answers 1, and the second
    // version keeps its six labels, the original five plus L6.
    other.remove_label(status, l1, GCL_String());
    EXPECT_EQ(status.code(), 1);   // not there: nothing dropped
    EXPECT_EQ(v.labels(second).size(), 6u);
    labelled.remove_label(status, l1, GCL_String("gone"));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(v.labels(second).size(), 5u);
}

TEST(TypesOf, ElementAndBranch) {
    const auto& f = fixture();
    GCL_Status status;
    MXL_ElementType type;
    file_element().element_type(status, type);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_STREQ(type.name().c_str(), "text_file");
    MXL_Branch dev(status, f.vob, f.dev_branch);
    MXL_BranchType branch_type;
    dev.branch_type(status, branch_type);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(branch_type.dbid(), f.dev_type);
    morvex_test_fail_call("vob_obj_get_type", TBS_ST_STORE_DAMAGED, 1);
    // Starts with a valid type, to show that a failed lookup leaves the caller's handle as it was.
    MXL_BranchType kept = branch_type;
    dev.branch_type(status, kept);
    morvex_test_clear_faults();
    EXPECT_EQ(status.code(), TBS_ST_STORE_DAMAGED);
    EXPECT_EQ(kept.dbid(), f.dev_type);
}

TEST(Version, CheckoutStateAndCreationEventKind) {
    GCL_Status status;
    status.set(3);
    EXPECT_FALSE(version(2).is_checked_out(status));
    EXPECT_EQ(status.code(), 0);
    // A version that is not checked out answers 1; the checkout test below sees 3 for one that is.
    // If the state cannot be read, the answer falls back to 1.
    EXPECT_EQ(version(2).rep()->creation_event_kind(), 1);
    morvex_test_fail_call("vob_ver_is_checked_out", TBS_ST_STORE_DAMAGED, 1);
    EXPECT_EQ(version(2).rep()->creation_event_kind(), 1);   // unreadable: creation, logged
    morvex_test_clear_faults();
}

TEST(Checkout, ElementAndVersionThroughTheView) {
    fixture();
    auto& s = mxl_test::store();
    auto event = morvex::EventInfo::current();
    morvex::Vob& v = s.vob(kVobTag);
    morvex::Dbid b = v.create_element("src/b.c", false, "text_file", "b", event);
    morvex::Dbid c = v.create_element("src/c.c", false, "text_file", "c", event);
    GCL_Status status;

    // The element's selector names the view: its selected version is checked out reserved.
    MXL_Element element(status, selector(fixture().vob_root + "/src/b.c"));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    element.checkout(status, GCL_String("first"), false, false);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    // Looked up anew through the same pathname, because after the checkout the view selects the
    // checked-out version.
    MXL_Version now(status, selector(fixture().vob_root + "/src/b.c"), false);
    EXPECT_TRUE(now.is_checked_out(status));
    EXPECT_EQ(now.rep()->creation_event_kind(), 3);
    GCL_String comment;
    now.creation_comment(status, comment);
    EXPECT_STREQ(comment.c_str(), "first");
    // The view now selects a version that is already checked out, so a repeat is refused, and the
    // count below stays at one checkout.
    element.checkout(status, GCL_String("again"), false, false);
    EXPECT_EQ(status.code(), TBS_ST_CHECKED_OUT);
    // Counts in the store itself and not through the handles, so a refused checkout that still
    // left a version behind would be noticed.
    auto checkouts_of = [&](morvex::Dbid e) {
        int n = 0;
        for (const auto& ver : v.versions(e)) n += ver.checked_out() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(checkouts_of(b), 1);

    // A version checks itself out in a view; unreserved leaves the branch open.
    MXL_Version latest(status, selector(fixture().vob_root + "/src/c.c"), false);
    latest.checkout(status, view(), GCL_String("unreserved"), true, false);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    // The checkout adds its version at the end of the branch, so the last entry is the one whose
    // reserved flag is examined.
    EXPECT_FALSE(v.versions_on_branch(v.element(c)->main_branch).back().reserved);
    // Without a view tag: the view of the version's selector.
    v.create_element("src/d.c", false, "text_file", "d", event);
    MXL_Version in_its_view(status, selector(fixture().vob_root + "/src/d.c"), false);
    in_its_view.checkout(status, GCL_String(), true, true);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    // Built from an id, this handle never had a pathname from which a view could be taken. The
    // checkout has to fail and leave nothing checked out on the fixture's element.
    MXL_Version by_dbid(status, fixture().vob, fixture().versions[2]);
    by_dbid.checkout(status, GCL_String(), false, false);   // its selector names no view
    EXPECT_NE(status.code(), 0);
    EXPECT_EQ(checkouts_of(fixture().file), 0);
    // Not the latest version of its branch: refused.
    version(0).checkout(status, view(), GCL_String(), false, false);
    EXPECT_EQ(status.code(), TBS_ST_ERROR);
    EXPECT_EQ(checkouts_of(fixture().file), 0);
}

// Checked out through the library and checked in by the platform's
// operation, a version carries the checkin's comment as its creation comment,
// which can be read and changed like any other.
TEST(Checkout, TheCheckinCommentIsTheNewVersionsCreationComment) {
    fixture();
    morvex::Vob& v = mxl_test::store().vob(kVobTag);
    v.create_element("src/ci.c", false, "text_file", "zero", morvex::EventInfo::current());
    const std::string path = fixture().vob_root + "/src/ci.c";
    GCL_Status status;
    MXL_Element element(status, selector(path));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    element.checkout(status, GCL_String("to fix it"), false, false);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    morvex::ops::ElementOpOptions options;
    options.comment = "fixed it";
    morvex::ops::OpOutcome done =
        morvex::ops::run_element_op(mxl_test::store(), morvex::ops::ElementOp::Checkin, {path}, options);
    ASSERT_EQ(done.code(), 0);

    MXL_Version checked_in(status, selector(path), false);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_FALSE(checked_in.is_checked_out(status));
    EXPECT_EQ(checked_in.rep()->creation_event_kind(), 1);
    GCL_String comment;
    checked_in.creation_comment(status, comment);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_STREQ(comment.c_str(), "fixed it");

    MXL_VobObjectUpdate reworded;
    reworded.set_comment(GCL_String("fixed it, and said why"));
    checked_in.apply(status, reworded, GCL_String());
    EXPECT_EQ(status.code(), 0) << text_of(status);
    MXL_Version again(status, selector(path), false);
    again.creation_comment(status, comment);
    EXPECT_EQ(status.code(), 0) << text_of(status);
    EXPECT_STREQ(comment.c_str(), "fixed it, and said why");
}

TEST(Checkout, PreOperationTriggerTypesCanRefuseIt) {
    fixture();
    morvex::Vob& v = mxl_test::store().vob(kVobTag);
    auto event = morvex::EventInfo::current();
    morvex::Dbid guarded = v.create_element("src/guarded.c", false, "text_file", "", event);
    morvex::TypeRecord refuse;
    refuse.object.mtype = morvex::kMtTriggerType;
    refuse.object.name = "refuse_checkout";
    refuse.trigger.first_flag = true;   // before the operation
    refuse.trigger.operations = {morvex::cmd::kOpCheckout};
    // No program of this name is meant to exist, so the action cannot succeed, and a failing
    // action before the operation cancels the checkout.
    refuse.trigger.actions = {{morvex::cmd::kActionExecWin, "no_such_trigger_program.exe"}};
    // Attached to this one element only, so checkouts of other elements are not held up by it.
    v.attach_trigger(guarded, v.create_type(refuse, event), event);

    GCL_Status status;
    MXL_Element element(status, selector(fixture().vob_root + "/src/guarded.c"));
    element.checkout(status, GCL_String(), false, false);
    EXPECT_EQ(status.code(), TBS_ST_CANCELLED) << text_of(status);
    // The refusal must come before anything is written: no version of the element may be left
    // checked out.
    for (const auto& ver : v.versions(guarded)) EXPECT_FALSE(ver.checked_out());
}

TEST(Checkout, SelectorTextsAtTheBufferLimit) {
    GCL_Status status;
    // A selector holds at most 1023 characters, so checkout never sees a longer text.
    for (std::size_t length : {1024u, 5000u}) {
        std::string text = fixture().vob_root + "/src/" + std::string(length, 'x');
        // Cuts the text to exactly the wanted length whatever the length of the VOB root. 1024 is
        // the first length over the limit, and 5000 lies far beyond it.
        text.resize(length);
        // Built directly and not through the helper, which would report the expected failure as an
        // error.
        MXL_ObjSelector too_long(status, GCL_String(text.c_str()));
        EXPECT_EQ(status.code(), TBS_ST_BAD_NAME) << length;
    }
    // 1023 characters fit: the lookup runs and finds no such element.
    std::string text = fixture().vob_root + "/src/" + std::string(1023, 'y');
    text.resize(1023);
    MXL_Element element = file_element();
    // Replaces the selector kept in the body, so that checkout works from the longest text allowed
    // and not from the fixture's pathname.
    element.rep()->cached_selector_ = selector(text);
    morvex_test_record_calls(1);
    morvex_test_clear_calls();
    element.checkout(status, GCL_String(), false, false);
    morvex_test_record_calls(0);
    EXPECT_EQ(status.code(), TBS_ST_NOT_FOUND) << text_of(status);
    // The failed lookup has to end the operation before the checkout command is called at all.
    EXPECT_EQ(morvex_test_call_count("cmd_utl_checkout"), 0u);
}

}  // namespace
