// Object selectors, name resolution, mounted VOBs, views seen by a process,
// and pathnames.
#include "morvex/vob_utl.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hodra/mount_table.h"
#include "morvex/api_support.h"
#include "morvex/fileutl.h"
#include "morvex/view.h"
#include "tvmx_test/temp_host.h"

namespace {

using namespace morvex;

// Selectors are checked first as plain text, with no host or store behind them: parsing, building
// and the mapping between kind words, kinds and meta-types. The Resolve fixture then sets up a VOB
// with one object of each needed sort, and its tests turn names into handles and dbids, read the
// mount table and ask which view the process is in. The tests at the end need only pathnames,
// temporary directories or the message table. Some tests change the working directory, and they
// put it back themselves.
TEST(Selectors, ParseIntoKindNameAndContext) {
    // One selector and what it parses into. An out_kind of 0 means the text carried no kind word,
    // even if the caller passed a kind: CrmRequest parsed with the hyperlink type kind still
    // reports 0.
    struct Case {
        const char* text;
        int kind;
        int status, out_kind;
        const char* name;
        const char* context;
    };
    // The context starts after the last single "@", so DependsOn@24@vob:\proj splits into
    // DependsOn@24 and vob:\proj. A VOB selector keeps its tag as the name and has no context, and
    // a kind word with nothing before the "@" is a bad name.
    const Case cases[] = {
        {"hltype:CrmRequest@\\proj", 1, 0, VOB_OBJSEL_HLTYPE, "CrmRequest", "\\proj"},
        {"trtype:tv_co_trigger", 0, 0, VOB_OBJSEL_TRTYPE, "tv_co_trigger", ""},
        {"CrmRequest", VOB_OBJSEL_HLTYPE, 0, 0, "CrmRequest", ""},
        {"src\\a.c@@\\main\\1", 1, 0, 0, "src\\a.c@@\\main\\1", ""},   // pathnames have no context part
        {"hlink:DependsOn@24@vob:\\proj", 0, 0, VOB_OBJSEL_HLINK, "DependsOn@24", "vob:\\proj"},
        {"vob:\\proj", 0, 0, VOB_OBJSEL_VOB, "\\proj", ""},
        {"lbtype:REL@@x", 0, 0, VOB_OBJSEL_LBTYPE, "REL@@x", ""},       // "@@" is never a context mark
        {"C:\\work\\a.c", 1, 0, 0, "C:\\work\\a.c", ""},                 // not a kind word
        {"", 1, TBS_ST_BAD_NAME, 0, "", ""},
        {"hltype:@\\proj", 1, TBS_ST_BAD_NAME, 0, "", ""},
    };
    for (const auto& c : cases) {
        int out_kind = -1;
        // Filled with junk so that a refused selector must clear both texts, not just leave them
        // alone.
        char name[VOB_OBJSEL_TEXT_SIZE] = "junk", context[VOB_OBJSEL_TEXT_SIZE] = "junk";
        EXPECT_EQ(vob_utl_parse_objsel(c.text, c.kind, &out_kind, name, context), c.status) << c.text;
        EXPECT_EQ(out_kind, c.out_kind) << c.text;
        EXPECT_STREQ(name, c.name) << c.text;
        EXPECT_STREQ(context, c.context) << c.text;
    }
    // An overlong name is refused and not cut to fit, since a shortened name could match some
    // other object.
    std::string huge(2000, 'x');
    int k = 0;
    char name[VOB_OBJSEL_TEXT_SIZE], context[VOB_OBJSEL_TEXT_SIZE];
    EXPECT_EQ(vob_utl_parse_objsel(("lbtype:" + huge).c_str(), 0, &k, name, context), TBS_ST_BAD_NAME);
}

TEST(Selectors, CreateIsTheInverseAndKindsMapToMetaTypes) {
    char text[VOB_OBJSEL_TEXT_SIZE];
    ASSERT_EQ(vob_utl_create_objsel(VOB_OBJSEL_HLTYPE, "CrmRequest", "\\proj", text), 0);
    EXPECT_STREQ(text, "hltype:CrmRequest@\\proj");
    // Built here and parsed again below, so the two functions must agree on the format, here
    // dbid:42@vob:\proj.
    ASSERT_EQ(vob_utl_create_objsel(VOB_OBJSEL_DBID, "42", "vob:\\proj", text), 0);
    int kind = 0;
    char name[VOB_OBJSEL_TEXT_SIZE], context[VOB_OBJSEL_TEXT_SIZE];
    ASSERT_EQ(vob_utl_parse_objsel(text, 1, &kind, name, context), 0);
    EXPECT_EQ(kind, VOB_OBJSEL_DBID);
    EXPECT_STREQ(name, "42");
    EXPECT_STREQ(context, "vob:\\proj");
    // A pathname is written without a kind word and its context is dropped, as parsing would not
    // find one in a pathname either.
    ASSERT_EQ(vob_utl_create_objsel(VOB_OBJSEL_PNAME, "\\proj\\a.c", "ignored", text), 0);
    EXPECT_STREQ(text, "\\proj\\a.c");
    EXPECT_EQ(vob_utl_create_objsel(99, "x", "", text), TBS_ST_BAD_NAME);
    EXPECT_EQ(vob_utl_create_objsel(VOB_OBJSEL_LBTYPE, "", "", text), TBS_ST_BAD_NAME);

    struct Word {
        const char* word;
        int mtype;
    };
    for (const Word& w : {Word{"trtype", kMtTriggerType}, Word{"brtype", kMtBranchType}, Word{"eltype", kMtElementType},
                          Word{"hltype", kMtHyperlinkType}, Word{"vob", kMtVob}}) {
        // Each word is taken through the whole circle: word to kind, kind to meta-type, and back
        // to kind and word. A single wrong entry in one of the tables breaks the chain without the
        // test knowing the numbers.
        int k = vob_utl_str_to_objsel_kind(w.word);
        // Zero is the answer for an unknown word, so it must not pass for a kind.
        EXPECT_NE(k, 0) << w.word;
        EXPECT_EQ(vob_utl_objsel_kind_to_mtype(k), w.mtype) << w.word;
        EXPECT_EQ(vob_utl_mtype_to_objsel_kind(w.mtype), k) << w.word;
        EXPECT_STREQ(vob_utl_objsel_kind_to_str(k), w.word);
    }
    EXPECT_EQ(vob_utl_str_to_objsel_kind("nonsense"), 0);
    EXPECT_EQ(vob_utl_str_to_objsel_kind(nullptr), 0);
    EXPECT_STREQ(vob_utl_objsel_kind_to_str(77), "");
    // This mapping does not come from a kind word of its own: versions are named by their
    // pathname.
    EXPECT_EQ(vob_utl_mtype_to_objsel_kind(kMtFileVersion), VOB_OBJSEL_PNAME);
}

// The VOB has a hyperlink type, an element with versions 0 and 1, and a hyperlink from version 1
// to a text, so type, element, version and link can each be looked for by name. The view's root is
// kept to build paths that go through the view.
class Resolve : public ::testing::Test {
protected:
    void SetUp() override {
        Host(host_.root()).init();
        api::reset_store();
        Store& s = api::store();
        s.create_vob("\\proj", "");
        view_ = s.views().create("dev", false, "", {}, "").root;
        Vob& v = s.vob("\\proj");
        auto ev = EventInfo::current();
        TypeRecord t;
        t.object.mtype = kMtHyperlinkType;
        t.object.name = "CrmRequest";
        hltype_ = v.create_type(t, ev);
        element_ = v.create_element("a.c", false, "", "zero", ev);
        version1_ = v.create_version(v.element(element_)->main_branch, "one", ev);
        const Uuid here = v.info().replica;
        hlink_ = v.create_hyperlink(hltype_, {here, version1_}, {}, "", "CR-1", ev);
        ASSERT_EQ(vob_resolve_vob("\\proj", 0, &vob_), 0);
    }
    void TearDown() override {
        // A test sets this variable to a view that does not exist. Left in place, it would decide
        // the current view of later tests.
        unsetenv("MORVEX_SET_VIEW");
        api::reset_store();
    }

    tvmx_test::TempHost host_;
    std::filesystem::path view_;
    Dbid hltype_ = 0, element_ = 0, version1_ = 0, hlink_ = 0;
    vob_t vob_ = 0;
};

TEST_F(Resolve, EveryKindOfNameFindsItsObject) {
    Vob& v = api::vob_of(vob_);
    // The oid is read from the stored object, so the selector built from it below has to lead back
    // to the same element.
    const std::string oid = v.require_object(element_).oid.to_string();
    struct Case {
        std::string text;
        int kind;
        vob_t vob_in;
        int status;
        Dbid dbid;
        int mtype;
    };
    // The same file gives different objects: \proj\a.c names the element, while the path through
    // the view gives the version the view selects. A context in the text is enough without a
    // handle, but a bare type name needs one. For a hyperlink, type name and dbid must agree, so a
    // valid dbid under the name Other is not found.
    const Case cases[] = {
        {"\\proj", VOB_OBJSEL_VOB, 0, 0, v.info().vob_object, kMtVob},
        {(view_ / "proj" / "a.c").string(), VOB_OBJSEL_VOB, 0, 0, v.info().vob_object, kMtVob},
        {"CrmRequest", VOB_OBJSEL_HLTYPE, vob_, 0, hltype_, kMtHyperlinkType},
        {"hltype:CrmRequest@\\proj", 0, 0, 0, hltype_, kMtHyperlinkType},
        {"CrmRequest", VOB_OBJSEL_HLTYPE, 0, TBS_ST_NOT_FOUND, 0, 0},          // no VOB to look in
        {"hltype:NoSuch@\\proj", 0, 0, TBS_ST_NOT_FOUND, 0, 0},
        {"\\proj\\a.c", 0, 0, 0, element_, kMtFileElement},
        {"\\proj\\a.c@@\\main\\1", 1, 0, 0, version1_, kMtFileVersion},
        {(view_ / "proj" / "a.c").string(), 1, 0, 0, version1_, kMtFileVersion},   // the view's selection
        {"\\proj\\b.c", 1, 0, TBS_ST_NOT_FOUND, 0, 0},
        {"\\nowhere\\a.c", 1, 0, TBS_ST_NOT_FOUND, 0, 0},
        {"oid:" + oid + "@\\proj", 0, 0, 0, element_, kMtFileElement},
        {"oid:not-an-oid@\\proj", 0, 0, TBS_ST_BAD_NAME, 0, 0},
        {"dbid:" + std::to_string(element_) + "@\\proj", 0, 0, 0, element_, kMtFileElement},
        {"dbid:99999@\\proj", 0, 0, TBS_ST_NOT_FOUND, 0, 0},
        {"hlink:CrmRequest@" + std::to_string(hlink_) + "@\\proj", 0, 0, 0, hlink_, kMtHyperlink},
        {"hlink:Other@" + std::to_string(hlink_) + "@\\proj", 0, 0, TBS_ST_NOT_FOUND, 0, 0},
        {"lbtype:X@oid:123", 0, 0, TBS_ST_BAD_NAME, 0, 0},                     // a context that is no VOB
    };
    for (const auto& c : cases) {
        // The value 77 is none of the expected answers, so a failing call has to set all three
        // results to 0.
        vob_t vob = 77;
        dbid_t dbid = 77;
        int mtype = 77;
        EXPECT_EQ(vob_resolve_general(c.text.c_str(), c.kind, c.vob_in, 1, &vob, &dbid, nullptr, &mtype, nullptr,
                                      nullptr, nullptr),
                  c.status)
            << c.text;
        EXPECT_EQ(dbid, c.dbid) << c.text;
        EXPECT_EQ(mtype, c.mtype) << c.text;
        EXPECT_EQ(vob, c.status == 0 ? vob_ : 0u) << c.text;
    }
    EXPECT_EQ(vob_resolve_general("\\proj", 4, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0)
        << "every out pointer may be left out";
}

TEST_F(Resolve, MountedVobsComeFromTheDriversTable) {
    // The VOB exists in the store but is not mounted yet, so being known is not enough.
    EXPECT_EQ(vob_utl_is_mounted_vob_pname("\\proj"), 0);
    // The table is opened on the fixture's own host root, where the API looks for mounts as well.
    hodra::MountTable table(host_.root());
    // \other has no VOB in the store. That it is listed below shows that the names come from the
    // mount table alone.
    for (const char* point : {"\\proj", "\\other"}) {
        hodra::MountEntry e;
        e.mount_point = point;
        e.flags = hodra::kMountVob;
        table.mount(e);
    }
    EXPECT_EQ(vob_utl_is_mounted_vob_pname("\\proj"), 1);
    EXPECT_EQ(vob_utl_is_mounted_vob_pname("/proj"), 1);
    EXPECT_EQ(vob_utl_is_mounted_vob_pname(""), 0);
    // The names and the array that holds them live in this area, so they are valid only until it
    // is deleted below.
    stg_area_t area = stg_create_area(256);
    char** names = nullptr;
    int count = 0;
    ASSERT_EQ(vob_utl_get_mounted_vob_pnames(area, 0, &names, &count), 0);
    ASSERT_EQ(count, 2);
    // \proj was mounted first but comes second, so the names are not in mount order.
    EXPECT_STREQ(names[0], "\\other");
    EXPECT_STREQ(names[1], "\\proj");
    EXPECT_EQ(vob_utl_get_mounted_vob_pnames(STG_AREA_NONE, 0, &names, &count), TBS_ST_ERROR);
    // The count was 2 from the call before and must be reset, otherwise a caller would read names
    // that were not delivered.
    EXPECT_EQ(count, 0);
    stg_delete_area(&area);

    auto storage = api::store().find_vob_tag("\\proj")->storage;
    tbs_uuid_t replica;
    // A trailing slash on the storage path makes no difference to the lookup.
    ASSERT_EQ(vob_ob_stg_pname_to_replica_uuid((storage.string() + "/").c_str(), &replica), 0);
    // From handle to replica id and back gives the same handle, so the mapping works both ways.
    EXPECT_EQ(api::vob_handle(api::vob_replica(vob_)), vob_);
    char text[TBS_ID_STR_SIZE];
    tbs_uuid_to_str(&replica, text);
    EXPECT_EQ(text, api::vob_replica(vob_).to_string());
    EXPECT_EQ(vob_ob_stg_pname_to_replica_uuid("/no/such/storage", &replica), TBS_ST_NOT_FOUND);
}

TEST_F(Resolve, TheViewsOfAProcess) {
    char tag[256];
    EXPECT_EQ(vob_utl_get_view_from_path((view_ / "proj" / "a.c").c_str(), 1, tag), 0);
    EXPECT_STREQ(tag, "dev");
    EXPECT_EQ(vob_utl_get_view_from_path("/tmp", 1, tag), TBS_ST_NO_VIEW);
    EXPECT_STREQ(tag, "");

    // Kept because the test moves the whole process into the view, and the fixture's directory is
    // removed after the test.
    const auto before = std::filesystem::current_path();
    // With the process outside a view, neither the working directory nor a set view gives an
    // answer. This holds only if the tests are started outside a view.
    EXPECT_EQ(view_cdview_view_info(tag, sizeof tag, 0, 0, 0, 0, 0, 0, 0), TBS_ST_NO_VIEW);
    EXPECT_EQ(view_current_view_info(tag, sizeof tag, 0, 0, 0, 0, 0, 0, 0), TBS_ST_NO_VIEW);
    // One call sets the current view and changes to its root, so the two queries below, which look
    // at different things, both answer dev.
    ASSERT_EQ(view_set_current_view_chdir("dev"), 0);
    EXPECT_EQ(std::filesystem::current_path(), view_);
    EXPECT_EQ(view_current_view_info(tag, sizeof tag, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_STREQ(tag, "dev");
    EXPECT_EQ(view_cdview_view_info(tag, sizeof tag, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_STREQ(tag, "dev");
    // The tag needs four bytes with its terminator, so this buffer is one short.
    char small[3];
    EXPECT_EQ(view_current_view_info(small, sizeof small, 0, 0, 0, 0, 0, 0, 0), TBS_ST_ERROR);
    // Restored before the calls that fail, so they do not run from inside the view.
    std::filesystem::current_path(before);
    EXPECT_EQ(view_set_current_view_chdir("nosuch"), TBS_ST_NOT_FOUND);
    // The variable names a view that does not exist. That counts as having no view, although
    // asking for the same tag directly is answered as not found.
    setenv("MORVEX_SET_VIEW", "nosuch", 1);
    EXPECT_EQ(view_current_view_info(tag, sizeof tag, 0, 0, 0, 0, 0, 0, 0), TBS_ST_NO_VIEW);

    // Set to -1 because 0 is a real answer: the view dev exists and is no snapshot view.
    int snapshot = -1;
    EXPECT_EQ(view_ws_is_ws_tag("dev", &snapshot), 0);
    EXPECT_EQ(snapshot, 0);
    api::store().views().create("snap", true, "", {"\\proj"}, "");
    EXPECT_EQ(view_ws_is_ws_tag("snap", &snapshot), 0);
    EXPECT_EQ(snapshot, 1);
    EXPECT_EQ(view_ws_is_ws_tag("nosuch", &snapshot), TBS_ST_NOT_FOUND);
    // The call takes no buffer size, so the caller must offer enough room for the longest root.
    char root[1024];
    EXPECT_EQ(tbs_view_root(root, "dev"), 0);
    EXPECT_EQ(root, view_.string());
    EXPECT_EQ(view_register_view_tag("dev", 1), 0);
    EXPECT_EQ(view_register_view_tag("nosuch", 1), TBS_ST_NOT_FOUND);
}

// Both slashes separate, also mixed in one path, and a separator at the end is ignored, so
// dir/sub/ gives dir and sub. A leaf directly under the root keeps the slash as its directory,
// while a bare name has an empty one.
TEST(Pathnames, SplitAndClassify) {
    struct Split {
        const char* path;
        const char* dir;
        const char* leaf;
    };
    for (const Split& c : {Split{"\\\\h\\s\\d\\config.pl", "\\\\h\\s\\d", "config.pl"},
                           Split{"/usr/bin/strandlist", "/usr/bin", "strandlist"}, Split{"a.pl", "", "a.pl"},
                           Split{"dir/sub/", "dir", "sub"}, Split{"/top", "/", "top"}, Split{"C:\\x/y", "C:\\x", "y"}}) {
        char dir[64], leaf[64];
        EXPECT_EQ(fileutl_strip_leaf(c.path, sizeof dir, dir, sizeof leaf, leaf), 0) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(leaf, c.leaf) << c.path;
    }
    char dir[4], leaf[64];
    EXPECT_EQ(fileutl_strip_leaf("/a/long/dir/x", sizeof dir, dir, sizeof leaf, leaf), TBS_ST_ERROR);
    // The leaf would have fitted, yet it is emptied because the directory did not, so a caller
    // does not get half a result.
    EXPECT_STREQ(leaf, "");

    struct Kind {
        const char* path;
        int unc, absolute;
    };
    // A UNC name needs both a host and a share, so \\host alone is absolute but not UNC, and so is
    // a path with three leading backslashes. C:x is relative to the drive's current directory and
    // therefore not absolute.
    for (const Kind& c : {Kind{"\\\\host\\share\\x", 1, 1}, Kind{"//host/share", 1, 1}, Kind{"\\\\host", 0, 1},
                          Kind{"\\\\\\share", 0, 1}, Kind{"/usr/x", 0, 1}, Kind{"C:\\x", 0, 1}, Kind{"C:x", 0, 0},
                          Kind{"rel/x", 0, 0}, Kind{"", 0, 0}}) {
        EXPECT_EQ(fileutl_is_unc_pn(c.path), c.unc) << c.path;
        EXPECT_EQ(fileutl_is_abspn(c.path), c.absolute) << c.path;
    }
}

TEST(Pathnames, AbsoluteFormsAndStat) {
    tvmx_test::TempDir dir;
    const auto before = std::filesystem::current_path();
    std::filesystem::create_directories(dir.path() / "real");
    // The link is what separates the two functions tested below: one keeps it in the path, the
    // other follows it.
    std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "link");
    std::filesystem::current_path(dir.path());
    char buffer[1024];
    // Works on the text alone: "." is dropped and x/.. cancels out, although x does not exist. The
    // link stays as written.
    EXPECT_EQ(fileutl_abspn("link/./x/../y", buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer, (dir.path() / "link" / "y").string());
    // Here the link is replaced by its target, the backslash counts as a separator, and the last
    // part need not exist.
    EXPECT_EQ(fileutl_absobjpn("link\\y", buffer, sizeof buffer), 0);
    // The temporary directory may itself be reached through a link, so the expected path starts
    // from its canonical form.
    EXPECT_EQ(buffer, (std::filesystem::canonical(dir.path()) / "real" / "y").string());
    char tiny[4];
    EXPECT_EQ(fileutl_abspn("link", tiny, sizeof tiny), TBS_ST_ERROR);
    // The process must leave the temporary directory before it is removed at the end of the test.
    std::filesystem::current_path(before);

    struct stat st;
    EXPECT_EQ(fileutl_stat(dir.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, static_cast<unsigned>(S_IFDIR));
    // Cleared first, so the value checked below was set by this call and is not an older error.
    errno = 0;
    EXPECT_EQ(fileutl_stat((dir.path() / "none").c_str(), &st), TBS_ST_NOT_FOUND);
    EXPECT_EQ(errno, ENOENT) << "errno is what stat left";
    EXPECT_EQ(fileutl_exists(dir.path().c_str()), 1);
    EXPECT_EQ(fileutl_exists((dir.path() / "none").c_str()), 0);
}

TEST(GenericMessages, PositionsOfThePlatformsTable) {
    const msg_table* t = _tbs_tbs_msg_table_adr();
    ASSERT_NE(t, nullptr);
    // Checked before the table is indexed, so a table that is too short fails here and is not read
    // past its end.
    ASSERT_GT(t->count, TBS_MSG_CALL_ARG_FAILED);
    // The texts are printf formats, so the number of conversions is part of the contract: two
    // strings for this position and three for the next. Moving an entry would pair a format with
    // the wrong arguments.
    EXPECT_STREQ(t->texts[TBS_MSG_CALL_FAILED], "%s: %s\n");
    EXPECT_STREQ(t->texts[TBS_MSG_CALL_ARG_FAILED], "%s(%s): %s\n");
    // The address must stay the same from call to call, so a caller may keep the pointer.
    EXPECT_EQ(t, _tbs_tbs_msg_table_adr());
}

}  // namespace
