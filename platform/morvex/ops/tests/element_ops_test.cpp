// Checkout, checkin and uncheckout through the operations, with trigger
// types whose Windows action runs the probe program, which records its
// argument list and environment.
#include "morvex/ops/element_ops.h"

#include "morvex/cmd/cmd_api.h"
#include "morvex/store/status.h"
#include "ops_fixture.h"

#include <cstdlib>

using namespace morvex;
using morvex::ops::ElementOp;

namespace {

using ops_test::read_probe_log;

// Each test starts with three elements and one trigger type per operation: after a checkout,
// before a checkin and before an uncheckout. The probe's log is the evidence of which triggers
// ran, in what order and with what context.
class ElementOps : public ops_test::VobInView {
protected:
    void SetUp() override {
        VobInView::SetUp();
        for (const char* name : {"a.c", "b.c", "c.c"})
            store().vob("\\proj").create_element(name, false, "text_file", "first\n", EventInfo::current());
        log_ = (host_.root() / "probe.log").string();
        setenv("TVMX_PROBE_LOG", log_.c_str(), 1);
        // A value left in the environment would make the probe refuse, and the pre-operation
        // triggers would then cancel operations that the tests expect to succeed.
        unsetenv("TVMX_PROBE_EXIT");
        ASSERT_EQ(cmdsyn_exec("mktrtype -nc -element -all -postop checkout -execwin \"tvmx_trigger_probe.exe "
                              "-entitydef defect\" -execunix \"tvmx_trigger -entitydef defect\" co@\\proj",
                              0),
                  0);
        // The Windows folder and the double blanks are deliberate. The folder is dropped when the
        // program is looked up, leaving "tvmx_trigger_probe", and the runs of blanks must not
        // produce empty arguments.
        ASSERT_EQ(cmdsyn_exec("mktrtype -nc -element -all -preop checkin -execwin \"C:\\Tools\\tvmx_trigger_probe.exe "
                              "-required  -entitydef  defect\" ci@\\proj",
                              0),
                  0);
        // With neither an ending nor arguments, this action must still find the probe and hand it
        // an empty argument list.
        ASSERT_EQ(cmdsyn_exec("mktrtype -nc -element -all -preop uncheckout -execwin tvmx_trigger_probe unco@\\proj", 0),
                  0);
    }
    // Environment variables belong to the whole test process, so they are removed here to keep
    // them from reaching tests that run later.
    void TearDown() override {
        unsetenv("TVMX_PROBE_LOG");
        unsetenv("TVMX_PROBE_EXIT");
        VobInView::TearDown();
    }
    ops::OpOutcome run(ElementOp op, std::vector<std::string> paths) {
        return ops::run_element_op(store(), op, paths, {});
    }
    // Returns the first checked-out version of the element, whichever user or view holds it. The
    // leaf must name an existing element, because the lookup result is dereferenced unchecked.
    VersionRecord checkout_of(const char* leaf) {
        Vob& vob = store().vob("\\proj");
        for (const VersionRecord& v : vob.versions(vob.find_element(leaf)->dbid))
            if (v.checked_out()) return v;
        // With nothing checked out the caller gets a default record, whose checked_out() is
        // expected to be false. Tests use that to show that a checkout is gone.
        return {};
    }

    std::string log_;
};

}  // namespace

TEST_F(ElementOps, OneElementRunsEachTriggerWithItsWordsAndContext) {
    std::string a = path("a.c");
    auto co = run(ElementOp::Checkout, {a});
    ASSERT_EQ(co.code(), 0) << co.elements[0].messages.at(0);
    EXPECT_EQ(co.elements[0].version, "\\main\\CHECKEDOUT");
    auto ci = run(ElementOp::Checkin, {a});
    ASSERT_EQ(ci.code(), 0);
    EXPECT_EQ(ci.elements[0].version, "\\main\\1");
    // The element is checked out a second time because the checkin consumed the first checkout,
    // and an uncheckout needs one to drop.
    ASSERT_EQ(run(ElementOp::Checkout, {a}).code(), 0);
    ASSERT_EQ(run(ElementOp::Uncheckout, {a}).code(), 0);

    auto runs = read_probe_log(log_);
    // Four operations on one element each, so four runs, logged in the order they were made. The
    // expect table below follows the same order.
    ASSERT_EQ(runs.size(), 4u);
    struct Expect {
        std::vector<std::string> args;
        const char* op;
        const char* trtype;
    } expect[] = {
        {{"-entitydef", "defect"}, "checkout", "co"},
        {{"-required", "-entitydef", "defect"}, "checkin", "ci"},
        {{"-entitydef", "defect"}, "checkout", "co"},
        {{}, "uncheckout", "unco"},
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].args, expect[i].args) << i;
        EXPECT_EQ(runs[i].env["MORVEX_OP_KIND"], expect[i].op) << i;
        EXPECT_EQ(runs[i].env["MORVEX_TRTYPE"], expect[i].trtype) << i;
        EXPECT_EQ(runs[i].env["MORVEX_PN"], a) << i;
        // All four runs see the CHECKEDOUT name. The checkout trigger runs after that version
        // exists, and the checkin and uncheckout triggers run before it is replaced or dropped.
        EXPECT_EQ(runs[i].env["MORVEX_XPN"], a + "@@\\main\\CHECKEDOUT") << i;
        EXPECT_EQ(runs[i].env["MORVEX_VIEW_TAG"], "dev") << i;
        // A series of one element is its own beginning and end, so both flags are 1 in each run.
        EXPECT_EQ(runs[i].env["MORVEX_BEGIN_SERIES"], "1") << i;
        EXPECT_EQ(runs[i].env["MORVEX_END_SERIES"], "1") << i;
    }
    // Checkout and checkin were separate calls, so they must not share a series id.
    EXPECT_NE(runs[0].env["MORVEX_SERIES_ID"], runs[1].env["MORVEX_SERIES_ID"]);
}

TEST_F(ElementOps, ThreeElementsFormOneSeries) {
    std::vector<std::string> paths{path("a.c"), path("b.c"), path("c.c")};
    // The order matters: the checkin pass works on the checkouts that the first pass leaves
    // behind.
    for (ElementOp op : {ElementOp::Checkout, ElementOp::Checkin}) {
        // Starting each pass with no log keeps the count at 3 and the indexes at 0 to 2. Otherwise
        // the checkin pass would also read the checkout runs.
        std::filesystem::remove(log_);
        auto outcome = run(op, paths);
        ASSERT_EQ(outcome.code(), 0);
        auto runs = read_probe_log(log_);
        ASSERT_EQ(runs.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(runs[i].env["MORVEX_PN"], paths[i]);
            // Over the three runs the begin flag reads 1, 0, 0 and the end flag 0, 0, 1.
            EXPECT_EQ(runs[i].env["MORVEX_BEGIN_SERIES"], i == 0 ? "1" : "0");
            EXPECT_EQ(runs[i].env["MORVEX_END_SERIES"], i == 2 ? "1" : "0");
            EXPECT_EQ(runs[i].env["MORVEX_SERIES_ID"], runs[0].env["MORVEX_SERIES_ID"]);
        }
        // The comparison above would also hold if all the ids were empty, so one of them is
        // checked for content.
        EXPECT_FALSE(runs[0].env["MORVEX_SERIES_ID"].empty());
    }
}

TEST_F(ElementOps, RefusingPreOperationTriggerCancelsOnlyThatElement) {
    std::vector<std::string> paths{path("a.c"), path("b.c")};
    // The checkouts are made before the probe is told to fail, so that only the checkin triggers
    // see the refusal.
    ASSERT_EQ(run(ElementOp::Checkout, paths).code(), 0);
    setenv("TVMX_PROBE_EXIT", "1", 1);
    auto ci = run(ElementOp::Checkin, paths);
    unsetenv("TVMX_PROBE_EXIT");
    // Both elements have an outcome although the first was already refused: a cancelled element
    // does not end the operation for the ones after it.
    ASSERT_EQ(ci.elements.size(), 2u);
    for (const auto& e : ci.elements) {
        EXPECT_EQ(e.code, kCancelled);
        ASSERT_FALSE(e.messages.empty());
        EXPECT_NE(e.messages[0].find("Pre-operation trigger \"ci\" refused to let checkin proceed"), std::string::npos);
    }
    EXPECT_TRUE(checkout_of("a.c").checked_out());
    EXPECT_TRUE(checkout_of("b.c").checked_out());
    // With the trigger agreeing again, the same checkout checks in.
    EXPECT_EQ(run(ElementOp::Checkin, {path("a.c")}).code(), 0);
    EXPECT_FALSE(checkout_of("a.c").checked_out());
}

TEST_F(ElementOps, TriggerProgramThatCannotStartCancelsWithItsName) {
    // The fixture's checkin trigger is removed so that the one made next is the only trigger of a
    // checkin, and the cancellation can come from nothing else.
    ASSERT_EQ(cmdsyn_exec("rmtype trtype:ci@\\proj", 0), 0);
    ASSERT_EQ(cmdsyn_exec("mktrtype -nc -element -all -preop checkin -execwin \"tvmx_launch.bat TVMX\\config.pl\" "
                          "v2@\\proj",
                          0),
              0);
    ASSERT_EQ(run(ElementOp::Checkout, {path("a.c")}).code(), 0);
    auto ci = run(ElementOp::Checkin, {path("a.c")});
    EXPECT_EQ(ci.code(), kCancelled);
    ASSERT_FALSE(ci.elements[0].messages.empty());
    // The message carries the name without its ending, since the lookup strips ".bat" before it
    // searches the program folders.
    EXPECT_NE(ci.elements[0].messages[0].find("tvmx_launch"), std::string::npos);
    // A trigger that could not be started counts as a refusal for a pre-operation trigger, so the
    // checkout is still there.
    EXPECT_TRUE(checkout_of("a.c").checked_out());
}

// Covers another user's checkout, a lock, an element that is not checked out, and pathnames that
// name no element. Each case must give its own code and a message.
TEST_F(ElementOps, AccessLocksAndBadPathsAreRefusedBeforeAnyTrigger) {
    Vob& vob = store().vob("\\proj");
    EventInfo event = EventInfo::current();
    // b.c is checked out in this view by someone else.
    vob.checkout(vob.find_element("b.c")->main_branch, "dev", "someone-else", true, event);
    // c.c is locked.
    vob.lock(vob.find_element("c.c")->dbid, false, {}, event);
    struct Case {
        ElementOp op;
        std::string path;
        int code;
    } cases[] = {
        {ElementOp::Checkin, path("b.c"), kPermission},
        {ElementOp::Uncheckout, path("b.c"), kPermission},
        {ElementOp::Checkout, path("b.c"), kCheckedOut},
        {ElementOp::Checkout, path("c.c"), kLocked},
        {ElementOp::Checkin, path("a.c"), kNotCheckedOut},
        {ElementOp::Checkout, (host_.root() / "elsewhere.c").string(), kNotFound},
        {ElementOp::Checkout, path("missing.c"), kNotFound},
    };
    // The cases share one state, and each is refused without changing it, so b.c can serve three
    // of them.
    for (const Case& c : cases) {
        auto outcome = run(c.op, {c.path});
        EXPECT_EQ(outcome.code(), c.code) << c.path << " " << ops::op_kind_word(c.op);
        EXPECT_FALSE(outcome.elements.at(0).messages.empty()) << c.path;
    }
    // Covers the pre-operation triggers of checkin and uncheckout, which must not run when the
    // operation is refused anyway, as well as the post-operation one of checkout.
    EXPECT_TRUE(read_probe_log(log_).empty());
    // The refused uncheckout must have left the other user's checkout in place.
    EXPECT_EQ(checkout_of("b.c").checkout_user, "someone-else");
}

// Builds links that start or end at the checked-out version, within one VOB and across two, then
// drops the version. All of them must go, together with the records the other VOB keeps, while a
// link between other objects stays.
TEST_F(ElementOps, UncheckoutTakesTheHyperlinksOfTheDroppedVersionAlong) {
    ASSERT_EQ(run(ElementOp::Checkout, {path("a.c")}).code(), 0);
    store().create_vob("\\other", "");
    Vob& vob = store().vob("\\proj");
    Vob& other = store().vob("\\other");
    EventInfo event = EventInfo::current();
    TypeRecord t;
    t.object.mtype = kMtHyperlinkType;
    t.object.name = "CrmRequest";
    Dbid type = vob.create_type(t, event);
    // A link refers to a type of the VOB that stores it, so \other needs its own CrmRequest.
    Dbid other_type = other.create_type(t, event);
    Dbid checkout = checkout_of("a.c").dbid;
    Dbid b0 = vob.latest(vob.find_element("b.c")->main_branch)->dbid;
    Dbid other_element = other.create_element("o.c", false, "text_file", "", event);
    Dbid o0 = other.latest(other.element(other_element)->main_branch)->dbid;

    // An end is a replica and an object id. An empty replica stands for the VOB that stores the
    // link, and an empty second end makes a link with only a text on that side.
    Dbid from_it = vob.create_hyperlink(type, {{}, checkout}, {}, "defect", "SAMPL1", event);
    Dbid to_it = vob.create_hyperlink(type, {{}, b0}, {{}, checkout}, "", "", event);
    Dbid unrelated = vob.create_hyperlink(type, {{}, b0}, {}, "defect", "SAMPL2", event);
    // Stored in \other but pointing at the checkout in \proj, so dropping the version has to reach
    // into a VOB that the uncheckout was not called on.
    Dbid across = other.create_hyperlink(other_type, {{}, o0}, {vob.info().replica, checkout}, "", "", event);
    // create_hyperlink is called on one VOB only, so the test records the link at its far end
    // itself. The same is done for the opposite direction below.
    vob.add_incoming(other.info().replica, *other.hyperlink(across), checkout);
    Dbid outwards = vob.create_hyperlink(type, {{}, checkout}, {other.info().replica, o0}, "", "", event);
    other.add_incoming(vob.info().replica, *vob.hyperlink(outwards), o0);

    ASSERT_EQ(run(ElementOp::Uncheckout, {path("a.c")}).code(), 0);
    EXPECT_FALSE(vob.hyperlink(from_it));
    EXPECT_FALSE(vob.hyperlink(to_it));
    EXPECT_FALSE(other.hyperlink(across));
    // The incoming record in \proj must go along with the link stored in \other, or it would name
    // a link that no longer exists.
    EXPECT_TRUE(vob.incoming(checkout).empty());
    EXPECT_TRUE(vob.hyperlink(unrelated));
    // Neither VOB still knows a link of the dropped version.
    EXPECT_FALSE(vob.hyperlink(outwards));
    EXPECT_TRUE(other.incoming(o0).empty());
    EXPECT_TRUE(other.list_objects(kMtHyperlink, 0, 10).ids.empty());
    // Exactly one link is left in \proj, the one between b.c and a text. This also rules out
    // leftovers that the single lookups above did not ask for.
    EXPECT_TRUE(vob.list_objects(kMtHyperlink, 0, 10).ids == std::vector<std::int64_t>{unrelated});
}
