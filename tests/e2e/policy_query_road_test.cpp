// The administrator's and the reader's road on a fresh host: the VOB's
// policy is set with tvconfig, two elements are checked out and in through
// Morvex with the association dialog answered, the versions before and after
// are labelled, and tvquery lists and exports the requests made in between.
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "road.h"
#include "tvmx_test/ui_log.h"

namespace {

using e2e::dialog_answer;
using e2e::OpRun;
using e2e::Road;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

std::string output(const OpRun& run) { return run.result.out + run.result.err + run.ui_log; }

// The rows of tvquery's results list as last shown: "id|occurrences|size|headline".
std::vector<std::string> result_rows(const std::string& log) { return tvmx_test::shown_list_rows(log, 143); }

class PolicyQueryRoad : public ::testing::Test {
protected:
    const std::string& r1() const { return road_.requests()[0]; }
    const std::string& r2() const { return road_.requests()[1]; }
    const std::string& r3() const { return road_.requests()[2]; }

    void label_all(const std::string& label, const std::vector<std::string>& versions) {
        for (const std::string& version : versions) Road::must("mx", {"mklabel", label, version});
    }

    // tvquery on v1 over every element of the view; `configurations` are the
    // actions of the base and final pages; the query is exported to `sql`.
    OpRun query(const std::string& configurations, const std::string& sql) {
        return road_.program("tvquery",
                             "window \"Tavrel-Morvex Integration - Query\"\n"
                             "  page 131\n"
                             "  set 114 v1\n"
                             "  press Next\n"
                             "  page 132\n"
                             "  click 108\n"
                             "  press Next\n" +
                                 configurations +
                                 "  page 143\n"
                                 "  click 1038\n"
                                 "file " + sql + "\n"
                                 "  press Finish\n"
                                 "end\n");
    }

    Road road_;
};

TEST_F(PolicyQueryRoad, PolicySetByTvconfigRecordsRequestsThatTvqueryFindsBetweenLabels) {
    // The administrator: prompt at checkout, optional requests at checkin,
    // run as the trigger programs (the host has no script launcher).
    OpRun config = road_.program("tvconfig",
                                 "window *\n"
                                 "  select 1015 \\proj\n"
                                 "  check 1014 1\n"
                                 "  check 1004 1\n"
                                 "  check 1041 1\n"
                                 "  press OK\n"
                                 "end\n");
    ASSERT_EQ(config.result.exit_code, 0) << output(config);
    EXPECT_THAT(config.boxes(), IsEmpty());
    EXPECT_THAT(Road::must("mx", {"lstype", "--kind", "hltype", "\\proj"}).out, HasSubstr("CrmRequest"));

    for (const char* label : {"BEFORE", "AFTER"}) Road::must("mx", {"mktype", "lbtype", label, "\\proj"});
    label_all("BEFORE", {"\\proj\\a.c@@\\main\\0", "\\proj\\b.c@@\\main\\0", "\\proj\\c.c@@\\main\\0"});

    // The developer: a.c for R1 and R2, b.c for R1; c.c is left alone.
    OpRun co_a = road_.op("checkout", {"a.c"}, dialog_answer({r1()}, {}, "OK"));
    ASSERT_EQ(co_a.result.exit_code, 0) << output(co_a);
    EXPECT_EQ(co_a.dialogs(), 1);
    OpRun ci_a = road_.op("checkin", {"a.c"}, dialog_answer({r2()}, {}, "OK"));
    ASSERT_EQ(ci_a.result.exit_code, 0) << output(ci_a);
    EXPECT_EQ(ci_a.dialogs(), 1);
    OpRun co_b = road_.op("checkout", {"b.c"}, dialog_answer({r1()}, {}, "OK"));
    ASSERT_EQ(co_b.result.exit_code, 0) << output(co_b);
    OpRun ci_b = road_.op("checkin", {"b.c"}, dialog_answer({}, {}, "OK"));
    ASSERT_EQ(ci_b.result.exit_code, 0) << output(ci_b);
    EXPECT_THAT(road_.linked_requests("\\proj\\a.c@@\\main\\1"), UnorderedElementsAre(r1(), r2()));
    EXPECT_THAT(road_.linked_requests("\\proj\\b.c@@\\main\\1"), ElementsAre(r1()));

    label_all("AFTER", {"\\proj\\a.c@@\\main\\1", "\\proj\\b.c@@\\main\\1", "\\proj\\c.c@@\\main\\0"});

    // A later change for R3, past the final label.
    ASSERT_EQ(road_.op("checkout", {"a.c"}, dialog_answer({r3()}, {}, "OK")).result.exit_code, 0);
    ASSERT_EQ(road_.op("checkin", {"a.c"}, dialog_answer({}, {}, "OK")).result.exit_code, 0);
    ASSERT_THAT(road_.linked_requests("\\proj\\a.c@@\\main\\2"), ElementsAre(r3()));

    // The reader: each configuration pair, its rows and its exported query.
    struct Case {
        const char* name;
        std::string configurations;
        std::vector<std::string> rows;
        std::vector<std::string> exported_ids;
    };
    const std::vector<Case> cases = {
        {"base label BEFORE, final label AFTER",
         "  page 133\n  click 1030\n  select 1031 BEFORE\n  press Next\n"
         "  page 134\n  click 1024\n  select 1025 AFTER\n  press Next\n",
         {r1() + "|2|2|Crash on save", r2() + "|1|1|Slow start"},
         {r1(), r2()}},
        {"base label AFTER, final the view's latest",
         "  page 133\n  click 1030\n  select 1031 AFTER\n  press Finish\n",
         {r3() + "|1|1|Typo in help"},
         {r3()}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string sql = (road_.host().root() / ("query" + std::to_string(++n) + ".sql")).string();
        OpRun run = query(c.configurations, sql);
        ASSERT_EQ(run.result.exit_code, 0) << output(run);
        EXPECT_THAT(run.boxes(), IsEmpty());
        EXPECT_EQ(result_rows(run.ui_log), c.rows);
        std::string where;
        for (const std::string& id : c.exported_ids) where += (where.empty() ? "" : " or ") + ("T1.id = '" + id + "'");
        ASSERT_TRUE(std::filesystem::exists(sql)) << output(run);
        EXPECT_EQ(tvmx_test::read_file(sql), "select T1.dbid,T1.id from defect T1 where (" + where + ")");
    }
}

}  // namespace
