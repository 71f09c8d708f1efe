// Who may write what the stand-ins keep in a host. Whatever the umask, no
// folder or file they make there is writable by others; the umask still
// decides the group's bits, so users who share a host through a group (umask
// 002) can all write its folders and stores. The programs inherit the umask
// from this process.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morvex/api_support.h"
#include "morvex/tbs.h"
#include "morvex/view_handle.h"
#include "road.h"
#include "tvmx_test/temp_host.h"
#include "win/host.h"
#include "win/temp.h"

namespace {

namespace fs = std::filesystem;
using e2e::dialog_answer;
using e2e::Road;

// Sets this process's umask (and so that of every program it starts) until
// the end of the scope.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

struct Entry {
    fs::path relative;   // to the folder walked
    mode_t mode;         // permission bits with setgid and sticky
    bool folder;
};

// Everything below `top` (not `top` itself), symbolic links not followed.
std::vector<Entry> walk(const fs::path& top) {
    std::vector<Entry> entries;
    for (const auto& e : fs::recursive_directory_iterator(top)) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
        entries.push_back({e.path().lexically_relative(top), st.st_mode & 07777, S_ISDIR(st.st_mode)});
    }
    return entries;
}

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

bool starts_with(const fs::path& path, const fs::path& prefix) {
    auto p = path.begin();
    for (auto q = prefix.begin(); q != prefix.end(); ++q, ++p)
        if (p == path.end() || *p != *q) return false;
    return true;
}

bool at_top_named(const fs::path& relative, const char* prefix) {
    return relative.parent_path().empty() && relative.filename().string().rfind(prefix, 0) == 0;
}

// What stays one user's own whatever the umask: the per-user temporary
// folder and what is in it, login tickets, the logs of scripted windows.
bool private_to_one_user(const fs::path& relative) {
    return starts_with(relative, fs::path("tmp") / win::current_user_name()) || relative.extension() == ".ticket" ||
           at_top_named(relative, "ui");
}

struct UmaskCase {
    mode_t mask;
    bool group_writes;   // folders, stores and logs are group-writable
};

const UmaskCase kUmasks[] = {{000, true}, {002, true}, {022, false}};

// Checks every entry below `top` against the case; `label` names the host.
void expect_modes(const fs::path& top, const UmaskCase& c, const std::string& label) {
    for (const Entry& e : walk(top)) {
        if (at_top_named(e.relative, "answers")) continue;   // the window scripts this test writes
        const std::string what = label + ": " + e.relative.string() + " " + octal(e.mode);
        EXPECT_EQ(e.mode & S_IWOTH, 0u) << what << " is writable by others";
        if (private_to_one_user(e.relative)) {
            EXPECT_EQ(e.mode & (S_IRWXG | S_IRWXO), 0u) << what << " is open to other users";
            continue;
        }
        EXPECT_EQ((e.mode & S_IWGRP) != 0, c.group_writes) << what;
        EXPECT_NE(e.mode & S_IRUSR, 0u) << what;
        if (e.folder) {
            EXPECT_EQ(e.mode & S_IRWXU, static_cast<mode_t>(S_IRWXU)) << what;
        }
    }
}

class HostModes : public ::testing::TestWithParam<UmaskCase> {};

// A host with every kind of store and log: the registry with the modules,
// Morvex's tag registry, a VOB, a view with its properties and elements, the
// mount table, a tracker database with a login ticket, the per-user temporary
// folder the triggers use, the help and internal-error logs, and the logs of
// the stores opened by checkouts and checkins through the triggers, and
// element files written into the view.
TEST_P(HostModes, NoFolderOrFileIsWritableByOthers) {
    const UmaskCase c = GetParam();
    ScopedUmask mask(c.mask);
    Road road;
    road.apply_policy({.checkout = 1, .checkin = 1});
    ASSERT_EQ(road.op("checkout", {"a.c"}, dialog_answer({road.requests()[0]}, {}, "OK")).result.exit_code, 0);
    ASSERT_EQ(road.op("checkin", {"a.c"}, dialog_answer({}, {}, "OK")).result.exit_code, 0);
    Road::must("mx", {"mkelem", "--dir", road.view_path("doc")});
    Road::must("mx", {"mkelem", "--content", "d", road.view_path("doc/d.txt")});
    Road::must("tv", {"install", "--version", "1.1"});
    ASSERT_EQ(road.program("tvconfig", "window *\n  press Help\n  press Cancel\nend\n").result.exit_code, 0);
    tbs_log_int_error("modes", nullptr, 0, __FILE__, __LINE__, 0);
    view_handle_t view = 0;
    ASSERT_EQ(view_get_handle_by_tag("v1", 0, &view), 0);
    ASSERT_EQ(view_setprop(view, 1, 2), 0);
    view_free_handle(view);
    morvex::api::reset_store();   // the next case has a host of its own

    const fs::path& root = road.host().root();
    for (const char* made : {"registry.db", "morvex/registry.db", "morvex/log/help.log",
                             "morvex/log/internal_errors.log", "hodra/mounts.db", "tavrel/SAMPL.db",
                             "views/v1/proj/doc/d.txt", "views/v1.vws/properties"})
        EXPECT_TRUE(fs::exists(root / made)) << made;
    expect_modes(root, c, "umask " + octal(c.mask));
    for (const char* shared : {"tmp", "tavrel/tickets"})
        EXPECT_NE(fs::status(root / shared).permissions() & fs::perms::sticky_bit, fs::perms::none)
            << shared << ": no user may remove another's entry";
}

// Users share a host through a group that owns its root with the setgid bit:
// every folder made in it keeps the bit, so all in it belongs to that group.
// (A user's private temporary folder is theirs, and must be exactly 0700.)
TEST(SharedHost, FoldersMadeInASetgidRootKeepTheBit) {
    ScopedUmask mask(002);
    tvmx_test::TempHost host;
    ASSERT_EQ(::chmod(host.root().c_str(), 02775), 0);
    Road::must("mx", {"host", "init"});
    Road::must("mx", {"mkvob", "\\proj"});
    Road::must("mx", {"mkview", "v1"});
    Road::must("mx", {"mkelem", "--dir", (host.root() / "views/v1/proj/doc").string()});
    Road::must("tv", {"mkdb", "SAMPL"});
    Road::must("tv", {"useradd", "SAMPL", "admin", "--admin"}, "adminpw\n");
    Road::must("tv", {"login", "SAMPL", "admin"}, "adminpw\n");
    std::error_code ec;
    win::private_temp_dir(ec);
    ASSERT_FALSE(ec) << ec.message();

    for (const char* made : {"tmp", "tavrel/tickets", "views/v1/proj/doc", "views/v1.vws", "vobs/proj.vbs"})
        EXPECT_TRUE(fs::is_directory(host.root() / made)) << made;
    for (const Entry& e : walk(host.root())) {
        if (!e.folder || private_to_one_user(e.relative)) continue;
        EXPECT_NE(e.mode & S_ISGID, 0u) << e.relative << " " << octal(e.mode);
    }
}

// Each program that may be the first to use a host makes its folder, and the
// missing folders above it, with the host's modes.
TEST_P(HostModes, TheFirstProgramMakesTheHostFolderAndItsParents) {
    const UmaskCase c = GetParam();
    ScopedUmask mask(c.mask);
    struct First {
        const char* program;
        std::vector<std::string> args;
    };
    const First firsts[] = {
        {"mx", {"host", "init"}},
        {"tv", {"mkdb", "FIRST"}},
        {"tvreg", {"set", "HKCU\\Software\\Modes", "v", "sz", "1"}},
    };
    for (const First& first : firsts) {
        tvmx_test::TempDir top("tvmx-modes");
        tvmx_test::ScopedEnv host("TVMX_HOST", (top.path() / "made" / "for" / "host").string());
        Road::must(first.program, first.args);
        ASSERT_TRUE(fs::is_directory(top.path() / "made" / "for" / "host")) << first.program;
        expect_modes(top.path(), c, std::string(first.program) + " under umask " + octal(c.mask));
    }
}

INSTANTIATE_TEST_SUITE_P(Umasks, HostModes, ::testing::ValuesIn(kUmasks),
                         [](const ::testing::TestParamInfo<UmaskCase>& info) {
                             return "umask" + octal(info.param.mask);
                         });

}  // namespace
