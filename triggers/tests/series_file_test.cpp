/*
 * Checks the text form of a saved series answer and the file that carries it from one trigger run
 * to the next. The SeriesAnswerText tests format and parse strings in memory. The SeriesFile tests
 * work on the real path inside a temporary host and look at permissions, replacement, deletion and
 * the kinds of file that reading refuses.
 */
#include "coci/series_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace fs = std::filesystem;

namespace {

TEST(SeriesAnswerText, LayoutIsIdCountAndNamesWithCrLf) {
    coci::SeriesAnswer answer{"S42", {"SAMPL1", "SAMPL2"}};
    // The count stands between two blanks, and every line, the last included, ends with CR LF.
    EXPECT_EQ(coci::format_series_answer(answer), "S42\r\n 2 \r\nSAMPL1\r\nSAMPL2\r\n");
    EXPECT_EQ(coci::format_series_answer({"S1", {}}), "S1\r\n 0 \r\n");
}

TEST(SeriesAnswerText, ReadsBackWhatWasWrittenAndRefusesShortOrBadFiles) {
    // Names with commas, quotes and leading blanks come back unchanged.
    coci::SeriesAnswer odd{" id, with \"comma\"", {"A,B", "\"quoted\" x", "  lead", ""}};
    // A name is a whole line, so nothing in it needs quoting. The empty last name survives because
    // the count of 4 says that one more line belongs to the list.
    auto back = coci::parse_series_answer(coci::format_series_answer(odd));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->series_id, odd.series_id);
    EXPECT_EQ(back->names, odd.names);

    struct Bad {
        const char* text;
        const char* why;
    };
    // 40000 would still fit an unsigned 16-bit number, so the limit is the signed one, 32767.
    for (const Bad& b : {Bad{"", "empty"}, Bad{"S1\r\n", "no count"}, Bad{"S1\r\n x \r\n", "count not a number"},
                         Bad{"S1\r\n 2 \r\nA\r\n", "one name short"}, Bad{"S1\r\n 40000 \r\n", "beyond 16 bits"},
                         Bad{"S1\r\n 1x \r\nA\r\n", "trailing junk"}}) {
        EXPECT_FALSE(coci::parse_series_answer(b.text)) << b.why;
    }
    // A negative count is accepted and read as no names, unlike a count that is not a number.
    auto negative = coci::parse_series_answer("S1\r\n -3 \r\n");
    ASSERT_TRUE(negative);
    EXPECT_TRUE(negative->names.empty());
    auto lf_only = coci::parse_series_answer("S1\n 1 \nA\n");
    ASSERT_TRUE(lf_only);
    EXPECT_EQ(lf_only->names, std::vector<std::string>{"A"});
}

class SeriesFile : public ::testing::Test {
protected:
    tvmx_test::TempHost host_;
};

TEST_F(SeriesFile, LivesInThePrivateTempFolderAndIsCreatedPrivately) {
    fs::path file = coci::SeriesFileName();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.filename(), "tvmxint.tmp");
    struct stat folder{};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &folder), 0);
    // The mask removes the file type bits, which st_mode holds as well.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    // rfind with position 0 tests for a prefix: the file must lie below the temporary host's root.
    EXPECT_EQ(file.string().rfind(host_.str(), 0), 0u) << file;

    // Replaces a former file, mode 0600.
    tvmx_test::write_file(file.string(), "old\r\n 1 \r\nX\r\n");
    ASSERT_TRUE(coci::write_series_file(file, {"S9", {"R1"}}));
    EXPECT_EQ(tvmx_test::read_file(file.string()), "S9\r\n 1 \r\nR1\r\n");
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto back = coci::read_series_file(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->names, std::vector<std::string>{"R1"});

    coci::delete_series_file(file);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(coci::read_series_file(file));
    coci::delete_series_file(file);  // a missing file is no failure
}

TEST_F(SeriesFile, NeverFollowsOrTrustsAPlantedFile) {
    fs::path file = coci::SeriesFileName();
    ASSERT_FALSE(file.empty());
    tvmx_test::TempDir elsewhere;
    fs::path target = elsewhere.path() / "victim";
    // The content is well formed, so the refusal below must come from the link and not from the
    // layout.
    tvmx_test::write_file(target.string(), "S1\r\n 1 \r\nFORGED\r\n");

    // A symbolic link is neither read nor written through.
    fs::create_symlink(target, file);
    EXPECT_FALSE(coci::read_series_file(file));
    // Writing replaces the link itself with a regular file; the target keeps its text.
    ASSERT_TRUE(coci::write_series_file(file, {"S1", {"MINE"}}));
    EXPECT_EQ(tvmx_test::read_file(target.string()), "S1\r\n 1 \r\nFORGED\r\n");
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(tvmx_test::read_file(file.string()), "S1\r\n 1 \r\nMINE\r\n");

    // A file that others may write is not applied.
    ASSERT_EQ(::chmod(file.c_str(), 0622), 0);
    EXPECT_FALSE(coci::read_series_file(file));
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    EXPECT_TRUE(coci::read_series_file(file));

    // Nor is a folder of that name.
    coci::delete_series_file(file);
    // The former file has to be deleted first, since the folder takes its name.
    fs::create_directory(file);
    EXPECT_FALSE(coci::read_series_file(file));
}

}  // namespace
