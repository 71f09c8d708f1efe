// scripts/pictures draws the README's pictures of the windows from the real
// programs; run here against this build, it must write each of them as a
// PNG file with a size.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tvmx_test/png.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace {

TEST(PicturesScript, DrawsEveryWindowOfTheReadme) {
    tvmx_test::TempHost host;
    tvmx_test::TempDir pictures("tvmx-pictures");
    tvmx_test::RunOptions options;
    // This build as it is: a test never builds its own tree.
    options.env["TVMX_NO_BUILD"] = "1";
    options.env["TVMX_BUILD"] = std::filesystem::path(tvmx_test::bin_path("")).parent_path().parent_path().string();
    // The sanitizer's leak check at the exit of a program with Qt's threads
    // now and then reads a thread's dynamic TLS at a bogus address and its
    // tracer crashes, failing a run that did its work. The picture path is
    // checked for leaks by the window framework's own tests; here the
    // pictures are what is tried.
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
    options.unset_env = {"TVMX_PREFIX", "TVMX_UI_SCRIPT", "TVMX_UI_LOG", "TVMX_UI_PICTURES", "DISPLAY",
                         "WAYLAND_DISPLAY"};
    tvmx_test::RunResult run =
        tvmx_test::run(tvmx_test::source_path("scripts/pictures"), {pictures.path().string()}, options);
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    for (const char* name : {"tvconfig-policy", "association-checkin", "tvquery-elements", "tvquery-results"}) {
        SCOPED_TRACE(name);
        auto size = tvmx_test::png_size((pictures.path() / (std::string(name) + ".png")).string());
        ASSERT_TRUE(size) << run.out;
        // A window, not a speck: every one is some hundreds of pixels each way.
        EXPECT_GT(size->width, 200u);
        EXPECT_GT(size->height, 200u);
    }
}

}  // namespace
