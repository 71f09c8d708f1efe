// The checkin road on a fresh host: Morvex starts the trigger programs
// around checkout, checkin and uncheckout; the association dialog is
// answered by a script; the results are read back from both products.
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "com/late_bound.h"
#include "com/runtime.h"
#include "road.h"
#include "tvmx_test/ui_log.h"

namespace {

using e2e::dialog_answer;
using e2e::OpRun;
using e2e::Policy;
using e2e::Road;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

const char* const kCancelText =
    "You have pressed the Cancel button or Tavrel has abnormally terminated, checkin will not proceed.";
// Compared with the box's whole text, so every letter, spelling included, has to match what the
// trigger program shows.
const char* const kRequiredText =
    "You have not entered any associations. Your Morvex Administrator has set a checkin policy that requires "
    "assocating versions with change requests. Checkin will not proceed.";

std::string output(const OpRun& run) { return run.result.out + run.result.err; }

// gtest builds the fixture anew for each test, so each starts on its own host without a policy,
// and apply_policy has to come before the first checkout. The request ids come from the Road
// constructor in creation order.
class TriggerRoad : public ::testing::Test {
protected:
    Road road_;
    const std::string& r1() const { return road_.requests()[0]; }
    const std::string& r2() const { return road_.requests()[1]; }
    const std::string& r3() const { return road_.requests()[2]; }
};

TEST_F(TriggerRoad, CheckinRecordsTheChosenRequestsAndDeselectingOneRemovesIt) {
    road_.apply_policy({.checkout = 1, .checkin = 1});

    // The checkout records R1 on the checked-out version under its plain pathname.
    OpRun co = road_.op("checkout", {"a.c"}, dialog_answer({r1()}, {}, "OK"));
    ASSERT_EQ(co.result.exit_code, 0) << output(co) << co.ui_log;
    EXPECT_EQ(co.dialogs(), 1);
    EXPECT_THAT(road_.linked_requests("\\proj\\a.c@@\\main\\CHECKEDOUT"), ElementsAre(r1()));
    EXPECT_THAT(road_.change_set_names(r1()), ElementsAre(road_.view_path("a.c")));

    // The checkin dialog starts with R1 marked; R2 is added.
    OpRun ci = road_.op("checkin", {"a.c"}, dialog_answer({r2()}, {}, "OK"));
    ASSERT_EQ(ci.result.exit_code, 0) << output(ci) << ci.ui_log;
    EXPECT_THAT(ci.ui_log, HasSubstr("window \"Checkin " + road_.view_path("a.c") + "\" dialog 7001"));
    EXPECT_THAT(ci.ui_log, HasSubstr("item \"" + r1() + "\" \"Crash on save\" \"\" \"\" checked"));
    EXPECT_THAT(ci.boxes(), IsEmpty());
    EXPECT_THAT(road_.linked_requests("\\proj\\a.c@@\\main\\1"), UnorderedElementsAre(r1(), r2()));
    // At checkin the version is named by its extended pathname.
    EXPECT_THAT(road_.change_set_names(r2()), ElementsAre(road_.view_path("a.c") + "@@\\main\\CHECKEDOUT"));
    EXPECT_EQ(road_.change_set_names(r1()).size(), 1u);   // one entry per version, its name brought up to date

    // The next version: both chosen at checkout, R2 deselected at checkin.
    ASSERT_EQ(road_.op("checkout", {"a.c"}, dialog_answer({r1(), r2()}, {}, "OK")).result.exit_code, 0);
    // Both marks come from the checkout this time, and unchecking R2 has to take it off the new
    // version without touching \main\1.
    OpRun ci2 = road_.op("checkin", {"a.c"}, dialog_answer({}, {r2()}, "OK"));
    ASSERT_EQ(ci2.result.exit_code, 0) << output(ci2) << ci2.ui_log;
    EXPECT_THAT(road_.linked_requests("\\proj\\a.c@@\\main\\2"), ElementsAre(r1()));
    EXPECT_THAT(road_.linked_requests("\\proj\\a.c@@\\main\\1"), UnorderedElementsAre(r1(), r2()));
    EXPECT_EQ(road_.change_set_names(r1()).size(), 2u);
    EXPECT_EQ(road_.change_set_names(r2()).size(), 1u);   // only version 1 is left in R2's change set
}

TEST_F(TriggerRoad, RequiredPolicyCancelsACheckinWithoutRequests) {
    road_.apply_policy({.checkout = 0, .checkin = 2});
    ASSERT_EQ(road_.op("checkout", {"a.c"}, "").result.exit_code, 0);

    // The extra line after the dialog's block answers the message box that follows the refusal.
    OpRun none = road_.op("checkin", {"a.c"}, dialog_answer({}, {}, "OK") + "answer OK\n");
    EXPECT_NE(none.result.exit_code, 0);
    EXPECT_THAT(output(none), HasSubstr("(exit status 1)"));
    EXPECT_THAT(none.boxes(), ElementsAre(std::string("tvtrigger_coci|") + kRequiredText));
    // The trigger runs before the checkin, so its exit status 1 stops the operation and the
    // element stays checked out.
    EXPECT_TRUE(road_.checked_out("a.c"));
    EXPECT_THAT(road_.linked_requests("\\proj\\a.c@@\\main\\CHECKEDOUT"), IsEmpty());

    // The same checkout is used again: the refusal must leave it fit for a checkin that does name
    // a request.
    OpRun one = road_.op("checkin", {"a.c"}, dialog_answer({r3()}, {}, "OK"));
    ASSERT_EQ(one.result.exit_code, 0) << output(one) << one.ui_log;
    EXPECT_FALSE(road_.checked_out("a.c"));
    EXPECT_THAT(road_.linked_requests("\\proj\\a.c@@\\main\\1"), ElementsAre(r3()));
}

TEST_F(TriggerRoad, CancelledDialogsGiveThreeAtCheckoutAndFourAtCheckin) {
    road_.apply_policy({.checkout = 1, .checkin = 1});

    // After a checkout the trigger cannot undo it; cancelling shows no box.
    OpRun co = road_.op("checkout", {"a.c"}, dialog_answer({r1()}, {}, "Cancel"));
    EXPECT_THAT(output(co), HasSubstr("\"tv_co_trigger\" failed (exit status 3)"));
    EXPECT_THAT(co.boxes(), IsEmpty());
    EXPECT_TRUE(road_.checked_out("a.c"));
    EXPECT_THAT(road_.linked_requests("\\proj\\a.c@@\\main\\CHECKEDOUT"), IsEmpty());

    // At checkin the dialog comes before the operation, so Cancel stops it, with status 4 and a
    // box that needs its own answer.
    OpRun ci = road_.op("checkin", {"a.c"}, dialog_answer({r1()}, {}, "Cancel") + "answer OK\n");
    EXPECT_NE(ci.result.exit_code, 0);
    EXPECT_THAT(output(ci), HasSubstr("(exit status 4)"));
    EXPECT_THAT(ci.boxes(), ElementsAre(std::string("tvtrigger_coci|") + kCancelText));
    EXPECT_TRUE(road_.checked_out("a.c"));
}

TEST_F(TriggerRoad, OneAnswerForTheSeriesRecordsTheSameRequestsOnEveryElement) {
    road_.apply_policy({.checkout = 0, .checkin = 1});
    ASSERT_EQ(road_.op("checkout", {"a.c", "b.c", "c.c"}, "").result.exit_code, 0);

    // The script answers one window only, though three elements are checked in; pressing 1003 has
    // to carry R1 and R2 over to b.c and c.c.
    OpRun ci = road_.op("checkin", {"a.c", "b.c", "c.c"}, dialog_answer({r1(), r2()}, {}, "1003"));
    ASSERT_EQ(ci.result.exit_code, 0) << output(ci) << ci.ui_log;
    EXPECT_EQ(ci.dialogs(), 1);
    EXPECT_THAT(ci.boxes(), IsEmpty());
    for (const char* name : {"a.c", "b.c", "c.c"}) {
        EXPECT_THAT(road_.linked_requests(road_.element(name) + "@@\\main\\1"), UnorderedElementsAre(r1(), r2()))
            << name;
        EXPECT_FALSE(road_.checked_out(name)) << name;
    }
    EXPECT_EQ(road_.change_set_names(r1()).size(), 3u);

    // The answer does not outlive its series.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(road_.host().root()))
        EXPECT_NE(entry.path().filename(), "tvmxint.tmp") << entry.path();
}

// Holds a tracker record under edit from this process, as another user's
// session would, so that changing it elsewhere fails until it is let go.
class HeldRecord {
public:
    // Opens a separate tracker session in the test process and starts an edit on the record
    // without committing it. The record stays held as long as this object lives, so its scope
    // decides when other programs can change it again.
    HeldRecord(const std::string& record_type, const std::string& id) {
        CoInitialize(nullptr);
        com::Ptr<IDispatch> app = com::create_object(u"Tavrel.Application2");
        wrapper_ = com::get(app, u"GetSession").as_object<IDispatch>();
        session_ = com::get(wrapper_, u"EktSession").as_object<IDispatch>();
        record_ = com::call(session_, u"GetEntity", {com::Variant(com::Bstr::from_utf8(record_type)),
                                                     com::Variant(com::Bstr::from_utf8(id))})
                      .as_object<IDispatch>();
        com::call(session_, u"EditEntity", {com::Variant(record_.get()), com::Variant(u"Remove")});
    }
    ~HeldRecord() {
        // An exception leaving a destructor would end the process, so a failed Revert is dropped.
        try {
            com::call(record_, u"Revert");
        } catch (const com::AutomationError&) {
        }
        // The COM pointers have to be released before CoUninitialize; left to the members' own
        // destruction, that would happen only after this body has ended.
        record_ = session_ = wrapper_ = nullptr;
        CoUninitialize();
    }

private:
    com::Ptr<IDispatch> wrapper_, session_, record_;
};

// Takes the last word of the listing's first line: change set 33554436 gives 33554436. A failed
// listing throws in must, so no id is made from an error message.
std::string change_set_id(const std::string& request) {
    std::string first = Road::must("tv", {"changeset", "defect", request}).out;
    first = first.substr(0, first.find('\n'));
    return first.substr(first.rfind(' ') + 1);   // "change set 33554436"
}

TEST_F(TriggerRoad, UncheckoutRemovesEveryAssociationAndCarriesOnPastAFailure) {
    road_.apply_policy({.checkout = 1, .checkin = 0});
    OpRun co = road_.op("checkout", {"a.c"}, dialog_answer({r1(), r2(), r3()}, {}, "OK"));
    ASSERT_EQ(co.result.exit_code, 0) << output(co) << co.ui_log;
    const std::string version = "\\proj\\a.c@@\\main\\CHECKEDOUT";
    ASSERT_THAT(road_.linked_requests(version), UnorderedElementsAre(r1(), r2(), r3()));

    {
        HeldRecord held("mx_change_set", change_set_id(r1()));
        tvmx_test::ScopedEnv short_wait("TAVREL_EDIT_WAIT_MS", "200");  // held for good: waiting cannot help
        OpRun refused = road_.op("uncheckout", {"a.c"}, "answer OK\n");
        EXPECT_NE(refused.result.exit_code, 0);
        EXPECT_THAT(output(refused), HasSubstr("(exit status 5)"));
        ASSERT_EQ(refused.boxes().size(), 1u) << refused.ui_log;
        EXPECT_THAT(refused.boxes()[0],
                    HasSubstr("Morvex-Tavrel Integration|An error occurred trying to disassociate the Tavrel "
                              "entities associated with '" +
                              road_.view_path("a.c") + "'.\\r\\n\\r\\n"));
        // The others were removed all the same; the element stays checked out.
        EXPECT_TRUE(road_.checked_out("a.c"));
        EXPECT_THAT(road_.change_set_names(r1()), ElementsAre(road_.view_path("a.c")));
        EXPECT_THAT(road_.change_set_names(r2()), IsEmpty());
        EXPECT_THAT(road_.change_set_names(r3()), IsEmpty());
        EXPECT_THAT(road_.linked_requests(version), ::testing::Not(::testing::Contains(r2())));
        EXPECT_THAT(road_.linked_requests(version), ::testing::Not(::testing::Contains(r3())));
    }

    OpRun unco = road_.op("uncheckout", {"a.c"}, "");
    ASSERT_EQ(unco.result.exit_code, 0) << output(unco) << unco.ui_log;
    EXPECT_FALSE(road_.checked_out("a.c"));
    EXPECT_THAT(road_.change_set_names(r2()), IsEmpty());
    EXPECT_THAT(road_.change_set_names(r3()), IsEmpty());
    EXPECT_EQ(tvmx_test::run("mx", {"lshlink", "--type", "CrmRequest", "\\proj"}).out.find("CrmRequest@"),
              std::string::npos);
}

// A request the tracker no longer has (here one it never had) is named by a
// CrmRequest hyperlink of the version. The runs go on, leaving it out of the
// request list, and tell the user which request it is, that the tracker has
// it no more, and how the hyperlink goes away.
TEST_F(TriggerRoad, AHyperlinkOfAVanishedRequestIsNamedAndCanBeRemoved) {
    road_.apply_policy({.checkout = 1, .checkin = 1});
    const std::string gone = "SAMPL00000099";
    const std::string checked_out = "\\proj\\a.c@@\\main\\CHECKEDOUT";
    // The stderr line of the trigger program about `gone`, with the hyperlink's name.
    auto vanished_line = [&](const OpRun& run, const std::string& program) {
        for (const std::string& line : tvmx_test::lines_of(run.result.err))
            if (line.rfind(program + ": The request " + gone + " (defect) no longer exists", 0) == 0) return line;
        return std::string();
    };
    auto hyperlink_of = [](const std::string& line) {
        std::size_t at = line.find("Its hyperlink ") + 14;
        return line.substr(at, line.find(' ', at) - at);
    };

    ASSERT_EQ(road_.op("checkout", {"a.c"}, dialog_answer({r1()}, {}, "OK")).result.exit_code, 0);
    Road::must("mx", {"mkhlink", "--from-text", "defect", "--to-text", gone, "CrmRequest", checked_out});

    // Checkin: the box-free run records R1 and names the vanished request.
    OpRun ci = road_.op("checkin", {"a.c"}, dialog_answer({}, {}, "OK"));
    ASSERT_EQ(ci.result.exit_code, 0) << output(ci) << ci.ui_log;
    EXPECT_THAT(ci.boxes(), IsEmpty());
    std::string line = vanished_line(ci, "tvtrigger_coci");
    std::string link = hyperlink_of(line);
    ASSERT_THAT(link, ::testing::StartsWith("CrmRequest@")) << ci.result.err;
    EXPECT_EQ(line, "tvtrigger_coci: The request " + gone + " (defect) no longer exists in the Tavrel database SAMPL. "
                    "Its hyperlink " + link + " on " + road_.view_path("a.c") +
                    " names nothing and is left out. To remove it: mx rmhlink " + link);
    EXPECT_THAT(road_.linked_requests("\\proj\\a.c@@\\main\\1"), UnorderedElementsAre(r1(), gone));

    // The command it gives removes the hyperlink; the next run says nothing.
    Road::must("mx", {"rmhlink", link});
    EXPECT_THAT(road_.linked_requests("\\proj\\a.c@@\\main\\1"), ElementsAre(r1()));
    OpRun co = road_.op("checkout", {"a.c"}, dialog_answer({}, {}, "OK"));
    ASSERT_EQ(co.result.exit_code, 0) << output(co);
    EXPECT_EQ(vanished_line(co, "tvtrigger_coci"), "") << co.result.err;

    // Uncheckout: the hyperlink goes with the checked-out version.
    Road::must("mx", {"mkhlink", "--from-text", "defect", "--to-text", gone, "CrmRequest", checked_out});
    OpRun unco = road_.op("uncheckout", {"a.c"}, "");
    ASSERT_EQ(unco.result.exit_code, 0) << output(unco) << unco.ui_log;
    EXPECT_THAT(unco.boxes(), IsEmpty());
    EXPECT_THAT(vanished_line(unco, "tvtrigger_unco"), ::testing::EndsWith(" It goes away with the checked-out version."))
        << unco.result.err;
    EXPECT_FALSE(road_.checked_out("a.c"));
    EXPECT_THAT(road_.change_set_names(r1()), ElementsAre(road_.view_path("a.c") + "@@\\main\\CHECKEDOUT"));
}

}  // namespace
