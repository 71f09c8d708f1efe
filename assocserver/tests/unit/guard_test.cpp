// The edit guard: what it holds is committed or reverted, never left under
// edit; a refused field value reverts the edit and names the request.
#include "db_change_set.h"
#include "db_modify_entity.h"
#include "exception_msg.h"
#include "server_fixture.h"

using namespace assoc_test;

namespace {

// Adds two tools to the server fixture: a fault that makes one tracker operation fail, and a way
// to read the text the server raised. The tracker is a member of the fixture, so a fault left set
// ends with its test.
class Guard : public ServerTest {
public:
    // Fails `op` on every record (refusal or exception) while set.
    void Fail(std::string op, bool refusal) {
        // The lambda keeps copies of `op` and `refusal` because the tracker calls it after Fail
        // has returned. Assigning it replaces the fault set before, so one operation fails at a
        // time.
        tracker.fault = [=](const fakes::TvCall& call) -> std::optional<fakes::TvFault> {
            if (call.op == op) return fakes::TvFault{refusal, u"refused by the tracker"};
            return std::nullopt;
        };
    }
    template <class F>
    std::string OwnError(F&& f) {
        // Exceptions of other types are not caught here and so fail the test.
        try {
            f();
        } catch (const tvmxint::CExceptionMsg& e) {
            // The text comes from the thread's error info, not from the exception object, so it
            // must already be there when the handler runs. Taking it also clears it for the next
            // case.
            EXPECT_EQ(e.Result(), DISP_E_EXCEPTION);
            return TakeErrorInfo().description;
        }
        // Differs from every expected description, so a missing exception shows up as a failed
        // comparison.
        return "<no error>";
    }
};

TEST_F(Guard, HeldRecordIsRevertedUnlessCommitted) {
    com::Ptr<IDispatch> request = Request(defect);
    {
        // The inner block ends the guard's life before the log is checked, since the revert comes
        // from its destructor.
        tvmxint::CDbModifyEntity guard;
        guard.CommitChanges();  // nothing held: nothing done
        guard.BeginChanges(request.get(), u"modify");
        guard.BeginChanges(request.get(), u"modify");  // held already: no second edit
        EXPECT_EQ(tracker.open_edits(), 1);
    }
    EXPECT_EQ(tracker.log, (std::vector<std::string>{"edit defect SAMPL00000001 modify", "revert defect SAMPL00000001"}));
    EXPECT_EQ(tracker.open_edits(), 0);

    tracker.log.clear();
    {
        tvmxint::CDbModifyEntity guard;
        guard.BeginChanges(request.get(), u"modify");
        guard.CommitChanges();
    }
    EXPECT_EQ(tracker.log, (std::vector<std::string>{"edit defect SAMPL00000001 modify", "commit defect SAMPL00000001"}));

    // A failing revert at the end of the guard's life is not raised again.
    Fail("Revert", false);
    {
        // The revert fails while the destructor runs. Destructors are noexcept by default, so an
        // exception let out here would end the whole test program.
        tvmxint::CDbModifyEntity guard;
        guard.BeginChanges(request.get(), u"modify");
    }
    tracker.fault = nullptr;
    // The failed revert left the record under edit; without this the teardown's check for open
    // edits would fail.
    tracker.Record(defect).editing = false;
}

TEST_F(Guard, RefusalsRaiseTheirMessages) {
    com::Ptr<IDispatch> request = Request(defect);
    struct Case {
        const char* op;
        bool refusal;
        std::string description;
    };
    const Case cases[] = {
        {"Edit", false,
         "Error trying to edit the entity SAMPL00000001.  You may not have the necessary privileges to edit this "
         "entity, or another user may be modifying it.\r\n\r\nrefused by the tracker\r\n"},
        {"Validate", true, "Error trying to commit the defect entity SAMPL00000001 in the SAMPL database.\r\n\r\nrefused by the tracker"},
        {"Validate", false, "Error trying to commit the defect entity SAMPL00000001 in the SAMPL database.\r\n\r\nrefused by the tracker"},
        {"Commit", true, "Error trying to commit the defect entity SAMPL00000001 in the SAMPL database.\r\n\r\nrefused by the tracker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + (c.refusal ? " refused" : " failed"));
        tracker.log.clear();
        // The guard is local to the lambda, so after a throw it reverts the record before
        // OwnError's handler reads the error info. The description has to survive that revert.
        EXPECT_EQ(OwnError([&] {
                      tvmxint::CDbModifyEntity guard;
                      // For "Edit" the fault must be set before BeginChanges, which then throws.
                      // In the other cases the edit opens normally and CommitChanges meets the
                      // fault.
                      if (std::string(c.op) == "Edit") Fail(c.op, c.refusal);
                      guard.BeginChanges(request.get(), u"modify");
                      Fail(c.op, c.refusal);
                      guard.CommitChanges();
                  }),
                  c.description);
        tracker.fault = nullptr;
        EXPECT_EQ(tracker.open_edits(), 0) << "the guard reverted what it held";
        // rfind with position 0 matches at the start of the line only, so a line beginning with
        // "commit" gives 0 and a "revert" line gives npos.
        for (const std::string& line : tracker.log) EXPECT_NE(line.rfind("commit", 0), 0u) << line;
    }
}

// A refused field value reverts the edit first; a revert that fails as well
// does not hide the refusal.
TEST_F(Guard, RefusedFieldValueRevertsAndNamesTheRequest) {
    ASSERT_EQ(Add(version, defect), S_OK);
    com::Ptr<IDispatch> request = Request(defect);
    tvmxint::CDbChangeSet change_set(request.get(), u"dev_view");
    // Relies on the order of creation: the defect is record 1 from SetUp, and Add makes the change
    // set afterwards as record 2.
    com::Ptr<IDispatch> change_set_record = tracker.RecordObject(2);
    for (bool revert_fails : {false, true}) {
        SCOPED_TRACE(revert_fails ? "revert fails too" : "revert works");
        tvmxint::CDbModifyEntity guard;
        guard.BeginChanges(change_set_record.get(), u"Remove");
        tracker.fault = [=](const fakes::TvCall& call) -> std::optional<fakes::TvFault> {
            if (call.op == "DeleteList") return fakes::TvFault{true, u"not in the list"};
            if (call.op == "Revert" && revert_fails) return fakes::TvFault{false, u"revert failed"};
            return std::nullopt;
        };
        // The record under edit is the change set, yet the message must name the defect. The guard
        // is passed in so that the refusal can revert that edit before it is raised.
        EXPECT_EQ(OwnError([&] { change_set.DeleteFromField(change_set_record.get(), u"objects", com::Variant(u"99"), guard); }),
                  "Error trying to edit the entity SAMPL00000001.  You may not have the necessary privileges to edit "
                  "this entity, or another user may be modifying it.\r\n\r\nnot in the list\r\n");
        // Holds in both passes: even after a failed revert the guard has nothing left to revert in
        // its destructor.
        EXPECT_EQ(guard.Held(), nullptr) << "the guard let go of the record";
        tracker.fault = nullptr;
        tracker.Record(2).editing = false;
    }
    // Neither pass took anything off the list; the entry made by Add is still there.
    EXPECT_EQ(Entries(defect).size(), 1u);
}

}  // namespace
