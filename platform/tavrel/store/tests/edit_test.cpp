#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tavrel/store/database.h"
#include "tavrel/store/error.h"
#include "tavrel/store/session.h"
#include "tvmx_test/temp_host.h"

using namespace tavrel;

namespace {

// The host is declared before the sessions, so it is destroyed after them and their databases are
// closed while it still exists.
struct EditFixture : ::testing::Test {
    tvmx_test::TempHost host;
    std::shared_ptr<Session> a, b;
    std::string defect;

    void SetUp() override {
        Database::create("SAMPL", SchemaLevel::Newer);
        // Each session has its own Database object, so what one sees of the other has to pass
        // through the stored data.
        a = Session::open(std::make_shared<Database>("SAMPL"), {"alice", "", false});
        b = Session::open(std::make_shared<Database>("SAMPL"), {"bob", "", false});
        auto d = a->new_record("defect");
        EXPECT_EQ(d->set_field("headline", {false, "original", {}}), "");
        EXPECT_EQ(d->commit(), "");
        defect = d->display_name();
    }
    // Gives back a committed record, since a list field accepts only values that name committed
    // records.
    std::shared_ptr<Record> vob_object(Session& s) {
        auto v = s.new_record("mx_vob_object");
        EXPECT_EQ(v->commit(), "");
        return v;
    }
};

}  // namespace

TEST_F(EditFixture, AnEditExcludesOtherSessionsUntilCommit) {
    auto ra = a->get_record("defect", defect);
    auto rb = b->get_record("defect", defect);
    a->edit(*ra, "modify");
    b->database().set_edit_wait_ms(0);
    try {
        b->edit(*rb, "modify");
        FAIL() << "second edit accepted";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("being edited by alice"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ra->set_field("headline", {false, "changed", {}}), "");
    EXPECT_EQ(rb->text("headline"), "original");  // not visible before the commit
    EXPECT_EQ(ra->commit(), "");
    EXPECT_EQ(b->get_record("defect", defect)->text("headline"), "changed");
    EXPECT_NO_THROW(b->edit(*rb, "modify"));
    EXPECT_EQ(rb->text("headline"), "changed");
    EXPECT_EQ(rb->history().back().login, "alice");
}

// A handle answers from the values it read. Another session's commit shows
// once this session puts the record under edit, when the values are read
// again under the edit lock, and stays shown after that edit is committed or
// reverted; every handle of the session to the record reads them again.
TEST_F(EditFixture, AHandleHoldsItsValuesUntilItsSessionEditsTheRecord) {
    auto cs = a->new_record("mx_change_set");
    EXPECT_EQ(cs->commit(), "");
    auto writer = a->get_record("defect", defect);
    a->edit(*writer, "modify");
    EXPECT_EQ(writer->set_field("mx_change_set", {false, cs->display_name(), {}}), "");
    EXPECT_EQ(writer->commit(), "");

    struct Case {
        const char* what;
        void (*then)(Session&, Record&);
        bool sees_commit;
    };
    const Case cases[] = {
        {"no edit", [](Session&, Record&) {}, false},
        {"under edit", [](Session& s, Record& r) { s.edit(r, "modify"); }, true},
        {"edit reverted",
         [](Session& s, Record& r) {
             s.edit(r, "modify");
             r.revert();
         },
         true},
        {"edit committed",
         [](Session& s, Record& r) {
             s.edit(r, "modify");
             EXPECT_EQ(r.set_field("severity", {false, "low", {}}), "");
             EXPECT_EQ(r.commit(), "");
         },
         true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto reader = b->get_record("defect", defect);
        auto twin = b->get_record("defect", defect);
        auto change_set = b->get_record("mx_change_set", cs->display_name());
        const std::string before = reader->text("headline"), old_list = change_set->text("objects");

        std::string headline = "round " + std::to_string(++round);
        auto entry = vob_object(*a);
        a->edit(*writer, "modify");
        EXPECT_EQ(writer->set_field("headline", {false, headline, {}}), "");
        EXPECT_EQ(writer->commit(), "");
        a->edit(*cs, "Add");
        EXPECT_EQ(cs->add_to_field("objects", entry->display_name()), "");
        EXPECT_EQ(cs->commit(), "");
        EXPECT_EQ(reader->text("headline"), before);
        EXPECT_EQ(change_set->text("objects"), old_list);

        c.then(*b, *reader);
        for (Record* handle : {reader.get(), twin.get()})
            EXPECT_EQ(handle->text("headline"), c.sees_commit ? headline : before);
        EXPECT_EQ(change_set->text("objects"), old_list);  // another record: still as read
        EXPECT_EQ(b->get_record("mx_change_set", cs->display_name())->text("objects"), cs->text("objects"));
        if (reader->editing()) reader->revert();
    }
    EXPECT_EQ(b->get_record("defect", defect)->text("severity"), "low");
}

// Another live session's edit is waited for up to the database's edit wait:
// one that ends within it lets the edit through, one that lasts longer
// refuses it once the wait is over.
TEST_F(EditFixture, AnEditWaitsABoundedTimeForAnotherSessionsEdit) {
    using Clock = std::chrono::steady_clock;
    auto rb = b->get_record("defect", defect);
    for (bool holder_commits : {true, false}) {
        SCOPED_TRACE(holder_commits ? "holder commits" : "holder keeps it");
        auto ra = a->get_record("defect", defect);
        a->edit(*ra, "modify");
        b->database().set_edit_wait_ms(holder_commits ? 5000 : 300);
        std::thread holder;
        if (holder_commits)
            holder = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                EXPECT_EQ(ra->set_field("headline", {false, "by alice", {}}), "");
                EXPECT_EQ(ra->commit(), "");
            });
        Clock::time_point start = Clock::now();
        std::string refusal;
        try {
            b->edit(*rb, "modify");
        } catch (const StoreError& e) {
            refusal = e.what();
        }
        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (holder.joinable()) holder.join();
        if (holder_commits) {
            EXPECT_EQ(refusal, "");
            EXPECT_GE(waited, 100);
            EXPECT_LT(waited, 3000) << "the edit goes on soon after the holder's commit";
            EXPECT_EQ(rb->text("headline"), "by alice");
            rb->revert();
        } else {
            EXPECT_NE(refusal.find("being edited by alice"), std::string::npos) << refusal;
            EXPECT_GE(waited, 300);
            EXPECT_LT(waited, 3000);
            ra->revert();
        }
    }
}

TEST_F(EditFixture, RevertAndSessionEndLeaveNothing) {
    auto r = a->get_record("defect", defect);
    a->edit(*r, "modify");
    EXPECT_EQ(r->set_field("headline", {false, "scratch", {}}), "");
    r->revert();
    EXPECT_EQ(r->text("headline"), "original");
    EXPECT_FALSE(r->editing());

    // Reverting a record that was never committed removes it altogether, even for the session that
    // made it.
    auto fresh = a->new_record("mx_change_set");
    std::string name = fresh->display_name();
    fresh->revert();
    EXPECT_THROW(b->get_record("mx_change_set", name), StoreError);
    EXPECT_THROW(a->get_record("mx_change_set", name), StoreError);

    // Two kinds of unfinished work are left open here, an edit of a stored record and a new
    // record, so that end() has to drop both.
    auto held = a->get_record("defect", defect);
    a->edit(*held, "modify");
    EXPECT_EQ(held->set_field("headline", {false, "lost", {}}), "");
    auto uncommitted = a->new_record("mx_vob_object");
    std::string new_name = uncommitted->display_name();
    a->end();
    auto rb = b->get_record("defect", defect);
    EXPECT_NO_THROW(b->edit(*rb, "modify"));
    EXPECT_EQ(rb->text("headline"), "original");
    EXPECT_THROW(b->get_record("mx_vob_object", new_name), StoreError);
    // A Record object outlives its session, but reading through it afterwards throws.
    EXPECT_THROW(held->text("headline"), StoreError);
}

TEST_F(EditFixture, ActionsAreCheckedExactly) {
    auto r = a->get_record("defect", defect);
    // Action names match by case, and "Add" is an action of mx_change_set, not of defect. Neither
    // refusal may leave the record locked, or the valid edit below would fail.
    EXPECT_THROW(a->edit(*r, "Modify"), StoreError);
    EXPECT_THROW(a->edit(*r, "Add"), StoreError);
    a->edit(*r, "modify");
    EXPECT_THROW(a->edit(*r, "modify"), StoreError);  // twice in one session
}

TEST_F(EditFixture, ListFieldsAreLiveWhileEditedAndRefuseMissingValues) {
    auto v1 = vob_object(*a), v2 = vob_object(*a);
    auto cs = a->new_record("mx_change_set");
    EXPECT_EQ(cs->add_to_field("objects", v1->display_name()), "");
    EXPECT_EQ(cs->add_to_field("objects", v2->display_name()), "");
    EXPECT_NE(cs->add_to_field("objects", "12345678"), "");  // no such record
    EXPECT_EQ(cs->commit(), "");
    auto reader = b->get_record("mx_change_set", cs->display_name());
    EXPECT_EQ(reader->value("objects").items, (std::vector<std::string>{v1->display_name(), v2->display_name()}));

    a->edit(*cs, "Remove");
    EXPECT_EQ(cs->delete_from_field("objects", v1->display_name()), "");
    EXPECT_EQ(cs->value("objects").items, (std::vector<std::string>{v2->display_name()}));
    EXPECT_NE(cs->delete_from_field("objects", v1->display_name()), "");  // deleted already
    EXPECT_EQ(reader->value("objects").items.size(), 2u);
    EXPECT_EQ(cs->commit(), "");
    EXPECT_EQ(b->get_record("mx_change_set", cs->display_name())->value("objects").items,
              (std::vector<std::string>{v2->display_name()}));
}

// A commit writes only what an edit appended to a list, and rewrites the list
// for any other edit; another session must read exactly the committed list
// after each kind of edit, and so must the committing handle once it reads
// its values again.
TEST_F(EditFixture, EveryKindOfListEditIsStoredExactly) {
    std::vector<std::string> v;
    for (int i = 0; i < 4; ++i) v.push_back(vob_object(*a)->display_name());
    auto cs = a->new_record("mx_change_set");
    EXPECT_EQ(cs->commit(), "");
    const std::vector<std::vector<std::string>> lists = {
        {v[0]},                      // first entry
        {v[0], v[1], v[2]},          // appended
        {v[0], v[1], v[2]},          // unchanged
        {v[0], v[2]},                // one taken from the middle
        {v[0], v[2], v[2], v[3]},    // appended, a value twice
        {v[0], v[2]},                // cut back to its beginning
        {v[3], v[0], v[2]},          // same values, another order
        {},                          // emptied
        {v[1]},
    };
    for (const auto& list : lists) {
        a->edit(*cs, "Add");
        EXPECT_EQ(cs->set_field("objects", {true, "", list}), "");
        EXPECT_EQ(cs->commit(), "");
        EXPECT_EQ(b->get_record("mx_change_set", cs->display_name())->value("objects").items, list);
        EXPECT_EQ(cs->value("objects").items, list);
    }
}

TEST_F(EditFixture, ValidationKeepsTheEditOpen) {
    auto d = a->new_record("defect");
    // A new defect has no headline yet, and that is what makes it invalid: setting the headline is
    // enough for the second commit to succeed.
    EXPECT_NE(d->validate(), "");
    EXPECT_NE(d->commit(), "");
    EXPECT_TRUE(d->editing());
    EXPECT_EQ(d->set_field("headline", {false, "now valid", {}}), "");
    EXPECT_EQ(d->commit(), "");
    EXPECT_FALSE(d->editing());
}

// A process that dies while it edits a record leaves a lock that nobody owns:
// the next session takes it over, and a new record of the dead process is gone.
TEST_F(EditFixture, AnEditOfADeadProcessIsDropped) {
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            // The child opens its own Database, because an SQLite connection must not be carried
            // across a fork.
            auto s = Session::open(std::make_shared<Database>("SAMPL"), {"carol", "", false});
            auto r = s->get_record("defect", defect);
            s->edit(*r, "modify");
            auto n = s->new_record("mx_vob_object");
            std::string name = n->display_name();
            (void)!write(pipefd[1], name.data(), name.size());
        } catch (...) {
        }
        _exit(0);  // no destructors: the session is left behind
    }
    // The parent closes its copy of the write end; otherwise read() would block forever if the
    // child ended without writing.
    close(pipefd[1]);
    char buf[16] = {};
    // One byte less than the buffer is read, so the zero at its end stays and buf can be used as a
    // string below.
    ssize_t n = read(pipefd[0], buf, sizeof buf - 1);
    close(pipefd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A name in the pipe proves that the child had taken the edit and made its record. Without
    // this check the test could pass with no lock left behind.
    ASSERT_GT(n, 0);
    auto fresh = Session::open(std::make_shared<Database>("SAMPL"), {"dave", "", false});
    auto r = fresh->get_record("defect", defect);
    EXPECT_NO_THROW(fresh->edit(*r, "modify"));
    EXPECT_THROW(fresh->get_record("mx_vob_object", std::string(buf)), StoreError);
}
