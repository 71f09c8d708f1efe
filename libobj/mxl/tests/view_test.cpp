// Views as running objects on a fresh host: config specs through
// temporary files, load rules and scopes, registration, freeze state and
// properties.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "morvex/ntpfxmap.h"
#include "morvex/store/store.h"
#include "mxl/mxl_view.h"
#include "mxl_test_host.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace {

using mxl_test::store;
using mxl_test::text_of;

// Drives views as running objects: reading and replacing their config specs, adding load rules,
// registering and unregistering them, and reading freeze state and properties. Most tests get a
// view through its tag with view_named(), act on it, and then compare the status with what the
// store, the registration count or the internal log says. Faults injected into single platform
// calls show which failures are reported, which are only logged, and what is undone. This spec is
// given to new views and put back by the fixture, so tests can compare against it.
const char* const kSpec = "element * CHECKEDOUT\nelement /vw-proj/... /main/LATEST\n";

// An existing view is left as it is, even when its spec has changed since; putting the spec back
// is the job of SetUp().
void ensure_view(const char* tag, bool snapshot) {
    if (!store().views().find(tag)) store().views().create(tag, snapshot, kSpec, {}, "view for tests");
}

// A failure here is recorded without stopping the test, so a caller may go on with a null view.
MXL_View view_named(const char* tag) {
    GCL_Status status;
    MXL_ViewTag view_tag(status, GCL_String(tag));
    EXPECT_EQ(status.code(), 0) << text_of(status);
    MXL_View view(status, view_tag);
    EXPECT_EQ(status.code(), 0);
    return view;
}

// Files in this user's private temporary folder.
std::size_t temporary_files() {
    // An unset and an empty TMPDIR both mean /tmp. For user id 1000 the folder counted is then
    // /tmp/tvmx-1000.
    const char* base = std::getenv("TMPDIR");
    std::filesystem::path folder =
        std::filesystem::path(base && *base ? base : "/tmp") / ("tvmx-" + std::to_string(getuid()));
    std::error_code ec;
    std::size_t count = 0;
    // A folder that does not exist yet sets the error code instead of throwing, and the count
    // stays 0.
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         ++it)
        ++count;
    return count;
}

// Returns the whole log, including entries written by earlier tests, so searches need a text
// specific enough for their own case.
std::string internal_log() {
    return tvmx_test::read_file(
        (mxl_test::HostEnvironment::host_->root() / "morvex" / "log" / "internal_errors.log").string());
}

// The views outlive a single test, so the spec of vw-dyn and the spec and load rules of vw-rules
// are put back before each one. vw-snap is only created, so what a test stores in it stays.
class Views : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_view("vw-dyn", false);
        ensure_view("vw-snap", true);
        ensure_view("vw-rules", true);
        store().views().set_config_spec("vw-dyn", kSpec);
        store().views().set_config_spec("vw-rules", kSpec);
        store().views().set_load_rules("vw-rules", {});
    }
    void TearDown() override { morvex_test_clear_faults(); }
};

// Points TMPDIR at a folder of this test's own while it lives, so that other
// tests running at the same time cannot add to the files it counts.
class PrivateTmpdir {
public:
    PrivateTmpdir() {
        const char* old = std::getenv("TMPDIR");
        // The text is copied before setenv() runs, because that call may invalidate the pointer
        // from getenv(). had_ is kept apart from it so that a TMPDIR that was set but empty comes
        // back empty instead of being removed.
        if (old) saved_ = old;
        had_ = old != nullptr;
        setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    // This body runs before dir_ is destroyed, so TMPDIR no longer points at the folder when that
    // happens.
    ~PrivateTmpdir() {
        if (had_) setenv("TMPDIR", saved_.c_str(), 1);
        else unsetenv("TMPDIR");
    }

private:
    tvmx_test::TempDir dir_;
    std::string saved_;
    bool had_ = false;
};

TEST_F(Views, ConfigSpecReadReplacedAndLoadRulePrepended) {
    // Has to come before the first count, since temporary_files() looks under TMPDIR.
    PrivateTmpdir tmpdir;
    MXL_View view = view_named("vw-rules");
    std::size_t files_before = temporary_files();
    GCL_Status status;
    GCL_String text;
    view.config_spec(status, text);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_STREQ(text.c_str(), kSpec);

    morvex_test_clear_calls();
    morvex_test_record_calls(1);
    view.add_load_rule(status, GCL_String("\\vw-proj\\src"));
    morvex_test_record_calls(0);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    // Adding a rule changes the config spec, and the view must be told of it exactly once.
    EXPECT_EQ(morvex_test_call_count("view_inval_view"), 1u);
    view.config_spec(status, text);
    // The new rule becomes a load line in front of the old text, which has to follow unchanged.
    EXPECT_EQ(std::string(text.c_str()), std::string("load \\vw-proj\\src\n") + kSpec);
    EXPECT_TRUE(view.in_load_scope(status, GCL_String("\\vw-proj\\src\\a.c")));
    EXPECT_EQ(store().views().require("vw-rules").load_rules, (std::vector<std::string>{"\\vw-proj\\src"}));

    // A rule with a line end would add rules of its own: refused, nothing written.
    view.add_load_rule(status, GCL_String("\\a\nelement * /main/0"));
    EXPECT_EQ(status.code(), 1001);
    EXPECT_EQ(store().views().require("vw-rules").load_rules, (std::vector<std::string>{"\\vw-proj\\src"}));

    view.set_config_spec(status, GCL_String("not a rule\n"));
    EXPECT_NE(status.code(), 0);
    EXPECT_EQ(temporary_files(), files_before);   // the rules never stay behind

    // Reading fails: message 15 with the platform's text, nothing written.
    morvex_test_fail_call("view_get_config_spec", TBS_ST_STORE_DAMAGED, 1);
    // Adding a rule starts from the current spec. If a failed read did not stop it, the new rule
    // could end up replacing the whole spec.
    view.add_load_rule(status, GCL_String("\\x"));
    EXPECT_EQ(status.code(), TBS_ST_STORE_DAMAGED);
    EXPECT_EQ(text_of(status), std::string("Unable to retrieve config spec for view \"vw-rules\": ") +
                                   tbs_strerror(TBS_ST_STORE_DAMAGED) + ".\n");
    EXPECT_EQ(store().views().require("vw-rules").load_rules, (std::vector<std::string>{"\\vw-proj\\src"}));
    EXPECT_EQ(temporary_files(), files_before);
}

TEST_F(Views, AFailedInvalidationIsLoggedUnless1052AndNeverReported) {
    MXL_View view = view_named("vw-dyn");
    GCL_Status status;
    morvex_test_fail_call("view_inval_view", 1052, 1);
    // The call still succeeds, because the new spec counts as set even when the view could not be
    // told. Code 1052 is not even logged; the busy code below is.
    view.set_config_spec(status, GCL_String(kSpec));
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(internal_log().find("for view \"vw-dyn\" failed with status: 1052"), std::string::npos);
    morvex_test_fail_call("view_inval_view", TBS_ST_BUSY, 1);
    view.set_config_spec(status, GCL_String(kSpec));
    EXPECT_EQ(status.code(), 0);
    EXPECT_NE(internal_log().find("Call to view_mfs_inval_view() for view \"vw-dyn\" failed with status: " +
                                  std::to_string(TBS_ST_BUSY)),
              std::string::npos)
        << internal_log();
}

TEST_F(Views, RegisterAndUnregister) {
    MXL_View view = view_named("vw-dyn");
    std::string storage = store().views().require("vw-dyn").storage.string();
    GCL_Status status;
    int before = ntpfxmap_registrations(storage.c_str());
    view.register_view(status);
    ASSERT_EQ(status.code(), 0) << text_of(status);
    EXPECT_EQ(ntpfxmap_registrations(storage.c_str()), before + 1);

    // The tag registration fails: the prefix is taken back.
    morvex_test_fail_call("view_register_view_tag", TBS_ST_BUSY, 1);
    view.register_view(status);
    EXPECT_EQ(status.code(), TBS_ST_BUSY);
    EXPECT_EQ(ntpfxmap_registrations(storage.c_str()), before + 1);

    view.register_view(status);
    morvex_test_fail_call("view_mfs_unregister_tag", TBS_ST_BUSY, 1);
    view.unregister(status, false);
    EXPECT_EQ(status.code(), TBS_ST_BUSY);
    EXPECT_EQ(text_of(status), "Can not unregister view \"vw-dyn\".\n");
    // With the server stop, the server is stopped all the same and the
    // failed unregistration is still reported.
    view.register_view(status);
    morvex_test_fail_call("view_mfs_unregister_tag", TBS_ST_BUSY, 1);
    morvex_test_record_calls(1);
    morvex_test_clear_calls();
    view.unregister(status, true);
    EXPECT_EQ(morvex_test_call_count("view_server_exit"), 1u);
    morvex_test_record_calls(0);
    EXPECT_EQ(status.code(), TBS_ST_BUSY);
    EXPECT_EQ(text_of(status), "Can not unregister view \"vw-dyn\".\n");
    EXPECT_EQ(ntpfxmap_registrations(storage.c_str()), before + 1);
    view.register_view(status);
    morvex_test_fail_call("view_server_exit", TBS_ST_BUSY, 1);
    view.unregister(status, true);
    EXPECT_EQ(status.code(), TBS_ST_BUSY);
    EXPECT_EQ(text_of(status), "Can not stop view server for view \"vw-dyn\".\n");
    EXPECT_EQ(ntpfxmap_registrations(storage.c_str()), before + 1);
    view.unregister(status, false);
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(ntpfxmap_registrations(storage.c_str()), before);
    view.unregister(status, false);
    EXPECT_EQ(status.code(), 1078);   // nothing registered any more
}

TEST_F(Views, LoadScopesOfASnapshotView) {
    MXL_View snapshot = view_named("vw-snap");
    EXPECT_TRUE(snapshot.is_snapshot_view());
    GCL_Status status;
    snapshot.load_scope(status, GCL_String("\\vw-proj\\src"));
    ASSERT_EQ(status.code(), 0) << text_of(status);
    // The same folder written with forward slashes is recognised as already present: one rule
    // remains, in the backslash form.
    snapshot.load_scope(status, GCL_String("/vw-proj/src"));
    EXPECT_EQ(store().views().require("vw-snap").load_rules, (std::vector<std::string>{"\\vw-proj\\src"}));
    std::string root = store().views().require("vw-snap").root.string();
    struct Case { std::string path; bool inside; };
    // Both slash styles and a full path below the view's root are accepted. The folder srcs begins
    // with the same letters as src but lies outside, so matching has to respect whole path
    // components.
    for (const Case& c : {Case{"\\vw-proj\\src\\main.c", true}, Case{"/vw-proj/src", true},
                          Case{root + "/vw-proj/src/lib/x.c", true}, Case{"\\vw-proj\\srcs", false},
                          Case{"\\vw-proj\\doc", false}}) {
        EXPECT_EQ(snapshot.in_load_scope(status, GCL_String(c.path.c_str())), c.inside) << c.path;
        EXPECT_EQ(status.code(), 0);
    }
    snapshot.load_scope(status, GCL_String(std::string(1100, 'a').c_str()));
    EXPECT_EQ(status.code(), 1001);

    MXL_View dynamic = view_named("vw-dyn");
    EXPECT_FALSE(dynamic.is_snapshot_view());
    dynamic.load_scope(status, GCL_String("\\vw-proj"));
    EXPECT_NE(status.code(), 0);
    // For a view that is not a snapshot the answer is false with a non-zero status. A path outside
    // the scope of a snapshot view also gives false, but with status 0, so callers need both.
    EXPECT_FALSE(dynamic.in_load_scope(status, GCL_String("\\vw-proj")));
    EXPECT_NE(status.code(), 0);
}

TEST_F(Views, FreezeStateAndProperties) {
    MXL_View view = view_named("vw-snap");
    GCL_Status status(9);
    EXPECT_EQ(view.freeze_state(status), 0);
    EXPECT_EQ(status.code(), 0);
    view_handle_t handle = view.view_handle_ref();
    ASSERT_NE(handle, 0u);
    // States 2 and 3 are passed on as stored, while a stored 7 is reported as 0.
    for (auto [stored, reported] : {std::pair{2, 2}, std::pair{3, 3}, std::pair{7, 0}}) {
        ASSERT_EQ(view_frz_set_freeze_state(handle, stored), 0);
        EXPECT_EQ(view.freeze_state(status), reported);
    }
    morvex_test_fail_call("view_frz_get_freeze_state", TBS_ST_BUSY, 1);
    // A failed query also returns 0, so only the status separates it from a real state 0.
    EXPECT_EQ(view.freeze_state(status), 0);
    EXPECT_EQ(status.code(), TBS_ST_BUSY);

    EXPECT_FALSE(view.property_4());
    view.set_property_4(status, true);
    EXPECT_EQ(status.code(), 0);
    EXPECT_TRUE(view_named("vw-snap").property_4());   // kept with the view
    EXPECT_FALSE(view.property_3());
}

TEST_F(Views, HandlesEqualityAndViewsWithoutTag) {
    // a and b are built separately from the same tag, so they are equal because of the view they
    // name, not because they are one object.
    MXL_View a = view_named("vw-dyn"), b = view_named("vw-dyn"), c = view_named("vw-snap");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    GCL_Status status;
    MXL_ViewTag tag;
    a.view_tag(status, tag);
    EXPECT_TRUE(tag == b.rep()->tag);

    // On a view without a tag, the queries that take no status simply answer false, while the
    // calls with a status report 1001.
    MXL_View none;
    EXPECT_TRUE(none.is_null());
    EXPECT_FALSE(none.is_snapshot_view());
    EXPECT_FALSE(none.property_4());
    none.view_tag(status, tag);
    EXPECT_EQ(status.code(), 1001);
    GCL_String text;
    none.config_spec(status, text);
    EXPECT_EQ(status.code(), 1001);
    MXL_View from_nil(status, MXL_ViewTag());
    EXPECT_EQ(status.code(), 1001);

    // A view tag whose view went away: no handle, so no snapshot view.
    ensure_view("vw-gone", true);
    MXL_View gone = view_named("vw-gone");
    // Removed only after the view object was built, so the object still has its tag but can no
    // longer get a handle.
    store().views().remove("vw-gone");
    EXPECT_FALSE(gone.is_snapshot_view());
    EXPECT_EQ(gone.view_handle_ref(), 0u);
}

}  // namespace
