// mx on a fresh host: the shared fixture, what another process reads of it
// through the C API, and what bad input gets.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "hodra/mount_table.h"
#include "morvex/api_support.h"
#include "morvex/nt.h"
#include "morvex/rgy.h"
#include "tvmx_test/morvex_fixture.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"
#include "win/registry.h"

namespace {

using tvmx_test::run;
using tvmx_test::RunResult;

// Uses EXPECT because gtest's ASSERT macros only work in functions returning void. After a failed
// run the caller therefore still goes on with whatever output there was.
std::string mx_out(const std::vector<std::string>& args) {
    RunResult r = run("mx", args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
}

// The first entry of a kind whose key equals the text, with every key read.
std::map<int, std::string> find_entry(int kind, int key, const std::string& value) {
    std::map<int, std::string> keys;
    rgy_cursor_t cursor = 0;
    rgy_entry_t* found[2] = {};
    int count = 0;
    // Asks for up to two entries although one is expected, so that a duplicate shows up as a count
    // of 2 and fails the next check.
    EXPECT_EQ(rgy_findbystring_entry(kind, 0, nullptr, key, value.c_str(), &cursor, 2, found, &count), 0);
    EXPECT_EQ(count, 1) << value;
    // Tries the keys 1 to 19 and leaves out those the entry cannot give as a string. The count
    // test keeps found[0] from being used when nothing was found.
    for (int k = 1; count > 0 && k < 20; ++k) {
        const char* text = nullptr;
        if (rgy_getstring_from_entry_const(found[0], k, &text) == 0) keys[k] = text;
    }
    // The texts were copied into std::string above, so the map stays valid once the entries are
    // deleted.
    for (int i = 0; i < count; ++i) rgy_delete_entry(found[i]);
    rgy_close_cursor(cursor);
    return keys;
}

// Gives every test a host of its own. The store held by this process is reset on both sides of a
// test so that none carries over to the next host. As a member, host_ is built before SetUp() and
// destroyed after TearDown(), so the last reset still runs while the host exists.
class Mx : public ::testing::Test {
protected:
    void SetUp() override { morvex::api::reset_store(); }
    void TearDown() override { morvex::api::reset_store(); }
    tvmx_test::TempHost host_;
};

TEST_F(Mx, BuildsTheSharedFixture) {
    ASSERT_NO_THROW(tvmx_test::build_morvex_fixture());
    EXPECT_EQ(mx_out({"lsvtree", "\\proj\\src\\a.c"}),
              "\\proj\\src\\a.c@@\\main\n"
              "\\proj\\src\\a.c@@\\main\\0\n"
              "\\proj\\src\\a.c@@\\main\\1 (REL1)\n"
              "\\proj\\src\\a.c@@\\main\\2\n"
              "\\proj\\src\\a.c@@\\main\\dev\n"
              "\\proj\\src\\a.c@@\\main\\dev\\0\n"
              "\\proj\\src\\a.c@@\\main\\dev\\1\n");
    // The hyperlink is listed in its own VOB and at its to-object in the other.
    std::string links = mx_out({"lshlink", "\\proj"});
    EXPECT_NE(links.find("DependsOn@"), std::string::npos) << links;
    EXPECT_NE(links.find("  from: \\proj\\src\\a.c@@\\main\\2\n  to: \\tools\\t.sh\n"), std::string::npos) << links;
    EXPECT_EQ(mx_out({"lshlink", "\\tools\\t.sh"}), links);
    // Removed by that name, its arrow in the other VOB with it.
    std::string name = links.substr(0, links.find('\n'));
    EXPECT_EQ(mx_out({"rmhlink", name}), "Removed hyperlink \"" + name + "\".\n");
    EXPECT_EQ(mx_out({"lshlink", "\\proj"}).find(name), std::string::npos);
    EXPECT_EQ(mx_out({"lshlink", "\\tools\\t.sh"}), "");
    EXPECT_NE(run("mx", {"rmhlink", name}).err.find("There is no hyperlink"), std::string::npos);
    std::string vobs = mx_out({"lsvob"});
    EXPECT_NE(vobs.find("* \\proj "), std::string::npos) << "mounted: " << vobs;
    EXPECT_NE(vobs.find("  \\tools "), std::string::npos) << vobs;
    std::string views = mx_out({"lsview"});
    EXPECT_NE(views.find("v1 "), std::string::npos);
    EXPECT_NE(views.find("snapshot"), std::string::npos) << views;
    EXPECT_EQ(mx_out({"lstype", "--kind", "lbtype", "\\proj"}), "lbtype \"REL1\"\n");
    EXPECT_EQ(mx_out({"catcs", "v2"}), "element * CHECKEDOUT\nelement * .../dev/LATEST\nelement * \\main\\LATEST\n");
    // Every view shows every VOB as a folder of its root.
    for (const char* path : {"views/v1/proj", "views/v1/tools", "views/v2/proj"})
        EXPECT_TRUE(std::filesystem::is_directory(host_.root() / path)) << path;
}

// Checks both directions between processes: entries written by mx are read here through the C API,
// then an entry added here is listed by mx.
TEST_F(Mx, WhatOneProcessWritesTheOtherReads) {
    ASSERT_EQ(run("mx", {"host", "init"}).exit_code, 0);
    ASSERT_EQ(run("mx", {"mkvob", "-c", "sources", "\\proj"}).exit_code, 0);
    ASSERT_EQ(run("mx", {"mkview", "--snapshot", "--load", "\\proj", "v2"}).exit_code, 0);

    // mx wrote them; this process reads them by kind and key.
    auto tag = find_entry(RGY_KIND_VOB_TAG, RGY_KEY_TAG_NAME, "\\proj");
    // A key the entry lacks reads as an empty string through operator[], so it fails the
    // comparison instead of crashing.
    EXPECT_EQ(tag[RGY_KEY_ACCESS], "public");
    EXPECT_EQ(tag[RGY_KEY_COMMENT], "sources");
    EXPECT_EQ(tag[RGY_KEY_REGION], "default");
    tbs_uuid_t replica;
    ASSERT_EQ(tbs_str_to_uuid(tag[RGY_KEY_REPLICA_UUID].c_str(), &replica), 0);
    // The replica UUID links the two entries: the tag names the replica, and the object entry with
    // that UUID holds the storage path. The view below is followed in the same way through its
    // view UUID.
    auto object = find_entry(RGY_KIND_VOB_OBJECT, RGY_KEY_REPLICA_UUID, tag[RGY_KEY_REPLICA_UUID]);
    EXPECT_TRUE(std::filesystem::is_directory(object[RGY_KEY_STORAGE_PATH]));
    tbs_uuid_t family;
    EXPECT_EQ(tbs_str_to_uuid(object[RGY_KEY_FAMILY_UUID].c_str(), &family), 0);
    auto view = find_entry(RGY_KIND_VIEW_TAG, RGY_KEY_TAG_NAME, "v2");
    auto view_object = find_entry(RGY_KIND_VIEW_OBJECT, RGY_KEY_VIEW_UUID, view[RGY_KEY_VIEW_UUID]);
    EXPECT_FALSE(view_object[RGY_KEY_STORAGE_PATH].empty());

    // This process writes; mx reads.
    rgy_entry_t* e = nullptr;
    ASSERT_EQ(rgy_create_entry(RGY_KIND_VOB_TAG, 0, &e), 0);
    tbs_uuid_t other;
    tbs_uuid_gen(&other);
    rgy_setstring_in_entry(e, RGY_KEY_TAG_NAME, "\\elsewhere");
    rgy_setuuid_in_entry(e, RGY_KEY_REPLICA_UUID, &other);
    rgy_setstring_in_entry(e, RGY_KEY_ACCESS, "private");
    ASSERT_EQ(rgy_add_entry(e, nullptr), 0);
    // Deletes only this process's handle; the added entry stays in the registry, as the listing
    // that follows shows.
    rgy_delete_entry(e);
    std::string vobs = mx_out({"lsvob"});
    EXPECT_NE(vobs.find("\\elsewhere"), std::string::npos) << vobs;
    // \proj was made without --private, so this word is expected from the new entry.
    EXPECT_NE(vobs.find("private"), std::string::npos) << vobs;

    ASSERT_EQ(run("mx", {"setparam", "20", "v1,v2"}).exit_code, 0);
    char buffer[64];
    ASSERT_EQ(ntregy_get_param(20, sizeof buffer, buffer, 0), 0);
    EXPECT_STREQ(buffer, "v1,v2");
}

TEST_F(Mx, BadInputGetsAMessageAnExitCodeAndChangesNothing) {
    ASSERT_EQ(run("mx", {"host", "init"}).exit_code, 0);
    ASSERT_EQ(run("mx", {"mkvob", "\\proj"}).exit_code, 0);
    ASSERT_EQ(run("mx", {"mkelem", "--dir", "\\proj\\src"}).exit_code, 0);
    const std::string before_vobs = mx_out({"lsvob"}), before_views = mx_out({"lsview"});
    const std::string before_tree = mx_out({"lsvtree", "\\proj\\src"});
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        const char* message;   // a part of standard error
    };
    const Case cases[] = {
        {{}, 2, "no command given"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"mkvob", "--bogus", "\\x"}, 2, "usage: mx mkvob"},
        {{"mkvob"}, 2, "usage: mx mkvob"},
        {{"mkvob", "\\proj"}, 1, "exists already"},
        {{"mkvob", "no-backslash"}, 1, "not a valid VOB tag"},
        {{"mkview", "bad tag"}, 1, ""},
        {{"mkview", "--spec-text", "element * \\main\\", "v9"}, 1, ""},
        {{"mkview", "--load", "\\proj", "v9"}, 2, "--snapshot"},
        {{"mkelem", "\\proj\\nodir\\x.c"}, 1, ""},
        {{"mkelem", "\\proj\\src"}, 1, ""},
        {{"mkelem", "\\proj\\..\\x.c"}, 1, ""},
        {{"mkelem", "\\nosuchvob\\x.c"}, 1, "\\nosuchvob"},
        {{"mkbranch", "nosuchtype", "\\proj\\src"}, 1, "nosuchtype"},
        {{"mklabel", "NOLABEL", "\\proj\\src"}, 1, "NOLABEL"},
        {{"mkhlink", "NoType", "\\proj\\src", "\\proj\\src"}, 1, "NoType"},
        {{"rmhlink", "DependsOn"}, 2, "TYPE@ID@\\VOB"},
        {{"rmhlink", "DependsOn@x@\\proj"}, 2, "TYPE@ID@\\VOB"},
        {{"rmhlink", "DependsOn@1@\\nosuchvob"}, 1, "\\nosuchvob"},
        {{"rmhlink", "NoType@1@\\proj"}, 1, "There is no hyperlink"},
        {{"mktype", "footype", "x", "\\proj"}, 1, "not a type kind"},
        {{"lsvob", "\\nope"}, 1, "\\nope"},
        {{"setparam", "zero", "x"}, 2, "parameter number"},
        {{"getparam", "20"}, 1, "not set"},
        {{"rmview", "nosuchview"}, 1, ""},
    };
    for (const auto& c : cases) {
        RunResult r = run("mx", c.args);
        std::string command;
        for (const auto& a : c.args) command += " " + a;
        EXPECT_EQ(r.exit_code, c.exit_code) << "mx" << command << "\n" << r.err;
        if (c.exit_code != 0) {
            EXPECT_FALSE(r.err.empty()) << "mx" << command;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << "mx" << command << ": " << r.err;
            EXPECT_EQ(r.err.rfind("mx: ", 0), 0u) << "mx" << command << ": " << r.err;
        }
    }
    EXPECT_EQ(mx_out({"lsvob"}), before_vobs);
    EXPECT_EQ(mx_out({"lsview"}), before_views);
    EXPECT_EQ(mx_out({"lsvtree", "\\proj\\src"}), before_tree);
    EXPECT_FALSE(std::filesystem::exists(host_.root() / "views" / "v9"));
    RunResult help = run("mx", {"mkelem", "--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out.rfind("usage: mx mkelem", 0), 0u) << help.out;
}

// Takes one host through four states: never set up, set up, with a store file that holds other
// text, and with that file missing. Each broken state must give exit code 1 and a message that
// tells it from the others.
TEST_F(Mx, AHostThatWasNeverSetUpOrADamagedStoreIsReported) {
    RunResult r = run("mx", {"lsvob"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("mx host init"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(host_.root() / "morvex")) << "nothing is created by a listing";

    ASSERT_EQ(run("mx", {"host", "init"}).exit_code, 0);
    // The installation's folder is recorded for the platform's programs.
    char home[1024];
    // size goes in as the buffer's capacity and comes back as the length of the data.
    DWORD size = sizeof home, type = 0;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Vosta\\Morvex\\CurrentVersion", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    ASSERT_EQ(RegQueryValueExA(key, "ProductHome", nullptr, &type, reinterpret_cast<BYTE*>(home), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // The recorded folder is the one above bin, so adding "bin/mx" must lead back to the program
    // under test.
    EXPECT_EQ(std::filesystem::path(home) / "bin" / "mx", std::filesystem::path(tvmx_test::bin_path("mx")));
    ASSERT_EQ(run("mx", {"host", "init"}).exit_code, 0) << "a second init changes nothing";
    ASSERT_EQ(run("mx", {"mkvob", "\\proj"}).exit_code, 0);
    ASSERT_EQ(run("mx", {"mkelem", "\\proj\\a.c"}).exit_code, 0);
    // Spells out the storage layout: the tag \proj is kept in vobs/proj.vbs, so a change to that
    // naming breaks the steps below.
    auto db = host_.root() / "vobs" / "proj.vbs" / "vob.db";
    // These are SQLite's write-ahead log and its shared index. They go first so that pages kept in
    // a leftover log cannot stand in for the text written next. remove() just returns false for a
    // file that is not there.
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(db.string() + suffix);
    tvmx_test::write_file(db.string(), "this is not a store");
    r = run("mx", {"lsvtree", "\\proj\\a.c"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("not a database"), std::string::npos) << r.err;
    std::filesystem::remove(db);
    // A changing command is used this time, since that is where a missing database could be
    // created by opening it.
    r = run("mx", {"mkelem", "\\proj\\b.c"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("missing"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(db)) << "a missing store is not made anew by a change";
}

// Follows one mount from mx mount to rmvob, watching it through a MountTable opened in this
// process on the same host.
TEST_F(Mx, MountsAreKeptInTheDriversTable) {
    ASSERT_EQ(run("mx", {"host", "init"}).exit_code, 0);
    ASSERT_EQ(run("mx", {"mkvob", "\\proj"}).exit_code, 0);
    ASSERT_EQ(run("mx", {"mount", "\\proj"}).exit_code, 0);
    hodra::MountTable table(host_.root());
    ASSERT_TRUE(table.is_mounted("\\proj"));
    EXPECT_TRUE(table.is_mounted("/proj")) << "either separator";
    EXPECT_EQ(run("mx", {"mount", "\\proj"}).exit_code, 1) << "mounted already";
    EXPECT_EQ(mx_out({"mount"}), "\\proj\n");
    ASSERT_EQ(run("mx", {"rmvob", "\\proj"}).exit_code, 0);
    // The table object was opened before mx removed the VOB, so this holds only if is_mounted()
    // sees what another process changed since.
    EXPECT_FALSE(table.is_mounted("\\proj")) << "a removed VOB is unmounted";
    EXPECT_EQ(run("mx", {"umount", "\\proj"}).exit_code, 1);
}

}  // namespace

// Makes the types through "mx cmd" and checks how the long listing describes them, once for a
// pre-operation and once for a post-operation trigger.
TEST_F(Mx, TriggerTypesListWhenAndWhereTheyFire) {
    ASSERT_EQ(run("mx", {"host", "init"}).exit_code, 0);
    ASSERT_EQ(run("mx", {"mkvob", "\\proj"}).exit_code, 0);
    struct Case { const char* name; const char* options; const char* expected; };
    const Case cases[] = {
        {"t_pre_all", "-all -preop uncheckout", "  all elements, pre-operation\n"},
        {"t_post_all", "-all -postop checkout", "  all elements, post-operation\n"},
    };
    for (const Case& c : cases) {
        // The whole command is one argument to mx. The first case gives: mktrtype -element -all
        // -preop uncheckout -execwin "t.exe" t_pre_all@\proj
        std::string line = std::string("mktrtype -element ") + c.options + " -execwin \"t.exe\" " + c.name + "@\\proj";
        RunResult made = run("mx", {"cmd", line});
        ASSERT_EQ(made.exit_code, 0) << line << ": " << made.err;
    }
    std::string listing = mx_out({"lstype", "--kind", "trtype", "--long", "\\proj"});
    for (const Case& c : cases) {
        // The quotes are part of the search, so a name that merely contains this one is not taken
        // for it.
        auto at = listing.find(std::string("\"") + c.name + "\"");
        ASSERT_NE(at, std::string::npos) << listing;
        // Compares the line after the one with the name, and only as many characters as expected:
        // 30 for "  all elements, pre-operation" with its line break. Whatever the listing prints
        // further down is ignored.
        EXPECT_EQ(listing.substr(listing.find('\n', at) + 1, std::string(c.expected).size()), c.expected)
            << c.name << " in:\n" << listing;
    }
}
