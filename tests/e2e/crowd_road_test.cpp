// Eight developers on one host at once, all recording their work with the
// same request: each checks out, checks in and unchecks out elements of its
// own, every dialog answered by script. No run may fail, and afterwards the
// VOB and the tracker must hold exactly the same associations.
#include <cstdlib>
#include <map>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "road.h"

namespace {

using e2e::Association;
using e2e::dialog_answer;
using e2e::OpRun;
using e2e::Road;

constexpr int kDevelopers = 8;

// One developer's day: A is checked in twice with the request, B is
// unchecked out once and then checked in with the request deselected.
struct Step {
    const char* op;
    char element;     // 'A' or 'B'
    int request;      // 1 check, -1 uncheck, 0 no dialog expected
};
constexpr Step kDay[] = {
    {"checkout", 'A', 1}, {"checkin", 'A', 1},  {"checkout", 'B', 1}, {"uncheckout", 'B', 0},
    {"checkout", 'B', 1}, {"checkin", 'B', -1}, {"checkout", 'A', 1}, {"checkin", 'A', 1},
};

std::string element(int developer, char which) { return std::string(1, which) + std::to_string(developer) + ".c"; }

// The sanitizer's leak check stops a process's threads from a tracer at its
// exit, and that tracer now and then crashes itself when many processes exit
// at once, failing a run that did its work. The programs' leaks are checked
// by the other whole-system tests, one process at a time; here the crowd is
// what is tried.
std::map<std::string, std::string> crowd_environment() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {{"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"}};
}

TEST(CrowdRoad, EightDevelopersOnOneRequestLeaveBothSidesAgreeing) {
    Road road;
    road.apply_policy({.checkout = 1, .checkin = 1});
    std::vector<std::string> names;
    for (int d = 0; d < kDevelopers; ++d)
        for (char which : {'A', 'B'}) names.push_back(element(d, which));
    road.add_elements(names);
    const std::string request = road.requests()[0];

    const std::map<std::string, std::string> env = crowd_environment();
    std::vector<std::vector<std::string>> failures(kDevelopers);
    std::vector<std::thread> developers;
    for (int d = 0; d < kDevelopers; ++d)
        developers.emplace_back([&, d] {
            for (const Step& step : kDay) {
                std::string script;
                if (step.request > 0) script = dialog_answer({request}, {}, "OK");
                if (step.request < 0) script = dialog_answer({}, {request}, "OK");
                OpRun run = road.op_with_env(step.op, {element(d, step.element)}, script, env);
                if (run.result.exit_code != 0 || !run.boxes().empty())
                    failures[d].push_back(std::string(step.op) + " " + element(d, step.element) + ": " +
                                          run.result.out + run.result.err + run.ui_log);
            }
        });
    for (std::thread& t : developers) t.join();
    for (int d = 0; d < kDevelopers; ++d) EXPECT_THAT(failures[d], ::testing::IsEmpty()) << "developer " << d;

    // Each A has two versions with the request, each once on both sides; no B keeps one.
    std::vector<Association> links = road.hyperlink_side();
    EXPECT_EQ(links, road.change_set_side());
    EXPECT_EQ(links.size(), 2u * kDevelopers);
    EXPECT_EQ(std::adjacent_find(links.begin(), links.end()), links.end()) << "an association held twice";
    for (int d = 0; d < kDevelopers; ++d) {
        EXPECT_THAT(road.linked_requests(road.element(element(d, 'A')) + "@@\\main\\2"),
                    ::testing::ElementsAre(request));
        EXPECT_THAT(road.linked_requests(road.element(element(d, 'B')) + "@@\\main\\1"), ::testing::IsEmpty());
    }
    // One version record per version and request ever associated (A twice, B
    // at each of its two checkouts): none made by a failed add.
    EXPECT_EQ(road.version_records(), 4 * kDevelopers);
}

}  // namespace
