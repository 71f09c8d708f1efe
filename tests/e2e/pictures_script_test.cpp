// scripts/pictures draws the README's pictures of the windows from the real
// programs; run here against this build, it must write each of them as a
// PNG file with a size.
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
