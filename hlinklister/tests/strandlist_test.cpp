// strandlist on a fresh host made with mx: the listing, its batches, the
// command line and every failure the listing reports.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lister.h"
#include "morvex/store/store.h"
#include "tvmx_test/run_program.h"
#include "tvmx_test/temp_host.h"

namespace {

using tvmx_test::RunOptions;
using tvmx_test::RunResult;

// This is a copy of the program's text, not a shared constant, so a change to the usage in
// main.cpp has to be repeated here.
const std::string kUsage =
    "Usage: strandlist -v <vob_storage> -n <hltype_name> -f <output_file_name> {-t <view_tag>}\n";

void mx(const std::vector<std::string>& args) {
    // A failed ASSERT leaves this helper only. The test is marked as failed, but the caller goes
    // on with its next step.
    RunResult r = tvmx_test::run("mx", args);
    ASSERT_EQ(r.exit_code, 0) << "mx " << (args.empty() ? "" : args[0]) << ": " << r.err;
}

// The file's header: an empty line, the VOB line, an empty line.
constexpr std::size_t kHeaderLines = 3;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Empty lines are kept, and a final line end adds no extra entry: "a\n\nb\n" gives "a", "" and
    // "b".
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // The search resumes two characters past each separator, so "a, b" is cut at 1 and continues
    // at 3. A text that itself holds a comma and a space would be split too, so this helper suits
    // only lines with plain texts.
    for (std::size_t at; (at = line.find(", ", start)) != std::string::npos; start = at + 2)
        fields.push_back(line.substr(start, at - start));
    fields.push_back(line.substr(start));
    return fields;
}

// The expected text depends on the local time zone, so it is computed here and not spelled out in
// the tests. The time must be one that ctime can show; pop_back takes off its line end.
std::string ctime_text(std::int64_t seconds) {
    std::time_t t = seconds;
    std::string text = std::ctime(&t);
    text.pop_back();
    return text;
}

// A test starts with its own host, the VOB \proj, the view v1 and the element a.c, whose latest
// version is \main\1. Version \main\2 is left for the tests to make through the store, where they
// can choose its times. The program is then run as a separate process and judged by its exit code,
// its output and the file it wrote.
class Strandlist : public ::testing::Test {
protected:
    void SetUp() override {
        mx({"host", "init"});
        mx({"mkvob", "-c", "sources", "\\proj"});
        mx({"mkview", "v1"});
        mx({"mktype", "hltype", "CrmRequest", "\\proj"});
        mx({"mktype", "hltype", "Empty", "\\proj"});
        mx({"mkelem", "--content", "a0", "\\proj\\a.c"});
        mx({"mkver", "--content", "a1", "\\proj\\a.c"});
        morvex::Store store;
        auto tag = store.find_vob_tag("\\proj");
        // The assertion guards the dereferences that follow. The storage path and family UUID are
        // read back from the store because they are not known beforehand, and standard_args and
        // header are built from them.
        ASSERT_TRUE(tag);
        storage = tag->storage.string();
        family = tag->family.to_string();
        view_root = store.views().require("v1").root.string();
        out = (files.path() / "out.txt").string();
    }

    // Times the listing must show: when the version's data was stored, and
    // when each hyperlink was made.
    static constexpr std::int64_t kVersionTime = 1234567890;
    // It differs from kVersionTime so that a mix-up of the two time columns would show.
    static constexpr std::int64_t kLinkTime = 1300000000;

    static morvex::EventInfo at(std::int64_t time) {
        // Only the time is replaced; the other details of the event are those of the current
        // process.
        morvex::EventInfo e = morvex::EventInfo::current();
        e.time = time;
        return e;
    }

    // Adds hyperlinks CrmRequest from \proj\a.c@@\main\2 (made here with a
    // known time) with the given to-texts.
    void add_links(const std::vector<std::string>& to_texts, const std::string& from_text = "defect") {
        morvex::Store store;
        morvex::Vob& vob = store.vob("\\proj");
        auto element = vob.find_element("a.c");
        auto version = vob.find_version(element->dbid, "\\main\\2");
        // The version is made only when it is missing, so a second call in the same test adds its
        // hyperlinks to the same version.
        if (!version) {
            vob.create_version(element->main_branch, "a2", at(kVersionTime));
            version = vob.find_version(element->dbid, "\\main\\2");
        }
        auto type = vob.find_type(morvex::kMtHyperlinkType, "CrmRequest");
        // The dbids are appended in the order of to_texts, so within a first call links[i] belongs
        // to to_texts[i]. The batch test relies on this when it checks the id strings.
        for (const auto& to : to_texts)
            links.push_back(vob.create_hyperlink(type->dbid(), {vob.info().replica, version->dbid}, {}, from_text, to,
                                                 at(kLinkTime)));
        version_oid = vob.require_object(version->dbid).oid.to_string();
    }

    RunResult list(std::vector<std::string> args, RunOptions options = {}) {
        return tvmx_test::run("strandlist", args, options);
    }
    std::vector<std::string> standard_args(const std::string& type = "CrmRequest") {
        return {"-v", storage, "-n", type, "-f", out, "-t", "v1"};
    }
    // This is the header as standard output shows it. The file has one more line end, which the
    // tests add when they compare the file.
    std::string header() const { return "\n<VOB_TAG: \\proj,  VOB_ID: " + family + ">\n"; }

    // Members are built in the order they are declared and before SetUp runs, so the temporary
    // host exists by the first mx command. It is also the last of them to be destroyed.
    tvmx_test::TempHost host;
    tvmx_test::TempDir files{"tvmx-strandlist"};
    std::string storage, family, view_root, out, version_oid;
    std::vector<morvex::Dbid> links;
};

TEST_F(Strandlist, ListsEveryHyperlinkOfTheTypeInBatches) {
    std::vector<std::string> to_texts;
    // Forty is more than one batch of 32 and less than two, so the run covers a full batch and a
    // partly filled one.
    for (int i = 1; i <= 40; ++i) to_texts.push_back("REQ" + std::to_string(i));
    add_links(to_texts);
    std::string call_log = (files.path() / "calls.log").string();
    RunOptions options;
    options.env["MORVEX_CALL_LOG"] = call_log;

    RunResult r = list(standard_args(), options);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, header() + "\t--->Found: 40 hyperlinks!\n");

    std::string text = tvmx_test::read_file(out);
    // This must hold before the header is cut off below, as substr throws when its start lies
    // beyond the end of a text that is too short.
    ASSERT_EQ(text.substr(0, header().size() + 1), header() + "\n");
    auto lines = lines_of(text.substr(header().size() + 1));
    ASSERT_EQ(lines.size(), 40u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        auto fields = fields_of(lines[i]);
        ASSERT_EQ(fields.size(), 8u);
        EXPECT_EQ(fields[0], view_root + "/proj/a.c@@\\main\\2");
        EXPECT_EQ(fields[1], version_oid);
        EXPECT_EQ(fields[2], "original");
        EXPECT_EQ(fields[3], "defect");
        // The texts count from 1 and the lines from 0. The comparison therefore also checks that
        // hyperlinks are listed in the order they were made, across the border between batches.
        EXPECT_EQ(fields[4], "REQ" + std::to_string(i + 1));
        EXPECT_EQ(fields[5], ctime_text(kVersionTime));
        EXPECT_EQ(fields[6], ctime_text(kLinkTime));
        EXPECT_EQ(fields[7], "CrmRequest@" + std::to_string(links[i]) + "@\\proj");
    }
    // One listing call a batch of 32, and the call that ends the listing.
    auto calls = lines_of(tvmx_test::read_file(call_log));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "vob_hltype_next_hlinks"), 3);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "vob_hlink_hlinkh_get_info"), 40);
}

TEST_F(Strandlist, TypeWithoutHyperlinksGivesTheHeaderOnly) {
    // This hyperlink belongs to the other type, so a listing that ignored the type would show it.
    add_links({"REQ1"});
    RunResult r = list(standard_args("Empty"));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, header() + "\t--->Found: 0 hyperlinks!\n");
    EXPECT_EQ(tvmx_test::read_file(out), header() + "\n");
}

TEST_F(Strandlist, TextsAreWrittenAsTheyAreAndAMissingEventReadsUnset) {
    // Both texts hold percent signs, and the second also a comma. They come through unchanged only
    // if they are passed to printf as arguments and not as part of the format.
    add_links({"100% done, %s %n"}, "50%off");
    RunOptions options;
    // This makes the event lookup fail, the one lookup of a hyperlink whose failure the listing
    // survives.
    options.env["MORVEX_FAIL_CALLS"] = "vob_obj_find_event=1002";
    RunResult r = list(standard_args(), options);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto lines = lines_of(tvmx_test::read_file(out));
    ASSERT_EQ(lines.size(), kHeaderLines + 1);
    // Index 3 is the first line after the three header lines. The line is searched as a whole
    // because fields_of would cut the to-text at its comma and return nine fields.
    EXPECT_NE(lines[3].find(", 50%off, 100% done, %s %n, "), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find(", unset, CrmRequest@"), std::string::npos) << lines[3];
}

TEST_F(Strandlist, ATimeBeyondTheCalendarReadsUnset) {
    {
        // The enclosing block destroys the store before the program is started.
        morvex::Store store;
        morvex::Vob& vob = store.vob("\\proj");
        auto element = vob.find_element("a.c");
        auto version = vob.find_version(element->dbid, "\\main\\1");
        auto type = vob.find_type(morvex::kMtHyperlinkType, "CrmRequest");
        // 2^62 seconds is about 146 thousand million years, a year too large for the calendar
        // fields, so calendar_text takes its "unset" path.
        vob.create_hyperlink(type->dbid(), {vob.info().replica, version->dbid}, {}, "defect", "REQ1",
                             at(std::int64_t{1} << 62));
    }
    RunResult r = list(standard_args());
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // at() throws if the hyperlink line is missing, so the test fails there instead of reading
    // past the end.
    auto fields = fields_of(lines_of(tvmx_test::read_file(out)).at(kHeaderLines));
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[6], "unset");
}

// Times repeating and alternating, as a listing's two time fields do, each
// read as the C library gives them.
TEST(CalendarText, EachTimeReadsAsTheCLibraryGivesIt) {
    constexpr std::int64_t kBeyond = std::int64_t{1} << 62;
    const std::int64_t times[] = {1234567890, 1234567890, 1300000000, 1234567890, 0, kBeyond, 1300000000, kBeyond, 0};
    for (std::int64_t t : times) EXPECT_EQ(strandlist::calendar_text(t), t == kBeyond ? "unset" : ctime_text(t)) << t;
}

TEST_F(Strandlist, AVersionCheckedOutAndInShowsWhenItWasCheckedIn) {
    // The two times differ so that field 5 tells which event set the stored time of the version.
    constexpr std::int64_t kCheckedOut = 1400000000, kCheckedIn = 1500000000;
    {
        morvex::Store store;
        morvex::Vob& vob = store.vob("\\proj");
        auto element = vob.find_element("a.c");
        // The dbid returned by the checkout is used again for the checkin and as the source of the
        // hyperlink. After the checkin it is listed as \main\2.
        morvex::Dbid version = vob.checkout(element->main_branch, "v1", "someone", true, at(kCheckedOut));
        vob.checkin(version, "a2", at(kCheckedIn));
        auto type = vob.find_type(morvex::kMtHyperlinkType, "CrmRequest");
        vob.create_hyperlink(type->dbid(), {vob.info().replica, version}, {}, "defect", "REQ1", at(kLinkTime));
    }
    RunResult r = list(standard_args());
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    auto fields = fields_of(lines_of(tvmx_test::read_file(out)).at(kHeaderLines));
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[0], view_root + "/proj/a.c@@\\main\\2");
    EXPECT_EQ(fields[5], ctime_text(kCheckedIn));
}

TEST_F(Strandlist, WithoutAViewTagThePathnamesGoThroughTheCurrentView) {
    add_links({"REQ1"});
    // The second view differs from the v1 of the other tests, so the view root at the start of the
    // pathname shows which view was used.
    mx({"mkview", "v2"});
    RunOptions options;
    options.env["MORVEX_SET_VIEW"] = "v2";
    RunResult r = list({"-v", storage, "-n", "CrmRequest", "-f", out}, options);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    morvex::Store store;
    std::string v2_root = store.views().require("v2").root.string();
    // rfind with position 0 can match only at the start of the line, so a result of 0 means that
    // the line begins with this pathname.
    EXPECT_EQ(lines_of(tvmx_test::read_file(out)).at(kHeaderLines).rfind(v2_root + "/proj/a.c@@\\main\\2, ", 0), 0u);
}

TEST_F(Strandlist, BadCommandLinesGiveTheUsage) {
    // The first two cases stop at the argument count, which includes the program name. The others
    // get past it and fail on a missing required option, an unknown option, an option without its
    // value, a stray word in the middle or at the end, or an empty view tag.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-v"},
        {"-t", "v1"},
        {"-v", "x", "-n", "y"},
        {"-v", "x", "-f", "z", "-t", "v1"},
        {"-q", "x", "-v", "x", "-n", "y", "-f", "z"},
        {"-v", "x", "-n", "y", "-f"},
        {"-v", "x", "stray", "-n", "y", "-f", "z"},
        {"-v", "x", "-n", "y", "-f", "z", "stray"},
        {"-v", "x", "-n", "y", "-f", "z", "-t", ""},
    };
    for (const auto& args : cases) {
        std::string words;
        for (const auto& a : args) words += " " + a;
        SCOPED_TRACE(words);
        RunResult r = list(args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, kUsage);
    }
    // The command line is refused before the output file is opened, so none of the cases may leave
    // the file behind.
    EXPECT_FALSE(std::filesystem::exists("z"));

    // 256 characters is one more than the limit, the shortest tag that is refused.
    RunResult long_tag = list({"-v", storage, "-n", "CrmRequest", "-f", out, "-t", std::string(256, 'v')});
    EXPECT_EQ(long_tag.exit_code, 1);
    EXPECT_EQ(long_tag.out, "Error: view tag longer than 255 characters\n");
}

TEST_F(Strandlist, AnOutputFileThatCannotBeOpenedEndsTheProgram) {
    // The directory "no" does not exist, so opening fails with errno 2, ENOENT. main returns -1,
    // of which the exit status keeps the low eight bits, giving 255.
    RunResult r = list({"-v", storage, "-n", "CrmRequest", "-f", (files.path() / "no" / "out.txt").string()});
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.out, "File open error = 2");
}

TEST_F(Strandlist, FailuresBeforeTheListingPrintTheirTextAndWriteNothing) {
    add_links({"REQ1"});
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string text;
    };
    // The cases differ in the step that fails. Bad arguments reach some of the errors; for the
    // rest, the environment names the call to fail and the code it returns.
    const std::vector<Case> cases = {
        {"unknown storage", {"-v", "/no/such.vbs", "-n", "CrmRequest", "-f", out, "-t", "v1"}, {},
         "Error: vob_ob_stg_pname_to_replica_uuid !\n"},
        {"unknown type", standard_args("Nope"), {}, "Error: vob_obj_resolve : Nope\n"},
        {"no current view", {"-v", storage, "-n", "CrmRequest", "-f", out}, {}, "Error: view_current_view_info!\n"},
        {"registry", standard_args(), {{"MORVEX_FAIL_CALLS", "rgy_getinfo_by_uuid=1002"}},
         "Error: rgy_getinfo_by_uuid !\n"},
        {"registry UUID", standard_args(), {{"MORVEX_FAIL_CALLS", "rgy_getuuid_by_uuid=1002"}},
         "Error: rgy_getuuid_by_uuid !\n"},
        {"opening the VOB", standard_args(), {{"MORVEX_FAIL_CALLS", "vob_ob_register_replica=1006"}},
         "Error: vob_ob_register_replica !\n"},
        {"VOB tag", standard_args(), {{"MORVEX_FAIL_CALLS", "vob_ob_get_tag=1001"}},
         "Error: vob_obj_get_tag : CrmRequest\n"},
        {"first batch", standard_args(), {{"MORVEX_FAIL_CALLS", "vob_hltype_next_hlinks=1012"}},
         "Error: vob_hltype_next_hlinks !\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions options;
        options.env = c.env;
        // A current view inherited from the environment of the test run would let the "no current
        // view" case succeed.
        options.unset_env = {"MORVEX_SET_VIEW"};
        RunResult r = list(c.args, options);
        EXPECT_EQ(r.exit_code, 1);
        // The header comes before the first batch only.
        std::string expected = std::string(c.what) == "first batch" ? header() + c.text : c.text;
        EXPECT_EQ(r.out, expected);
        // The program opens the file for writing before the listing starts. Each run therefore
        // empties what the one before it left, and an early failure leaves an empty file, not a
        // missing one.
        std::string file = tvmx_test::read_file(out);
        EXPECT_EQ(file, std::string(c.what) == "first batch" ? header() + "\n" : "");
    }
}

TEST_F(Strandlist, AFailureAtOneHyperlinkKeepsTheLinesBeforeIt) {
    // Six hyperlinks fit in one batch, and one still follows the fifth, where the failure is
    // placed.
    add_links({"R1", "R2", "R3", "R4", "R5", "R6"});
    // vob_obj_find_event is absent because its failure does not stop the listing.
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"vob_hlink_hlinkh_get_info", "Error: vob_hlink_hlinkh_get_info!\n"},
        {"vob_obj_to_pname", "Error: vob_obj_to_pname1!\n"},
        {"vob_hlink_get_idstr", "Error: vob_hlink_get_idstr!\n"},
        {"vob_obj_get_oid", "Error: vob_obj_get_oid (new)!\n"},
        {"vob_obj_get_stored_fstat_db", "Error: vob_obj_get_stored_fstat1!\n"},
        {"vob_obj_get_master", "Error: vob_obj_get_master!\n"},
        {"vob_obj_get_name", "Error: vob_obj_get_name!\n"},
    };
    for (const auto& [call, text] : calls) {
        SCOPED_TRACE(call);
        RunOptions options;
        // The "@5" places the failure at the fifth call of that name. Each of these calls is made
        // once per hyperlink, so R1 to R4 are written and R5 is not: 3 header lines and 4 more.
        options.env["MORVEX_FAIL_CALLS"] = call + "=1002@5";
        RunResult r = list(standard_args(), options);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, header() + text);
        auto lines = lines_of(tvmx_test::read_file(out));
        ASSERT_EQ(lines.size(), kHeaderLines + 4);
        EXPECT_NE(lines.back().find(", R4, "), std::string::npos);
    }
}

TEST_F(Strandlist, ExportsItsMessageTable) {
    RunResult r = tvmx_test::run("/usr/bin/nm", {"-D", "--defined-only", tvmx_test::bin_path("strandlist")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // "T" marks a global symbol in the code section. The blank before it and the line end after
    // the name make sure that the whole name matches.
    EXPECT_NE(r.out.find(" T _strandlist_strandlist_msg_table_adr\n"), std::string::npos);
}

}  // namespace
