/*
 * Checks directory listing, file attributes, the current folder and deletion through the Win32
 * file calls, against real entries in a temporary folder. The fixture fills that folder before
 * each test, and a listing helper runs the find loop and checks how it ends. Failures are judged
 * by return value and last error together, so GetLastError has to be read right after the call
 * under test. A short check of WSAStartup closes the second test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"
#include "win/files.h"
#include "win/process.h"
#include "win/text.h"

namespace {

namespace fs = std::filesystem;

// The test framework builds a new fixture for each test, so entries deleted by one test are back
// for the next.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(dir.path() / "sub");
        tvmx_test::write_file((dir.path() / "a.txt").string(), "12345");
        tvmx_test::write_file((dir.path() / "b.dat").string(), "");
        tvmx_test::write_file((dir.path() / ".hidden").string(), "");
        fs::create_symlink(dir.path() / "sub", dir.path() / "link");
    }
    std::string at(const char* name) const { return (dir.path() / name).string(); }
    tvmx_test::TempDir dir;
};

// Returns names in the order delivered, without sorting, so the callers also pin that order. If
// the search cannot start, the list is empty and the last error is left for the caller to read.
std::vector<std::string> list(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(data.cFileName);
    while (FindNextFileA(h, &data));
    // FindNextFile returns false for the end and for errors alike; only this code marks a complete
    // listing.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST_F(Files, ListingsAndPatterns) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(list(at("*")), (Names{".", "..", ".hidden", "a.txt", "b.dat", "link", "sub"}));
    // "*.*" must also match names without a dot, such as "sub".
    EXPECT_EQ(list(at("*.*")), list(at("*")));
    EXPECT_EQ(list(at("*.txt")), (Names{"a.txt"}));
    EXPECT_EQ(list(dir.path().string() + "\\?.dat"), (Names{"b.dat"})) << "a backslash before the pattern";
    // No match in an existing folder and a folder that does not exist both give an empty list;
    // only the last error tells them apart.
    EXPECT_EQ(list(at("none*")), Names{});
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(list(at("missing/*")), Names{});
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(win::narrow_to_wide(at("a.txt")).c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(data.cFileName), u"a.txt");
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // A name without wildcards is a search with exactly one result.
    EXPECT_FALSE(FindNextFileW(h, &data));
    FindClose(h);
}

TEST_F(Files, AttributesCurrentFolderAndDelete) {
    // All bits in set must be present and none of those in clear; bits in neither are not checked.
    struct Case {
        const char* name;
        DWORD set, clear;
    };
    const Case cases[] = {
        {"sub", FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_NORMAL},
        {"link", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 0},
        {"a.txt", 0, FILE_ATTRIBUTE_DIRECTORY},
        {".hidden", FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_DIRECTORY},
    };
    for (const auto& c : cases) {
        DWORD a = GetFileAttributesA(at(c.name).c_str());
        ASSERT_NE(a, INVALID_FILE_ATTRIBUTES) << c.name;
        EXPECT_EQ(a & c.set, c.set) << c.name;
        EXPECT_EQ(a & c.clear, 0u) << c.name;
    }
    EXPECT_EQ(GetFileAttributesA(at("missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    char before[4096];
    // The current folder belongs to the whole process, so it is saved here and restored below,
    // before the fixture's folder goes away.
    ASSERT_GT(GetCurrentDirectoryA(sizeof before, before), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(at("sub").c_str()));
    char16_t now[4096];
    DWORD n = GetCurrentDirectoryW(4096, now);
    // On success n excludes the terminator. The expected path is canonical because the temporary
    // folder may itself be reached through links.
    EXPECT_EQ(fs::path(win::utf16_to_utf8(std::u16string(now, n))), fs::canonical(at("sub")));
    char tiny[2];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof tiny, tiny), fs::canonical(at("sub")).string().size() + 1) << "too small: the size needed";
    EXPECT_FALSE(SetCurrentDirectoryA(at("a.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    ASSERT_TRUE(SetCurrentDirectoryA(before));

    EXPECT_TRUE(DeleteFileA(at("b.dat").c_str()));
    EXPECT_FALSE(DeleteFileA(at("b.dat").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFileA(at("sub").c_str())) << "a folder is not a file";
    EXPECT_TRUE(fs::exists(at("sub")));

    WSADATA wsa;
    EXPECT_EQ(WSAStartup(MAKEWORD(2, 0), &wsa), 0);
    // MAKEWORD puts its first argument in the low byte, so version 2.0 is 2 + (0 << 8) = 2.
    EXPECT_EQ(wsa.wVersion, 2);
}

}  // namespace
