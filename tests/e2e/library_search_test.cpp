// Where the built programs and modules look for their libraries. A trigger
// program runs in whatever folder the checkin was started from, usually a
// view full of other people's files, so no program or module may look for a
// library in the current folder. Each one's dependencies are resolved by the
// dynamic linker in list mode from a folder holding planted libraries of the
// same names, and none of them may be taken from there.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace {

namespace fs = std::filesystem;

const char* const kDynamicLinker = "/lib64/ld-linux-x86-64.so.2";

// Every library the built files need, by the names the dynamic linker looks for.
const char* const kPlanted[] = {"libstdc++.so.6", "libc.so.6",        "libm.so.6",       "libgcc_s.so.1",
                                "libsqlite3.so.0", "libffi.so.8",     "libtvmx_win.so",  "libtvmx_com.so",
                                "libtvmx_ui.so",   "libvostant.so",   "libtvmx_morvex.so"};

bool is_elf(const fs::path& path) {
    std::string head = tvmx_test::read_file(path.string()).substr(0, 4);
    return head == "\x7f" "ELF";
}

// The programs in bin/ and the shared libraries and modules in lib/.
std::vector<fs::path> built_files() {
    std::vector<fs::path> files;
    fs::path bin = fs::path(tvmx_test::bin_path("")), lib = fs::path(tvmx_test::lib_path(""));
    for (const fs::path& dir : {bin, lib})
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file() && is_elf(entry.path())) files.push_back(entry.path());
    return files;
}

TEST(LibrarySearch, NoBuiltFileTakesALibraryFromTheCurrentFolder) {
    if (!fs::exists(kDynamicLinker)) GTEST_SKIP() << "no dynamic linker at " << kDynamicLinker;
    tvmx_test::TempDir view("tvmx-view");
    for (const char* name : kPlanted) tvmx_test::write_file((view.path() / name).string(), "not a library\n");

    tvmx_test::RunOptions options;
    options.cwd = view.path().string();
    auto files = built_files();
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        auto r = tvmx_test::run(kDynamicLinker, {"--list", file.string()}, options);
        std::string listing = r.out + r.err;
        EXPECT_EQ(r.exit_code, 0) << file << "\n" << listing;
        EXPECT_EQ(listing.find(view.path().string()), std::string::npos) << file << "\n" << listing;
        EXPECT_EQ(listing.find("not found"), std::string::npos) << file << "\n" << listing;
    }
}

}  // namespace
