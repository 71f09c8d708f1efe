// Objects of a VOB and the hyperlinks of one type; file modes and creating
// file-system objects.
#include "morvex/vob_obj.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "morvex/api_support.h"
#include "morvex/sysutl.h"
#include "morvex/testing.h"
#include "morvex/vob_object.h"
#include "morvex/unix_nt.h"
#include "tvmx_test/temp_host.h"

namespace {

using namespace morvex;

// The fixture builds a VOB with a file in a subdirectory, checks that file out and in to get
// version 1, and ties hyperlinks of two types to that version. The tests reach these objects
// through vob_ and the stored dbids, and the expected values come from what was created here.
// Names, parts and counts in the tests therefore depend on this setup, above all on the number of
// links and their texts. The store is reset on both sides of a test because it is shared.
class VobObjects : public ::testing::Test {
protected:
    void SetUp() override {
        Host(host_.root()).init();
        api::reset_store();
        Store& s = api::store();
        s.create_vob("\\proj", "");
        s.views().create("dev", false, "", {}, "");
        Vob& v = s.vob("\\proj");
        auto ev = EventInfo::current();
        TypeRecord t;
        t.object.mtype = kMtHyperlinkType;
        t.object.name = "CrmRequest";
        hltype_ = v.create_type(t, ev);
        t.object.name = "Other";
        other_ = v.create_type(t, ev);
        // The directory has to exist before the element that lies in it.
        v.create_element("src", true, "", "", ev);
        element_ = v.create_element("src/a.c", false, "", "", ev);
        Dbid main = v.element(element_)->main_branch;
        Dbid co = v.checkout(main, "dev", "alice", true, ev);
        v.checkin(co, "one", ev);
        // The version is looked up by its path, so the setup does not rely on the checkout and the
        // checked-in version having the same dbid.
        version_ = v.find_version(element_, "\\main\\1")->dbid;
        const Uuid here = v.info().replica;
        // One link more than the batch of 32 used below, so the listing needs a second call that
        // delivers. Each text carries its index, which lets a test tell the links apart.
        for (int i = 0; i < 33; ++i)
            links_.push_back(v.create_hyperlink(hltype_, {here, version_}, {}, "", "CR-" + std::to_string(i), ev));
        // This link leaves the same version but has the other type, so a listing that ignored the
        // type would return 34 links instead of 33.
        v.create_hyperlink(other_, {here, version_}, {}, "", "not listed", ev);
        ASSERT_EQ(vob_resolve_vob("\\proj", 0, &vob_), 0);
    }
    void TearDown() override { api::reset_store(); }

    tvmx_test::TempHost host_;
    Dbid hltype_ = 0, other_ = 0, element_ = 0, version_ = 0;
    std::vector<Dbid> links_;
    vob_t vob_ = 0;
};

TEST_F(VobObjects, HyperlinksOfOneTypeWithTheirParts) {
    dbid_t type = 0;
    ASSERT_EQ(vob_obj_resolve(vob_, kMtHyperlinkType, "CrmRequest", &type), 0);
    EXPECT_EQ(type, hltype_);
    EXPECT_EQ(vob_obj_resolve(vob_, kMtHyperlinkType, "Nope", &type), TBS_ST_NOT_FOUND);

    std::vector<vob_hlinkh_t> listed;
    std::vector<int> counts;
    vob_cursor_t cursor = 0;
    vob_hlinkh_t batch[32];
    // Cursor 0 both starts the listing and marks its end, so the condition can only be tested
    // after a call. The last call delivers 0 entries and the insert then adds nothing.
    do {
        int count = -1;
        ASSERT_EQ(vob_hltype_next_hlinks(vob_, hltype_, &cursor, 32, batch, &count), 0);
        counts.push_back(count);
        listed.insert(listed.end(), batch, batch + count);
    } while (cursor != 0);
    // A batch that is not full does not mean the end: after 32 and 1 the cursor is still open, and
    // only the third call, with count 0, closes the listing.
    EXPECT_EQ(counts, (std::vector<int>{32, 1, 0}));
    EXPECT_EQ(listed, std::vector<vob_hlinkh_t>(links_.begin(), links_.end()));
    // The cursor is 0 again after the loop, so this starts a new listing. The element exists in
    // the VOB, yet it is answered like a missing type.
    int count = 0;
    EXPECT_EQ(vob_hltype_next_hlinks(vob_, element_, &cursor, 32, batch, &count), TBS_ST_NOT_FOUND)
        << "an element is no hyperlink type";

    vob_hlink_info_t info;
    ASSERT_EQ(vob_hlink_hlinkh_get_info(vob_, links_[5], 0, &info), 0);
    EXPECT_EQ(info.from_object, version_);
    // Link 5 was made with the text CR-5 at its to-end and none at its from-end. The missing text
    // reads as an empty string, not as a null pointer.
    EXPECT_STREQ(info.to_text, "CR-5");
    EXPECT_STREQ(info.from_text, "");
    char id[64];
    ASSERT_EQ(vob_hlink_get_idstr(vob_, links_[0], sizeof id, id), 0);
    // The id string joins type name, dbid and VOB tag with "@", so a link with dbid 24 would read
    // CrmRequest@24@\proj. The four bytes offered next are too few for it.
    EXPECT_EQ(std::string(id), "CrmRequest@" + std::to_string(links_[0]) + "@\\proj");
    EXPECT_EQ(vob_hlink_get_idstr(vob_, links_[0], 4, id), TBS_ST_ERROR) << "does not fit";
}

TEST_F(VobObjects, PathnamesEventsNamesAndIds) {
    char path[1024];
    const std::string root = (host_.root() / "views" / "dev" / "proj").string();
    ASSERT_EQ(vob_obj_to_pname(vob_, version_, "dev", 0, 0, sizeof path, path), 0);
    EXPECT_EQ(std::string(path), root + "/src/a.c@@\\main\\1");
    ASSERT_EQ(vob_obj_to_pname(vob_, element_, "dev", 0, 0, sizeof path, path), 0);
    EXPECT_EQ(std::string(path), root + "/src/a.c");
    EXPECT_EQ(vob_obj_to_pname(vob_, element_, "nosuchview", 0, 0, sizeof path, path), TBS_ST_NOT_FOUND);
    EXPECT_EQ(vob_obj_to_pname(vob_, hltype_, "dev", 0, 0, sizeof path, path), TBS_ST_ERROR) << "a type has no pathname";

    vob_fstat_t st;
    ASSERT_EQ(vob_obj_get_stored_fstat_db(vob_, version_, &st), 0);
    EXPECT_GT(st.stored_time, 1700000000);
    vob_event_t event;
    EXPECT_EQ(vob_obj_find_event(vob_, element_, kEvCreate, 0, &event), 0);
    EXPECT_EQ(event.kind, kEvCreate);
    EXPECT_EQ(vob_obj_find_event(vob_, element_, kEvLock, 0, &event), TBS_ST_NOT_FOUND);
    EXPECT_EQ(event.id, 0);

    dbid_t master = 0;
    ASSERT_EQ(vob_obj_get_master(vob_, element_, 0, &master), 0);
    char name[64];
    ASSERT_EQ(vob_obj_get_name(vob_, master, sizeof name, name), 0);
    EXPECT_STREQ(name, "original");
    ASSERT_EQ(vob_obj_get_name(vob_, hltype_, sizeof name, name), 0);
    EXPECT_STREQ(name, "CrmRequest");
    char tag[8];
    ASSERT_EQ(vob_ob_get_tag(vob_, 0, sizeof tag, tag), 0);
    EXPECT_STREQ(tag, "\\proj");
    EXPECT_EQ(vob_ob_get_tag(vob_, 0, 3, tag), TBS_ST_ERROR);

    tbs_oid_t oid;
    ASSERT_EQ(vob_obj_get_oid(vob_, element_, &oid), 0);
    EXPECT_FALSE(tbs_oid_is_null(&oid));
    EXPECT_EQ(vob_obj_get_oid(vob_, 99999, &oid), TBS_ST_NOT_FOUND);

    // The VOB by its storage, and its replica registered again by both ids.
    auto rec = *api::store().find_vob_tag("\\proj");
    tbs_uuid_t family, replica, wrong;
    ASSERT_EQ(vob_ob_stg_pname_to_vob_uuid(rec.storage.c_str(), &family), 0);
    EXPECT_EQ(std::memcmp(family.bytes, rec.family.bytes.data(), 16), 0);
    std::memcpy(replica.bytes, rec.replica.bytes.data(), 16);
    vob_t again = 0;
    ASSERT_EQ(vob_ob_register_replica(&replica, &family, "", "", 0, &again), 0);
    EXPECT_EQ(again, vob_);
    tbs_uuid_gen(&wrong);
    EXPECT_EQ(vob_ob_register_replica(&replica, &wrong, "", "", 0, &again), TBS_ST_NOT_FOUND);
    EXPECT_EQ(again, 0u);
    // Without a family (the null UUID, or none) the replica's own is taken.
    ASSERT_EQ(vob_ob_register_replica(&replica, &TBS_UUID_NULL, nullptr, nullptr, 0, &again), 0);
    EXPECT_EQ(again, vob_);
    ASSERT_EQ(vob_ob_register_replica(&replica, nullptr, nullptr, nullptr, 0, &again), 0);
    EXPECT_EQ(again, vob_);
    EXPECT_EQ(vob_ob_register_replica(&wrong, &TBS_UUID_NULL, nullptr, nullptr, 0, &again), TBS_ST_NOT_FOUND);
}

// A scan's context lives until the protection call takes it or the caller
// releases it; a refused scan leaves a context that only the release ends.
TEST_F(VobObjects, AProtectionScanContextEndsWithTheChangeOrItsRelease) {
    const std::size_t open_before = morvex_test_open_cursors();
    auto scan = [&](vob_protect_context_t& context) {
        int allowed = -1, spare = -1, more = -1;
        EXPECT_EQ(vob_ob_protectvob_scan(vob_, &CREDUTL_SID_DONTCARE, &CREDUTL_SID_DONTCARE, nullptr, 0, nullptr, 0,
                                         &allowed, &spare, &more, &context),
                  0);
        EXPECT_NE(context, 0u);
        return allowed;
    };
    vob_protect_context_t taken = 0;
    ASSERT_EQ(scan(taken), 1);
    EXPECT_EQ(morvex_test_open_cursors(), open_before + 1);
    EXPECT_EQ(vob_ob_protectvob(vob_, 0, 1, &taken), 0);
    EXPECT_EQ(taken, 0u);
    EXPECT_EQ(morvex_test_open_cursors(), open_before);

    setenv("MORVEX_PRIVILEGED", "0", 1);
    setenv("MORVEX_USER", "somebody-else", 1);
    vob_protect_context_t refused = 0;
    const int allowed = scan(refused);
    unsetenv("MORVEX_USER");
    unsetenv("MORVEX_PRIVILEGED");
    EXPECT_EQ(allowed, 0);
    EXPECT_EQ(morvex_test_open_cursors(), open_before + 1);
    const vob_protect_context_t kept = refused;
    EXPECT_EQ(vob_ob_protectvob_release(vob_, &refused), 0);
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(morvex_test_open_cursors(), open_before);

    vob_protect_context_t none = 0, gone = kept;
    EXPECT_EQ(vob_ob_protectvob_release(vob_, &none), 0);
    EXPECT_EQ(vob_ob_protectvob_release(vob_, &gone), TBS_ST_ERROR);
    EXPECT_EQ(gone, 0u);
    gone = kept;
    EXPECT_EQ(vob_ob_protectvob(vob_, 0, 1, &gone), TBS_ST_ERROR);
}

// These calls answer with errno values and not with the TBS status codes used for VOB calls. The
// directory made first is used again further down as an existing path.
TEST(FileSystemObjects, CreatedOnlyAsTheCallersOwnIdentity) {
    tvmx_test::TempDir dir;
    sysutl_credentials_t own{};
    ASSERT_EQ(credutl_get_sid_credentials(&own), 0);
    const std::string made = (dir.path() / "made").string();
    EXPECT_EQ(server_create_fsobj(made.c_str(), &own, 0750, SERVER_FSOBJ_DIRECTORY), 0);
    struct stat st;
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(server_create_fsobj(made.c_str(), &own, 0750, SERVER_FSOBJ_DIRECTORY), EEXIST);
    // The copy differs from the caller only in its user id. The refusal must come before anything
    // is created, which the access check on the same path confirms.
    sysutl_credentials_t other = own;
    other.user.id += 1;
    EXPECT_EQ(server_create_fsobj((dir.path() / "borrowed").c_str(), &other, 0750, SERVER_FSOBJ_DIRECTORY), EPERM);
    EXPECT_EQ(access((dir.path() / "borrowed").c_str(), F_OK), -1);
    EXPECT_EQ(server_create_fsobj((dir.path() / "file").c_str(), &own, 0640, 2), EINVAL);

    // Setting the mask returns the former one, kept for the restore. With 027 in force, 0777 &
    // ~027 gives 0750.
    const mode_t old = umask(027);
    EXPECT_EQ(tbs_umask_fmode(0777), 0750u);
    // One call does two jobs: it puts the old mask back and returns the one in force until then,
    // which must still be 027.
    EXPECT_EQ(umask(old), 027u) << "reading the umask leaves it as it was";
    // The file type bits are dropped and the permission bits stay, so 0100644 becomes 0644.
    EXPECT_EQ(tbs_fmode_t_to_mode_t(0100644), 0644u);
    EXPECT_EQ(unix_nt_access(made.c_str(), F_OK), 0);
    // Cleared first, so that ENOENT can only come from the call that follows.
    errno = 0;
    EXPECT_EQ(unix_nt_access((dir.path() / "none").c_str(), F_OK), -1);
    EXPECT_EQ(errno, ENOENT);
    std::FILE* f = unix_nt_fopen((dir.path() / "out.txt").c_str(), "w");
    // The assertion stops the test before a null stream could reach the close call.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(unix_nt_fclose(f), 0);
    EXPECT_EQ(unix_nt_fopen(nullptr, "r"), nullptr);
}

}  // namespace
