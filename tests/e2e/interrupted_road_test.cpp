// Trigger runs that fail or are killed at a store commit: each checkin (two
// requests added, one of them new and without a change set, one deselected,
// one kept) and each uncheckout is stopped in turn at every commit its
// trigger program makes, in the tracker and in the VOB. The same operation
// run again afterwards must succeed and leave both sides holding the same
// associations; a failure must say why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "road.h"
#include "tvmx_test/ui_log.h"

namespace {

using e2e::Association;
using e2e::dialog_answer;
using e2e::OpRun;
using e2e::Road;
using ::testing::HasSubstr;
using ::testing::Not;

struct Interruption {
    const char* op;        // "checkin" or "uncheckout"
    const char* program;   // the trigger program stopped
    const char* kind;      // "kill" or "full"
};

class InterruptedRoad : public ::testing::TestWithParam<Interruption> {
protected:
    Road road_;
    const std::string& r(int i) const { return road_.requests()[size_t(i)]; }

    // How many commits of `store` the log shows for the program.
    static int commits(const std::string& log, const std::string& program, const std::string& store) {
        int n = 0;
        for (const std::string& line : tvmx_test::lines_of(log))
            if (line.rfind(program + " " + store + " ", 0) == 0) ++n;
        return n;
    }
};

TEST_P(InterruptedRoad, TheNextOrdinaryRunFinishesTheWork) {
    const Interruption& c = GetParam();
    const bool checkin = std::string(c.op) == "checkin";
    road_.apply_policy({.checkout = 1, .checkin = 1});
    // Checkin: R0 kept, R1 deselected, R2 and a new request added (its
    // first association at every commit in turn). Uncheckout: all go.
    const std::string before = dialog_answer({r(0), r(1)}, {}, "OK");
    // A failing run may show a box or two; each is answered OK.
    const std::string boxes = "answer OK\nanswer OK\nanswer OK\n";
    std::vector<Association> expected;
    int cases = 0;
    for (const char* store : {"tavrel", "morvex"}) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE(std::string(store) + " commit " + std::to_string(n));
            std::string name = std::string("e") + store[0] + std::to_string(n) + ".c";
            road_.add_elements({name});
            const std::string fresh = checkin ? road_.add_request("first of " + name) : std::string();
            const std::string answer = checkin ? dialog_answer({r(2), fresh}, {r(1)}, "OK") : std::string();
            OpRun co = road_.op("checkout", {name}, before);
            ASSERT_EQ(co.result.exit_code, 0) << co.result.out << co.result.err << co.ui_log;

            const std::set<std::string> records_before = road_.version_record_ids();
            std::string log = (road_.host().root() / ("commits-" + name)).string();
            std::string fault = std::string(c.program) + ":" + store + ":" + std::to_string(n) + ":" + c.kind;
            OpRun stopped = road_.op_with_env(c.op, {name}, (checkin ? answer : "") + boxes,
                                              {{"TVMX_COMMIT_FAULT", fault}, {"TVMX_COMMIT_LOG", log}});
            bool reached = commits(tvmx_test::read_file(log), c.program, store) >= n;
            if (reached && std::string(c.kind) == "full") {
                // Whatever box the failure shows gives the store's own reason:
                // a box that reads like a wrong setup says it is a full disk.
                for (const std::string& box : stopped.boxes()) {
                    EXPECT_THAT(box, Not(::testing::EndsWith("\\r\\n\\r\\n"))) << "a reason left empty";
                    if (box.find("can only be run from within a Morvex trigger") != std::string::npos ||
                        box.find("not fully installed") != std::string::npos) {
                        EXPECT_THAT(box, HasSubstr("disk is full"));
                    }
                }
                if (stopped.result.exit_code != 0) {
                    EXPECT_THAT(stopped.ui_log, HasSubstr("disk is full")) << stopped.result.err;
                }
            }
            if (stopped.result.exit_code != 0) {
                OpRun again = road_.op(c.op, {name}, checkin ? answer : "");
                ASSERT_EQ(again.result.exit_code, 0) << again.result.out << again.result.err << again.ui_log;
                EXPECT_THAT(again.boxes(), ::testing::IsEmpty());
            }
            // No stopped add left a version record outside the change set
            // of a request (a change set that no request names counts as
            // none): the only ones are older, left by removals (R1's record
            // at a checkin, R0's and R1's at an uncheckout).
            for (const std::string& record : road_.version_records_outside_requests())
                EXPECT_TRUE(records_before.count(record))
                    << "version record " << record << " is in no request's change set";
            ++cases;
            if (checkin) {
                std::string version = road_.element(name) + "@@\\main\\1";
                EXPECT_THAT(road_.linked_requests(version), ::testing::UnorderedElementsAre(r(0), r(2), fresh));
            }
            if (!reached) break;   // the run made fewer commits: every one was tried
        }
    }
    EXPECT_GT(cases, 4);
    // Every association is held on both sides, once.
    std::vector<Association> links = road_.hyperlink_side();
    EXPECT_EQ(links, road_.change_set_side());
    EXPECT_EQ(std::adjacent_find(links.begin(), links.end()), links.end());
    EXPECT_EQ(links.size(), checkin ? 3u * size_t(cases) : 0u);
}

// A trigger run that cannot even open the registry (a full disk) fails and
// says so, instead of claiming it runs outside a trigger or an incomplete
// installation with no reason given.
TEST(InterruptedRegistry, ATriggerThatCannotReadTheRegistrySaysWhy) {
    Road road;
    road.apply_policy({.checkout = 1, .checkin = 1});
    const std::string request = road.requests()[0];
    struct Case {
        const char* op;
        const char* program;
    };
    for (const Case& c : {Case{"checkin", "tvtrigger_coci"}, Case{"uncheckout", "tvtrigger_unco"}}) {
        SCOPED_TRACE(c.op);
        std::string name = std::string("r-") + c.op + ".c";
        road.add_elements({name});
        ASSERT_EQ(road.op("checkout", {name}, dialog_answer({request}, {}, "OK")).result.exit_code, 0);
        std::string answer = std::string(c.op) == "checkin" ? dialog_answer({request}, {}, "OK") : "";
        OpRun failed = road.op_with_env(c.op, {name}, "answer OK\nanswer OK\n",
                                        {{"TVMX_COMMIT_FAULT", std::string(c.program) + ":registry-open:1+:full"}});
        EXPECT_NE(failed.result.exit_code, 0);
        ASSERT_FALSE(failed.boxes().empty()) << failed.ui_log << failed.result.err;
        for (const std::string& box : failed.boxes()) EXPECT_THAT(box, HasSubstr("disk is full"));
        OpRun again = road.op(c.op, {name}, answer);
        EXPECT_EQ(again.result.exit_code, 0) << again.result.err << again.ui_log;
    }
    EXPECT_EQ(road.hyperlink_side(), road.change_set_side());
}

INSTANTIATE_TEST_SUITE_P(Stops, InterruptedRoad,
                         ::testing::Values(Interruption{"checkin", "tvtrigger_coci", "kill"},
                                           Interruption{"checkin", "tvtrigger_coci", "full"},
                                           Interruption{"uncheckout", "tvtrigger_unco", "kill"},
                                           Interruption{"uncheckout", "tvtrigger_unco", "full"}),
                         [](const ::testing::TestParamInfo<Interruption>& info) {
                             return std::string(info.param.op) + "_" + info.param.kind;
                         });

}  // namespace
