#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tvmx_test/temp_host.h"
#include "win/host.h"
#include "win/process.h"
#include "win/temp.h"
#include "win/text.h"

namespace {

namespace fs = std::filesystem;

// Uses lstat, so a symbolic link is judged itself and not its target. The mask keeps the sticky
// bit beside the permissions, as in 01777. If lstat fails, the zeroed struct gives 0.
mode_t mode_of(const fs::path& p) {
    struct stat st {};
    lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(Temp, PrivateFolderAndCounts) {
    tvmx_test::TempHost host;
    std::error_code ec;
    fs::path dir = win::private_temp_dir(ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(dir, host.root() / "tmp" / win::current_user_name());
    EXPECT_EQ(mode_of(dir), 0700u);
    // Shared by the host's users as /tmp is, but never writable by others.
    EXPECT_EQ(mode_of(host.root() / "tmp") & (S_ISVTX | S_IWOTH), static_cast<mode_t>(S_ISVTX));

    std::string expected = dir.string() + "/";
    DWORD needed = GetTempPathA(0, nullptr);
    EXPECT_EQ(needed, expected.size() + 1) << "too small: the size needed with the NUL";
    char buf[4096];
    EXPECT_EQ(GetTempPathA(needed - 1, buf), needed);
    EXPECT_EQ(GetTempPathA(needed, buf), expected.size());
    EXPECT_EQ(std::string(buf), expected);
    char16_t wbuf[4096];
    EXPECT_EQ(GetTempPathW(4096, wbuf), expected.size());
    EXPECT_EQ(win::utf16_to_utf8(wbuf), expected);
}

TEST(Temp, RefusesUnsafeFolders) {
    // Each case spoils the user's folder before first use; false: the case
    // cannot be set up here.
    struct Case {
        const char* what;
        std::function<bool(const fs::path& mine)> spoil;
        std::errc expected;
    };
    const Case cases[] = {
        {"too open a mode",
         [](const fs::path& p) {
             fs::create_directories(p);
             // chmod sets the mode exactly; the mode that create_directories gives depends on the
             // umask.
             return chmod(p.c_str(), 0755) == 0;
         },
         std::errc::permission_denied},
        {"a symbolic link to a folder of ours",
         [](const fs::path& p) {
             fs::create_directories(p.parent_path() / "elsewhere");
             // The target gets the mode that would be accepted, so the link alone is the reason
             // for the refusal.
             chmod((p.parent_path() / "elsewhere").c_str(), 0700);
             fs::create_directory_symlink(p.parent_path() / "elsewhere", p);
             return true;
         },
         std::errc::too_many_symbolic_link_levels},
        {"a plain file",
         [](const fs::path& p) {
             fs::create_directories(p.parent_path());
             std::ofstream(p) << "x";
             return true;
         },
         std::errc::not_a_directory},
        {"owned by another user",
         [](const fs::path& p) {
             fs::create_directories(p);
             // The mode is right here too, which leaves the owner as the only thing to object to.
             chmod(p.c_str(), 0700);
             return chown(p.c_str(), 65534, 65534) == 0;   // needs the right to give a folder away
         },
         std::errc::permission_denied},
    };
    for (const auto& c : cases) {
        // A new host for each case, so that no spoilt folder is carried into the next.
        tvmx_test::TempHost host;
        fs::path mine = host.root() / "tmp" / win::current_user_name();
        if (!c.spoil(mine)) continue;
        std::error_code ec;
        EXPECT_TRUE(win::private_temp_dir(ec).empty()) << c.what;
        EXPECT_EQ(ec, std::make_error_code(c.expected)) << c.what << ": " << ec.message();
        char buf[4096];
        // The Win32 form folds the different reasons into one: it returns 0 and sets
        // ERROR_ACCESS_DENIED.
        EXPECT_EQ(GetTempPathA(sizeof buf, buf), 0u) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.what;
        // Picks out the "too open a mode" case: the folder of another user has mode 0700, and the
        // remaining cases expect other errors.
        if (c.expected == std::errc::permission_denied && mode_of(mine) != 0700u) {
            EXPECT_EQ(mode_of(mine), 0755u) << c.what << ": a refused folder is not repaired";
        }
    }
}

TEST(Temp, ExclusiveCreation) {
    tvmx_test::TempHost host;
    std::error_code ec;
    int fd = -1;
    // With an empty folder argument the file goes into the private temp folder. The descriptor
    // comes back open and is the caller's to close.
    fs::path file = win::create_temp_file({}, "series", fd, ec);
    ASSERT_GE(fd, 0) << ec.message();
    close(fd);
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(file.parent_path(), win::private_temp_dir(ec));
    EXPECT_EQ(win::create_exclusive(file, ec), -1) << "an existing file is never reused";
    EXPECT_EQ(ec, std::errc::file_exists);
    fs::path link = file.parent_path() / "link";
    // The target does not exist, so following the link would create it. That is why its absence is
    // checked afterwards.
    fs::create_symlink(host.root() / "target-of-link", link);
    EXPECT_EQ(win::create_exclusive(link, ec), -1) << "nor is a symbolic link followed";
    EXPECT_FALSE(fs::exists(host.root() / "target-of-link"));
}

TEST(Text, ConversionsRoundTripAndReplaceInvalidInput) {
    const std::u16string samples[] = {u"", u"ascii", u"caf\u00e9 \u20ac \u4e2d\u6587", u"\U0001F600 emoji", u"nul\0in"};
    for (const auto& s : samples) {
        // Starts as the opposite of what is expected, here and in the loops below, so the flag
        // must have been written by the call.
        bool valid = false;
        EXPECT_EQ(win::utf8_to_utf16(win::utf16_to_utf8(s, &valid)), s);
        EXPECT_TRUE(valid);
        EXPECT_EQ(win::narrow_to_wide(win::wide_to_narrow(s)), s) << "the C locale counts as UTF-8";
    }
    struct Bad {
        std::string utf8;
        std::u16string wide;
    };
    // The first literal is split because "\xffb" would be read as one longer hex escape. The
    // number of replacements matters: the overlong pair C0 AF gives two, while the encoded
    // surrogate and the value past U+10FFFF give one for the whole sequence.
    const Bad bad[] = {
        {"a\xff" "b", u"a\uFFFDb"},
        {"\xc3", u"\uFFFD"},                     // cut short
        {"\xc0\xaf", u"\uFFFD\uFFFD"},          // overlong
        {"\xed\xa0\x80", u"\uFFFD"},            // an encoded surrogate
        {"\xf4\x90\x80\x80", u"\uFFFD"},     // past U+10FFFF
    };
    for (const auto& b : bad) {
        bool valid = true;
        EXPECT_EQ(win::utf8_to_utf16(b.utf8, &valid), b.wide);
        EXPECT_FALSE(valid);
    }
    bool valid = true;
    EXPECT_EQ(win::utf16_to_utf8(std::u16string(u"x") + char16_t(0xD800) + u"y", &valid), "x\xef\xbf\xbdy");
    EXPECT_FALSE(valid);

    // Win32 shapes: sizes, NUL handling, strict flag.
    char16_t w[8];
    // Length -1 means up to and including the NUL, so the count is h, the accented letter and the
    // NUL: 3. With no buffer only the size is worked out.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "h\xc3\xa9", -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "h\xc3\xa9", -1, w, 8), 3);
    EXPECT_EQ(std::u16string(w), u"h\u00e9");
    // With an explicit length no NUL is added; six characters do not fit in three, and the result
    // is 0 instead of a shortened text.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcdef", 6, w, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The same byte fails under the strict flag and without it turns into one U+FFFD.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xff", 1, w, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xff", 1, w, 8), 1);
    EXPECT_EQ(w[0], 0xFFFD);
    char n[8];
    // Set to TRUE so that the FALSE below must come from the call. The letter takes two bytes and
    // the NUL one, hence 3.
    BOOL used = TRUE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u00e9", -1, n, 8, nullptr, &used), 3);
    EXPECT_STREQ(n, "\xc3\xa9");
    EXPECT_FALSE(used);
    EXPECT_EQ(MultiByteToWideChar(1234, 0, "x", 1, w, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Text, NarrowCodePageFromTheLocale) {
    // A child with a Latin-1 locale would convert differently; here we check
    // the code page is named and the C locale's ASCII counts as UTF-8.
    EXPECT_FALSE(win::process_code_page().empty());
    const char* lang = std::getenv("LC_ALL");
    if (!lang || std::string(lang) == "C" || std::string(lang) == "POSIX") {
        EXPECT_TRUE(win::code_page_is_utf8());
    }
}

TEST(Text, CaseInsensitiveComparison) {
    // The result is compared exactly, so the functions must return -1, 0 or 1 and not just any
    // negative or positive number.
    struct Case {
        std::u16string a, b;
        int expected;
    };
    const Case cases[] = {
        {u"Software", u"SOFTWARE", 0},
        {u"caf\u00e9", u"CAF\u00c9", 0},
        {u"\u0441\u043b\u043e\u0432\u043e", u"\u0421\u041b\u041e\u0412\u041e", 0},
        {u"abc", u"abd", -1},
        {u"ab", u"abc", -1},
        {u"b", u"A", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win::compare_nocase(c.a, c.b), c.expected) << win::utf16_to_utf8(c.a);
        EXPECT_EQ(lstrcmpiW(c.a.c_str(), c.b.c_str()), c.expected);
    }
    EXPECT_EQ(lstrcmpiA("Hello", "hELLO"), 0);
    EXPECT_EQ(lstrlenW(u"four"), 4);
    EXPECT_EQ(lstrlenW(nullptr), 0);
    char16_t buf[4];
    // The count includes the NUL: 4 leaves room for "tru".
    lstrcpynW(buf, u"truncate", 4);
    EXPECT_EQ(std::u16string(buf), u"tru");
    // A full mapping would turn U+00DF into "SS" and lengthen the string.
    EXPECT_EQ(win::to_upper(u"stra\u00dfe"), u"STRA\u00dfE") << "simple mapping keeps the length";
}

TEST(Host, RootAndEnvironment) {
    {
        tvmx_test::TempHost host;
        EXPECT_EQ(win::host_root(), host.root());
    }
    // Copied into a string because the pointer from getenv may not outlive the changes below. had
    // keeps an unset variable apart from an empty one.
    std::string saved = std::getenv("TVMX_HOST") ? std::getenv("TVMX_HOST") : "";
    bool had = std::getenv("TVMX_HOST") != nullptr;
    ::unsetenv("TVMX_HOST");
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    // Without TVMX_HOST the root comes from XDG_DATA_HOME, and without that from HOME with
    // .local/share added.
    EXPECT_EQ(win::host_root(), fs::path("/data/home/tvmx/host"));
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "/some/home", 1);
    EXPECT_EQ(win::host_root(), fs::path("/some/home/.local/share/tvmx/host"));
    if (had) ::setenv("TVMX_HOST", saved.c_str(), 1);

    EXPECT_TRUE(SetEnvironmentVariableW(u"WIN_TEST_VAR", u"\u00e9t\u00e9"));
    char16_t buf[8];
    // Success returns the 3 characters copied, without the NUL; a buffer of 3 is one short and
    // returns 4.
    EXPECT_EQ(GetEnvironmentVariableW(u"WIN_TEST_VAR", buf, 8), 3u);
    EXPECT_EQ(std::u16string(buf), u"\u00e9t\u00e9");
    EXPECT_EQ(GetEnvironmentVariableW(u"WIN_TEST_VAR", buf, 3), 4u) << "too small: the size with the NUL";
    // A null value removes the variable. The lookup then returns 0, and the last error says that
    // it was not found.
    EXPECT_TRUE(SetEnvironmentVariableA("WIN_TEST_VAR", nullptr));
    EXPECT_EQ(GetEnvironmentVariableA("WIN_TEST_VAR", nullptr, 0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
    // Refused because "=" separates name and value in the environment.
    EXPECT_FALSE(SetEnvironmentVariableA("A=B", "x"));

    char user[256];
    DWORD size = sizeof user;
    ASSERT_TRUE(GetUserNameA(user, &size));
    EXPECT_EQ(std::string(user), win::current_user_name());
    // Unlike GetTempPath on success, the size reported here includes the NUL.
    EXPECT_EQ(size, win::current_user_name().size() + 1);
    LONG counter = 0;
    // Increment and decrement return the new value, exchange the old one: 0 becomes 1, the
    // exchange returns 1 and stores 7, the decrement gives 6.
    EXPECT_EQ(InterlockedIncrement(&counter), 1);
    EXPECT_EQ(InterlockedExchange(&counter, 7), 1);
    EXPECT_EQ(InterlockedDecrement(&counter), 6);
}

}  // namespace
