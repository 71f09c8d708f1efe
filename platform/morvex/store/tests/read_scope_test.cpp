// A read scope shares one snapshot among its reads, and never holds back a
// write: what is written under a scope is committed as it would be without one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "morvex/store/sqlite.h"
#include "morvex/store/status.h"
#include "morvex/store/vob.h"
#include "tvmx_test/temp_host.h"

namespace {

using namespace morvex;

class ReadScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = dir_.path() / "store.db";
        mine_ = std::make_unique<sql::Db>(file_, true);
        mine_->exec("CREATE TABLE t(x INTEGER)");
        other_ = std::make_unique<sql::Db>(file_, false);
    }

    static int count(sql::Db& db) {
        sql::Stmt s(db, "SELECT COUNT(*) FROM t");
        return s.step() ? s.integer(0) : -1;
    }
    static void insert(sql::Db& db, int x) { sql::Stmt(db, "INSERT INTO t(x) VALUES(?)").bind(1, x).run(); }

    tvmx_test::TempDir dir_;
    std::filesystem::path file_;
    std::unique_ptr<sql::Db> mine_, other_;
};

TEST_F(ReadScopeTest, ReadsShareOneSnapshotUntilTheLastScopeEnds) {
    {
        sql::ReadScope outer(*mine_);
        EXPECT_EQ(count(*mine_), 0);
        insert(*other_, 1);   // another connection commits meanwhile
        {
            sql::ReadScope inner(*mine_);
            EXPECT_EQ(count(*mine_), 0);
        }
        EXPECT_EQ(count(*mine_), 0);   // the outer scope still holds the snapshot
    }
    EXPECT_EQ(count(*mine_), 1);
}

TEST_F(ReadScopeTest, WritesUnderAScopeAreCommittedAtOnce) {
    sql::ReadScope scope(*mine_);
    EXPECT_EQ(count(*mine_), 0);
    insert(*mine_, 1);   // a write outside any transaction
    EXPECT_EQ(count(*other_), 1);
    {
        sql::Transaction tx(*mine_);
        insert(*mine_, 2);
        tx.commit();
    }
    EXPECT_EQ(count(*other_), 2);
    {
        sql::Transaction tx(*mine_);   // rolled back: leaves nothing
        insert(*mine_, 3);
    }
    EXPECT_EQ(count(*other_), 2);
    EXPECT_EQ(count(*mine_), 2);   // the first read after the writes takes a new snapshot ...
    insert(*other_, 4);
    EXPECT_EQ(count(*mine_), 2);   // ... which holds
    insert(*mine_, 5);
    EXPECT_EQ(count(*mine_), 4);
}

TEST_F(ReadScopeTest, AScopeHoldsBackNoWriterAndMayOutliveItsStore) {
    auto scope = std::make_unique<sql::ReadScope>(*mine_);
    EXPECT_EQ(count(*mine_), 0);
    sql::Transaction tx(*other_);   // another connection may still write while the snapshot is held
    insert(*other_, 1);
    tx.commit();
    mine_.reset();
    scope.reset();   // the store is gone: nothing to end
    EXPECT_EQ(count(*other_), 1);
}

// Records a VOB answers again under one snapshot are never older than the
// VOB's own last change, and those of another connection show once the
// snapshot ends.
TEST(VobReadScope, RecordsReadAgainFollowOwnChanges) {
    tvmx_test::TempDir dir;
    const auto storage = dir.path() / "proj.vbs";
    const auto event = EventInfo::current();
    Vob::create(storage, "\\proj", event);
    Vob mine(storage), other(storage);
    Dbid element = mine.create_element("a.c", false, "", "0", event);
    Dbid version = mine.latest(mine.element(element)->main_branch)->dbid;
    Dbid hltype = *mine.find_named(kMtHyperlinkType, "Merge");
    Dbid link = mine.create_hyperlink(hltype, {mine.info().replica, version}, {}, "from", "to", event);
    {
        sql::ReadScope scope(mine.db());
        EXPECT_EQ(mine.object(element)->owner, event.user);
        EXPECT_EQ(mine.hyperlink(link)->to_text, "to");
        mine.set_owner(element, "someone", "staff", event);
        EXPECT_EQ(mine.object(element)->owner, "someone");
        mine.remove_hyperlink(link, event);
        EXPECT_FALSE(mine.hyperlink(link));
        EXPECT_EQ(mine.object(element)->owner, "someone");
        other.set_owner(element, "another", "staff", event);
        EXPECT_EQ(mine.object(element)->owner, "someone");   // one snapshot while the scope lasts
    }
    EXPECT_EQ(mine.object(element)->owner, "another");
}

// What a listing reads ahead for a batch is what it would read row by row,
// and a change the VOB makes itself meanwhile is seen at once.
TEST(VobReadScope, ReadAheadAnswersAsTheQueriesWouldAndFollowsOwnChanges) {
    tvmx_test::TempDir dir;
    const auto storage = dir.path() / "proj.vbs";
    const auto event = EventInfo::current();
    Vob::create(storage, "\\proj", event);
    Vob v(storage);
    Dbid hltype = *v.find_named(kMtHyperlinkType, "Merge");
    std::vector<Dbid> links, ends;
    for (const char* name : {"a.c", "b.c", "c.c"}) {
        Dbid element = v.create_element(name, false, "", "0", event);
        Dbid version = v.create_version(v.element(element)->main_branch, "1", event);
        ends.push_back(version);
        links.push_back(v.create_hyperlink(hltype, {v.info().replica, version}, {}, name, "to", event));
    }
    links.push_back(v.create_hyperlink(hltype, {v.info().replica, ends[0]}, {}, "again", "to", event));
    auto row = [&](Dbid link, Dbid end) {
        auto h = v.hyperlink(link);
        auto version = v.version(end);
        std::string text = h ? h->from_text + "|" + h->oid.to_string() : "-";
        text += "|" + v.object(end)->oid.to_string() + "|" + v.object(link)->oid.to_string();
        text += "|" + version->id_string() + "|" + v.element(version->element)->path;
        text += "|" + std::to_string(v.find_event(link, kEvCreate)->id) + "|" + std::to_string(v.stored_event(end)->id);
        return text;
    };
    std::vector<std::string> direct;
    for (std::size_t i = 0; i < links.size(); ++i) direct.push_back(row(links[i], ends[i % 3]));

    sql::ReadScope scope(v.db());
    v.read_ahead_hyperlinks(hltype, links.front() - 1, links.back());
    for (std::size_t i = 0; i < links.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row(links[i], ends[i % 3]), direct[i]);
    }
    v.remove_hyperlink(links[1], event);
    EXPECT_FALSE(v.hyperlink(links[1]));
    EXPECT_EQ(v.hyperlink(links[2])->from_text, "c.c");
}

// An element's versions read ahead for a search give the hyperlinks from
// each version as the query would, filtered by type.
TEST(VobReadScope, ElementReadAheadListsTheLinksFromEachVersion) {
    tvmx_test::TempDir dir;
    const auto storage = dir.path() / "proj.vbs";
    const auto event = EventInfo::current();
    Vob::create(storage, "\\proj", event);
    Vob v(storage);
    Dbid merge = *v.find_named(kMtHyperlinkType, "Merge"), guard = *v.find_named(kMtHyperlinkType, "GuardLink");
    Dbid element = v.create_element("a.c", false, "", "0", event);
    Dbid branch = v.element(element)->main_branch;
    Dbid one = v.create_version(branch, "1", event), two = v.create_version(branch, "2", event);
    v.create_hyperlink(merge, {v.info().replica, one}, {}, "m1", "", event);
    v.create_hyperlink(guard, {v.info().replica, one}, {}, "g1", "", event);
    v.create_hyperlink(merge, {v.info().replica, two}, {}, "m2", "", event);
    auto texts = [&](Dbid version, Dbid type) {
        std::string all;
        for (const auto& h : v.hyperlink_records_at(version, 1, type)) all += h.from_text + ";";
        return all;
    };
    struct Case {
        Dbid version, type;
        const char* texts;
    };
    const std::vector<Case> cases{{one, 0, "m1;g1;"}, {one, merge, "m1;"}, {one, guard, "g1;"},
                                  {two, 0, "m2;"},    {two, guard, ""}};
    sql::ReadScope scope(v.db());
    v.read_ahead_element(element);
    for (const Case& c : cases) EXPECT_EQ(texts(c.version, c.type), c.texts);
    v.create_hyperlink(guard, {v.info().replica, two}, {}, "g2", "", event);   // seen at once
    EXPECT_EQ(texts(two, guard), "g2;");
}

}  // namespace
