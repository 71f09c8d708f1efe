// Users, groups, hosts and credentials from the operating system.
#include "morvex/sysutl.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "win/host.h"

namespace {

// Texts handed out stay valid for the life of the process.
const char* intern(const std::string& text) {
    // The set is allocated once and not destroyed, so returned pointers stay usable even while
    // static destructors run at exit. The mutex guards the insert against callers on other
    // threads.
    static std::mutex mutex;
    static auto* texts = new std::set<std::string>;
    std::lock_guard lock(mutex);
    // Elements of a std::set do not move when others are added, which keeps earlier c_str()
    // pointers valid. Inserting a text that is already there yields the existing element, so equal
    // texts share one pointer.
    return texts->insert(text).first->c_str();
}

// On success the string fields of pw point into buffer, so the caller must keep buffer alive until
// it has copied or interned them. getpwnam_r returns 0 with a null result for an unknown name,
// which is why both are tested.
bool user_by_name(const char* name, passwd& pw, std::vector<char>& buffer) {
    passwd* found = nullptr;
    buffer.resize(16384);
    return name && getpwnam_r(name, &pw, buffer.data(), buffer.size(), &found) == 0 && found;
}

bool user_by_uid(uid_t uid, passwd& pw, std::vector<char>& buffer) {
    passwd* found = nullptr;
    buffer.resize(16384);
    return getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found;
}

// The entry's member list has to fit in the buffer along with its name, hence more room than for a
// user. An entry that is still too large makes getgrnam_r return an error, which counts as not
// found.
bool group_by_name(const char* name, group& gr, std::vector<char>& buffer) {
    group* found = nullptr;
    buffer.resize(65536);
    return name && getgrnam_r(name, &gr, buffer.data(), buffer.size(), &found) == 0 && found;
}

bool group_by_gid(gid_t gid, group& gr, std::vector<char>& buffer) {
    group* found = nullptr;
    buffer.resize(65536);
    return getgrgid_r(gid, &gr, buffer.data(), buffer.size(), &found) == 0 && found;
}

// Clearing the whole struct first leaves the fields not set here at zero instead of holding
// whatever the caller's memory contained.
void make_sid(sysutl_sid_t* out, std::uint8_t kind, std::uint32_t id) {
    std::memset(out, 0, sizeof *out);
    out->kind = kind;
    out->id = id;
}

}  // namespace

extern "C" {

const sysutl_sid_t CREDUTL_SID_DONTCARE = {0xFF, 0xFF, 0xFFFFFFFFu, {}};

const char* sysutl_myloginname(void) {
    if (const char* u = std::getenv("MORVEX_USER"); u && *u) return intern(u);
    return sysutl_account_loginname();
}

const char* sysutl_account_loginname(void) {
    passwd pw;
    std::vector<char> buffer;
    if (user_by_uid(geteuid(), pw, buffer)) return intern(pw.pw_name);
    return nullptr;
}

const char* sysutl_mygroupname(void) {
    group gr;
    std::vector<char> buffer;
    if (group_by_gid(getegid(), gr, buffer)) return intern(gr.gr_name);
    return nullptr;
}

const char* sysutl_myhostname(void) {
    std::string name = win::computer_name();
    return intern(name.empty() ? "UnknownHost" : name);
}

const char* sysutl_usid_to_user(const sysutl_sid_t* sid, int, int) {
    // User and group ids are both plain numbers, so without the kind test group 100 would be
    // looked up as user 100.
    if (!sid || sid->kind != SYSUTL_SID_USER) return nullptr;
    passwd pw;
    std::vector<char> buffer;
    if (user_by_uid(sid->id, pw, buffer)) return intern(pw.pw_name);
    return nullptr;
}

const char* sysutl_gsid_to_group(const sysutl_sid_t* sid, int, int) {
    if (!sid || sid->kind != SYSUTL_SID_GROUP) return nullptr;
    group gr;
    std::vector<char> buffer;
    if (group_by_gid(sid->id, gr, buffer)) return intern(gr.gr_name);
    return nullptr;
}

const char* sysutl_user_to_fullname(const char* name) {
    passwd pw;
    std::vector<char> buffer;
    if (!user_by_name(name, pw, buffer) || !pw.pw_gecos || !*pw.pw_gecos) return nullptr;
    std::string full = pw.pw_gecos;
    // The full name is the part of the field before the first comma: "Ann Lee,Room 5" gives "Ann
    // Lee". Without a comma find returns npos and substr keeps the whole text; ",Room 5" gives an
    // empty name and so null.
    full = full.substr(0, full.find(','));
    if (full.empty()) return nullptr;
    return intern(full);
}

// Returns 1 on success and 0 on failure, the reverse of the functions below that fill a sid.
int sysutl_get_homedir(const char* name, int size, char* buffer) {
    passwd pw;
    std::vector<char> work;
    if (!buffer || size <= 0 || !user_by_name(name, pw, work) || !pw.pw_dir) return 0;
    std::size_t n = std::strlen(pw.pw_dir);
    // The terminator needs a byte too: "/home/ann" has 9 characters and needs a size of at least
    // 10. A path that does not fit is refused rather than cut, and the buffer stays untouched.
    if (n + 1 > static_cast<std::size_t>(size)) return 0;
    std::memcpy(buffer, pw.pw_dir, n + 1);
    return 1;
}

int sysutl_user_to_usid(const char* name, int, sysutl_sid_t* out) {
    if (!name || !out) return 1;
    passwd pw;
    std::vector<char> buffer;
    if (!user_by_name(name, pw, buffer)) return SYSUTL_NO_SUCH_NAME;
    make_sid(out, SYSUTL_SID_USER, pw.pw_uid);
    return 0;
}

// Takes a user name, not a group name: the result is the primary group from that user's password
// entry. On a nonzero return out is left unchanged.
int sysutl_user_to_gsid(const char* name, int, sysutl_sid_t* out) {
    if (!name || !out) return 1;
    passwd pw;
    std::vector<char> buffer;
    if (!user_by_name(name, pw, buffer)) return SYSUTL_NO_SUCH_NAME;
    make_sid(out, SYSUTL_SID_GROUP, pw.pw_gid);
    return 0;
}

int sysutl_group_to_gsid(const char* name, int, sysutl_sid_t* out) {
    if (!name || !out) return 1;
    group gr;
    std::vector<char> buffer;
    if (!group_by_name(name, gr, buffer)) return SYSUTL_NO_SUCH_NAME;
    make_sid(out, SYSUTL_SID_GROUP, gr.gr_gid);
    return 0;
}

int credutl_get_sid_credentials(sysutl_credentials_t* out) {
    if (!out) return 1;
    std::memset(out, 0, sizeof *out);
    make_sid(&out->user, SYSUTL_SID_USER, geteuid());
    make_sid(&out->primary_group, SYSUTL_SID_GROUP, getegid());
    gid_t groups[SYSUTL_MAX_GROUP_SIDS];
    int n = getgroups(SYSUTL_MAX_GROUP_SIDS, groups);
    // A failed call becomes a count of 0, since server_create_fsobj refuses credentials with a
    // negative group_count.
    if (n < 0) n = 0;
    for (int i = 0; i < n; ++i) make_sid(&out->groups[i], SYSUTL_SID_GROUP, groups[i]);
    out->group_count = n;
    return 0;
}

int credutl_is_privileged(void) {
    if (const char* p = std::getenv("MORVEX_PRIVILEGED"); p && *p) return std::strcmp(p, "1") == 0 ? 1 : 0;
    return geteuid() == 0;
}

}
